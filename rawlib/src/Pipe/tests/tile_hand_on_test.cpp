// A stack that hands images on: a tile of a filter that reads only its input takes that tile's
// image instead of copying it, only in such a stack and only for such a filter; the tile given
// away renders again when asked for, and the result is the same as with copies.
#include "PipeTestFilters.h"

#include "Asset/VersionAsset.h"

#include <gtest/gtest.h>

#include <QMutex>

#include <atomic>

#include <map>

using namespace pipetest;

namespace {

// Notes which image it left in each cell.
class NotingSource : public SourceFilter
{
public:
    using SourceFilter::SourceFilter;
    void run(const ProcessingSettings& ps, const PipeSettings& pipe, StackTile& tile) override
    {
        SourceFilter::run(ps, pipe, tile);
        // Its pixels are drawn, its render has not ended: nobody may take them as ready yet.
        if (tile.valid())
            validBeforeItsEnd = true;
        QMutexLocker lock(&m_lock);
        m_made[{tile.column(), tile.row()}] = tile.image();
    }
    std::atomic<bool> validBeforeItsEnd{false};
    BImage* madeAt(int column, int row)
    {
        QMutexLocker lock(&m_lock);
        return m_made[{column, row}];
    }

private:
    QMutex m_lock;
    std::map<std::pair<int, int>, BImage*> m_made;
};

// A gain under a name of its own (a pipe takes each name once).
class NamedGain : public GainFilter
{
public:
    NamedGain(const QString& name, bool ownInput) : m_name(name), m_ownInput(ownInput) {}
    QString name() const override { return m_name; }
    bool readsOnlyItsInput() const override { return m_ownInput; }

private:
    QString m_name;
    bool m_ownInput;
};

struct HandOnTest : ::testing::Test
{
    int savedW = TileSize::s_width, savedH = TileSize::s_height;
    void SetUp() override
    {
        ensurePipeEnvironment(8);
        TileSize::s_width = TileSize::s_height = 256;
    }
    void TearDown() override
    {
        TileSize::s_width = savedW;
        TileSize::s_height = savedH;
    }
};

const QSize kSize(600, 300); // 3 x 2 tiles, the last column and row partial

Plane3 twiceGained(int first, int second)
{
    Plane3 p(kSize.width(), kSize.height());
    for (int c = 0; c < 3; ++c)
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x)
                p.at(x, y, c) = gainOf(gainOf(sourceValue(x, y, c), first), second);
    return p;
}

TEST_F(HandOnTest, TheImageIsTakenOnlyInAHandingStackForAFilterReadingOnlyItsInput)
{
    struct Case
    {
        bool handsOn, ownInput, taken;
    };
    const Case cases[] = {{true, true, true}, {false, true, false}, {true, false, false}, {false, false, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "hands on " << k.handsOn << ", reads only its input " << k.ownInput);
        auto* pipe = newKeptPipe();
        auto* source = new NotingSource(kSize);
        auto* first = new NamedGain(QStringLiteral("First"), k.ownInput);
        auto* second = new NamedGain(QStringLiteral("Second"), k.ownInput);
        first->gain = 5;
        second->gain = 900;
        for (PipeFilter* f : {static_cast<PipeFilter*>(source), static_cast<PipeFilter*>(first),
                              static_cast<PipeFilter*>(second)})
            pipe->addFilter(f, ImagePipeline::Last);
        pipe->numberSteps();
        AssetPtr<TileStack> s(new TileStack(*pipe, nullptr, AssetPtr<VersionAsset>(), 0, true));
        AutoUser u;
        ASSERT_EQ(s->waitBlock(u), 0);
        s->setHandsOnImages(k.handsOn);

        Plane3 out(kSize.width(), kSize.height());
        ASSERT_TRUE(renderAll(*s, out));
        EXPECT_TRUE(out.v == twiceGained(5, 900).v);
        EXPECT_EQ(source->runs.load(), 6);
        for (int row = 0; row < 2; ++row)
            for (int column = 0; column < 3; ++column) {
                AssetPtr<StackTile> src = s->tileAt(column, row, source->step());
                AssetPtr<StackTile> mid = s->tileAt(column, row, first->step());
                AssetPtr<StackTile> last = s->tileAt(column, row, second->step());
                EXPECT_EQ(last->image() == source->madeAt(column, row), k.taken) << column << "," << row;
                EXPECT_NE(src->valid(), k.taken);
                EXPECT_NE(mid->valid(), k.taken);
                EXPECT_TRUE(last->valid());
                if (!k.taken) { // the copies leave each step's own pixels
                    BImage* own = src->image();
                    ASSERT_NE(own, nullptr);
                    EXPECT_EQ(px(own, 1, 1, 2), sourceValue(column * 256 + 1, row * 256 + 1, 2));
                }
            }
    }
}

TEST_F(HandOnTest, ATileThatGaveItsImageAwayRendersAgainWhenAskedFor)
{
    auto* pipe = newKeptPipe();
    auto* source = new NotingSource(kSize);
    auto* first = new NamedGain(QStringLiteral("First"), true);
    auto* second = new NamedGain(QStringLiteral("Second"), true);
    second->gain = 300;
    for (PipeFilter* f : {static_cast<PipeFilter*>(source), static_cast<PipeFilter*>(first),
                          static_cast<PipeFilter*>(second)})
        pipe->addFilter(f, ImagePipeline::Last);
    pipe->numberSteps();
    AssetPtr<TileStack> s(new TileStack(*pipe, nullptr, AssetPtr<VersionAsset>(), 0, true));
    AutoUser u;
    ASSERT_EQ(s->waitBlock(u), 0);
    s->setHandsOnImages(true);
    Plane3 out(kSize.width(), kSize.height());
    ASSERT_TRUE(renderAll(*s, out));

    // The source's tile, asked for itself, draws its pixels again.
    AssetPtr<StackTile> src = s->tileAt(2, 1, source->step());
    ASSERT_FALSE(src->valid());
    ASSERT_EQ(src->waitBlock(u), 0);
    EXPECT_EQ(source->runs.load(), 7);
    const QSize a = src->activeSize();
    EXPECT_EQ(px(src->image(), a.width() - 1, a.height() - 1, 1), sourceValue(599, 299, 1));
    EXPECT_FALSE(source->validBeforeItsEnd) << "a tile that gave its image away looked ready while drawn again";
    // So does a purged one (once nobody uses it).
    u.clear();
    src->doPurge();
    ASSERT_FALSE(src->valid());
    ASSERT_EQ(src->waitBlock(u), 0);
    EXPECT_EQ(source->runs.load(), 8);
    EXPECT_FALSE(source->validBeforeItsEnd) << "a purged tile looked ready while drawn again";

    // New settings for the last step start from the steps before, rendered again where given away.
    second->gain = 7000;
    s->versionSettingsChanged(0);
    ASSERT_TRUE(renderAll(*s, out));
    EXPECT_TRUE(out.v == twiceGained(0, 7000).v);
}

// A tile that gave its image away holds no render: it reports no rendered revision, exactly as
// a tile never rendered and a purged one do, while the tile that took the image keeps its own.
TEST_F(HandOnTest, ATileThatGaveItsImageAwayReportsNoRenderedRevision)
{
    auto* pipe = newKeptPipe();
    auto* source = new NotingSource(kSize);
    auto* first = new NamedGain(QStringLiteral("First"), true);
    auto* second = new NamedGain(QStringLiteral("Second"), true);
    for (PipeFilter* f : {static_cast<PipeFilter*>(source), static_cast<PipeFilter*>(first),
                          static_cast<PipeFilter*>(second)})
        pipe->addFilter(f, ImagePipeline::Last);
    pipe->numberSteps();
    AssetPtr<TileStack> s(new TileStack(*pipe, nullptr, AssetPtr<VersionAsset>(), 0, true));
    AutoUser u;
    ASSERT_EQ(s->waitBlock(u), 0);
    s->setHandsOnImages(true);
    const int never = s->tileAt(0, 0, source->step())->renderedRevision();
    EXPECT_EQ(never, -1);
    Plane3 out(kSize.width(), kSize.height());
    ASSERT_TRUE(renderAll(*s, out));
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 3; ++column) {
            SCOPED_TRACE(testing::Message() << column << "," << row);
            AssetPtr<StackTile> src = s->tileAt(column, row, source->step());
            AssetPtr<StackTile> mid = s->tileAt(column, row, first->step());
            AssetPtr<StackTile> last = s->tileAt(column, row, second->step());
            EXPECT_EQ(src->image(), nullptr);
            EXPECT_EQ(src->renderedRevision(), never);
            EXPECT_EQ(mid->renderedRevision(), never);
            EXPECT_TRUE(last->valid());
            EXPECT_GT(last->renderedRevision(), 0);
        }
    u.clear();
    AssetPtr<StackTile> last = s->tileAt(0, 0, second->step());
    last->doPurge();
    EXPECT_EQ(last->renderedRevision(), never);
}

} // namespace

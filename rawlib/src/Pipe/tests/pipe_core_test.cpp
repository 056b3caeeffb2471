// Pipes, filter placement, pipe settings, tile look-ups at the grid's edges, the tile mapper
// and the tile processing rectangle.
#include "PipeTestFilters.h"

#include "Utilities/BError.h"
#include "Pipe/CameraImage.h"
#include "ICCManager/ICCManager.h"
#include "Pipe/MonitorConversion.h"
#include "Pipe/ExtraPipeSettings.h"
#include "Pipe/PassThroughFilter.h"
#include "Settings/ProcessingSettings.h"
#include "Pipe/Pipe.h"
#include "Pipe/PostPipe.h"
#include "Pipe/SimpleJpegPipe.h"
#include "Utilities/Image/TileProcessingRect.h"
#include "Asset/VersionAsset.h"

#include <gtest/gtest.h>

#include <climits>

using namespace pipetest;

namespace {

// Names in pipe order, so that one comparison of lists checks both which steps exist and where
// they stand.
QStringList stepNames(const ImagePipeline& p)
{
    QStringList names;
    for (PipeFilter* f : p.filters())
        names << f->name();
    return names;
}

// The main pipe's steps in runs that keep their inner order in both modes. Only the place of the
// geometry run changes, and the profiler mode adds Equalizer_Builtin after it.
const QStringList kHead = {"RawData", "RawNoise", "Demosaic", "TiffSrc", "JpegSrc", "Mip", "PreScalingFilter"};
const QStringList kGeometry = {"SpatialDistortion", "Positive Vignette", "Mirror", "Crop"};
const QStringList kMiddle = {"CameraRgbToWorkingspace_Rendered", "CloneLayer", "HealingCloneLayer",
                             "HealRendererFilter", "Highlights"};
const QStringList kTail = {"WhiteBalance", "AutoLevel", "Exposure", "FillLight", "USM",
                           "CameraRgbToWorkingspace_Raw", "Sharpen", "Invert", "Color", "SelectiveColor",
                           "RgbToLab", "LabToRgb", "Curves", "Negative Vignette", "SDKCMFilter", "Watermark"};

TEST(PipeSteps, MainPipeInBothModes)
{
    struct Case
    {
        bool profiler;
        QStringList expected;
    };
    const Case cases[] = {
        {false, kHead + kMiddle + kGeometry + kTail},
        {true, kHead + kGeometry + QStringList{"Equalizer_Builtin"} + kMiddle + kTail},
    };
    for (const Case& c : cases) {
        Pipe pipe(c.profiler);
        EXPECT_EQ(stepNames(pipe), c.expected) << "profiler " << c.profiler;
        EXPECT_EQ(pipe.filterCount(), c.expected.size());
        EXPECT_EQ(pipe.lastIndex(), c.expected.size() - 1);
        // A filter's step must equal its index, since tiles and sizes are looked up by step.
        for (int i = 0; i < pipe.filterCount(); ++i)
            EXPECT_EQ(pipe.filterAt(i)->step(), i);
        // Crop moves with the mode: step 7 + 5 + 3 = 15 without the profiler, 7 + 3 = 10 with it.
        EXPECT_EQ(pipe.filter(QStringLiteral("Crop"))->step(), c.expected.indexOf("Crop"));
        EXPECT_EQ(pipe.hasFilter(QStringLiteral("Equalizer_Builtin")), c.profiler);
    }
}

TEST(PipeSteps, PostAndSimpleJpegPipes)
{
    EXPECT_EQ(stepNames(*PostPipe::instance()),
              QStringList({"VersionStackSrc", "PostImage", "OrvalisLMVNoise", "RedeyeBuf", "Redeye", "Watermark"}));
    EXPECT_EQ(PostPipe::instance()->filter(QStringLiteral("RedeyeBuf"))->step(), 3);
    EXPECT_EQ(stepNames(*SimpleJpegPipe::instance()), QStringList({"JpegSrc"}));
    EXPECT_EQ(SimpleJpegPipe::instance()->filter(QStringLiteral("JpegSrc"))->step(), 0);
    // Repeated calls must return the same pipe, not an equal one.
    EXPECT_EQ(PostPipe::instance(), PostPipe::instance());
}

TEST(PipeSteps, AddFilterPlacements)
{
    struct Case
    {
        // An int rather than the enum, so that the values 4 and -1, which name no placement, can
        // be passed too.
        int placement;
        QString step;
        bool ok;
        QStringList expected;
    };
    const QStringList base = {"A", "B", "C"};
    const Case cases[] = {
        {ImagePipeline::First, QString(), true, {"X", "A", "B", "C"}},
        {ImagePipeline::Last, QString(), true, {"A", "B", "C", "X"}},
        {ImagePipeline::Before, "B", true, {"A", "X", "B", "C"}},
        {ImagePipeline::After, "B", true, {"A", "B", "X", "C"}},
        {ImagePipeline::After, "C", true, {"A", "B", "C", "X"}},
        {ImagePipeline::Before, "A", true, {"X", "A", "B", "C"}},
        {ImagePipeline::Before, "Nope", false, base},
        {ImagePipeline::After, "", false, base},
        {4, "A", false, base},
        {-1, "A", false, base},
    };
    // Each case starts from a fresh A, B, C. A refused placement must leave the names, the count
    // and the last index as they were.
    for (const Case& c : cases) {
        ImagePipeline p;
        for (const QString& n : base)
            ASSERT_TRUE(p.addFilter(new PassThroughFilter(n), ImagePipeline::Last));
        auto* x = new PassThroughFilter(QStringLiteral("X"));
        const bool ok = p.addFilter(x, ImagePipeline::Placement(c.placement), c.step);
        EXPECT_EQ(ok, c.ok) << c.placement << " " << qPrintable(c.step);
        EXPECT_EQ(stepNames(p), c.expected) << c.placement << " " << qPrintable(c.step);
        EXPECT_EQ(p.filterCount(), c.expected.size());
        EXPECT_EQ(p.lastIndex(), c.expected.size() - 1);
        EXPECT_EQ(p.hasFilter(QStringLiteral("X")), c.ok);
        // A refused filter still belongs to the caller; an accepted one is left to the pipe and
        // must not be deleted here.
        if (!ok)
            delete x;
    }
}

TEST(PipeSteps, NameCollisionLeavesThePipeUnchanged)
{
    ImagePipeline p;
    auto* first = new PassThroughFilter(QStringLiteral("A"));
    ASSERT_TRUE(p.addFilter(first, ImagePipeline::Last));
    // Can live on the stack because the pipe refuses it and so does not take it over.
    PassThroughFilter twin(QStringLiteral("A"));
    EXPECT_FALSE(p.addFilter(&twin, ImagePipeline::First));
    EXPECT_EQ(p.filterCount(), 1);
    // The name still leads to the filter added first, not to its twin.
    EXPECT_EQ(p.filter(QStringLiteral("A")), first);
    EXPECT_FALSE(p.addFilter(nullptr, ImagePipeline::Last));
}

TEST(PipeStepsDeathTest, UnknownFilterNameIsFatal)
{
    ImagePipeline p;
    p.addFilter(new PassThroughFilter(QStringLiteral("A")), ImagePipeline::Last);
    // The statement runs in a child process, so the fatal error does not end the test program; the
    // text is matched against what the child writes to stderr.
    EXPECT_DEATH(p.filter(QStringLiteral("Nope")), "Attempt to get a filter by a non-existing name: Nope");
}

// What a filter reports when it overrides nothing: no special traits, the incoming size passed
// through and an identity transform. The step stays -1 because the filter was never put in a pipe.
TEST(PipeFilterBase, Defaults)
{
    PassThroughFilter f(QStringLiteral("P"));
    ProcessingSettings ps;
    PipeSettings pipe(0, true, QSize(256, 256), 4, AssetPtr<VersionAsset>(), BString(), nullptr);
    EXPECT_FALSE(f.isSlow(ps, pipe));
    EXPECT_FALSE(f.isLargeRadius(ps, pipe));
    EXPECT_FALSE(f.isPixelSource(ps, pipe));
    EXPECT_FALSE(f.isOpenCL());
    EXPECT_FALSE(f.isTempBuffer(ps, pipe));
    EXPECT_EQ(f.pixelFormat(), 1);
    EXPECT_EQ(f.whitePoint(ps, pipe), 0);
    EXPECT_EQ(f.size(ps, pipe, QSize(7, 9)), QSize(7, 9));
    EXPECT_TRUE(f.transform(ps, pipe, QSize(7, 9)).isIdentity());
    EXPECT_EQ(f.step(), -1);
}

// The reader's name is compared exactly and with case, so "genericjpeg" gets 2 like an unknown or
// empty name. Extra settings win over the name: GenericJpeg gives 0 without them and 3 with them.
TEST(PipeSettingsTest, FileTypeFromReaderAndExtraSettings)
{
    struct Case
    {
        const char* reader;
        bool extra;
        int type;
    };
    const Case cases[] = {
        {"GenericJpeg", false, 0}, {"GenericTiff", false, 1}, {"Other", false, 3},  {"SomeCamera", false, 2},
        {"", false, 2},            {"GenericJpeg", true, 3},  {"GenericTiff", true, 3}, {"genericjpeg", false, 2},
    };
    for (const Case& c : cases) {
        ExtraPipeSettings extra;
        PipeSettings s(2, false, QSize(512, 512), 4, AssetPtr<VersionAsset>(), BString(c.reader),
                       c.extra ? &extra : nullptr);
        EXPECT_EQ(s.fileType(), c.type) << c.reader << " " << c.extra;
        EXPECT_EQ(s.mip(), 2);
        EXPECT_FALSE(s.crop());
        EXPECT_EQ(s.tileSize(), QSize(512, 512));
        EXPECT_EQ(s.tilePad(), 4);
    }
}

TEST(CameraImageTest, OffsetsOverABImage)
{
    ensurePipeEnvironment();
    auto* img = new BImage(1, 20, 10, 3, 2, true, 4);
    CameraImage cam(img, true);
    // The padding lies on both sides: 20 + 2 * 4 = 28 columns and 10 + 2 * 4 = 18 rows, while
    // height() leaves it out.
    EXPECT_EQ(cam.paddedWidth(), 28);
    EXPECT_EQ(cam.paddedHeight(), 18);
    EXPECT_EQ(cam.height(), 10);
    // Neighbouring pixels of one channel are one word apart, because the channels lie in separate
    // planes.
    EXPECT_EQ(cam.nextPixel16(), 1);
    EXPECT_EQ(cam.planeWords(), img->planeWords());
    EXPECT_EQ(cam.scanLine16(3), img->row16(3));
    // Rows outside the image reach into the padding by plain row steps. With 10 rows and a pad of
    // 4, rows -4 to 13 exist; -2 and 11 are two rows beyond the first and the last.
    EXPECT_EQ(cam.scanLine16(-2), img->row16(0) - 2 * img->rowWords());
    EXPECT_EQ(cam.scanLine16(11), img->row16(9) + 2 * img->rowWords());
}

// Tests here change the static tile size. The fixture is built anew for each test, so the size is
// saved as the members are initialised, and TearDown puts it back even when an assertion has ended
// the test early.
struct StackFixture : ::testing::Test
{
    int savedW = TileSize::s_width, savedH = TileSize::s_height;
    void SetUp() override { ensurePipeEnvironment(); }
    void TearDown() override
    {
        TileSize::s_width = savedW;
        TileSize::s_height = savedH;
    }
    // A stack over a source of the given size and a step that never runs.
    AssetPtr<TileStack> makeStack(QSize size, int tile)
    {
        // Must come before the stack is built, which cuts its grid by this size.
        TileSize::s_width = TileSize::s_height = tile;
        auto* pipe = pipetest::newKeptPipe();
        pipe->addFilter(new SourceFilter(size), ImagePipeline::Last);
        pipe->addFilter(new SkippedFilter, ImagePipeline::Last);
        pipe->numberSteps();
        AssetPtr<TileStack> s(new TileStack(*pipe, nullptr, AssetPtr<VersionAsset>(), 0, true));
        AutoUser u;
        // The grid, sizes and run flags are read by the tests right away, so the stack has to be
        // finished before it is handed out.
        EXPECT_EQ(s->waitBlock(u), 0);
        return s;
    }
};

// (-9, -9) stands for a null tile. No real tile has a negative column or row, so a missing tile
// can be compared like any other result.
QPoint cell(const AssetPtr<StackTile>& t) { return t.isNull() ? QPoint(-9, -9) : QPoint(t->column(), t->row()); }

TEST_F(StackFixture, TileAtAndTileAtXYAtTheEdges)
{
    AssetPtr<TileStack> s = makeStack(QSize(600, 420), 256); // 3 x 2 tiles
    EXPECT_TRUE(s->valid());
    EXPECT_EQ(s->size(), QSize(600, 420));
    EXPECT_EQ(s->runSteps(), QVector<bool>({true, false}));
    struct Case
    {
        int c, r, step;
        QPoint expected;
    };
    // Step -1 is accepted as well as the pipe's steps 0 and 1; -2 and 2 find nothing. The grid has
    // columns 0 to 2 and rows 0 and 1.
    const Case at[] = {
        {0, 0, 0, {0, 0}}, {2, 1, -1, {2, 1}}, {2, 1, 1, {2, 1}}, {3, 0, -1, {-9, -9}}, {0, 2, -1, {-9, -9}},
        {-1, 0, -1, {-9, -9}}, {0, -1, 0, {-9, -9}}, {0, 0, 2, {-9, -9}}, {0, 0, -2, {-9, -9}},
    };
    for (const Case& c : at)
        EXPECT_EQ(cell(s->tileAt(c.c, c.r, c.step)), c.expected) << c.c << "," << c.r << " step " << c.step;
    // Here c and r hold pixel coordinates. 600 / 256 = 2 is still a column, 768 / 256 = 3 is not.
    // Negative pixels need a check of their own, because -1 / 256 is 0 in integer division and
    // would land in the first cell.
    const Case xy[] = {
        {599, 419, -1, {2, 1}}, {256, 255, -1, {1, 0}}, {255, 256, -1, {0, 1}},
        // Pixels past the image but inside its last cells find those cells; beyond the grid none.
        {600, 0, -1, {2, 0}}, {0, 420, -1, {0, 1}}, {768, 0, -1, {-9, -9}}, {0, 512, -1, {-9, -9}},
        {-1, 5, -1, {-9, -9}}, {5, -1, -1, {-9, -9}},
    };
    for (const Case& c : xy)
        EXPECT_EQ(cell(s->tileAtXY(c.c, c.r, c.step)), c.expected) << c.c << "," << c.r;
    // A step that does not run shows the tile of the running step before it.
    AssetPtr<StackTile> skipped = s->tileAt(1, 1, 1);
    EXPECT_EQ(skipped->step(), 0);
    // The very same tile object, not a copy made for the skipped step.
    EXPECT_EQ(skipped.get(), s->tileAt(1, 1, 0).get());
    // The last cell holds what is left of the image: 600 - 512 = 88 columns and 420 - 256 = 164
    // rows.
    EXPECT_EQ(s->tileAt(2, 1)->activeSize(), QSize(88, 164));
    EXPECT_EQ(s->tileAt(2, 1)->x(), 512);
    EXPECT_EQ(s->tileAt(2, 1)->y(), 256);
}

// The per-step data of a step the pipe does not have is none, on either side of the steps.
TEST_F(StackFixture, PerStepDataOfAStepOutsideThePipeIsNone)
{
    AssetPtr<TileStack> s = makeStack(QSize(600, 420), 256); // steps 0 and 1
    ASSERT_EQ(s->sizes().size(), 2);
    struct Case { int step; QSize size; bool runs; };
    // Step 1 exists but does not run: it still has a size, unlike steps 2, 3, 1000 and -1, which
    // the pipe does not have.
    const Case cases[] = {
        {0, QSize(600, 420), true}, {1, QSize(600, 420), false}, {2, QSize(), false},
        {3, QSize(), false}, {-1, QSize(), false}, {1000, QSize(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        EXPECT_EQ(s->sizeAt(c.step), c.size);
        EXPECT_EQ(s->runsStep(c.step), c.runs);
        // The whole matrix, not only its type bits: a read one past the steps' transforms finds the
        // heap's bookkeeping there, never a whole identity matrix.
        EXPECT_TRUE(s->transformAt(c.step) == QTransform());
        // A buffer is handed out exactly for the steps that have a size, so step 1 gets one
        // although it does not run.
        EXPECT_EQ(s->getCachedBuffer(c.step, 0, 0).isNull(), !c.size.isValid());
    }
    EXPECT_EQ(s->size(), QSize(600, 420));
}

// Guards against a fixed divisor: pixel 300 lies in cell 0 with tiles of 512 but would lie in cell
// 1 with 256. 1100 columns make three cells, so 1536 / 512 = 3 is past the grid.
TEST_F(StackFixture, TileAtXYDividesByTheTileSize)
{
    AssetPtr<TileStack> s = makeStack(QSize(1100, 600), 512);
    EXPECT_EQ(cell(s->tileAtXY(300, 300)), QPoint(0, 0));
    EXPECT_EQ(cell(s->tileAtXY(1099, 599)), QPoint(2, 1));
    EXPECT_EQ(cell(s->tileAtXY(1536, 0)), QPoint(-9, -9));
}

TEST_F(StackFixture, TilesInRowsFromTheTop)
{
    AssetPtr<TileStack> s = makeStack(QSize(600, 420), 256);
    struct Case
    {
        QRect rect;
        QList<QPoint> expected;
    };
    // The first rectangle covers pixels 250 to 259 and so crosses the tile edge at 256 both ways,
    // giving four tiles, the upper row first. The search is limited to the image itself: a
    // rectangle starting at column 600 finds nothing, although tileAtXY finds a cell for that
    // pixel.
    const Case cases[] = {
        {QRect(250, 250, 10, 10), {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
        {QRect(0, 0, 600, 420), {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}},
        {QRect(-50, -50, 60, 60), {{0, 0}}},
        {QRect(-50, -50, 10, 10), {}},
        {QRect(590, 410, 100, 100), {{2, 1}}},
        {QRect(600, 0, 10, 10), {}},
        {QRect(), {}},
    };
    for (const Case& c : cases) {
        QList<QPoint> got;
        for (const AssetPtr<StackTile>& t : s->tilesIn(c.rect, -1))
            got << cell(t);
        EXPECT_EQ(got, c.expected) << c.rect.x() << "," << c.rect.y() << " " << c.rect.width();
    }
    // A step the pipe does not have gives an empty list, not the tiles of another step.
    EXPECT_TRUE(s->tilesIn(QRect(0, 0, 10, 10), 5).isEmpty());
}

TEST_F(StackFixture, ChildAssetsAndCachedBuffers)
{
    AssetPtr<TileStack> s = makeStack(QSize(300, 300), 256);
    EXPECT_TRUE(s->childAsset(QStringLiteral("TiffRenderer")).isNull());
    AssetPtr<ValueAsset> child(new ValueAsset(Asset::s_allocator, s));
    s->addChildAsset(QStringLiteral("TiffRenderer"), child);
    EXPECT_EQ(s->childAsset(QStringLiteral("TiffRenderer")).asset(), child.get());
    AssetPtr<StackTile> cached = s->getCachedBuffer(0, 1, 1);
    ASSERT_FALSE(cached.isNull());
    EXPECT_TRUE(cached->isCachedBuffer());
    // A cached buffer is a tile of its own beside the grid's tile for the same cell, and asking
    // again returns the same one.
    EXPECT_NE(cached.get(), s->tileAt(1, 1, 0).get());
    EXPECT_EQ(cached.get(), s->getCachedBuffer(0, 1, 1).get());
    // 300 pixels make two columns of 256, so column 2 is outside the grid here too.
    EXPECT_TRUE(s->getCachedBuffer(0, 2, 0).isNull());
    EXPECT_EQ(s->workingSpace(), -1);
    s->setWorkingSpace(3);
    const int before = s->revision();
    // A change of settings raises the revision by one and forgets the working space, which goes
    // back to -1, the value of a stack that has none set.
    s->versionSettingsChanged(0);
    EXPECT_EQ(s->revision(), before + 1);
    EXPECT_EQ(s->workingSpace(), -1);
}

// A stack that names its working space leaves in that space, the first one included.
TEST_F(StackFixture, AStackOfAGivenWorkingSpaceIsShownFromThatSpace)
{
    AssetPtr<TileStack> s = makeStack(QSize(300, 300), 256);
    // Space 0 is included because it is a real space; only -1 means that none is set, so a test
    // for zero would lose the first one.
    for (int space : {0, 1, 2, 3}) {
        s->setWorkingSpace(space);
        const QString expected = ICCManager::workingSpace(space).toQString();
        // Without this, two empty profiles would compare equal and the check would pass for
        // nothing.
        ASSERT_FALSE(expected.isEmpty()) << space;
        EXPECT_EQ(MonitorConversion::stackProfile(*s).toQString(), expected) << space;
    }
}

TEST_F(StackFixture, TileMapperLooksUpByCellStepAndMip)
{
    AssetPtr<TileStack> s = makeStack(QSize(600, 420), 256);
    QList<BaseAssetPtr> list;
    for (const AssetPtr<StackTile>& t : s->tilesIn(QRect(0, 0, 300, 300), 0))
        list << t;
    AssetPtr<ValueAsset> other(new ValueAsset(Asset::s_allocator));
    list << other; // not a tile: skipped
    AutoUser u;
    // Only this tile is waited for. The one at (1, 1) stays without an image, which the last of
    // the missing cases relies on.
    ASSERT_EQ(s->tileAt(0, 0, 0)->waitBlock(u), 0);
    // The mapper is made for mip level 0, so a request for level 1 fails even for a cell that is
    // in the list.
    TileMapper m(list, 0);
    EXPECT_EQ(m.tileAt(1, 1, 0), s->tileAt(1, 1, 0).get());
    EXPECT_EQ(m.tileAtXY(300, 10, 0), s->tileAt(1, 0, 0).get());
    EXPECT_NE(m.imageAt(0, 0, 0), nullptr);
    struct Case
    {
        int c, r, step, mip;
        bool image;
    };
    const Case missing[] = {
        {2, 0, 0, -1, false}, // not in the list
        {0, 0, 1, -1, false}, // another step
        {0, 0, 0, 1, false},  // another mip level
        {1, 1, 0, -1, true},  // in the list without an image
    };
    for (const Case& c : missing) {
        // Caught by hand rather than with EXPECT_THROW, so that the error's type and message can
        // be checked as well. All four kinds of miss report the same stale list.
        try {
            if (c.image)
                m.imageAt(c.c, c.r, c.step, c.mip);
            else
                m.tileAt(c.c, c.r, c.step, c.mip);
            ADD_FAILURE() << "no error for " << c.c << "," << c.r;
        } catch (const BError& e) {
            EXPECT_EQ(e.type(), IBError::StaleTileList);
            EXPECT_EQ(e.message(), QStringLiteral("Old tile list"));
        }
    }
    EXPECT_THROW(m.tileAtXY(-1, 0, 0), BError);
    // Unlike the look-ups by cell, this one does not throw; it returns an empty list even though
    // the tile at (0, 0) was given to the mapper.
    EXPECT_TRUE(m.tilesIn(QRect(0, 0, 10, 10), 0).isEmpty());
}

TEST_F(StackFixture, StackTileWithoutStackHasNoActiveSize)
{
    AssetPtr<TileStack> s = makeStack(QSize(300, 300), 256);
    AssetPtr<StackTile> t = s->tileAt(0, 0, 0);
    // A generic asset pointer gives its tile when it holds one and null when it holds something
    // else, such as a stack.
    EXPECT_EQ(BaseAssetPtr(t).tile(), t.get());
    EXPECT_EQ(BaseAssetPtr(s).tile(), nullptr);
    // Indexes 11 and -1 are out of range: reading gives null and setting has no effect, so neither
    // touches memory outside the tile's images.
    EXPECT_EQ(t->alphaImage(11), nullptr);
    EXPECT_EQ(t->alphaImage(-1), nullptr);
    t->setAlphaImage(11, nullptr); // ignored
    // The first cell lies wholly inside the 300 x 300 image, so its active size is the full tile.
    EXPECT_EQ(t->activeSize(), QSize(256, 256));
}

TEST_F(StackFixture, ImageBuffersOfATile)
{
    AssetPtr<TileStack> s = makeStack(QSize(300, 300), 256);
    AssetPtr<StackTile> t = s->tileAt(0, 0, 0);
    BImage* temp = t->tempImage(); // no tile image yet: the pipe's format
    EXPECT_TRUE(temp->isFormat(1, 256, 256, 3, 2, true, 4));
    EXPECT_EQ(t->tempImage(), temp);
    t->ensureImageValid(1, s->pipeSettings(), 3, 2, true);
    BImage* img = t->image();
    // A second request for the same format keeps the buffer, so pointers and pixels stay valid
    // across it.
    t->ensureImageValid(1, s->pipeSettings(), 3, 2, true);
    EXPECT_EQ(t->image(), img);
    // Another channel count and pad need a new layout, so the pointer taken above must not be used
    // after this call.
    t->ensureImageValid(1, QSize(256, 256), 1, 2, true, 8);
    EXPECT_TRUE(t->image()->isFormat(1, 256, 256, 1, 2, true, 8));
    px(t->image(), 3, 4, 0) = 777;
    t->copyIntoMainLayerImage(t->image());
    // The pixel is read back through the main layer image, which shows that the samples arrived
    // there and at the same position.
    EXPECT_EQ(px(t->mainLayerImage(), 3, 4, 0), 777);
    t->setValue(QStringLiteral("HLRecovery_WP"), 12);
    EXPECT_EQ(t->value(QStringLiteral("HLRecovery_WP")).toInt(), 12);
}

// Qt's message handler is a plain function and can carry no state, so the list to fill is reached
// through this pointer. While it is null, messages are dropped.
QStringList* g_log = nullptr;
void captureLog(QtMsgType, const QMessageLogContext&, const QString& text)
{
    if (g_log)
        g_log->append(text);
}

TEST_F(StackFixture, AuditCountsTheHeavyTiles)
{
    // An allocator of its own, so that the audit counts this test's tiles and no others. It is
    // static and never deleted, because tiles made from it may outlive the test body.
    static StackTileAllocator* s_audited =
        new StackTileAllocator(nullptr, 1000, false, QStringLiteral("StackTile"), 1000);
    // Has to be in place before the stack is made, or the tiles would come from another allocator.
    // It is reset below so that later tests do not use this one.
    AllocatorChoice::tiny() = s_audited;
    // 600 x 420 pixels in tiles of 256 make 3 x 2 = 6 tiles, the number the audit must report.
    AssetPtr<TileStack> s = makeStack(QSize(600, 420), 256);
    AutoUser users;
    for (const AssetPtr<StackTile>& t : s->tilesIn(QRect(0, 0, 600, 420), 0))
        ASSERT_EQ(t->waitBlock(users), 0);
    s->tileAt(0, 0, 0); // already there: no new tile
    QStringList log;
    g_log = &log;
    // Installed only around the audit, so other messages stay out of the log. The pointer is
    // cleared afterwards because the list is local to this test.
    QtMessageHandler old = qInstallMessageHandler(captureLog);
    s_audited->audit();
    qInstallMessageHandler(old);
    g_log = nullptr;
    AllocatorChoice::tiny() = nullptr;
    EXPECT_TRUE(log.filter(QStringLiteral("Audit: 6 assets (6 / -1) heavy 0 violations")).size() == 1) << qPrintable(log.join('|'));
}

// ---------------------------------------------------------------- TileProcessingRect

struct RectFixture : StackFixture
{
    // 1024 x 768 pixels in tiles of 256 give a grid of 4 x 3 full tiles, none cut off by the
    // image's edge.
    AssetPtr<TileStack> s;
    void SetUp() override
    {
        // The base class prepares the pipe environment, which makeStack needs.
        StackFixture::SetUp();
        s = makeStack(QSize(1024, 768), 256);
    }
};

TEST_F(RectFixture, BoundsFromTheTiles)
{
    QList<AssetPtr<StackTile>> tiles{s->tileAt(1, 0, 0), s->tileAt(2, 1, 0)};
    TileProcessingRect r(tiles, QSize(256, 256), 4);
    // The bounds span from the first tile's origin (256, 0) to the last pixel of the second, 512 +
    // 255 = 767 and 256 + 255 = 511. They also cover cells that are not in the list, such as (2,
    // 0).
    EXPECT_EQ(r.bounds, QRect(QPoint(256, 0), QPoint(767, 511)));
    EXPECT_EQ(r.tilesByPosition.size(), 2);
    EXPECT_EQ(r.pad, 4);
    EXPECT_EQ(s->tileAt(1, 0, 0)->uses(), 1);

    QList<AssetPtr<StackTile>> none;
    TileProcessingRect empty(none, QSize(256, 256), 4);
    // With no tiles the limits keep their start values, the right and bottom ones with the tile
    // size less one added: INT_MIN + 256 - 1. Left is then far greater than right, so these bounds
    // must not be used for loops or sizes.
    EXPECT_EQ(empty.bounds.left(), INT_MAX);
    EXPECT_EQ(empty.bounds.top(), INT_MAX);
    EXPECT_EQ(empty.bounds.right(), INT_MIN + 255);
    EXPECT_EQ(empty.bounds.bottom(), INT_MIN + 255);
}

TEST_F(RectFixture, LookUpsSnapToTheGrid)
{
    AssetPtr<ValueAsset> other(new ValueAsset(Asset::s_allocator));
    // The list may hold other assets and null pointers. They are skipped, which leaves two tiles
    // of the four entries.
    QList<BaseAssetPtr> assets{s->tileAt(0, 0, 0), other, BaseAssetPtr(), s->tileAt(1, 1, 0)};
    {
        // The inner scope ends the rectangle's life before the last check: it holds a use on each
        // of its tiles while it exists, and the count must drop from 1 to 0 when it is destroyed.
        TileProcessingRect r(assets, QSize(256, 256), 4);
        EXPECT_EQ(r.tilesByPosition.size(), 2);
        struct Case
        {
            int x, y;
            QPoint expected;
        };
        // A point slightly before the origin still finds cell (0, 0), where the stack's own
        // tileAtXY finds none. (300, 10) belongs to cell (1, 0), which was not in the list, and no
        // neighbour is returned in its place.
        const Case cases[] = {
            {-5, -5, {0, 0}}, {255, 255, {0, 0}}, {256, 256, {1, 1}}, {511, 300, {1, 1}},
            {300, 10, {-9, -9}}, // inside the bounds, no tile in that cell
            {900, 900, {-9, -9}},
        };
        for (const Case& c : cases)
            EXPECT_EQ(cell(r.tileAtXY(c.x, c.y)), c.expected) << c.x << "," << c.y;
        EXPECT_EQ(s->tileAt(1, 1, 0)->uses(), 1);
    }
    EXPECT_EQ(s->tileAt(1, 1, 0)->uses(), 0);
}

} // namespace

// The pixel readout over versions whose tile stacks run a small pipe of known pixels: position
// texts, formats, sample squares at a tile's corner, camera-space scaling of raw files, gamma,
// binding and unbinding on hotness changes, the menus and the stored choices.
#include "ReadoutTestSupport.h"
#include "../../Kit/tests/UiDrain.h"
#include "../../Kit/tests/KitApp.h"
#include "../../../Globals/tests/XdgSandbox.h"

#include "ICCManager/CGammaLut.h"
#include "UI/Panels/CRGBStatusWidget.h"
#include "Commands/Commander.h"
#include "Globals/Globals.h"
#include "Pipe/Pipe.h"
#include "Settings/SettingsAsset.h"
#include "Pipe/Zizevadi.h"

#include <QMenu>

namespace {

using namespace readouttest;

// Source pixels: 1000 everywhere (64535 after the inverting step), with marked pixels.
Plane3 knownPixels(int w, int h)
{
    Plane3 p(w, h);
    for (uint16_t& v : p.v)
        v = 1000;
    auto set = [&](int x, int y, uint16_t v) {
        for (int c = 0; c < 3; ++c)
            p.at(x, y, c) = v;
    };
    set(12, 3, 0);                 // 65535 at the output
    set(20, 3, 16383);             // a 14-bit white in camera space
    set(30, 3, 65535 - 11796);     // linear 18 % grey at the output
    for (int i = 0; i < std::min(w, h); ++i) {
        if (w > 255)
            set(255, i, 0);        // the column left of the second tile column
        if (h > 255)
            set(i, 255, 0);        // the row above the second tile row
    }
    if (w > 257 && h > 257)
        set(257, 257, 1000 - 900); // inside the corner tile, one pixel off the corner
    return p;
}

struct Readout : ::testing::Test {
    void SetUp() override
    {
        readouttest::ensureReadoutEnvironment();
        savedW = TileSize::s_width;
        savedH = TileSize::s_height;
        TileSize::s_width = TileSize::s_height = 256;
        owned.reset(new Globals);
        globals = owned.get();
        globals->settings.remove(QStringLiteral("rgbStatus"));
        big = Plane3(knownPixels(600, 300));
        small = Plane3(knownPixels(100, 100));
    }
    void TearDown() override
    {
        TileSize::s_width = savedW;
        TileSize::s_height = savedH;
        globals = nullptr;
        owned.reset();
    }
    AssetPtr<VersionAsset> version(const char* reader, const Plane3& plane, quint64 id)
    {
        return AssetPtr<VersionAsset>(new ReadoutVersion(reader, plane, id));
    }
    // Hovers and waits until the tile under the pointer has run and the texts are set.
    static bool hover(CRGBStatusWidget& w, const AssetPtr<VersionAsset>& v, int x, int y)
    {
        const QString expected = QString::asprintf("X %4.4d  Y %4.4d", x, y);
        w.imageStatus->setText(QString());
        Commander::instance()->sendMouseHover(v->dbId(), QPointF(x, y));
        return spinUntil([&] { return w.imageStatus->text() == expected; });
    }
    static QStringList values(const CRGBStatusWidget& w)
    {
        return {w.label_RVal->text(), w.label_GVal->text(), w.label_BVal->text(), w.label_LVal->text()};
    }

    int savedW = 0, savedH = 0;
    std::unique_ptr<Globals> owned;
    Plane3 big{0, 0}, small{0, 0};
};

TEST_F(Readout, PositionTextAndTheThreeFormats)
{
    CRGBStatusWidget w;
    w.setSampleSize(CRGBStatusWidget::Sample1x1);
    w.setGamma(CRGBStatusWidget::GammaLinear);
    QList<QList<int>> spy;
    QObject::connect(&w, &CRGBStatusWidget::rgbHover, [&](int r, int g, int b, int l) { spy.append({r, g, b, l}); });
    AssetPtr<VersionAsset> v = version("GenericTiff", big, 7);
    w.hotnessChangedAWhileAgo(v);
    ASSERT_TRUE(hover(w, v, 12, 3));
    EXPECT_EQ(w.imageStatus->text(), QStringLiteral("X 0012  Y 0003"));
    EXPECT_EQ(values(w), QStringList({"255", "255", "255", "255"}));
    ASSERT_FALSE(spy.isEmpty());
    EXPECT_EQ(spy.last(), QList<int>({65535, 65535, 65535, 65535}));
    w.setDisplayFormat(CRGBStatusWidget::Format16Bit);
    EXPECT_EQ(values(w), QStringList({"65535", "65535", "65535", "65535"}));
    w.setDisplayFormat(CRGBStatusWidget::FormatPercent);
    EXPECT_EQ(values(w), QStringList({"100.0%", "100.0%", "100.0%", "100.0%"}));
    EXPECT_EQ(w.labelR->text(), QStringLiteral("R"));
    EXPECT_EQ(w.colorWell->color(), QColor(255, 255, 255)) << "no transform: the 8-bit values";

    // x equal to the width, a negative y and another version's id leave every label.
    const QStringList before = values(w);
    for (const auto& move : {std::make_pair(DbID(1, 7), QPointF(600, 3)), std::make_pair(DbID(1, 7), QPointF(4, -1)),
                             std::make_pair(DbID(1, 8), QPointF(5, 5)), std::make_pair(DbID(2, 7), QPointF(5, 5))}) {
        Commander::instance()->sendMouseHover(move.first, move.second);
        drainUi();
        EXPECT_EQ(w.imageStatus->text(), QStringLiteral("X 0012  Y 0003"));
        EXPECT_EQ(values(w), before);
    }
}

TEST_F(Readout, SquaresAtATileCornerStayInsideTheTile)
{
    CRGBStatusWidget w;
    w.setGamma(CRGBStatusWidget::GammaLinear);
    w.setDisplayFormat(CRGBStatusWidget::Format16Bit);
    AssetPtr<VersionAsset> v = version("GenericTiff", big, 7);
    w.hotnessChangedAWhileAgo(v);
    // The top left corner of the tile at column 1, row 1: the row and column beyond it are
    // 65535 at the output, everything inside 64535 except (257, 257), which is 65435.
    struct Case { CRGBStatusWidget::eSampleSize size; int expected; } cases[] = {
        {CRGBStatusWidget::Sample1x1, 64535},
        {CRGBStatusWidget::Sample3x3, (8 * 64535 + 65435) / 9},   // truncated means
        {CRGBStatusWidget::Sample5x5, (24 * 64535 + 65435) / 25},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(int(k.size));
        w.setSampleSize(k.size);
        ASSERT_TRUE(hover(w, v, 256, 256));
        EXPECT_EQ(w.label_RVal->text(), QString::number(k.expected));
    }
    // The square at the image's own corner repeats its edge pixels.
    w.setSampleSize(CRGBStatusWidget::Sample5x5);
    ASSERT_TRUE(hover(w, v, 0, 0));
    EXPECT_EQ(w.label_GVal->text(), QStringLiteral("64535"));
    // In the middle of a tile the 3 x 3 mean takes the neighbours: the 65535 at (12, 3) among
    // eight 64535.
    w.setSampleSize(CRGBStatusWidget::Sample3x3);
    ASSERT_TRUE(hover(w, v, 13, 4));
    EXPECT_EQ(w.label_BVal->text(), QString::number((8 * 64535 + 65535) / 9));
}

TEST_F(Readout, CameraSpaceScalesRawFilesOnly)
{
    CRGBStatusWidget w;
    w.setSampleSize(CRGBStatusWidget::Sample1x1);
    w.setGamma(CRGBStatusWidget::GammaLinear);
    w.setDisplayFormat(CRGBStatusWidget::Format16Bit);
    w.setSourceStep(CRGBStatusWidget::CameraSpace);
    EXPECT_EQ(w.filterStep(), Pipe::instance()->filter(QStringLiteral("CameraRgbToWorkingspace_Raw"))->step() - 1);
    struct Case { const char* reader; const char* shown; } cases[] = {
        {"DngReader", "65535"}, {"GenericTiff", "16383"}, {"GenericJpeg", "16383"}, {"Other", "16383"}};
    quint64 id = 20;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.reader);
        AssetPtr<VersionAsset> v = version(k.reader, big, ++id);
        w.hotnessChangedAWhileAgo(v);
        ASSERT_TRUE(hover(w, v, 20, 3));
        EXPECT_EQ(w.label_RVal->text(), QString::fromLatin1(k.shown));
        EXPECT_EQ(w.colorWell->color(), QColor(k.shown[0] == '6' ? 255 : 63, k.shown[0] == '6' ? 255 : 63,
                                                k.shown[0] == '6' ? 255 : 63))
            << "camera space has no profile: the 8-bit values";
    }
    // Back in working space the same pixel shows the pipe's output.
    w.setSourceStep(CRGBStatusWidget::WorkingSpace);
    EXPECT_EQ(w.filterStep(), -1);
    EXPECT_TRUE(spinUntil([&] { return w.label_RVal->text() == QString::number(65535 - 16383); }))
        << w.label_RVal->text().toStdString();
}

TEST_F(Readout, LabSpaceFromTheStoredSettingShowsLabValues)
{
    globals->settings.setValue("rgbStatus/sourceStep", 1);
    globals->settings.setValue("rgbStatus/gamma", 0);
    globals->settings.setValue("rgbStatus/sampleSize", 0);
    CRGBStatusWidget w;
    ASSERT_EQ(w.sourceStep(), CRGBStatusWidget::LabSpace);
    w.label_LVal->setText(QStringLiteral("kept"));
    AssetPtr<VersionAsset> v = version("GenericTiff", big, 7);
    w.hotnessChangedAWhileAgo(v);
    ASSERT_TRUE(hover(w, v, 12, 3));
    EXPECT_EQ(QStringList({w.labelR->text(), w.labelG->text(), w.labelB->text(), w.labelL->text()}),
              QStringList({"L", "a", "b", "L"}));
    // Encoded 16-bit Lab (L 100 at 0xFF00): 65535 reads as L 100.39.
    EXPECT_EQ(w.label_RVal->text(), QStringLiteral("100.39"));
    EXPECT_TRUE(w.label_LVal->text().isEmpty());
    // Back to working space the channel names return.
    w.setSourceStep(CRGBStatusWidget::WorkingSpace);
    EXPECT_EQ(w.labelR->text(), QStringLiteral("R"));
}

TEST_F(Readout, SourceStepsAndPipesWithoutTheCameraStep)
{
    ImagePipeline without;
    without.addFilter(new Idle(0), ImagePipeline::Last);
    without.numberSteps();
    EXPECT_EQ(CRGBStatusWidget::sourceFilterStep(CRGBStatusWidget::CameraSpace, &without), -1);
    ImagePipeline with;
    with.addFilter(new Idle(0), ImagePipeline::Last);
    with.addFilter(new Idle(1), ImagePipeline::Last);
    with.addFilter(new InvertStep, ImagePipeline::Last);
    with.numberSteps();
    EXPECT_EQ(CRGBStatusWidget::sourceFilterStep(CRGBStatusWidget::CameraSpace, &with), 1);
    for (auto s : {CRGBStatusWidget::LabSpace, CRGBStatusWidget::WorkingSpace})
        EXPECT_EQ(CRGBStatusWidget::sourceFilterStep(s, &with), -1);
}

TEST_F(Readout, SRgbGammaEncodesTheLinearValue)
{
    CRGBStatusWidget w;
    w.setSampleSize(CRGBStatusWidget::Sample1x1);
    w.setDisplayFormat(CRGBStatusWidget::Format16Bit);
    AssetPtr<VersionAsset> v = version("GenericTiff", big, 7);
    w.hotnessChangedAWhileAgo(v);
    ASSERT_TRUE(hover(w, v, 30, 3));
    // 18 % linear encodes to about 46.1 % in sRGB.
    const int encoded = w.label_RVal->text().toInt();
    EXPECT_NEAR(encoded, 0.4613 * 65535, 150);
    EXPECT_EQ(encoded, Zizevadi::sRgbLut()->m_inverseLut[11796]);
    w.setGamma(CRGBStatusWidget::GammaLinear);
    EXPECT_EQ(w.label_RVal->text(), QStringLiteral("11796"));
}

TEST_F(Readout, HotnessChangesUnbindAndRecheckThePosition)
{
    CRGBStatusWidget w;
    w.setSampleSize(CRGBStatusWidget::Sample1x1);
    w.setGamma(CRGBStatusWidget::GammaLinear);
    AssetPtr<VersionAsset> a = version("GenericTiff", big, 7), b = version("GenericTiff", small, 8);
    w.hotnessChangedAWhileAgo(a);
    ASSERT_TRUE(hover(w, a, 12, 3));
    // While bound, the widget requests the version, its stack and the tile it reads.
    const AssetPtr<TileStack> stackA = a->tileStack(0, true);
    ASSERT_FALSE(stackA.isNull());
    const AssetPtr<StackTile> tileA = stackA->tileAtXY(12, 3, w.filterStep());
    ASSERT_FALSE(tileA.isNull());
    const QList<TmTask*> held = {a.asset(), stackA.asset(), tileA.asset()};
    for (TmTask* t : held)
        EXPECT_TRUE(w.holds(t));
    Q_EMIT Commander::instance()->hotnessChanged(b);
    EXPECT_TRUE(w.version().isNull());
    for (int i = 0; i < held.size(); ++i)
        EXPECT_FALSE(w.holds(held.at(i))) << "asset " << i << " of the old version is still requested";
    EXPECT_EQ(w.imageStatus->text(), QStringLiteral("X ----  Y ----"));
    EXPECT_EQ(values(w), QStringList({"---", "---", "---", "255"})) << "the luminance is left";
    EXPECT_EQ(w.colorWell->color(), QColor(0, 0, 0, 255));

    // A kept position inside the next image is sampled there at once.
    Q_EMIT Commander::instance()->hotnessChangedAWhileAgo(b);
    EXPECT_EQ(w.version(), b);
    EXPECT_EQ(w.position(), QPoint(12, 3));
    EXPECT_TRUE(spinUntil([&] { return w.imageStatus->text() == QStringLiteral("X 0012  Y 0003"); }));

    // One outside it is dropped.
    w.hotnessChangedAWhileAgo(a);
    ASSERT_TRUE(hover(w, a, 500, 200));
    w.hotnessChangedAWhileAgo(b);
    EXPECT_EQ(w.position(), QPoint(-1, -1));
}

TEST_F(Readout, MenusAndStoredChoices)
{
    {
        CRGBStatusWidget w;
        EXPECT_EQ(w.sampleSize(), CRGBStatusWidget::Sample5x5);
        EXPECT_EQ(w.displayFormat(), CRGBStatusWidget::Format8Bit);
        EXPECT_EQ(w.sourceStep(), CRGBStatusWidget::WorkingSpace);
        EXPECT_EQ(w.gamma(), CRGBStatusWidget::GammaSRGB);
        QAction* source = nullptr;
        for (QAction* a : w.menu()->actions())
            if (a->text() == QStringLiteral("Source"))
                source = a;
        ASSERT_NE(source, nullptr);
        w.configureMenu(false);
        EXPECT_FALSE(source->isVisible());
        w.configureMenu(true);
        EXPECT_TRUE(source->isVisible());
        // Choosing through the menu stores the choice.
        for (QAction* a : w.menu()->actions())
            if (a->text() == QStringLiteral("Camera Space") || a->text() == QStringLiteral("Percent") ||
                a->text() == QStringLiteral("3 x 3") || a->text() == QStringLiteral("Linear (1.0)"))
                a->trigger();
        w.configureMenu(false);
        EXPECT_TRUE(source->isVisible()) << "camera space shows the section in the plain menu";
    }
    EXPECT_EQ(globals->settings.value("rgbStatus/sampleSize").toInt(), 1);
    EXPECT_EQ(globals->settings.value("rgbStatus/displayFormat").toInt(), 2);
    EXPECT_EQ(globals->settings.value("rgbStatus/sourceStep").toInt(), 0);
    EXPECT_EQ(globals->settings.value("rgbStatus/gamma").toInt(), 0);
    CRGBStatusWidget again;
    EXPECT_EQ(again.sampleSize(), CRGBStatusWidget::Sample3x3);
    EXPECT_EQ(again.displayFormat(), CRGBStatusWidget::FormatPercent);
    EXPECT_EQ(again.sourceStep(), CRGBStatusWidget::CameraSpace);
    EXPECT_EQ(again.gamma(), CRGBStatusWidget::GammaLinear);
    int checked = 0;
    for (QAction* a : again.menu()->actions())
        if (a->isChecked()) {
            ++checked;
            EXPECT_TRUE(QStringList({"3 x 3", "Percent", "Camera Space", "Linear (1.0)"}).contains(a->text())) << a->text().toStdString();
        }
    EXPECT_EQ(checked, 4);
    // The first entry of a section (value 0) is a choice like the others.
    for (QAction* a : again.menu()->actions())
        if (a->text() == QStringLiteral("1 x 1") || a->text() == QStringLiteral("8-bit"))
            a->trigger();
    EXPECT_EQ(again.sampleSize(), CRGBStatusWidget::Sample1x1);
    EXPECT_EQ(again.displayFormat(), CRGBStatusWidget::Format8Bit);
}

TEST_F(Readout, FontsAndSwatchSizes)
{
    CRGBStatusWidget normal;
    EXPECT_EQ(normal.font().pointSize(), 11);
    EXPECT_EQ(normal.colorWell->size(), QSize(16, 16));
    globals->smallUI = true;
    CRGBStatusWidget small;
    EXPECT_EQ(small.font().pointSize(), 9);
    EXPECT_EQ(small.colorWell->minimumSize(), QSize(16, 14));
    EXPECT_EQ(small.label_RVal->maximumSize(), QSize(29, 20));
}

// A click on the colour well opens the plain menu (no source section while the readout shows the
// working space); asking for the well's context menu opens the advanced one, with it.
TEST_F(Readout, TheWellsClickOpensThePlainMenuItsContextMenuTheAdvancedOne)
{
    CRGBStatusWidget w;
    ASSERT_EQ(w.sourceStep(), CRGBStatusWidget::WorkingSpace);
    QAction* source = nullptr;
    for (QAction* a : w.menu()->actions())
        if (a->text() == QStringLiteral("Source"))
            source = a;
    ASSERT_NE(source, nullptr);
    w.show();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        w.colorWell->click();
        EXPECT_TRUE(w.menu()->isVisible());
        EXPECT_FALSE(source->isVisible()) << "the plain menu";
        w.menu()->hide();
        Q_EMIT w.colorWell->customContextMenuRequested(QPoint(2, 2));
        EXPECT_TRUE(w.menu()->isVisible());
        EXPECT_TRUE(source->isVisible()) << "the advanced menu";
        w.menu()->hide();
    }
}

} // namespace

LMV_XDG_SANDBOX_MAIN

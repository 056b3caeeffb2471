// The tools as a user sees them, on a real photograph in a graphics view: the crop overlay's
// shade (half-opaque black outside the crop), grid, frame, labels and handle marker, and the
// straighten protractor mid-drag; the crop, preset, red-eye and watermark panels. With
// LMV_SCREENSHOT_DIR set, each window is also written there as a PNG file.
#include "ToolFixture.h"

#include "UI/Tools/CropEditDialog.h"
#include "UI/Tools/CropToolWidget.h"
#include "UI/Tools/CroppingItem.h"
#include "UI/Tools/ImageWatermarkWidget.h"
#include "UI/Kit/KestravonStyle.h"
#include "UI/Tools/RedeyeToolSetting.h"
#include "UI/Tools/StraightenTool.h"
#include "UI/Tools/ToolAssets.h"

#include <QGraphicsView>

using namespace toolfixture;
using namespace ToolAssets;

namespace {

void saveShot(const QImage& shot, const char* name)
{
    const QByteArray dir = qgetenv("LMV_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        shot.save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
}

// Notes that the view had a repaint due: an update asked of its window, a paint of its viewport,
// or a change of its scene.
class RepaintWatch : public QObject
{
public:
    bool due = false;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::UpdateRequest || e->type() == QEvent::UpdateLater || e->type() == QEvent::Paint)
            due = true;
        return false;
    }
};

class Screens : public ToolScene
{
protected:
    void SetUp() override
    {
        ToolScene::SetUp();
        v = show(QStringLiteral("coffee.png"), QSize(600, 400));
        settle();
        view->resize(640, 440);
        view->setSceneRect(QRectF(0, 0, 600, 400));
        view->installEventFilter(&watch);
        view->viewport()->installEventFilter(&watch);
        QObject::connect(&scene, &QGraphicsScene::changed, &watch, [this] { watch.due = true; });
        settle();
    }
    void TearDown() override
    {
        v.reset();
        ToolScene::TearDown();
    }
    // Until a whole settling asks for no repaint: drawing a picture may ask for a finer rendering
    // of the photograph, which arrives later, on a loaded machine much later.
    void quiet()
    {
        do {
            watch.due = false;
            settle();
        } while (watch.due);
    }
    // The picture once two grabs in a row agree, each taken once everything was quiet.
    QImage frame()
    {
        quiet();
        QImage last = grab();
        for (;;) {
            quiet();
            const QImage now = grab();
            if (now == last)
                return now;
            last = now;
        }
    }
    QImage grab()
    {
        view->viewport()->repaint();
        return view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    AssetPtr<VersionAsset> v;
    RepaintWatch watch;
};

int grey(QRgb p) { return (qRed(p) + qGreen(p) + qBlue(p)) / 3; }

TEST_F(Screens, TheCropOverlayShadesOutsideTheCropAndDrawsItsGuides)
{
    const QImage plain = frame();
    globals->cropGridOn = 0;
    globals->cropFrameOn = 0;
    globals->cropShowSize = 0;
    globals->cropGridSize = 3;
    globals->CropOpacity = 50;
    item->cropToolEnabled(true);
    CroppingItem* crop = item->cropFrame();
    ASSERT_NE(crop, nullptr);
    settle();
    crop->m_cropOn = true;
    crop->m_cropRect = QRectF(150, 80, 330, 220);
    crop->m_zone = 8;  // hovering the bottom-right corner
    crop->update();
    const QImage shot = frame();
    saveShot(shot, "crop_overlay");
    const QPoint origin = view->mapFromScene(QPointF(0, 0));
    // Outside the crop the photograph shows at about half its brightness; inside it is as it was.
    for (const QPoint& p : {QPoint(60, 40), QPoint(540, 360), QPoint(100, 200)}) {
        const QPoint at = p + origin;
        EXPECT_NEAR(grey(shot.pixel(at)), grey(plain.pixel(at)) * 128 / 255, 3) << p.x() << "," << p.y();
    }
    for (const QPoint& p : {QPoint(200, 130), QPoint(420, 250)}) {
        const QPoint at = p + origin;
        EXPECT_NEAR(grey(shot.pixel(at)), grey(plain.pixel(at)), 2) << p.x() << "," << p.y();
    }
    // The dark red marker on the hovered corner.
    bool red = false;
    for (int dy = -12; dy <= 12 && !red; ++dy)
        for (int dx = -12; dx <= 12 && !red; ++dx) {
            const QRgb p = shot.pixel(origin + QPoint(480 + dx, 300 + dy));
            red = qRed(p) > 90 && qGreen(p) < 40 && qBlue(p) < 40;
        }
    EXPECT_TRUE(red) << "the handle marker";
    // A grid size of 0 draws no grid: the same picture as with the grid off.
    globals->cropGridSize = 0;
    crop->update();
    const QImage zero = frame();
    globals->cropGridSize = 3;
    globals->cropGridOn = 1;
    crop->update();
    const QImage never = frame();
    EXPECT_EQ(zero, never);
    EXPECT_NE(never, shot) << "a grid of thirds draws lines";
}

TEST_F(Screens, TheCropOverlayWithGridFrameAndLabels)
{
    globals->cropGridOn = 0;
    globals->cropFrameOn = 0;
    globals->cropShowSize = 0;
    globals->cropGridSize = 3;
    item->cropToolEnabled(true);
    CroppingItem* crop = item->cropFrame();
    settle();
    crop->m_cropOn = true;
    crop->m_cropRect = QRectF(150, 80, 330, 220);
    crop->m_zone = 8;
    crop->update();
    saveShot(frame(), "crop_overlay_guides");
    // Labels "never": the top-left label box is gone.
    globals->cropShowSize = 1;
    crop->update();
    const QImage without = frame();
    globals->cropShowSize = 0;
    crop->update();
    EXPECT_NE(frame(), without);
}

TEST_F(Screens, TheStraightenProtractorMidDrag)
{
    item->straightenToolEnabled(true);
    StraightenTool* tool = item->straightenLine();
    ASSERT_NE(tool, nullptr);
    settle();
    const QImage before = frame();
    QGraphicsSceneMouseEvent press(QEvent::GraphicsSceneMousePress);
    place(press, QPointF(120, 260), QPointF(120, 260), QPointF(120, 260));
    scene.sendEvent(tool, &press);
    QGraphicsSceneMouseEvent move(QEvent::GraphicsSceneMouseMove);
    place(move, QPointF(420, 220), QPointF(120, 260), QPointF(120, 260));
    scene.sendEvent(tool, &move);
    const QImage shot = frame();
    saveShot(shot, "straighten_protractor");
    EXPECT_NE(shot, before);
    const QRgb end = shot.pixel(view->mapFromScene(QPointF(270, 240)));
    EXPECT_GT(grey(end), 200) << "the white line";
}

TEST_F(Screens, ThePanels)
{
    QFile f(globals->userHome + QStringLiteral("/locale/en/cropsize.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("3x2;3;2;300;Aspect\n16x9;16;9;300;Aspect\n");
    f.close();
    // Styled as the library's windows style their panels.
    std::unique_ptr<KestravonStyle::Style> style(KestravonStyle::Style::makePlatformStyle());
    CropToolWidget crop(nullptr, nullptr, Qt::Tool);
    style->applyTo(&crop);
    crop.hotnessChanged(AssetPtr<VersionAsset>());
    crop.hotnessChanged(v);
    crop.selectSize(1);
    settle();
    crop.show();
    settle();
    saveShot(crop.grab().toImage(), "crop_panel");
    EXPECT_EQ(crop.croppresets_combo->currentText(), QStringLiteral("3x2"));
    EXPECT_EQ(crop.width(), 300);

    CropEditDialog dialog(nullptr, "cropeditdlg", true);
    CropSettings record;
    record.width = 4;
    record.height = 3;
    dialog.cropSettings(&record);
    style->applyTo(&dialog);
    dialog.show();
    settle();
    saveShot(dialog.grab().toImage(), "crop_preset_dialog");

    RedeyeToolSetting redeye;
    style->applyTo(&redeye);
    redeye.show();
    settle();
    saveShot(redeye.grab().toImage(), "redeye_panel");

    ImageWatermarkWidget watermark;
    style->applyTo(&watermark);
    watermark.show();
    watermark.replaceImagePathInTheUi(QStringLiteral(LMV_TESTDATA_DIR "/photos/rocket_sky.png"), false);
    settle();
    saveShot(watermark.grab().toImage(), "watermark_panel");
    EXPECT_TRUE(watermark.isVisible());
}

} // namespace

LMV_TOOL_TEST_MAIN

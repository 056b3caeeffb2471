// The panels as a user sees them, on a generated photograph imported by the folder import job: the
// round and the square magnifier over the shown version, the popups of circle, brush, polygon and
// clone regions, the layer and clone context views, and the colour dropper over a colour swatch.
// Each is checked for what it must show; with LMV_SCREENSHOT_DIR set, each is also written there as
// a PNG file (run under a real X server for the screen pictures).
#include "ContextViewFixture.h"
#include "../../../Globals/tests/XdgSandbox.h"

#include "Options/OptionIds.h"
#include "UI/Panels/CAntKillerView.h"
#include "UI/Panels/CColorDropper.h"
#include "Regions/CircularRegionItem.h"
#include "ICCManager/ICCManager.h"
#include "UI/Viewer/ImageItem.h"
#include "Asset/ImageMasterAsset.h"
#include "UI/Viewer/ImageViewportItem.h"
#include "UI/Panels/LayerContextView.h"
#include "UI/Panels/RegionContextViews.h"
#include "UI/Panels/RegionPopups.h"
#include "UI/Panels/ShapeContextViews.h"
#include "Regions/ShapeRegionItem.h"

#include <QBuffer>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace contextviews;

namespace {

void save(const QImage& image, const char* name)
{
    const QByteArray dir = qgetenv("LMV_SCREENSHOT_DIR");
    if (dir.isEmpty() || image.isNull())
        return;
    QDir().mkpath(QString::fromLocal8Bit(dir));
    image.save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
}

// The screen around a set of windows, or the windows' own pictures where the platform has no
// screen to grab (offscreen): then the first window's picture.
QImage screenAround(const QList<QWidget*>& windows)
{
    QRect area;
    for (QWidget* w : windows)
        area |= w->frameGeometry();
    area.adjust(-10, -10, 10, 10);
    QScreen* screen = QGuiApplication::primaryScreen();
    QImage shot = screen ? screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage() : QImage();
    if (shot.isNull() || shot.width() < 2)
        shot = windows.first()->grab().toImage();
    return shot;
}

// A scene of sky, sun, hills and a row of colour patches.
QImage generatedPhotograph()
{
    QImage img(480, 320, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient sky(0, 0, 0, 200);
    sky.setColorAt(0, QColor(40, 90, 170));
    sky.setColorAt(1, QColor(200, 220, 240));
    p.fillRect(img.rect(), sky);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(250, 210, 80));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(360, 70), 34, 34);
    QPainterPath hills;
    hills.moveTo(0, 220);
    hills.cubicTo(120, 150, 220, 260, 480, 190);
    hills.lineTo(480, 320);
    hills.lineTo(0, 320);
    p.fillPath(hills, QColor(60, 130, 60));
    const QColor patches[] = {Qt::red, QColor(255, 140, 0), Qt::yellow, Qt::green, Qt::cyan, Qt::blue, Qt::magenta};
    for (int i = 0; i < 7; ++i)
        p.fillRect(QRect(30 + i * 60, 262, 48, 40), patches[i]);
    p.setPen(QPen(Qt::white, 2));
    for (int x = 0; x < 480; x += 24)
        p.drawLine(x, 250, x + 12, 256);
    return img;
}

class PanelScreens : public ContextViewCatalogue
{
protected:
    QString hotFile() const override { return QStringLiteral("Landscape.jpg"); }
    void beforeRegions() override
    {
        ICCManager::setSystemHomeFolder(BString(toolbarfixture::supportFiles()));
        regionScale = 8;
        regionShift = QPoint(60, 40);
        photo = generatedPhotograph();
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(photo.save(&buffer, "JPG", 95));
        const QByteArray tiff = importfixture::exifBlock(QStringLiteral("Acme Co."), QStringLiteral("X-100"), 1,
                                                         QStringLiteral("2021:06:07 10:20:30"));
        QByteArray app1("\xFF\xE1", 2);
        const int length = 2 + 6 + tiff.size();
        app1.append(char((length >> 8) & 0xff));
        app1.append(char(length & 0xff));
        app1.append("Exif\0\0", 6);
        app1.append(tiff);
        jpeg.insert(2, app1);
        QFile f(source + QStringLiteral("/Landscape.jpg"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(jpeg) == jpeg.size());
        f.close();
        ASSERT_EQ(runJob(newJob(settings(1, folderId.id))), 0);
        // The import records no size for a rendered file; the master row is given the photograph's.
        const SelectionRecord r = item(hotFile());
        ASSERT_TRUE(r.id.isValid());
        const QVariant master = one(QStringLiteral("select masterID from Version where id = ?"), {qlonglong(r.id.id)});
        AssetPtr<ImageMasterAsset> m(assets->getAsset(DbID(db, master.toULongLong()), "", false));
        ASSERT_FALSE(m.isNull());
        ASSERT_EQ(m->runInline(), 0);
        ASSERT_TRUE(m->write(BaseAssetPtr()));
        MasterTableItem row = m->row();
        row.fileWidth = quint32(photo.width());
        row.fileHeight = quint32(photo.height());
        assets->masterTable.updateItem(row);
        ASSERT_EQ(m->runInline(), 0);
    }

    // A view of the hot version at fit, shown.
    struct Viewer {
        QGraphicsScene scene;
        QGraphicsView view{&scene};
        ImageViewportItem* viewport = new ImageViewportItem;
        explicit Viewer(const AssetPtr<VersionAsset>& v)
        {
            view.setFrameShape(QFrame::NoFrame);
            view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            view.setWindowTitle(QStringLiteral("Viewer"));
            const QSize size(600, 400);
            scene.setSceneRect(QRectF(QPointF(0, 0), QSizeF(size)));
            scene.addItem(viewport);
            auto* item = new ImageItem;
            item->setImage(v);
            viewport->setImageItem(item);
            viewport->setSize(QSizeF(size));
            viewport->setFitToScreen(true);
            viewport->setZoomIndexFit();
            view.resize(size);
            view.move(40, 40);
            view.show();
        }
        ~Viewer()
        {
            scene.removeItem(viewport);
            delete viewport;
        }
    };

    // Repaints, each time at rest, until two pictures in a row agree.
    static QImage settled(QWidget* w)
    {
        QImage shot;
        for (;;) {
            settle();
            w->repaint();
            QImage now = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
            if (now == shot)
                return now;
            shot = now;
        }
    }

    // A popup at a place of its own, shown and pictured.
    static QImage pictured(QWidget* popup, QPoint at)
    {
        popup->move(at);
        popup->show();
        settle();
        popup->repaint();
        return popup->grab().toImage();
    }

    QImage photo;
};

// Whether the picture holds more than one colour (something was drawn).
bool varied(const QImage& img)
{
    if (img.isNull())
        return false;
    const QRgb first = img.pixel(0, 0);
    for (int y = 0; y < img.height(); y += 3)
        for (int x = 0; x < img.width(); x += 3)
            if (img.pixel(x, y) != first)
                return true;
    return false;
}

TEST_F(PanelScreens, MagnifiersPopupsContextViewsAndTheDropper)
{
    Viewer viewer(hot);
    const QImage shown = settled(&viewer.view);
    EXPECT_TRUE(varied(shown));
    save(shown, "viewer");

    // The magnifier, round and then square, over the sun's edge.
    for (bool round : {true, false}) {
        globals->magRound = round;
        globals->settings.setValue(QStringLiteral("Magnifier/size"), QSize(250, 250));
        globals->settings.setValue(QStringLiteral("Magnifier/zoomIdx"), 2);
        std::unique_ptr<CHudWidget> hud(CAntKillerView::createMagnifierWindow(nullptr));
        auto* view = qobject_cast<CAntKillerView*>(hud->widget());
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(bool(hud->flags() & CHudWidget::kRound), round);
        const QPoint over(330, 70);
        // The pointer over the viewer where the sun is shown: the window stands beside it.
        const QPoint global = viewer.view.mapToGlobal(viewer.view.mapFromScene(
            viewer.viewport->mapToScene(viewer.viewport->transform().map(QPointF(over)))));
        QCursor::setPos(global);
        Commander::instance()->sendMouseHover(hot->dbId(), QPointF(over));
        hud->show();
        QMouseEvent move(QEvent::MouseMove, viewer.view.viewport()->mapFromGlobal(global), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(viewer.view.viewport(), &move);
        const QImage magnified = settled(view);
        EXPECT_TRUE(varied(magnified));
        EXPECT_FALSE(hud->frameGeometry().contains(global)) << "the window leaves the pointer free";
        save(magnified, round ? "magnifier_round" : "magnifier_square");
        save(screenAround({&viewer.view, hud.get()}), round ? "magnifier_round_screen" : "magnifier_square_screen");
        hud->hide();
    }

    // The region popups, each on its region's item.
    AssetPtr<SettingsAsset> settings = hot->settingsAsset();
    QGraphicsScene items;
    std::unique_ptr<SettingsRegionItem> circleItem(liveRegion(kLayerPos, kCircle)->createGraphicsItem(
        hot, settings, 1, kLayerPos, kCircle, &items, nullptr));
    CCirclePopup circlePopup(nullptr);
    circlePopup.setCircularRegionItem(dynamic_cast<CircularRegionItem*>(circleItem.get()));
    const QImage circleShot = pictured(&circlePopup, QPoint(700, 40));
    EXPECT_EQ(circlePopup.form().sldrSize->value(), 100);
    save(circleShot, "popup_circle");

    std::unique_ptr<SettingsRegionItem> brushItem(liveRegion(kLayerPos, kBrush)->createGraphicsItem(
        hot, settings, 1, kLayerPos, kBrush, &items, nullptr));
    std::unique_ptr<CHudWidget> brushPopup(liveRegion(kLayerPos, kBrush)->createPopup());
    static_cast<CBaseShapePopup*>(brushPopup.get())->setShapeItem(dynamic_cast<CShapeRegionItem*>(brushItem.get()));
    const QImage brushShot = pictured(brushPopup.get(), QPoint(700, 160));
    EXPECT_FALSE(static_cast<CBrushPopup*>(brushPopup.get())->form().btnBrushAdd->icon().isNull());
    save(brushShot, "popup_brush");

    globals->settings.setValue(QLatin1String(Globals::developerModeKey()), Globals::kDeveloperAccessCode);
    std::unique_ptr<SettingsRegionItem> polygonItem(liveRegion(kLayerPos, kPolygon)->createGraphicsItem(
        hot, settings, 1, kLayerPos, kPolygon, &items, nullptr));
    std::unique_ptr<CHudWidget> shapePopup(liveRegion(kLayerPos, kPolygon)->createPopup());
    static_cast<CBaseShapePopup*>(shapePopup.get())->setShapeItem(dynamic_cast<CShapeRegionItem*>(polygonItem.get()));
    save(pictured(shapePopup.get(), QPoint(700, 300)), "popup_polygon");
    globals->settings.remove(QLatin1String(Globals::developerModeKey()));

    // A clone region's popup: its context view in a heads-up popup, as the region's menu shows it.
    CHudPopup clonePopup(QString(), QStringLiteral("ClonePopup"), nullptr, 0);
    auto* cloneView = new CircleCloneContextView(&clonePopup);
    clonePopup.setWidget(cloneView);
    cloneView->update(liveRegion(kCloneLayerPos, kCircleClone));
    const QImage cloneShot = pictured(&clonePopup, QPoint(700, 400));
    EXPECT_FALSE(cloneView->btnSwapSource->icon().isNull());
    save(cloneShot, "popup_circle_clone");

    // The layer and clone context views as the region panel's context box shows them.
    QWidget box;
    box.setWindowTitle(QStringLiteral("Context views"));
    auto* layout = new QVBoxLayout(&box);
    auto* layerView = new LayerContextView(&box);
    auto* shapeCloneView = new ShapeCloneContextView(&box);
    auto* circleCloneView = new CircleCloneContextView(&box);
    layout->addWidget(layerView);
    layout->addWidget(shapeCloneView);
    layout->addWidget(circleCloneView);
    liveLayer(kLayerPos)->options->setDouble(OptionId::kLayerOpacity, 0, 0.75, false);
    layerView->update(liveLayer(kLayerPos));
    shapeCloneView->update(liveRegion(kCloneLayerPos, kPolygonClone));
    circleCloneView->update(liveRegion(kCloneLayerPos, kCircleClone));
    EXPECT_EQ(layerView->sldrOpacity->value(), 750);
    box.resize(320, 160);
    save(pictured(&box, QPoint(40, 480)), "context_views");

    // The dropper over a colour swatch.
    QWidget swatch;
    swatch.setWindowTitle(QStringLiteral("Swatch"));
    swatch.resize(240, 60);
    QPalette pal = swatch.palette();
    pal.setColor(QPalette::Window, QColor(30, 160, 220));
    swatch.setPalette(pal);
    swatch.setAutoFillBackground(true);
    swatch.move(400, 500);
    swatch.show();
    settle();
    CColorDropper dropper(nullptr);
    const QPoint at(120, 30);
    QCursor::setPos(swatch.mapToGlobal(at));
    dropper.show();
    QMouseEvent move(QEvent::MouseMove, at, swatch.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&swatch, &move);
    settle();
    dropper.repaint();
    EXPECT_EQ(dropper.zoomImage.pixelColor(17, 17).rgb(), QColor(30, 160, 220).rgb());
    save(dropper.grab().toImage(), "dropper");
    save(screenAround({&swatch, &dropper}), "dropper_screen");
    dropper.hide();
}

} // namespace

LMV_XDG_SANDBOX_MAIN

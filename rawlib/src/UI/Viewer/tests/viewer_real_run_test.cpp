// A photograph imported by the folder import job into a catalogue on disk, shown by an image
// item in an image viewport of a graphics view: the painted window is the photograph, at fit
// and at 1:1, and the photograph with an orientation tag is shown turned upright.
// With LMV_SCREENSHOT_DIR set, the windows are written there as PNG files.
#include "../../../Asset/tests/ImportJobFixture.h"
#include "../../Kit/tests/UiDrain.h"

#include "Asset/AssetHub.h"
#include "Commands/Commander.h"
#include "UI/Tools/DorrinToolBar.h"
#include "ICCManager/ICCManager.h"
#include "Options/OptionList.h"
#include "Asset/PreviewRequestor.h"
#include "Settings/Settings.h"
#include "Settings/SettingsAsset.h"
#include "Commands/SettingsChangedCmd.h"
#include "Settings/SettingsLayer.h"
#include "Asset/SettingsRequestor.h"
#include "Asset/VersionWriterAsset.h"
#include "UI/Viewer/ImageItem.h"
#include "UI/Viewer/ImageViewportItem.h"
#include "Utilities/Image/BImage.h"
#include "Asset/ImageMasterAsset.h"
#include "Pipe/MonitorConversion.h"
#include "Pipe/StackTile.h"
#include "Pipe/TileAskAgain.h"
#include "Pipe/TileStack.h"
#include "Asset/VersionAllocator.h"
#include "Asset/VersionAsset.h"
#include "Tasks/TMMangler.h"
#include "UI/Viewer/ViewFrame.h"
#include "UI/Viewer/ViewImage.h"
#include "UI/Viewer/ViewTile.h"
#include "UI/Viewer/ViewTileList.h"

#include <QApplication>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneWheelEvent>
#include <QGraphicsView>
#include <QImageReader>
#include <QTimeLine>

#include <gtest/gtest.h>

#include <cmath>

using namespace importfixture;

namespace {

void saveShot(const QImage& shot, const char* name)
{
    const QByteArray dir = qgetenv("LMV_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        shot.save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
}

// Mean of each channel over a rectangle.
QVector<double> meanOf(const QImage& img, const QRect& r)
{
    QVector<double> m(3, 0.0);
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = img.pixel(x, y);
            m[0] += qRed(p);
            m[1] += qGreen(p);
            m[2] += qBlue(p);
            ++n;
        }
    for (double& v : m)
        v /= qMax(1, n);
    return m;
}

// The correlation of two images' grey values on a grid of cells (their layout, not their exact
// pixels: the viewer's resampling and the reference's differ).
double layoutCorrelation(const QImage& a, const QImage& b, int cells = 8)
{
    QVector<double> x, y;
    for (int j = 0; j < cells; ++j)
        for (int i = 0; i < cells; ++i) {
            auto cell = [&](const QImage& img) {
                const QRect r(img.width() * i / cells, img.height() * j / cells, img.width() / cells,
                              img.height() / cells);
                const QVector<double> m = meanOf(img, r);
                return (m[0] + m[1] + m[2]) / 3;
            };
            x << cell(a);
            y << cell(b);
        }
    double mx = 0, my = 0;
    for (int k = 0; k < x.size(); ++k) {
        mx += x[k];
        my += y[k];
    }
    mx /= x.size();
    my /= y.size();
    double sxy = 0, sxx = 0, syy = 0;
    for (int k = 0; k < x.size(); ++k) {
        sxy += (x[k] - mx) * (y[k] - my);
        sxx += (x[k] - mx) * (x[k] - mx);
        syy += (y[k] - my) * (y[k] - my);
    }
    return sxx > 0 && syy > 0 ? sxy / std::sqrt(sxx * syy) : 0;
}

// The bounding box of the pixels that differ from the window's background.
QRect paintedArea(const QImage& shot, QRgb background)
{
    QRect r;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (shot.pixel(x, y) != background)
                r |= QRect(x, y, 1, 1);
    return r;
}

class ViewerRealRun : public ImportJob
{
protected:
    void SetUp() override
    {
        ImportJob::SetUp();
        // The hub delivers on the thread that made it: the GUI thread, before any worker.
        AssetHub::instance();
        ICCManager::setSystemHomeFolder(BString(LMV_STAGE_DIR "/lib/lumivant/supportfiles"));
    }

    void TearDown() override
    {
        DorrinToolBar::setTop(nullptr);
        // Settings changes write the version and its preview a while later: those writes end
        // before the catalogue goes away with the test.
        SettingsRequestor* sr = SettingsRequestor::instance();
        PreviewRequestor* pr = PreviewRequestor::instance();
        spinUntil([&] {
            return sr->queuedCount() == 0 && sr->inFlightCount() == 0 && pr->pendingCount() == 0 &&
                   pr->inFlightCount() == 0;
        });
        ImportJob::TearDown();
    }

    // A photograph of the test data written as a JPEG with a camera's EXIF block (and an
    // orientation tag), imported by the folder import job; its version.
    AssetPtr<VersionAsset> import(const QString& photo, int orientation, int scale = 1)
    {
        QImage pixels(QStringLiteral(LMV_TESTDATA_DIR "/photos/") + photo);
        if (scale > 1) {
            // Each pixel repeated, by hand: the toolkit's own scaling runs on its thread pool.
            const QImage small = pixels.convertToFormat(QImage::Format_RGB32);
            pixels = QImage(small.size() * scale, QImage::Format_RGB32);
            for (int y = 0; y < pixels.height(); ++y)
                for (int x = 0; x < pixels.width(); ++x)
                    pixels.setPixel(x, y, small.pixel(x / scale, y / scale));
        }
        EXPECT_FALSE(pixels.isNull());
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(pixels.save(&buffer, "JPG", 95));
        const QByteArray tiff = exifBlock(QStringLiteral("Acme Co."), QStringLiteral("X-100 II"), orientation,
                                          QStringLiteral("2021:06:05 10:20:30"));
        QByteArray app1("\xFF\xE1", 2);
        const int length = 2 + 6 + tiff.size();
        app1.append(char((length >> 8) & 0xff));
        app1.append(char(length & 0xff));
        app1.append("Exif\0\0", 6);
        app1.append(tiff);
        jpeg.insert(2, app1);
        const QString name = QFileInfo(photo).completeBaseName() + QStringLiteral(".jpg");
        QFile f(source + QLatin1Char('/') + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(jpeg) == jpeg.size());
        f.close();

        const unsigned long long container = containerFor(library, db);
        EXPECT_NE(container, 0u);
        PresetAnswer abortQuestions(ImportProblemMessage::Abort);  // nobody answers a question on screen
        EXPECT_EQ(runJob(newJob(settings(1, container))), 0);
        BSqlQuery q(db, false);
        q.prepare(QStringLiteral("select v.id from Version v join MasterFile m on v.masterID = m.id where m.filename = ? "
                                 "and coalesce(v.remove, 0) = 0"));
        q.addBindValue(name);
        if (!q.exec() || !q.next())
            return AssetPtr<VersionAsset>();
        const DbID versionId(db, q.value(0).toULongLong());
        // The import records no size for a rendered file (its reader has none before decoding),
        // so the master row is given the photograph's, as the pipe tests do, and the master is
        // read again.
        BSqlQuery m(db, false);
        m.prepare(QStringLiteral("select masterID from Version where id = ?"));
        m.addBindValue(versionId.id);
        if (!m.exec() || !m.next())
            return AssetPtr<VersionAsset>();
        const DbID masterId(db, m.value(0).toULongLong());
        {
            AssetPtr<ImageMasterAsset> master(assets->getAsset(masterId, "", false));
            if (master.isNull() || master->runInline() != 0)
                return AssetPtr<VersionAsset>();
            // Write what the import left unwritten, so that the master reads its row again.
            if (!master->write(BaseAssetPtr()))
                return AssetPtr<VersionAsset>();
            MasterTableItem row = master->row();
            row.fileWidth = quint32(pixels.width());
            row.fileHeight = quint32(pixels.height());
            assets->masterTable.updateItem(row);
            EXPECT_EQ(master->runInline(), 0);
        }
        AssetPtr<VersionAsset> v(AssetRef(VersionAllocator::instance()->findAsset(versionId)));
        AutoUser user;
        if (v.isNull() || v->waitBlock(user) != 0 || v->imageMaster().isNull())
            return AssetPtr<VersionAsset>();
        EXPECT_EQ(v->imageMaster()->mipSize(0), pixels.size());
        return v;
    }

    // A view of a viewport of `size` showing the version, shown and settled.
    struct Window
    {
        QGraphicsScene scene;
        QGraphicsView view{&scene};
        ImageViewportItem* viewport = new ImageViewportItem;
        ImageItem* item = new ImageItem;

        Window(const AssetPtr<VersionAsset>& v, QSize size)
        {
            view.setFrameShape(QFrame::NoFrame);
            view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            view.setBackgroundBrush(QColor(255, 0, 255));
            scene.setSceneRect(QRectF(QPointF(0, 0), QSizeF(size)));
            scene.addItem(viewport);
            EXPECT_TRUE(item->setImage(v));
            viewport->setImageItem(item);
            viewport->setSize(QSizeF(size));
            view.resize(size);
            view.show();
        }
        ~Window()
        {
            // The image item is the viewport's; the viewport the scene's.
            scene.removeItem(viewport);
            delete viewport;
        }
        // The scale the item's paint asks its frames for: the viewport renders its own scene, where
        // the item sits, through its transform.
        double paintScale() const
        {
            const QTransform m =
                item->sceneTransform() * viewport->transform() * viewport->deviceTransform(view.viewportTransform());
            return std::sqrt(m.m11() * m.m11() + m.m12() * m.m12());
        }
        // Whether the view image holds the finished picture of the version as it is now: no
        // settings change on its way to the stacks or to the item, and a frame of the current
        // revision at the level the zoom asks for, complete, with every one of its tiles done.
        // Two equal grabs do not say this: a render that stalls shows the same stale picture twice.
        bool rendered() const
        {
            ViewImage* image = item->viewImage();
            const AssetPtr<VersionAsset>& v = item->version();
            if (!image || v.isNull() || image->changePending || !item->paintedSinceChange() ||
                v->restartStep() != VersionAsset::kNoRestart)
                return false;
            const double zoom = paintScale();
            const int level = ViewImage::idealLevel(zoom, globals && globals->doOnlyShowHighQualityPreviews);
            for (const AssetPtr<ViewFrame>& f : image->frames) {
                const ViewTileList* list = f->tileList;
                if (!list || list->source.isNull() || list->rev != image->revision || list->mip != level ||
                    list->orientation != image->orientation || std::abs(list->zoom - zoom) > 1e-6 * zoom)
                    continue;
                if (!f->valid() || f->failed || f->tiles.isEmpty() || f->waitList()->error() != 0)
                    continue;
                bool done = true;
                for (ViewTile* tile : qAsConst(f->tiles)) {
                    QMutexLocker lock(tile->waitList()->lock());
                    done = done && tile->state() == ViewTile::Done;
                }
                if (done)
                    return true;
            }
            return false;
        }
        // What rendered() looked at, for a message when it never holds.
        std::string state() const
        {
            ViewImage* image = item->viewImage();
            const AssetPtr<VersionAsset>& v = item->version();
            if (!image || v.isNull())
                return "no view image or version";
            const double zoom = paintScale();
            QString text = QStringLiteral("change pending %1, painted %2, restart step %3, revision %4, zoom %5, level %6; frames:")
                               .arg(image->changePending)
                               .arg(item->paintedSinceChange())
                               .arg(v->restartStep() == VersionAsset::kNoRestart ? QStringLiteral("none") : QString::number(v->restartStep()))
                               .arg(image->revision)
                               .arg(zoom, 0, 'g', 17)
                               .arg(ViewImage::idealLevel(zoom, globals && globals->doOnlyShowHighQualityPreviews));
            for (const AssetPtr<ViewFrame>& f : image->frames)
                if (const ViewTileList* list = f->tileList)
                    text += QStringLiteral(" [rev %1 mip %2 zoom %3 orientation %4/%5 valid %6 failed %7 tiles %8]")
                                .arg(list->rev)
                                .arg(list->mip)
                                .arg(list->zoom, 0, 'g', 17)
                                .arg(list->orientation)
                                .arg(image->orientation)
                                .arg(f->valid())
                                .arg(f->failed)
                                .arg(f->tiles.size());
            return text.toStdString();
        }
        // A coarser frame shown while the one the zoom asks for is still to come.
        bool refining() const
        {
            ViewImage* image = item->viewImage();
            return image && !image->pendingFrame.isNull() &&
                   (!image->pendingFrame->tileList || image->pendingFrame->tileList->quality > 0);
        }
        // Repaints until the paint shows the finished picture (above), then grabs. The state is
        // read before the paint, right after it (a paint that takes a coarser frame asks for its
        // refinement there and then) and once more after the notices it released (a paint may
        // answer a settings change that was waiting for it).
        // A zoom that animates is waited out first: the picture and the view's place are its end's.
        // No time limit: a picture that never finishes holds the test until its own limit ends it.
        QImage settle()
        {
            for (;;) {
                uidrain::deliverPosted();
                if (viewport->timeLine()->state() == QTimeLine::Running) {
                    QThread::yieldCurrentThread();
                    continue;
                }
                const bool before = rendered() && !refining();
                const unsigned revision = item->viewImage() ? item->viewImage()->revision : 0;
                viewport->update();
                view.viewport()->repaint();
                const QImage shot = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
                const bool painted = !refining();
                QCoreApplication::processEvents();
                if (before && painted && rendered() && item->viewImage()->revision == revision)
                    return shot;
            }
        }
    };
};

// No black line along an edge of the shown image (the photographs have none).
void expectNoBlackEdge(const QImage& shot, const QRect& area)
{
    for (const QRect& edge : {QRect(area.left(), area.top(), area.width(), 1), QRect(area.left(), area.bottom(), area.width(), 1),
                              QRect(area.left(), area.top(), 1, area.height()), QRect(area.right(), area.top(), 1, area.height())}) {
        const QVector<double> m = meanOf(shot, edge);
        EXPECT_GT(m[0] + m[1] + m[2], 15) << "black edge at " << edge.x() << "," << edge.y();
    }
}

// The version's full-size render as the screen shows it: the high bytes of its last step's
// tiles, taken from the tiles' colour space to the monitor's.
QImage fullRender(const AssetPtr<VersionAsset>& v)
{
    AssetPtr<TileStack> s = v->tileStack(0, true);
    AutoUser users;
    if (s.isNull() || s->waitBlock(users) != 0)
        return QImage();
    const QSize size = s->size();
    QImage out(size, QImage::Format_RGB32);
    MonitorConversion::Converter screen(MonitorConversion::stackProfile(*s));
    EXPECT_TRUE(screen.converts());
    for (const AssetPtr<StackTile>& t : s->tilesIn(QRect(QPoint(0, 0), size))) {
        if (t->waitBlock(users) != 0)
            return QImage();
        const BImage* img = t->image();
        const QSize a = t->activeSize();
        std::vector<uint16_t> line(size_t(a.width()) * 3);
        for (int y = 0; y < a.height(); ++y) {
            const uint16_t* r = img->row16(y);
            for (int x = 0; x < a.width(); ++x)
                for (int c = 0; c < 3; ++c)
                    line[size_t(x) * 3 + size_t(c)] = r[x + c * img->planeWords()];
            screen.convert(line.data(), a.width(), reinterpret_cast<QRgb*>(out.scanLine(t->y() + y)) + t->x());
        }
    }
    return out;
}

// Where `part` lies in `whole`, searched around `guess`; null when it is nowhere near.
QPoint findIn(const QImage& whole, const QImage& part, QPoint guess, int reach = 3)
{
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx) {
            const QRect r(guess + QPoint(dx, dy), part.size());
            if (whole.rect().contains(r) && whole.copy(r) == part)
                return r.topLeft();
        }
    return QPoint(-1, -1);
}

TEST_F(ViewerRealRun, FitOneToOneAndFourHundredPercentShowTheVersion)
{
    AssetPtr<VersionAsset> v = import(QStringLiteral("rocket.jpg"), 1);
    ASSERT_FALSE(v.isNull());
    const QImage photo(QStringLiteral(LMV_TESTDATA_DIR "/photos/rocket.jpg"));
    ASSERT_EQ(photo.size(), QSize(640, 427));
    const QImage render = fullRender(v);
    ASSERT_EQ(render.size(), photo.size());

    Window w(v, QSize(400, 300));
    EXPECT_TRUE(w.viewport->fitToScreen());
    const QImage fit = w.settle();
    saveShot(fit, "viewer_fit");
    // At fit the photograph fills the width, 400 x 267, centred, and looks like it.
    const QRect area = paintedArea(fit, qRgb(255, 0, 255));
    ASSERT_FALSE(area.isEmpty()) << "nothing painted";
    EXPECT_NEAR(area.width(), 400, 1);
    EXPECT_NEAR(area.height(), 267, 1);
    EXPECT_NEAR(area.center().y(), 150, 1);
    const QImage shown = fit.copy(area);
    EXPECT_GT(layoutCorrelation(shown, photo), 0.97);
    const QVector<double> mean = meanOf(shown, shown.rect()), want = meanOf(render, render.rect());
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(mean[c], want[c], 3) << "channel " << c;
    expectNoBlackEdge(fit, area);

    // At 1:1 the window shows the centre of the render, pixel for pixel.
    w.viewport->setZoomOneToOne();
    const QImage one = w.settle();
    saveShot(one, "viewer_one_to_one");
    EXPECT_EQ(paintedArea(one, qRgb(255, 0, 255)), QRect(0, 0, 400, 300)) << "background shows at 1:1";
    const QImage middle = one.copy(QRect(50, 50, 300, 200));
    const QPoint at = findIn(render, middle, QPoint(120 + 50, 63 + 50));
    EXPECT_NE(at, QPoint(-1, -1)) << "the window's pixels are not the render's";

    // At 400 % each render pixel is a 4 x 4 block.
    w.viewport->setZoomIndex(4, false);
    EXPECT_EQ(w.viewport->zoomIndex(), 4);
    const QImage four = w.settle();
    saveShot(four, "viewer_400");
    int blocks = 0, uniform = 0;
    for (int y = 8; y + 8 < 300; y += 37)
        for (int x = 8; x + 8 < 400; x += 41) {
            ++blocks;
            // Of the 4 x 4 grid's phase, one holds a single colour in every block.
            for (int phase = 0; phase < 16; ++phase) {
                const QRect b(x + phase % 4, y + phase / 4, 4, 4);
                const QRgb c = four.pixel(b.topLeft());
                bool same = true;
                for (int j = 0; j < 4 && same; ++j)
                    for (int i = 0; i < 4 && same; ++i)
                        same = four.pixel(b.x() + i, b.y() + j) == c;
                if (same) {
                    ++uniform;
                    break;
                }
            }
        }
    EXPECT_EQ(uniform, blocks);
    const QImage quarter = four.scaled(100, 75, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    EXPECT_GT(layoutCorrelation(quarter, render.copy(QRect(270, 176, 100, 75))), 0.9);
}

TEST_F(ViewerRealRun, AnOrientationTagIsShownTurned)
{
    // The cat stored as it is, 451 x 300, with a tag that asks for it to be turned a quarter
    // clockwise: shown 300 x 451, fitted into the window.
    AssetPtr<VersionAsset> v = import(QStringLiteral("chelsea.png"), 6);
    ASSERT_FALSE(v.isNull());
    const QImage turned = QImage(QStringLiteral(LMV_TESTDATA_DIR "/photos/chelsea.png")).transformed(QTransform().rotate(90));
    Window w(v, QSize(400, 300));
    const QImage shot = w.settle();
    saveShot(shot, "viewer_turned");
    const QRect area = paintedArea(shot, qRgb(255, 0, 255));
    ASSERT_FALSE(area.isEmpty()) << "nothing painted";
    EXPECT_NEAR(area.height(), 300, 2);
    EXPECT_NEAR(area.width(), 200, 1);
    expectNoBlackEdge(shot, area);
    EXPECT_GT(layoutCorrelation(shot.copy(area), turned), 0.95);
}


TEST_F(ViewerRealRun, WheelZoomsAboutThePointerAndDragsPanWithinTheImage)
{
    AssetPtr<VersionAsset> v = import(QStringLiteral("rocket.jpg"), 1);
    ASSERT_FALSE(v.isNull());
    Window w(v, QSize(400, 300));
    w.settle();
    w.viewport->setZoomOneToOne();
    w.settle();
    ASSERT_EQ(w.viewport->zoomIndex(), 0);
    auto under = [&](QPointF p) { return w.viewport->transform().inverted().map(p); };

    // Control + wheel up at (300, 100): one step in, the image point under the pointer stays.
    const QPointF pointer(300, 100);
    const QPointF before = under(pointer);
    QGraphicsSceneWheelEvent wheel(QEvent::GraphicsSceneWheel);
    wheel.setPos(pointer);
    wheel.setScenePos(w.viewport->mapToScene(pointer));
    wheel.setDelta(120);
    wheel.setModifiers(Qt::ControlModifier);
    wheel.setOrientation(Qt::Vertical);
    w.scene.sendEvent(w.viewport, &wheel);
    const QImage zoomed = w.settle();
    saveShot(zoomed, "viewer_wheel");
    EXPECT_EQ(w.viewport->zoomIndex(), 1);
    EXPECT_NEAR(ViewportItem::zoomOf(w.viewport->transform()), std::sqrt(2.0), 1e-6);
    const QPointF after = under(pointer);
    EXPECT_NEAR(after.x(), before.x(), 1.0);
    EXPECT_NEAR(after.y(), before.y(), 1.0);

    // A middle-button drag moves the image with the pointer.
    auto drag = [&](QPointF from, QPointF to) {
        QGraphicsSceneMouseEvent press(QEvent::GraphicsSceneMousePress);
        press.setButton(Qt::MiddleButton);
        press.setButtons(Qt::MiddleButton);
        press.setPos(from);
        press.setScenePos(w.viewport->mapToScene(from));
        w.scene.sendEvent(w.viewport, &press);
        QGraphicsSceneMouseEvent move(QEvent::GraphicsSceneMouseMove);
        move.setButtons(Qt::MiddleButton);
        move.setPos(to);
        move.setScenePos(w.viewport->mapToScene(to));
        move.setLastPos(from);
        move.setLastScenePos(w.viewport->mapToScene(from));
        w.scene.sendEvent(w.viewport, &move);
        QGraphicsSceneMouseEvent release(QEvent::GraphicsSceneMouseRelease);
        release.setButton(Qt::MiddleButton);
        release.setPos(to);
        release.setScenePos(w.viewport->mapToScene(to));
        w.scene.sendEvent(w.viewport, &release);
    };
    const QPointF centre(200, 150);
    const QPointF was = under(centre);
    drag(QPointF(200, 150), QPointF(230, 170));
    const QPointF now = under(centre);
    EXPECT_NEAR(now.x(), was.x() - 30 / std::sqrt(2.0), 0.5);
    EXPECT_NEAR(now.y(), was.y() - 20 / std::sqrt(2.0), 0.5);

    // Dragged far past its corner, the image still covers the whole viewport.
    drag(QPointF(100, 100), QPointF(2100, 2100));
    const QRectF shown = w.viewport->transform().mapRect(w.item->boundingRect());
    EXPECT_LE(shown.left(), 0.5);
    EXPECT_LE(shown.top(), 0.5);
    EXPECT_GE(shown.right(), 399.5);
    EXPECT_GE(shown.bottom(), 299.5);
    const QImage panned = w.settle();
    saveShot(panned, "viewer_panned");
    EXPECT_EQ(paintedArea(panned, qRgb(255, 0, 255)), QRect(0, 0, 400, 300));
    // The image's top-left corner is in the window's top-left corner.
    EXPECT_LT(under(QPointF(0, 0)).x(), 1.0);
    EXPECT_LT(under(QPointF(0, 0)).y(), 1.0);
}

TEST_F(ViewerRealRun, SeveralViewImagesRenderAtOnceAndGiveEveryTileBack)
{
    AssetPtr<VersionAsset> v = import(QStringLiteral("rocket.jpg"), 1);
    ASSERT_FALSE(v.isNull());
    // Three view images of the one version, panned and zoomed while their frames render; two
    // are deleted with frames still running, the third handed to delayed deletion.
    QList<ViewImage*> images;
    for (int i = 0; i < 3; ++i) {
        auto* image = new ViewImage;
        image->setBasePriority(170000);
        image->orientation = i == 2 ? 5 : 0;
        image->setVersion(v);
        images << image;
    }
    const double zooms[] = {1.0, 0.5, 2.0, 0.3, 4.0};
    int frames = 0;
    for (int round = 0; round < 12; ++round) {
        for (int i = 0; i < images.size(); ++i) {
            const double z = zooms[(round + i) % 5];
            const QRect rect(QPoint((round * 37 + i * 50) % 200, (round * 23) % 120), QSize(300, 200));
            images[i]->prepareFrame(rect, z, false);
            ++frames;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    // One frame waited for to its end, to know the rendering really runs.
    AssetPtr<ViewFrame>& done = images[0]->blockOnFrame(QRect(0, 0, 256, 256), 1.0, false);
    EXPECT_EQ(done->waitList()->error(), 0);
    EXPECT_GT(ViewTileList::tilesMade(), 0);
    delete images.takeFirst();
    delete images.takeFirst();
    images.takeFirst()->delayedDelete();
    const bool back = spinUntil([] { return ViewTileList::poolSize() == ViewTileList::tilesMade(); });
    EXPECT_TRUE(back) << ViewTileList::poolSize() << " of " << ViewTileList::tilesMade() << " tiles in the pool";
}

namespace {
// Pushes one undoable change of the version's settings, as the panels do.
void pushChange(const AssetPtr<VersionAsset>& v, Settings* change, const char* text)
{
    Commander::instance()->push(
        new SettingsChangedCmd(QList<DbID>() << v->dbId(), change, QString::fromLatin1(text), QStringList()));
}

double levelAt(const QImage& shot, QPoint p, int r = 3)
{
    const QVector<double> m = meanOf(shot, QRect(p - QPoint(r, r), QSize(2 * r + 1, 2 * r + 1)));
    return (m[0] + m[1] + m[2]) / 3;
}

}

// The version's stored preview, written by the version writer from a coarser level, is what
// the first paint at 1:1 shows while nothing of the edited version is rendered; the frames
// that follow refine it from the version's full level, pixel for pixel, and let it go.
TEST_F(ViewerRealRun, ThePreviewIsShownBeforeItIsRefined)
{
    // Twice the photograph, 1280 x 854, its preview stored at level 1.
    AssetPtr<VersionAsset> v = import(QStringLiteral("rocket.jpg"), 1, 2);
    ASSERT_FALSE(v.isNull());
    v->setDirty(true);
    AssetPtr<VersionWriterAsset> writer = v->versionWriterAsset();
    {
        AutoUser user;
        user.record(writer.get());
        ASSERT_EQ(writer->waitBlock(user), 0);
    }
    // Then an edit, so that no level of the version is rendered any more: the stored preview is
    // all there is to show at once.
    auto* edit = new Settings(false);
    auto* main = new SettingsLayer(new OptionList(true), QMap<int, SettingsRegion*>());
    main->layerId = 0;
    main->layerPos = 0;
    main->options->setDouble(QStringLiteral("exposureval"), 0, 0.5);
    edit->addLayer(main);
    pushChange(v, edit, "Exposure");

    const bool animate = globals->doImageViewZoomAnimation;
    globals->doImageViewZoomAnimation = false;
    Window w(v, QSize(400, 300));
    w.viewport->setZoomOneToOne();
    globals->doImageViewZoomAnimation = animate;
    ASSERT_EQ(w.viewport->zoomIndex(), 0);
    ViewImage* image = w.item->viewImage();
    ASSERT_NE(image, nullptr);
    ASSERT_TRUE(image->previewActive) << "no stored preview to show";
    auto levelsInUse = [&] {
        QList<int> levels;
        for (const AssetPtr<ViewFrame>& f : image->frames)
            if (f->tileList && !f->tileList->source.isNull())
                levels << f->tileList->mip;
        return levels;
    };
    EXPECT_TRUE(levelsInUse().isEmpty());

    // The first paint, before the event loop had a chance to refine anything.
    const QImage first = w.view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    saveShot(first, "viewer_preview_first");
    EXPECT_EQ(levelsInUse(), QList<int>({4})) << "the first paint is not the preview's";
    EXPECT_EQ(paintedArea(first, qRgb(255, 0, 255)), QRect(0, 0, 400, 300));

    // Refined once a frame of a real level is complete, however long that rendering takes.
    EXPECT_TRUE(spinUntil([&] { return !image->previewActive; })) << "the preview was not let go";
    const QImage refined = w.settle();
    saveShot(refined, "viewer_preview_refined");
    EXPECT_TRUE(levelsInUse().contains(0)) << "no frame of the version's full level";
    EXPECT_NE(refined, first) << "the refined window is the preview again";
    EXPECT_GT(layoutCorrelation(first, refined, 16), 0.97) << "the preview shows another picture";
    // 1:1 about the centre: the window's pixels are the full render's from (440, 277).
    const QImage render = fullRender(v);
    ASSERT_EQ(render.size(), QSize(1280, 854));
    EXPECT_NE(findIn(render, refined.copy(QRect(50, 50, 300, 200)), QPoint(490, 327)), QPoint(-1, -1))
        << "the refined window is not the render";
    EXPECT_EQ(findIn(render, first.copy(QRect(50, 50, 300, 200)), QPoint(490, 327)), QPoint(-1, -1))
        << "the first paint was already the full level";
}

namespace {
// A left-button press, drag along `path` and release in a viewport (item coordinates).
void stroke(QGraphicsScene& scene, ImageViewportItem* vp, const QList<QPointF>& path)
{
    auto send = [&](QEvent::Type t, QPointF at, QPointF last, Qt::MouseButtons buttons) {
        QGraphicsSceneMouseEvent e(t);
        e.setButton(t == QEvent::GraphicsSceneMouseMove ? Qt::NoButton : Qt::LeftButton);
        e.setButtons(buttons);
        e.setPos(at);
        e.setScenePos(vp->mapToScene(at));
        e.setLastPos(last);
        e.setLastScenePos(vp->mapToScene(last));
        e.setButtonDownPos(Qt::LeftButton, path.first());
        e.setButtonDownScenePos(Qt::LeftButton, vp->mapToScene(path.first()));
        scene.sendEvent(vp, &e);
    };
    send(QEvent::GraphicsSceneMousePress, path.first(), path.first(), Qt::LeftButton);
    for (int i = 1; i < path.size(); ++i)
        send(QEvent::GraphicsSceneMouseMove, path[i], path[i - 1], Qt::LeftButton);
    send(QEvent::GraphicsSceneMouseRelease, path.last(), path.last(), Qt::NoButton);
}
}

// A version turned a quarter by "autorotate" and cropped, with a layer whose circle and brush
// stroke are drawn on the shown image: the window shows the cropped render turned, and once the
// layer brightens, the picture is brighter where the regions were drawn, and only there.
TEST_F(ViewerRealRun, TurnedAndCroppedWithACircleAndABrushStrokeDrawnOnIt)
{
    AssetPtr<VersionAsset> v = import(QStringLiteral("rocket.jpg"), 1);
    ASSERT_FALSE(v.isNull());
    DorrinToolBar bar;
    bar.setCursorMode(DorrinToolBar::CUR_ZOOM);
    DorrinToolBar::setTop(&bar);
    Window w(v, QSize(400, 300));
    saveShot(w.settle(), "viewer_before_edits");

    // A quarter turn counter-clockwise ("autorotate" 1) and a crop of 320 x 200 at (160, 85).
    auto* turn = new Settings(false);
    auto* main = new SettingsLayer(new OptionList(true), QMap<int, SettingsRegion*>());
    main->layerId = 0;
    main->layerPos = 0;
    main->options->setInt(QStringLiteral("autorotate"), 0, 1);
    main->options->setBool(QStringLiteral("cropon"), 0, true);
    main->options->setInt(QStringLiteral("cropstyle"), 0, 1);
    main->options->setDouble(QStringLiteral("cropwidth"), 0, 320);
    main->options->setDouble(QStringLiteral("cropheight"), 0, 200);
    main->options->setDouble(QStringLiteral("cropleft"), 0, 0.25);
    main->options->setDouble(QStringLiteral("croptop"), 0, 0.2);
    turn->addLayer(main);
    pushChange(v, turn, "Turn and crop");
    const QImage turned = w.settle();
    saveShot(turned, "viewer_turned_cropped");
    EXPECT_EQ(w.item->imageSize(), QSize(320, 200));
    EXPECT_EQ(v->cropRect(), QRect(160, 85, 320, 200));
    EXPECT_EQ(w.viewport->rotation(), 90.0);
    // 200 x 320 fitted into 400 x 300: 187.5 x 300, centred.
    const QRect area = paintedArea(turned, qRgb(255, 0, 255));
    ASSERT_FALSE(area.isEmpty()) << "nothing painted";
    EXPECT_NEAR(area.width(), 188, 1);
    EXPECT_EQ(area.height(), 300);
    EXPECT_NEAR(area.center().x(), 200, 1);
    expectNoBlackEdge(turned, area);
    const QImage crop = fullRender(v);
    ASSERT_EQ(crop.size(), QSize(320, 200));
    const double ccw = layoutCorrelation(turned.copy(area), crop.transformed(QTransform().rotate(-90)));
    const double cw = layoutCorrelation(turned.copy(area), crop.transformed(QTransform().rotate(90)));
    EXPECT_GT(ccw, 0.95) << "not the cropped render turned counter-clockwise";
    EXPECT_LT(cw, ccw - 0.2);

    // A layer, still without adjustments, to draw on.
    auto* add = new Settings(false);
    auto* layer = new SettingsLayer(new OptionList(true), QMap<int, SettingsRegion*>());
    layer->layerId = 1;
    layer->layerPos = 1;
    layer->name = BString("brighter");
    add->addLayer(layer);
    add->curLayer = 1;
    pushChange(v, add, "Add Layer");
    w.settle();

    // A circle clicked near the top of the shown image, and a brush stroke drawn across the
    // right half of its bottom; the bottom left, beyond both, stays as it was.
    const QPoint circleAt(area.center().x(), area.top() + 40);
    QList<QPointF> path; // a drag reports the pointer every few pixels
    for (int x = area.center().x(); x <= area.right() - 30; x += 3)
        path << QPointF(x, area.bottom() - 25);
    const QPoint strokeAt(area.center().x() + 30, area.bottom() - 25);
    const QPoint untouched(area.left() + 15, area.bottom() - 25);

    bar.setCursorMode(DorrinToolBar::CUR_CIRC);
    const int before = Commander::instance()->count();
    stroke(w.scene, w.viewport, {QPointF(circleAt)});
    ASSERT_EQ(Commander::instance()->count(), before + 1);
    EXPECT_EQ(Commander::instance()->text(before), QStringLiteral("Add Circular Region"));
    saveShot(w.settle(), "viewer_circle_drawn");

    bar.setCursorMode(DorrinToolBar::CUR_BRUSH);
    stroke(w.scene, w.viewport, {path.first()});
    ASSERT_TRUE(spinUntil([&] { return w.item->getBrushItem() != nullptr; })) << "no brush region";
    const int strokes = Commander::instance()->count();
    stroke(w.scene, w.viewport, path);
    ASSERT_EQ(Commander::instance()->count(), strokes + 1);
    EXPECT_EQ(Commander::instance()->text(strokes), QStringLiteral("Add brush stroke"));
    saveShot(w.settle(), "viewer_brush_drawn");
    {
        AssetPtr<SettingsAsset> sa = v->settingsAsset();
        QMutexLocker lock(sa->dataLock());
        SettingsLayer* drawn = sa->settings.layerByID(1);
        ASSERT_NE(drawn, nullptr);
        EXPECT_EQ(drawn->regions.size(), 2) << "a circle and a brush region";
    }

    // The layer brightens by 1.5 stops: inside its regions only.
    auto* brighten = new Settings(false);
    auto* exposure = new SettingsLayer(new OptionList(true), QMap<int, SettingsRegion*>());
    exposure->layerId = 1;
    exposure->layerPos = 1;
    exposure->options->setDouble(QStringLiteral("exposureval"), 0, 1.5);
    brighten->addLayer(exposure);
    pushChange(v, brighten, "Exposure");
    bar.setCursorMode(DorrinToolBar::CUR_ZOOM);
    w.item->cursorModeChanged(DorrinToolBar::CUR_ZOOM); // region outlines off for the picture
    const QImage brightened = w.settle();
    saveShot(brightened, "viewer_circle_and_brush");

    EXPECT_GT(levelAt(brightened, circleAt), levelAt(turned, circleAt) + 25) << "the circle does not brighten";
    EXPECT_GT(levelAt(brightened, strokeAt), levelAt(turned, strokeAt) + 25) << "the stroke does not brighten";
    EXPECT_NEAR(levelAt(brightened, untouched), levelAt(turned, untouched), 3) << "the regions reach past themselves";
    EXPECT_EQ(paintedArea(brightened, qRgb(255, 0, 255)), area);
}

// Once the frame the zoom asks for is finished, the view image starts the stack's tiles around
// it (256 of its pixels on each side), so that a short pan finds them ready; no paint asks.
TEST_F(ViewerRealRun, AFinishedFrameStartsTheTilesAroundIt)
{
    // Four times the photograph, 2560 x 1708, seen at 75 %: 256 window pixels are 341 of the
    // full level's, more than the one tile of stack the frame's own tiles reach past themselves.
    AssetPtr<VersionAsset> v = import(QStringLiteral("rocket.jpg"), 1, 4);
    ASSERT_FALSE(v.isNull());
    // An edit first: no tile of the version's levels is rendered before the frame asks.
    auto* edit = new Settings(false);
    auto* main = new SettingsLayer(new OptionList(true), QMap<int, SettingsRegion*>());
    main->layerId = 0;
    main->layerPos = 0;
    main->options->setDouble(QStringLiteral("exposureval"), 0, 0.5);
    edit->addLayer(main);
    pushChange(v, edit, "Exposure");

    auto* image = new ViewImage;
    image->setBasePriority(170000);
    image->setVersion(v);
    const QRect roi(768, 512, 256, 256);  // one tile of the window
    image->prepareFrame(roi, 0.75, false);
    ViewFrame* f = image->frames[(image->nextFrame + ViewImage::kFrames - 1) % ViewImage::kFrames].get();
    ASSERT_NE(f->tileList, nullptr);
    ASSERT_EQ(f->tileList->mip, 0);
    ASSERT_EQ(f->tileList->quality, 0) << "not the level the zoom asks for";
    const AssetPtr<TileStack> source = f->tileList->source;
    ASSERT_FALSE(source.isNull());
    const QRect full(QPoint(0, 0), source->size());
    auto inSource = [&](const QRect& r) { return f->tileList->transform.mapRect(QRectF(r)).toAlignedRect() & full; };
    // The tiles within reach of the border and farther than one tile from the frame's own.
    const QSize t = source->tileSize();
    QList<AssetPtr<StackTile>> around = source->tilesIn(inSource(roi.adjusted(-256, -256, 256, 256)));
    for (const AssetPtr<StackTile>& near : source->tilesIn(inSource(roi).adjusted(-t.width(), -t.height(), t.width(), t.height())))
        around.removeAll(near);
    ASSERT_FALSE(around.isEmpty());
    EXPECT_TRUE(spinUntil([&] { return f->valid(); })) << "the frame did not finish";
    // Each is rendered, or answered "ask again" when the photograph's reader had passed its rows
    // by: either way it was asked for.
    const bool asked = spinUntil([&] {
        for (const AssetPtr<StackTile>& tile : around)
            if (!tile->valid() && !isAskAgainCode(tile->waitList()->error()))
                return false;
        return true;
    });
    EXPECT_TRUE(asked) << "the tiles around the finished frame were not asked for";
    delete image;
}

}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

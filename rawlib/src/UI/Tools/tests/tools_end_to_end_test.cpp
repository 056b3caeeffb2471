// End to end on a real photograph: the astronaut's pupils painted red, pressed with the red-eye
// tool, the picture cropped with the crop item and straightened by 3 degrees with the straighten
// tool; developed through the post pipe, the cropped and straightened output has the pupils
// where the tracks say, no longer red, while the same version without removal keeps them red.
// With LMV_SCREENSHOT_DIR set, both developed pictures are written there.
#include "ToolFixture.h"

#include "../../../../../shims/facekit/FaceDetector.h"
#include "UI/Tools/CroppingItem.h"
#include "ICCManager/ICCManager.h"
#include "Pipe/PostImageExtraPipeSettings.h"
#include "Pipe/PostPipe.h"
#include "UI/Tools/RedeyeItem.h"
#include "Pipe/SpatialDistortionFilter.h"
#include "UI/Tools/StraightenTool.h"
#include "Asset/TiffOutputAsset.h"
#include "UI/Tools/ToolAssets.h"

#include <QLabel>

#include <cmath>

using namespace toolfixture;
using namespace ToolAssets;

namespace {

class EndToEnd : public ToolScene
{
protected:
    // Developed through the post pipe into a 16-bit TIFF, read back as 8 bits.
    QImage develop(const QString& name)
    {
        auto* extra = new PostImageExtraPipeSettings;
        extra->inputProfile = BString(QStringLiteral("Kestravon Linear RGB.icc"));
        extra->outputProfile = ICCManager::workingSpace(0);
        AssetPtr<TileStack> stack(new TileStack(*PostPipe::instance(), extra, v, 0, true));
        AssetPtr<TiffOutputAsset> out(new TiffOutputAsset(BaseAssetPtr()));
        out->setImage(stack);
        const QString file = dir.path() + QLatin1Char('/') + name + QStringLiteral(".tif");
        out->setFileName(BString(file));
        out->set16Bit(true);
        out->setAllowOverwrite(true);
        EXPECT_TRUE(waitFor(out.get())) << name.toStdString();
        TIFF* tif = TIFFOpen(QFile::encodeName(file).constData(), "r");
        if (!tif)
            return QImage();
        uint32_t w = 0, h = 0;
        TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
        QImage img(int(w), int(h), QImage::Format_RGB32);
        std::vector<uint16_t> row(size_t(w) * 3);
        for (uint32_t y = 0; y < h; ++y) {
            TIFFReadScanline(tif, row.data(), y, 0);
            for (uint32_t x = 0; x < w; ++x)
                img.setPixel(int(x), int(y), qRgb(row[x * 3] >> 8, row[x * 3 + 1] >> 8, row[x * 3 + 2] >> 8));
        }
        TIFFClose(tif);
        const QByteArray shots = qgetenv("LMV_SCREENSHOT_DIR");
        if (!shots.isEmpty())
            img.save(QString::fromLocal8Bit(shots) + QLatin1Char('/') + name + QStringLiteral(".png"));
        return img;
    }

    static double redness(const QImage& img, QPointF c, int r)
    {
        double sum = 0;
        int n = 0;
        for (int y = int(c.y()) - r; y <= int(c.y()) + r; ++y)
            for (int x = int(c.x()) - r; x <= int(c.x()) + r; ++x)
                if (img.rect().contains(x, y) && (x - c.x()) * (x - c.x()) + (y - c.y()) * (y - c.y()) <= r * r) {
                    const QRgb p = img.pixel(x, y);
                    sum += qRed(p) - (qGreen(p) + qBlue(p)) / 2.0;
                    ++n;
                }
        return n ? sum / n : 0;
    }

    AssetPtr<VersionAsset> v;
};

// The tool bar's icons are 24 pixels square; the small interface makes them 18 in a bar of 24.
TEST_F(ToolScene, TheToolBarsIconsAreSmallerInTheSmallInterface)
{
    const bool saved = globals->smallUI;
    for (const bool small : {false, true}) {
        SCOPED_TRACE(small ? "small" : "normal");
        globals->smallUI = small;
        DorrinToolBar other(nullptr);
        EXPECT_EQ(other.iconSize(), small ? QSize(18, 18) : QSize(24, 24));
        if (small) {
            EXPECT_EQ(other.minimumHeight(), 24);
            EXPECT_EQ(other.maximumHeight(), 24);
        }
    }
    globals->smallUI = saved;
}

TEST_F(EndToEnd, PupilsPressedThenCroppedAndStraightenedComeOutCorrected)
{
    QImage photo = toolfixture::photo(QStringLiteral("astronaut.png"), QSize(512, 512));
    std::vector<uint8_t> grey(size_t(photo.width()) * photo.height());
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            grey[size_t(y) * photo.width() + x] = uint8_t(qGray(photo.pixel(x, y)));
    const auto faces = lmv::facekit::FaceDetector::shared().detect(grey.data(), photo.width(), photo.height(),
                                                                    photo.width());
    ASSERT_FALSE(faces.empty());
    ASSERT_EQ(faces[0].eyes.size(), 2u);
    QList<QPoint> pupils;
    int disc = 4;
    for (const lmv::facekit::Rect& e : faces[0].eyes) {
        pupils << QPoint(e.centreX(), e.centreY());
        disc = std::max(4, e.width / 9);
    }
    QImage painted = photo.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < painted.height(); ++y)
        for (int x = 0; x < painted.width(); ++x)
            for (const QPoint& p : pupils)
                if ((x - p.x()) * (x - p.x()) + (y - p.y()) * (y - p.y()) <= disc * disc)
                    painted.setPixel(x, y, qRgb(225, 25, 30));
    v = show(painted, QStringLiteral("astronaut_red.tif"));
    change(v, [&](OptionList& o) { o.setInt(kRedeyeSize, 0, disc * 5, false); });

    // The presses.
    bar.setCursorMode(DorrinToolBar::CUR_REDEYE);
    item->setImage(v);
    settle();
    RedeyeItem* marks = item->redeyeMarks();
    ASSERT_NE(marks, nullptr);
    for (const QPoint& p : pupils) {
        fresh(v);
        QGraphicsSceneMouseEvent e(QEvent::GraphicsSceneMousePress);
        place(e, p, p, p);
        scene.sendEvent(marks, &e);
        settle();
    }
    ASSERT_EQ(str(v, kRedeyeTrack).count(QLatin1Char(';')), 2);

    // The crop: a pixel crop round the face.
    bar.setCursorMode(DorrinToolBar::CUR_ZOOM);
    item->setImage(v);
    item->cropToolEnabled(true);
    settle();
    CroppingItem* crop = item->cropFrame();
    ASSERT_NE(crop, nullptr);
    fresh(v);
    crop->m_cropStyle = 1;
    crop->m_cropOn = true;
    crop->m_cropRect = QRectF(110, 40, 300, 260);
    crop->sendSettingsUpdate();
    settle();
    item->cropToolEnabled(false);
    settle();

    // The straighten: a line 3 degrees off level.
    item->straightenToolEnabled(true);
    settle();
    StraightenTool* tool = item->straightenLine();
    ASSERT_NE(tool, nullptr);
    fresh(v);
    const double t = std::tan(3.0 * M_PI / 180.0);
    drag(tool, {{40, 200}, {140, 200 - 100 * t}, {240, 200 - 200 * t}});
    settle();
    EXPECT_NEAR(num(v, kRotateAngle), 3.0, 0.01);
    item->straightenToolEnabled(false);
    settle();

    // Where the pupils are in the output: turned with the image, less the crop's corner.
    const QRect c = v->cropRect();
    const int step = stepOf(QStringLiteral("SpatialDistortion"));
    const QSize before = v->tileStack(0)->sizeAt(step - 1);
    const QTransform turn = SpatialDistortionFilter::createTransform(3.0 * M_PI / 180.0, before);
    const QImage on = develop(QStringLiteral("end_to_end_corrected"));
    ASSERT_EQ(on.size(), c.size());
    // The same picture with the same geometry and no removal, from a second version.
    QMap<int, double> geometry;
    for (int id : {kRotateAngle, kCropLeft, kCropTop, kCropWidth, kCropHeight, kCropDpi, kCropPercent})
        geometry.insert(id, num(v, id));
    bool found = false;
    const int style = current(v)->getInt(kCropStyle, 0, found);
    AssetPtr<VersionAsset> plain = show(painted, QStringLiteral("astronaut_red_plain.tif"));
    change(plain, [&](OptionList& o) {
        for (auto it = geometry.begin(); it != geometry.end(); ++it)
            o.setDouble(it.key(), 0, it.value(), false);
        o.setInt(kCropStyle, 0, style, false);
        o.setBool(kCropOn, 0, true, false);
    });
    settle();
    std::swap(v, plain);
    const QImage off = develop(QStringLiteral("end_to_end_uncorrected"));
    std::swap(v, plain);
    ASSERT_EQ(off.size(), on.size());
    for (const QPoint& p : pupils) {
        const QPointF at = turn.map(QPointF(p)) - QPointF(c.topLeft());
        ASSERT_TRUE(QRectF(on.rect()).contains(at)) << at.x() << "," << at.y();
        const double red = redness(off, at, disc - 2), fixed = redness(on, at, disc - 2);
        EXPECT_GT(red, 60) << "the painted pupil is red without removal";
        EXPECT_LT(fixed, red / 4) << "at " << at.x() << "," << at.y();
    }
}

} // namespace

namespace {
// The zoom slider and its label stand at the right end of a bar wider than its buttons: the room
// left over goes between the tools and them.
TEST_F(ToolScene, TheZoomControlsStandAtTheRightEndOfAWideToolBar)
{
    bar.resize(2000, bar.sizeHint().height());
    bar.show();
    ASSERT_TRUE(spinUntil([&] { return bar.zoomLabel()->isVisible() && bar.width() == 2000; }));
    const QRect label = bar.zoomLabel()->geometry();
    EXPECT_GT(label.left(), 2000 - 200) << "label at " << label.left();
    EXPECT_LE(label.right(), 2000);
}
} // namespace

LMV_TOOL_TEST_MAIN

// The pixel readout on versions of a catalogue on disk, rendered by the main pipe: a generated
// 16-bit TIFF and a generated DNG.
#include "../../../../testsupport/DngFixture.h"
#include "../../../../testsupport/DngTestCamera.h"
#include "../../../Catalogue/tests/CatalogueFixture.h"
#include "../../../Asset/tests/TestAssets.h"
#include "../../../Settings/tests/SettingsTestSupport.h"
#include "../../../Globals/tests/XdgSandbox.h"

#include "Asset/AssetHub.h"
#include "CameraReader.Utils/CameraDescriptor.h"
#include "CameraReader.Utils/CameraReaderFactory.h"
#include "UI/Panels/CRGBStatusWidget.h"
#include "Commands/Commander.h"
#include "Metadata/ExifList.h"
#include "ICCManager/ICCManager.h"
#include "Asset/ImageMasterAsset.h"
#include "Asset/MemoryManager.h"
#include "Asset/PathAsset.h"
#include "Settings/Settings.h"
#include "Asset/VersionAllocator.h"
#include "Asset/VersionAsset.h"
#include "Utilities/Image/BImage.h"
#include "Pipe/StackTile.h"
#include "Pipe/TileStack.h"
#include "../../Kit/tests/UiDrain.h"

#include <QDir>
#include <QThread>

#include <tiffio.h>

#include <cmath>

namespace {

// A 16-bit RGB TIFF of one grey with two marked pixels: white at (12, 3), and at (20, 3) the
// sRGB code of a linear quarter.
bool writeTiff(const QString& path, int w, int h)
{
    // encodeName() gives the path in the file system's 8-bit encoding, which is what TIFFOpen
    // takes. A file that cannot be created returns false, and the calling test stops on its
    // ASSERT.
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif)
        return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(w));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(h));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(16));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    // Contiguous layout stores the samples as RGBRGB, which is why a row below is one buffer of w
    // * 3 values.
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(h));
    // This is the power branch of the sRGB curve: 0.25 encodes to about 0.5371, and times 65535
    // that is about 35199. A reader that decodes sRGB brings it back to a quarter of full scale.
    const uint16_t quarter = uint16_t(std::lround((1.055 * std::pow(0.25, 1 / 2.4) - 0.055) * 65535));
    std::vector<uint16_t> row(size_t(w) * 3);
    bool ok = true;
    for (int y = 0; y < h && ok; ++y) {
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                row[size_t(x) * 3 + c] = y == 3 && x == 12 ? 65535 : y == 3 && x == 20 ? quarter : 30000;
        // libtiff returns 1 for a written line. A failure ends the loop through ok, so the handle
        // is still closed below before false is returned.
        ok = TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) == 1;
    }
    TIFFClose(tif);
    return ok;
}

// A 16-bit RGB TIFF whose red rises by 10 a pixel from left to right, green and blue grey.
bool writeRamp(const QString& path, int w, int h)
{
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif)
        return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(w));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(h));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(16));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(h));
    std::vector<uint16_t> row(size_t(w) * 3);
    bool ok = true;
    for (int y = 0; y < h && ok; ++y) {
        for (int x = 0; x < w; ++x) {
            // At a width of 1600 the last red is 20000 + 15990 = 35990. The value fits 16 bits up
            // to x = 4553; a wider ramp would wrap round and stop rising.
            row[size_t(x) * 3] = uint16_t(20000 + 10 * x);
            row[size_t(x) * 3 + 1] = row[size_t(x) * 3 + 2] = 30000;
        }
        ok = TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) == 1;
    }
    TIFFClose(tif);
    return ok;
}

// Fixture that gives each test a photo folder on disk, known to the catalogue as a path asset. A
// test writes its picture there, gets a version from versionOf(), binds a widget to it and moves
// the pointer with hover().
class CatalogueReadout : public Catalogue
{
protected:
    void SetUp() override
    {
        Catalogue::SetUp();
        setUpCatalogue();
        ExifList::buildFactoryDefaults();
        ensureResources();
        MemoryManager::instance();
        AssetHub::instance();
        ICCManager::setSystemHomeFolder(BString(LMV_STAGE_DIR "/lib/lumivant/supportfiles"));
        CameraReaderFactory::initialize();
        // A failed ASSERT leaves SetUp() and googletest skips the test body, but TearDown() still
        // runs, with masters empty.
        ASSERT_TRUE(dngtestcamera::registerOnce());
        folderPath = dir.path() + QStringLiteral("/photos");
        QDir().mkpath(folderPath);
        auto* paths = dynamic_cast<PathAllocator*>(MemoryManager::instance()->getAllocatorByName(QStringLiteral("Path")));
        folder = AssetPtr<PathAsset>(AssetRef(paths->findAsset(BString(folderPath), db)));
        AutoUser user;
        user.record(folder.get());
        folder->waitBlock(user);
    }

    void TearDown() override
    {
        // Masters and their camera readers may still be at work when a test ends, so each is
        // waited for before its reference goes. A master without a reader passes a null pointer,
        // which counts as finished.
        for (const AssetPtr<ImageMasterAsset>& m : masters)
            for (Asset* a : {static_cast<Asset*>(m.get()), static_cast<Asset*>(m->cameraReaderAsset().get())})
                uidrain::waitFor([a] { return !a || !a->isActive(); });
        // The references are dropped before the base class takes the catalogue down, so that the
        // list no longer holds masters by then.
        masters.clear();
        Catalogue::TearDown();
    }

    // Makes a version of a picture that is already in the folder. The master is run once to get
    // its table row, the row is given the reader name and size, and the master is fetched and run
    // again. The version and its settings rows follow. It takes two ids: 77 uses 77 and 78.
    AssetPtr<VersionAsset> versionOf(const QString& name, const char* camera, QSize size, quint64 id)
    {
        AssetPtr<ImageMasterAsset> m(assets->getAsset(BString(name), "Master", folder->dbId()));
        // EXPECT is used because googletest's ASSERT macros return without a value and cannot
        // stand in a function that returns one. Callers check the result with isNull() instead.
        EXPECT_EQ(m->runInline(), 0);
        // This is a local copy; the changes reach the catalogue only through updateItem() below.
        MasterTableItem row = m->row();
        row.camera = BString(camera);
        row.fileWidth = size.width();
        row.fileHeight = size.height();
        assets->masterTable.updateItem(row);
        // The first run came before the row was changed. Letting go of that master and asking
        // again makes the run that counts happen with the camera and size in place.
        m->dissociate();
        m = AssetPtr<ImageMasterAsset>(assets->getAsset(BString(name), "Master", folder->dbId()));
        EXPECT_EQ(m->runInline(), 0);
        masters.append(m);
        const DbID vid = m->createVersion(DbID(db, id), DbID(db, id + 1));
        // The new version needs settings rows under its own id, and they are written before the
        // version asset is looked up.
        QMultiMap<int, NewSettingsItem> rows;
        Settings settings(true);
        settings.toSettingsItems(rows, vid, true, nullptr);
        EXPECT_TRUE(assets->newSettingsTable.addOrUpdate(rows, db, false, false));
        return AssetPtr<VersionAsset>(AssetRef(VersionAllocator::instance()->findAsset(vid)));
    }

    // Sends the pointer to an image position and waits for the position text, for example "X 0012
    // Y 0003". The widget must already be bound to v and the position must lie inside the image,
    // since a position outside leaves the labels alone and the wait would fail.
    static bool hover(CRGBStatusWidget& w, const AssetPtr<VersionAsset>& v, int x, int y)
    {
        const QString expected = QString::asprintf("X %4.4d  Y %4.4d", x, y);
        // Clearing the text first keeps one left by an earlier hover at the same position from
        // ending the wait too soon.
        w.imageStatus->setText(QString());
        Commander::instance()->sendMouseHover(v->dbId(), QPointF(x, y));
        return spinUntil([&] { return w.imageStatus->text() == expected; });
    }

    QString folderPath;
    AssetPtr<PathAsset> folder;
    QList<AssetPtr<ImageMasterAsset>> masters;
};

TEST_F(CatalogueReadout, SixteenBitTiff)
{
    ASSERT_TRUE(writeTiff(folderPath + "/known.tif", 64, 48));
    AssetPtr<VersionAsset> v = versionOf("known.tif", "GenericTiff", QSize(64, 48), 77);
    ASSERT_FALSE(v.isNull());
    CRGBStatusWidget w;
    w.setSampleSize(CRGBStatusWidget::Sample1x1);
    w.setGamma(CRGBStatusWidget::GammaLinear);
    w.setDisplayFormat(CRGBStatusWidget::Format16Bit);
    w.hotnessChangedAWhileAgo(v);
    ASSERT_TRUE(hover(w, v, 12, 3));
    EXPECT_EQ(w.imageStatus->text(), QStringLiteral("X 0012  Y 0003"));
    EXPECT_GE(w.label_RVal->text().toInt(), 65500) << "white stays white";
    // No new hover is sent: a change of format rewrites the labels from the sample already taken.
    w.setDisplayFormat(CRGBStatusWidget::Format8Bit);
    EXPECT_EQ(w.label_GVal->text(), QStringLiteral("255"));

    // Camera space of a TIFF is not scaled: the linear quarter stays near 16383.
    w.setDisplayFormat(CRGBStatusWidget::Format16Bit);
    w.setSourceStep(CRGBStatusWidget::CameraSpace);
    ASSERT_TRUE(hover(w, v, 20, 3));
    const int quarter = w.label_RVal->text().toInt();
    // A quarter of 65535 is 16383.75. Had the raw scaling of 65535 / 16383 been applied, the label
    // would read near 65535, far outside the tolerance of 400.
    EXPECT_NEAR(quarter, 16383, 400) << w.label_RVal->text().toStdString();

    // x equal to the width leaves the labels.
    const QString before = w.label_RVal->text();
    // The columns run from 0 to 63. The move is sent directly because hover() would clear the
    // position text and then wait for one that does not come.
    Commander::instance()->sendMouseHover(v->dbId(), QPointF(64, 3));
    drainUi();
    EXPECT_EQ(w.imageStatus->text(), QStringLiteral("X 0020  Y 0003"));
    EXPECT_EQ(w.label_RVal->text(), before);
}

TEST_F(CatalogueReadout, DngCameraSpaceIsScaledToSixteenBits)
{
    DngFixture::Options o;
    QImage white(64, 48, QImage::Format_RGB888);
    white.fill(Qt::white);
    o.photo = white;
    o.exposure = 1.5; // clipped at the white level
    DngFixture::Result r;
    ASSERT_TRUE(DngFixture::write(folderPath + "/white.dng", o, r));
    AssetPtr<VersionAsset> v = versionOf("white.dng", "DngReader", QSize(o.cropWidth, o.cropHeight), 87);
    ASSERT_FALSE(v.isNull());
    CRGBStatusWidget w;
    w.setSampleSize(CRGBStatusWidget::Sample1x1);
    w.setGamma(CRGBStatusWidget::GammaLinear);
    w.setDisplayFormat(CRGBStatusWidget::Format16Bit);
    w.setSourceStep(CRGBStatusWidget::CameraSpace);
    w.hotnessChangedAWhileAgo(v);
    ASSERT_TRUE(hover(w, v, 12, 3));
    EXPECT_EQ(w.imageStatus->text(), QStringLiteral("X 0012  Y 0003"));
    // A clipped sample is the 14-bit maximum, and 16383 * 65535 / 16383 is exactly 65535, so no
    // tolerance is needed.
    EXPECT_EQ(w.label_GVal->text(), QStringLiteral("65535"));
}

TEST_F(CatalogueReadout, DngCameraSpaceShowsTheStepsSampleTimes65535Over16383)
{
    DngFixture::Options o;
    QImage grey(64, 48, QImage::Format_RGB888);
    grey.fill(QColor(128, 128, 128));
    o.photo = grey;
    DngFixture::Result r;
    ASSERT_TRUE(DngFixture::write(folderPath + "/grey.dng", o, r));
    AssetPtr<VersionAsset> v = versionOf("grey.dng", "DngReader", QSize(o.cropWidth, o.cropHeight), 97);
    ASSERT_FALSE(v.isNull());
    CRGBStatusWidget w;
    w.setSampleSize(CRGBStatusWidget::Sample1x1);
    w.setGamma(CRGBStatusWidget::GammaLinear);
    w.setDisplayFormat(CRGBStatusWidget::Format16Bit);
    w.setSourceStep(CRGBStatusWidget::CameraSpace);
    w.hotnessChangedAWhileAgo(v);
    ASSERT_TRUE(hover(w, v, 10, 6));
    // The sample of the step before the camera-to-working-space conversion, read here directly.
    AssetPtr<TileStack> stack = v->tileStack(0, true);
    // Asking for the widget's own filter step makes this the same stage of the pipe that the
    // labels were read from.
    AssetPtr<StackTile> tile = stack->tileAtXY(10, 6, w.filterStep());
    ASSERT_FALSE(tile.isNull());
    AutoUser use;
    // The pixels are read only after the tile has finished with result 0.
    ASSERT_EQ(tile->waitBlock(use), 0);
    const BImage* img = tile->image();
    // Distance from one colour plane to the next in 16-bit words, hence the halved byte count. A
    // striped image takes it from its first stripe, any other from the image itself.
    const int planeWords = (img->stripes && img->stripeCount > 0 ? img->stripes[0]->planeBytes : img->planeBytes) / 2;
    // Rows and columns count from the tile's origin, so the image position (10, 6) has the tile's
    // x and y subtracted.
    const uint16_t* at = img->row16(6 - tile->y()) + ptrdiff_t(10 - tile->x()) * img->nextPixel16;
    QStringList expected;
    // The factor is slightly more than 4: a sample of 8000 gives 32001, where a shift by two bits
    // would give 32000.
    for (int c = 0; c < 3; ++c)
        expected << QString::number(std::lround(at[ptrdiff_t(c) * planeWords] * 65535.0 / 16383.0));
    // Checks the green plane. A clipped grey would read 65535 and prove no more about the scaling
    // than the white picture does.
    EXPECT_LT(at[planeWords], 16383) << "a grey well inside the 14-bit range";
    EXPECT_EQ(QStringList({w.label_RVal->text(), w.label_GVal->text(), w.label_BVal->text()}), expected);
}

} // namespace

// Googletest registers tests during static initialisation, so the test below this line runs as
// well.
LMV_XDG_SANDBOX_MAIN

// Across the edge between two tiles the readout follows the pointer pixel by pixel: the last
// column of one tile and the first of the next each show their own value, the ramp rising.
TEST_F(CatalogueReadout, TheReadoutCrossesFromOneTileIntoTheNext)
{
    ASSERT_TRUE(writeRamp(folderPath + "/ramp.tif", 1600, 16));
    AssetPtr<VersionAsset> v = versionOf("ramp.tif", "GenericTiff", QSize(1600, 16), 91);
    ASSERT_FALSE(v.isNull());
    CRGBStatusWidget w;
    w.setSampleSize(CRGBStatusWidget::Sample1x1);
    w.setGamma(CRGBStatusWidget::GammaLinear);
    w.setDisplayFormat(CRGBStatusWidget::Format16Bit);
    w.setSourceStep(CRGBStatusWidget::CameraSpace);
    w.hotnessChangedAWhileAgo(v);
    ASSERT_TRUE(hover(w, v, 1, 3));
    AssetPtr<TileStack> stack = v->tileStack(0, true);
    ASSERT_FALSE(stack.isNull());
    AssetPtr<StackTile> first = stack->tileAtXY(1, 3, w.filterStep());
    ASSERT_FALSE(first.isNull());
    // First column of the next tile. With a tile at 0 and an active width of 512, the edge is 512
    // and the loop visits 510 to 514.
    const int edge = first->x() + first->activeSize().width();
    ASSERT_LT(edge + 2, 1600) << "the photograph is wider than one tile";
    // Below any sample, so the first comparison passes even for a red of 0.
    int previous = -1;
    for (int x = edge - 2; x <= edge + 2; ++x) {
        ASSERT_TRUE(hover(w, v, x, 3)) << x;
        const int red = w.label_RVal->text().toInt();
        // Strictly greater, so a column that repeats its neighbour's value at the edge fails. Ten
        // steps of sRGB code near 20000 are still about 5 once made linear, enough to tell pixels
        // apart.
        EXPECT_GT(red, previous) << x;
        previous = red;
    }
    // And back into the first tile.
    ASSERT_TRUE(hover(w, v, edge - 1, 3));
    // previous holds the red of edge + 2, three columns further right, so a value left over from
    // the second tile would fail here.
    EXPECT_LT(w.label_RVal->text().toInt(), previous);
}

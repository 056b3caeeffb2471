// The raw data, demosaic and mip steps over masters and versions of a test catalogue: a
// generated DNG's full-size tiles put together equal one whole-image demosaic of the decoded
// samples, the mosaic tiles' phase values agree with the generator's mosaic, an X-Trans RAF's
// tiles do the same with the layout's phase kept in their mirrored borders, reduced sizes
// follow the area means, and JPEG mips are the 2 x 2 means of the level above.
#include "RawDevelopmentFixture.h"

#include "../../../testsupport/DngFixture.h"
#include "../../../testsupport/FujiRafFixture.h"

#include "Asset/AssetManager.h"
#include "Options/OptionIds.h"
#include "Utilities/Image/BImage.h"
#include "cameras/BayerDemosaic.h"
#include "cameras/XtransDemosaic.h"
#include "CameraReader.Utils/CameraDescriptor.h"
#include "CameraReader/CameraReader.h"
#include "Asset/CameraReaderAsset.h"
#include "CameraReader.Utils/CameraReaderFactory.h"
#include "Pipe/DemosaicFilter.h"
#include "Asset/ExifAsset.h"
#include "Metadata/ExifIds.h"
#include "Metadata/ExifList.h"
#include "Asset/ImageMasterAsset.h"
#include "Asset/MemoryManager.h"
#include "Pipe/CameraImageAdapters.h"
#include "Pipe/MipFilter.h"
#include "Options/OptionList.h"
#include "Asset/PathAsset.h"
#include "Pipe/Pipe.h"
#include "Pipe/PipeFilter.h"
#include "Pipe/StackTile.h"
#include "Pipe/TileStack.h"
#include "Asset/UnCompressedRawDataAsset.h"
#include "Pipe/UncompressedRawDataFilter.h"
#include "Asset/VersionAllocator.h"
#include "Asset/VersionAsset.h"
#include "Settings/ProcessingSettings.h"
#include "Utilities/BError.h"

#include "../../Catalogue/tests/CatalogueFixture.h"
#include "../../Settings/tests/SettingsTestSupport.h"
#include "../../Asset/tests/TestAssets.h"
#include "../../Tasks/tests/TestTasks.h"

#include <QSemaphore>
#include <QThread>
#include <QDir>
#include <QFile>
#include <QImage>

#include <tiffio.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace {

using rawdevelopment::samplesOf;
using rawdevelopment::stepOf;

class RawDevelopment : public rawdevelopment::Fixture
{
protected:
    // `img` saved as the TIFF `name` in the folder, and the version of it.
    void saveTiff(const QImage& img, const QString& name, AssetPtr<VersionAsset>& v)
    {
        ASSERT_TRUE(img.save(folderPath + QLatin1Char('/') + name, "TIFF"));
        v = versionOf(name, "GenericTiff", img.size());
        ASSERT_FALSE(v.isNull());
    }
};

// Reflected about the first and last pixel until inside.
int mirror(int i, int n)
{
    while (i < 0 || i >= n)
        i = i < 0 ? -i : 2 * (n - 1) - i;
    return i;
}

uint16_t planeAt(const BImage& img, int x, int y, int c)
{
    return reinterpret_cast<const uint16_t*>(img.row8(y) + ptrdiff_t(c) * img.planeBytes)[x];
}

TEST(RawDevelopmentMirror, KeepsTheParityInsideTheArea)
{
    for (int n : {2, 3, 5, 64})
        for (int i = -12; i < n + 12; ++i) {
            const int m = UncompressedRawDataFilter::mirrorEven(i, n);
            ASSERT_GE(m, 0);
            ASSERT_LT(m, n);
            EXPECT_EQ((m - i) & 1, 0) << i << " of " << n;
        }
    EXPECT_EQ(UncompressedRawDataFilter::mirrorEven(-1, 10), 1);
    EXPECT_EQ(UncompressedRawDataFilter::mirrorEven(10, 10), 8);
}

// A border many times wider than a narrow area (a tiny clip under a large pad) still lands inside
// it on a sample of its own parity, wherever the reflections leave off.
TEST(RawDevelopmentMirror, FarBeyondANarrowAreaStillLandsInsideWithItsParity)
{
    for (int n : {1, 2, 3, 5})
        for (int i = -800; i <= 800; ++i) {
            const int m = UncompressedRawDataFilter::mirrorEven(i, n);
            ASSERT_GE(m, 0) << i << " of " << n;
            ASSERT_LT(m, n) << i << " of " << n;
            if (n > 1) {
                ASSERT_EQ((m - i) & 1, 0) << i << " of " << n;
            }
        }
    for (int n : {0, -3})
        EXPECT_EQ(UncompressedRawDataFilter::mirrorEven(7, n), 0);
}

// An X-Trans border keeps the phase modulo six and stays near the reflection.
TEST(RawDevelopmentMirror, KeepsTheXtransPhaseInsideTheArea)
{
    for (int n : {6, 7, 11, 64})
        for (int i = -16; i < n + 16; ++i) {
            const int m = UncompressedRawDataFilter::mirrorInPhase(i, n, 6);
            ASSERT_GE(m, 0);
            ASSERT_LT(m, n);
            EXPECT_EQ(((m - i) % 6 + 6) % 6, 0) << i << " of " << n;
            EXPECT_LE(std::abs(m - UncompressedRawDataFilter::mirrorEven(i, n)), 5) << i << " of " << n;
        }
    EXPECT_EQ(UncompressedRawDataFilter::mirrorInPhase(-1, 64, 6), 5);
    EXPECT_EQ(UncompressedRawDataFilter::mirrorInPhase(64, 64, 6), 58);
    EXPECT_EQ(UncompressedRawDataFilter::mirrorInPhase(-1, 64, 2), 1);
}

TEST_F(RawDevelopment, FullSizeTilesEqualOneWholeImageDemosaicAndCarryThePhase)
{
    const int phases[] = {0, 1, 2, 3};
    for (int red : phases) {
        SCOPED_TRACE(testing::Message() << "red position " << red);
        DngFixture::Options o;
        o.width = 160;
        o.height = 120;
        o.cropX = 3;
        o.cropY = 1;
        o.cropWidth = 150;
        o.cropHeight = 110;
        o.redPosition = red;
        DngFixture::Result r;
        const QString name = writeDng(QStringLiteral("p%1.dng").arg(red), o, r);
        AssetPtr<VersionAsset> v = versionOf(name, "DngReader", QSize(o.cropWidth, o.cropHeight));
        ASSERT_FALSE(v.isNull());
        AssetPtr<TileStack> s = v->tileStack(0, true);
        ASSERT_FALSE(s.isNull());
        const int rawStep = stepOf("RawData"), demosaicStep = stepOf("Demosaic");
        ASSERT_TRUE(s->runsStep(rawStep));
        ASSERT_TRUE(s->runsStep(demosaicStep));
        const QSize size = s->sizeAt(demosaicStep);
        ASSERT_FALSE(size.isEmpty());

        QList<AssetPtr<StackTile>> mosaics, tiles;
        for (int e : render(s, rawStep, mosaics))
            ASSERT_EQ(e, 0);
        for (int e : render(s, demosaicStep, tiles))
            ASSERT_EQ(e, 0);

        AssetPtr<UnCompressedRawDataAsset> u = master->unCompressedRawDataAsset();
        AutoUser users;
        ASSERT_EQ(u->waitBlock(users), 0);
        const std::vector<uint16_t> raw = samplesOf(*u);
        CameraReader* reader = master->cameraReaderAsset()->cameraReader();
        const QRect clip = reader->rawClipRect();
        const int W = reader->rawWidth();

        // The mosaic tiles: every sample the tile's phase calls green is green in the generator.
        for (const AssetPtr<StackTile>& t : mosaics) {
            const int grx = t->value(QStringLiteral("grx")).toInt(), gry = t->value(QStringLiteral("gry")).toInt();
            EXPECT_EQ(t->value(QStringLiteral("dataFormat")).toInt(), 0);
            BImage* img = t->image();
            ASSERT_NE(img, nullptr);
            ASSERT_EQ(img->padWidth, 2 * s->tilePad());
            for (int j = 0; j < img->paddedHeight(); ++j)
                for (int k = 0; k < img->paddedWidth(); ++k) {
                    const int rx = clip.left() + t->x() - img->padWidth + k;
                    const int ry = clip.top() + t->y() - img->padLines + j;
                    const bool tileGreen = ((j + k) & 1) == ((grx ^ gry) & 1);
                    const bool redRow = (ry & 1) == r.gry;
                    const bool green = redRow ? (rx & 1) == r.grx : (rx & 1) != r.grx;
                    ASSERT_EQ(tileGreen, green) << "tile " << t->column() << "," << t->row() << " at " << k << "," << j;
                    // Beyond the clip, the clip mirrored (never the masked samples around it).
                    const int mx = clip.left() + UncompressedRawDataFilter::mirrorEven(rx - clip.left(), clip.width());
                    const int my = clip.top() + UncompressedRawDataFilter::mirrorEven(ry - clip.top(), clip.height());
                    ASSERT_EQ(img->data16[size_t(j) * (img->rowBytes / 2) + size_t(k)],
                              raw[size_t(my) * size_t(W) + size_t(mx)]);
                }
        }

        // One demosaic of the whole clip, from the same samples.
        const int w = size.width(), h = size.height(), b = 8;
        std::vector<uint16_t> mosaic(size_t(w + 2 * b) * size_t(h + 2 * b));
        for (int y = -b; y < h + b; ++y)
            for (int x = -b; x < w + b; ++x) {
                const int rx = clip.left() + UncompressedRawDataFilter::mirrorEven(x, clip.width());
                const int ry = clip.top() + UncompressedRawDataFilter::mirrorEven(y, clip.height());
                mosaic[size_t(y + b) * size_t(w + 2 * b) + size_t(x + b)] = raw[size_t(ry) * size_t(W) + size_t(rx)];
            }
        std::vector<uint16_t> whole(size_t(w) * size_t(h) * 3);
        BayerDemosaic::Mosaic in{mosaic.data() + b * (w + 2 * b) + b, 1, w + 2 * b, b};
        BayerDemosaic::Planes out{whole.data(), 3, ptrdiff_t(w) * 3, 1, 0};
        ASSERT_TRUE(BayerDemosaic::run(in, out, w, h, clip.left(), clip.top(), reader->grx(), reader->gry(),
                                       reader->interpThresh()));
        int wrong = 0;
        for (const AssetPtr<StackTile>& t : tiles) {
            BImage* img = t->image();
            ASSERT_NE(img, nullptr);
            const QSize a = t->activeSize();
            for (int y = 0; y < a.height(); ++y)
                for (int x = 0; x < a.width(); ++x)
                    for (int c = 0; c < 3; ++c) {
                        const uint16_t want = whole[(size_t(t->y() + y) * size_t(w) + size_t(t->x() + x)) * 3 + c];
                        if (planeAt(*img, x, y, c) != want && ++wrong < 5)
                            ADD_FAILURE() << "seam at " << t->x() + x << "," << t->y() + y << " plane " << c;
                    }
        }
        EXPECT_EQ(wrong, 0);
    }
}

// A picture one sample wide: every column of a tile, inside it and mirrored beyond it, reads that
// one raw column, and each row still gets its samples.
TEST_F(RawDevelopment, APictureOneSampleWideFillsEveryRowOfItsTiles)
{
    const QSize crops[] = {QSize(1, 110), QSize(1, 1), QSize(1, 2)};
    int n = 0;
    for (const QSize crop : crops) {
        SCOPED_TRACE(testing::Message() << "crop " << crop.width() << "x" << crop.height());
        DngFixture::Options o;
        o.width = 160;
        o.height = 120;
        o.cropX = 37;
        o.cropY = 5;
        o.cropWidth = crop.width();
        o.cropHeight = crop.height();
        DngFixture::Result r;
        const QString name = writeDng(QStringLiteral("narrow%1.dng").arg(QString::number(n++)), o, r);
        AssetPtr<VersionAsset> v = versionOf(name, "DngReader", crop);
        ASSERT_FALSE(v.isNull());
        AssetPtr<TileStack> s = v->tileStack(0, true);
        ASSERT_FALSE(s.isNull());
        const int rawStep = stepOf("RawData");
        ASSERT_TRUE(s->runsStep(rawStep));
        QList<AssetPtr<StackTile>> mosaics;
        for (int e : render(s, rawStep, mosaics))
            ASSERT_EQ(e, 0);
        ASSERT_FALSE(mosaics.isEmpty());

        AssetPtr<UnCompressedRawDataAsset> u = master->unCompressedRawDataAsset();
        AutoUser users;
        ASSERT_EQ(u->waitBlock(users), 0);
        const std::vector<uint16_t> raw = samplesOf(*u);
        CameraReader* reader = master->cameraReaderAsset()->cameraReader();
        const QRect clip = reader->rawClipRect();
        ASSERT_EQ(clip.width(), 1);
        const int W = reader->rawWidth();
        int lit = 0;
        for (const AssetPtr<StackTile>& t : mosaics) {
            BImage* img = t->image();
            ASSERT_NE(img, nullptr);
            for (int j = 0; j < img->paddedHeight(); ++j)
                for (int k = 0; k < img->paddedWidth(); ++k) {
                    const int ry = clip.top() + t->y() - img->padLines + j;
                    const int my = clip.top() + UncompressedRawDataFilter::mirrorEven(ry - clip.top(), clip.height());
                    const uint16_t want = raw[size_t(my) * size_t(W) + size_t(clip.left())];
                    lit += want != 0;
                    ASSERT_EQ(img->data16[size_t(j) * (img->rowBytes / 2) + size_t(k)], want)
                        << "tile " << t->column() << "," << t->row() << " at " << k << "," << j;
                }
        }
        EXPECT_GT(lit, 0) << "a black column would not tell a filled row from an empty one";
    }
}

// An X-Trans file: every tile's border beyond the picture is the picture mirrored in the
// layout's phase, and the demosaiced tiles put together equal one demosaic of the whole picture.
TEST_F(RawDevelopment, XtransTilesKeepTheLayoutAndEqualOneWholeImageDemosaic)
{
    FujiRafFixture::Options o;
    o.sensor = FujiRafFixture::Sensor::Xtrans;
    o.photo = QImage(QStringLiteral(LMV_TESTDATA_DIR "/photos/coffee.png"));
    o.width = 300; // more than one tile across and down, not a multiple of the tile size
    o.height = 270;
    FujiRafFixture::Result r;
    const QString name = QStringLiteral("x.raf");
    QString error;
    ASSERT_TRUE(FujiRafFixture::write(folderPath + QLatin1Char('/') + name, o, r, &error)) << error.toStdString();
    AssetPtr<VersionAsset> v = versionOf(name, "FujiReader", QSize(o.width, o.height));
    ASSERT_FALSE(v.isNull());
    AssetPtr<TileStack> s = v->tileStack(0, true);
    ASSERT_FALSE(s.isNull());
    const int rawStep = stepOf("RawData"), demosaicStep = stepOf("Demosaic");
    ASSERT_TRUE(s->runsStep(demosaicStep));
    const QSize size = s->sizeAt(demosaicStep);
    ASSERT_EQ(size, QSize(o.width, o.height));
    QList<AssetPtr<StackTile>> mosaics, tiles;
    for (int e : render(s, rawStep, mosaics))
        ASSERT_EQ(e, 0);
    for (int e : render(s, demosaicStep, tiles))
        ASSERT_EQ(e, 0);
    ASSERT_GT(tiles.size(), 1);

    AssetPtr<UnCompressedRawDataAsset> u = master->unCompressedRawDataAsset();
    AutoUser users;
    ASSERT_EQ(u->waitBlock(users), 0);
    const std::vector<uint16_t> raw = samplesOf(*u);
    CameraReader* reader = master->cameraReaderAsset()->cameraReader();
    ASSERT_TRUE(reader->isXtransFilter());
    const QRect clip = reader->rawClipRect();
    ASSERT_EQ(clip, QRect(r.left, r.top, r.width, r.height));
    const int W = reader->rawWidth();
    auto colourAt = [&](int rx, int ry) { return r.layout[ry % 6][rx % 6]; };

    // The mosaic tiles: each sample has the colour the layout gives its place.
    for (const AssetPtr<StackTile>& t : mosaics) {
        BImage* img = t->image();
        ASSERT_NE(img, nullptr);
        for (int j = 0; j < img->paddedHeight(); ++j)
            for (int k = 0; k < img->paddedWidth(); ++k) {
                const int x = t->x() - img->padWidth + k, y = t->y() - img->padLines + j;
                const int mx = UncompressedRawDataFilter::mirrorInPhase(x, clip.width(), 6);
                const int my = UncompressedRawDataFilter::mirrorInPhase(y, clip.height(), 6);
                ASSERT_EQ(colourAt(clip.left() + mx, clip.top() + my),
                          colourAt(clip.left() + ((x % 6) + 6) % 6, clip.top() + ((y % 6) + 6) % 6))
                    << x << "," << y;
                ASSERT_EQ(img->data16[size_t(j) * (img->rowBytes / 2) + size_t(k)],
                          raw[size_t(clip.top() + my) * size_t(W) + size_t(clip.left() + mx)]);
            }
    }

    // One demosaic of the whole clip, from the same samples.
    const int w = size.width(), h = size.height(), b = 8;
    std::vector<uint16_t> mosaic(size_t(w + 2 * b) * size_t(h + 2 * b));
    for (int y = -b; y < h + b; ++y)
        for (int x = -b; x < w + b; ++x) {
            const int rx = clip.left() + UncompressedRawDataFilter::mirrorInPhase(x, clip.width(), 6);
            const int ry = clip.top() + UncompressedRawDataFilter::mirrorInPhase(y, clip.height(), 6);
            mosaic[size_t(y + b) * size_t(w + 2 * b) + size_t(x + b)] = raw[size_t(ry) * size_t(W) + size_t(rx)];
        }
    XtransDemosaic::Pattern layout;
    for (int k = 0; k < 36; ++k)
        layout[k / 6][k % 6] = colourAt(clip.left() + k % 6, clip.top() + k / 6);
    std::vector<uint16_t> whole(size_t(w) * size_t(h) * 3);
    XtransDemosaic::Mosaic in{mosaic.data() + b * (w + 2 * b) + b, 1, w + 2 * b, b};
    XtransDemosaic::Planes out{whole.data(), 3, ptrdiff_t(w) * 3, 1, 0};
    ASSERT_TRUE(XtransDemosaic::run(in, out, w, h, 0, 0, layout, reader->interpThresh()));
    int wrong = 0;
    for (const AssetPtr<StackTile>& t : tiles) {
        BImage* img = t->image();
        ASSERT_NE(img, nullptr);
        const QSize a = t->activeSize();
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                for (int c = 0; c < 3; ++c) {
                    const uint16_t want = whole[(size_t(t->y() + y) * size_t(w) + size_t(t->x() + x)) * 3 + c];
                    if (planeAt(*img, x, y, c) != want && ++wrong < 5)
                        ADD_FAILURE() << "seam at " << t->x() + x << "," << t->y() + y << " plane " << c;
                }
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(RawDevelopment, ReducedSizeFollowsTheAreaMeans)
{
    // A smooth photograph: binning weighs a neighbourhood a little wider than its 4 x 4 area.
    DngFixture::Options o;
    QImage smooth(200, 140, QImage::Format_RGB888);
    for (int y = 0; y < smooth.height(); ++y)
        for (int x = 0; x < smooth.width(); ++x)
            smooth.setPixel(x, y, qRgb(40 + x, 30 + y, 200 - (x + y) / 2));
    o.photo = smooth;
    o.width = 192;
    o.height = 128;
    o.cropX = 0;
    o.cropY = 0;
    o.cropWidth = 192;
    o.cropHeight = 128;
    DngFixture::Result r;
    const QString name = writeDng(QStringLiteral("m.dng"), o, r);
    AssetPtr<VersionAsset> v = versionOf(name, "DngReader", QSize(o.cropWidth, o.cropHeight));
    ASSERT_FALSE(v.isNull());
    AssetPtr<TileStack> s = v->tileStack(2, true);
    const int rawStep = stepOf("RawData");
    ASSERT_FALSE(s->runsStep(stepOf("Demosaic")));
    const QSize size = s->sizeAt(rawStep);
    EXPECT_EQ(size, QSize(48, 32));
    QList<AssetPtr<StackTile>> tiles;
    for (int e : render(s, rawStep, tiles))
        ASSERT_EQ(e, 0);

    AssetPtr<UnCompressedRawDataAsset> u = master->unCompressedRawDataAsset();
    AutoUser users;
    ASSERT_EQ(u->waitBlock(users), 0);
    const std::vector<uint16_t> raw = samplesOf(*u);
    CameraReader* reader = master->cameraReaderAsset()->cameraReader();
    const QRect clip = reader->rawClipRect();
    const int W = reader->rawWidth();
    // Each output pixel against the mean of its 4 x 4 raw area, per colour (greens together).
    double worst = 0;
    for (const AssetPtr<StackTile>& t : tiles) {
        BImage* img = t->image();
        ASSERT_NE(img, nullptr);
        ASSERT_EQ(img->numChannels, 3);
        const QSize a = t->activeSize();
        for (int y = 1; y + 1 < a.height(); ++y)
            for (int x = 1; x + 1 < a.width(); ++x) {
                double sum[3] = {0, 0, 0};
                int n[3] = {0, 0, 0};
                for (int j = 0; j < 4; ++j)
                    for (int i = 0; i < 4; ++i) {
                        const int rx = clip.left() + (t->x() + x) * 4 + i, ry = clip.top() + (t->y() + y) * 4 + j;
                        const bool redRow = (ry & 1) == r.gry;
                        const bool green = redRow ? (rx & 1) == r.grx : (rx & 1) != r.grx;
                        const int c = green ? 1 : (redRow ? 0 : 2);
                        sum[c] += raw[size_t(ry) * size_t(W) + size_t(rx)];
                        ++n[c];
                    }
                for (int c = 0; c < 3; ++c) {
                    const double mean = sum[c] / n[c];
                    worst = std::max(worst, std::abs(planeAt(*img, x, y, c) - mean) / 16383.0);
                }
            }
    }
    // A misplaced or mis-phased tile is far beyond this.
    EXPECT_LT(worst, 0.03) << "worst difference " << worst;
}

// 16-bit samples of every remainder, so that each way of rounding a mean of four shows.
TEST_F(RawDevelopment, TiffMipsAreTheTwoByTwoMeansOfTheLevelAbove)
{
    const QSize full(150, 101);
    {
        TIFF* tif = TIFFOpen(QFile::encodeName(folderPath + QStringLiteral("/j.tif")).constData(), "w");
        ASSERT_NE(tif, nullptr);
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, full.width());
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, full.height());
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 16);
        std::vector<uint16_t> row(size_t(full.width()) * 3);
        for (int y = 0; y < full.height(); ++y) {
            for (int x = 0; x < full.width(); ++x)
                for (uint32_t c = 0; c < 3; ++c)
                    row[size_t(x) * 3 + c] =
                        uint16_t(((uint32_t(x) * 73856093u) ^ (uint32_t(y) * 19349663u) ^ (c * 83492791u)) >> 8);
            ASSERT_EQ(TIFFWriteScanline(tif, row.data(), uint32_t(y), 0), 1);
        }
        TIFFClose(tif);
    }
    AssetPtr<VersionAsset> v = versionOf(QStringLiteral("j.tif"), "GenericTiff", full);
    ASSERT_FALSE(v.isNull());
    const int mipStep = stepOf("Mip");
    for (int mip : {1, 2}) {
        SCOPED_TRACE(testing::Message() << "mip " << mip);
        AssetPtr<TileStack> s = v->tileStack(mip, true), above = v->tileStack(mip - 1, true);
        ASSERT_TRUE(s->runsStep(mipStep));
        const QSize size = s->sizeAt(mipStep), up = above->sizeAt(mipStep);
        ASSERT_FALSE(up.isEmpty());
        EXPECT_EQ(size, MipFilter::halved(up));
        QList<AssetPtr<StackTile>> tiles, upper;
        for (int e : render(s, mipStep, tiles))
            ASSERT_EQ(e, 0);
        for (int e : render(above, mipStep, upper))
            ASSERT_EQ(e, 0);
        auto upAt = [&](int x, int y, int c) -> int {
            x = std::min(x, up.width() - 1);
            y = std::min(y, up.height() - 1);
            AssetPtr<StackTile> t = above->tileAtXY(x, y, mipStep);
            const BImage* im = t->image();
            const uint8_t* row = im->row8(y - t->y()) + ptrdiff_t(c) * im->planeBytes;
            return im->bytesPerChannel == 2 ? reinterpret_cast<const uint16_t*>(row)[x - t->x()]
                                            : row[x - t->x()] * 257;
        };
        int wrong = 0;
        for (const AssetPtr<StackTile>& t : tiles) {
            const QSize a = t->activeSize();
            for (int y = 0; y < a.height(); ++y)
                for (int x = 0; x < a.width(); ++x)
                    for (int c = 0; c < 3; ++c) {
                        const int X = t->x() + x, Y = t->y() + y;
                        const double mean =
                            (upAt(2 * X, 2 * Y, c) + upAt(2 * X + 1, 2 * Y, c) + upAt(2 * X, 2 * Y + 1, c) +
                             upAt(2 * X + 1, 2 * Y + 1, c)) / 4.0;
                        // The mean rounded to the nearest level, a half up: no bias either way.
                        const int want = int(std::floor(mean + 0.5));
                        if (planeAt(*t->image(), x, y, c) != want && ++wrong < 5)
                            ADD_FAILURE() << X << "," << Y << " plane " << c << ": " << planeAt(*t->image(), x, y, c)
                                          << " for a mean of " << mean;
                    }
        }
        EXPECT_EQ(wrong, 0);
    }
    // Full size is the source renderer's: the step does not run there.
    EXPECT_FALSE(v->tileStack(0, true)->runsStep(mipStep));
}

// A reduced level whose last column is two pixels wide and last row one: the padding of that
// corner tile is reflected back past its own tile onto the tiles before it. So is a last tile
// that reaches back deeper: 66 pixels wide, its padding reflects 66 pixels back, onto the last
// pixels of the first tile of the level above. Asked for alone, before anything else of the
// version is rendered, the tile waits for every source tile it reads, and its pixels, padding
// included, are those of the whole level at the reflected places. A full size of 513 rows puts
// the last row of the level above alone in a tile row of its own, read only by that last row.
TEST_F(RawDevelopment, ANarrowLastMipTileRendersAloneAndMatchesTheWholeLevel)
{
    const struct {
        int width, height; // of the full size, with 256-pixel tiles
    } cases[] = {{516, 514}, {644, 643}, {516, 513}, {513, 516}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        QImage img(c.width, c.height, QImage::Format_RGB888);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                img.setPixel(x, y, qRgb((x * 7 + y) & 255, (y * 5 + x / 3) & 255, ((x + y) * 3) & 255));
        const QString name = QStringLiteral("narrow%1.tif").arg(QString::number(++n));
        AssetPtr<VersionAsset> v;
        ASSERT_NO_FATAL_FAILURE(saveTiff(img, name, v));
        const int mipStep = stepOf("Mip");
        AssetPtr<TileStack> s = v->tileStack(1, true);
        ASSERT_TRUE(s->runsStep(mipStep));
        const QSize size = s->sizeAt(mipStep), ts = s->tileSize();
        ASSERT_EQ(ts, QSize(256, 256));
        ASSERT_EQ(size, QSize((c.width + 1) / 2, (c.height + 1) / 2));

        AssetPtr<StackTile> lone = s->tileAt(1, 1, mipStep);
        ASSERT_FALSE(lone.isNull());
        {
            AutoUser users;
            ASSERT_EQ(lone->waitBlock(users), 0);
        }
        ASSERT_TRUE(lone->valid());
        QList<AssetPtr<StackTile>> tiles;
        for (int e : render(s, mipStep, tiles))
            ASSERT_EQ(e, 0);

        auto levelAt = [&](int x, int y, int c) {
            AssetPtr<StackTile> t = s->tileAtXY(x, y, mipStep);
            return planeAt(*t->image(), x - t->x(), y - t->y(), c);
        };
        const BImage* im = lone->image();
        ASSERT_NE(im, nullptr);
        ASSERT_EQ(im->bytesPerChannel, 2);
        const int b = im->padWidth;
        int wrong = 0;
        for (int j = 0; j < im->paddedHeight(); ++j)
            for (int k = 0; k < im->paddedWidth(); ++k)
                for (int c = 0; c < 3; ++c) {
                    const int X = mirror(lone->x() - b + k, size.width()), Y = mirror(lone->y() - b + j, size.height());
                    const uint16_t got = im->data16[size_t(j) * size_t(im->rowWords()) + size_t(c) * size_t(im->planeWords()) + size_t(k)];
                    if (got != levelAt(X, Y, c) && ++wrong < 5)
                        ADD_FAILURE() << "padded " << k << "," << j << " plane " << c << " is " << got << ", the level's "
                                      << X << "," << Y << " " << levelAt(X, Y, c);
                }
        EXPECT_EQ(wrong, 0);
    }
}

// A reduced level's tile waits for exactly the tiles of the level above that hold the 2 x 2
// sources of the pixels it reads, its padding reflected inside: none it does not read. Every tile
// of a level five tiles wide, against the sources found pixel by pixel.
TEST_F(RawDevelopment, AMipTileWaitsForTheSourceTilesItReadsAndNoOthers)
{
    QImage img(2100, 700, QImage::Format_RGB888);
    img.fill(qRgb(90, 120, 150));
    AssetPtr<VersionAsset> v;
    ASSERT_NO_FATAL_FAILURE(saveTiff(img, QStringLiteral("wide.tif"), v));
    const int mipStep = stepOf("Mip");
    PipeFilter* mip = Pipe::instance()->filter(QStringLiteral("Mip"));
    ASSERT_NE(mip, nullptr);
    AssetPtr<TileStack> s = v->tileStack(1, true), above = v->tileStack(0, true);
    const QSize size = s->sizeAt(mipStep), up = above->sizeAt(mipStep), ts = s->tileSize();
    ASSERT_EQ(size, QSize(1050, 350));
    ASSERT_EQ(up, img.size());
    const int b = s->pipeSettings().tilePad();
    ASSERT_GT(b, 0);
    ProcessingSettings ps;
    for (int row = 0; row * ts.height() < size.height(); ++row)
        for (int column = 0; column * ts.width() < size.width(); ++column) {
            SCOPED_TRACE(testing::Message() << "tile " << column << "," << row);
            AssetPtr<StackTile> t = s->tileAt(column, row, mipStep);
            ASSERT_FALSE(t.isNull());
            std::set<std::pair<int, int>> want;
            std::set<int> xs, ys;
            for (int k = -b; k < ts.width() + b; ++k) {
                const int X = mirror(t->x() + k, size.width());
                for (int sx : {2 * X, 2 * X + 1})
                    xs.insert(std::min(sx, up.width() - 1) / ts.width());
            }
            for (int j = -b; j < ts.height() + b; ++j) {
                const int Y = mirror(t->y() + j, size.height());
                for (int sy : {2 * Y, 2 * Y + 1})
                    ys.insert(std::min(sy, up.height() - 1) / ts.height());
            }
            for (int x : xs)
                for (int y : ys)
                    want.insert({x, y});
            std::set<std::pair<int, int>> got;
            for (const BaseAssetPtr& p : mip->prerequisites(ps, s->pipeSettings(), *t)) {
                auto* source = dynamic_cast<StackTile*>(p.asset());
                ASSERT_NE(source, nullptr);
                EXPECT_EQ(source->stackPointer(), above.get());
                EXPECT_EQ(source->step(), above->runningStep(mipStep)) << "the step the level above ends at";
                got.insert({source->column(), source->row()});
            }
            EXPECT_EQ(got, want);
        }
}

// A family whose decoding is not built: every tile fails with a clear error, none is done.
TEST_F(RawDevelopment, SkeletonFamilyFailsEveryTileClearly)
{
    const QString path = folderPath + QStringLiteral("/d40.NEF");
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 2);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 1);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_MAKE, "NIKON CORPORATION");
    TIFFSetField(tif, TIFFTAG_MODEL, "NIKON D40");
    unsigned char row[2] = {1, 2};
    TIFFWriteScanline(tif, row, 0, 0);
    TIFFClose(tif);

    AssetPtr<VersionAsset> v = versionOf(QStringLiteral("d40.NEF"), "NefReader", QSize(300, 200));
    ASSERT_FALSE(v.isNull());
    AssetPtr<TileStack> s = v->tileStack(0, true);
    ASSERT_FALSE(s.isNull());
    const int demosaicStep = stepOf("Demosaic");
    ASSERT_TRUE(s->runsStep(demosaicStep));
    // The reader reads no layout: the stack keeps the master's size so its tiles can say why.
    ASSERT_EQ(s->sizeAt(demosaicStep), QSize(300, 200));
    QList<AssetPtr<StackTile>> tiles;
    const std::vector<int> errors = render(s, demosaicStep, tiles);
    ASSERT_FALSE(errors.empty());
    for (size_t i = 0; i < errors.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "tile " << i);
        EXPECT_NE(errors[i], 0);
        EXPECT_NE(errors[i], -1);
        EXPECT_FALSE(tiles[int(i)]->valid());
    }
}

// The active area of a full-size tile, three planes.
std::vector<uint16_t> pixelsOf(const StackTile& t)
{
    std::vector<uint16_t> v;
    const BImage* img = t.image();
    if (!img)
        return v;
    const QSize a = t.activeSize();
    for (int c = 0; c < 3; ++c)
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                v.push_back(planeAt(*img, x, y, c));
    return v;
}

// Settings changing while the tiles render cancel them: a tile either finished before with the
// whole result or reports the stale revision and is not valid; the next render is whole again.
TEST_F(RawDevelopment, CancellingMidRenderLeavesNoPartialTileDone)
{
    DngFixture::Options o;
    o.width = 400;
    o.height = 300;
    o.cropX = 0;
    o.cropY = 0;
    o.cropWidth = 400;
    o.cropHeight = 300;
    DngFixture::Result r;
    const QString name = writeDng(QStringLiteral("c.dng"), o, r);
    AssetPtr<VersionAsset> v = versionOf(name, "DngReader", QSize(o.cropWidth, o.cropHeight));
    ASSERT_FALSE(v.isNull());
    AssetPtr<TileStack> s = v->tileStack(0, true);
    const int rawStep = stepOf("RawData"), demosaicStep = stepOf("Demosaic");
    QList<AssetPtr<StackTile>> first;
    for (int e : render(s, demosaicStep, first))
        ASSERT_EQ(e, 0);
    ASSERT_GT(first.size(), 1);
    std::vector<std::vector<uint16_t>> reference;
    for (const AssetPtr<StackTile>& t : first)
        reference.push_back(pixelsOf(*t));
    first.clear();

    // Tiles render one after another here: a sweep of delays lands the cancel inside some render.
    for (int delayMs = 0; delayMs < 10; ++delayMs) {
        SCOPED_TRACE(testing::Message() << "cancel " << delayMs << " ms after the first tile");
        s->versionSettingsChanged(rawStep);
        const QSize size = s->sizeAt(demosaicStep), ts = s->tileSize();
        QList<AssetPtr<StackTile>> tiles;
        for (int row = 0; row * ts.height() < size.height(); ++row)
            for (int c = 0; c * ts.width() < size.width(); ++c)
                tiles.append(s->tileAt(c, row, demosaicStep));
        std::vector<int> errors(size_t(tiles.size()), -1);
        std::atomic<bool> firstDone{false};
        // The cancel lands while the next tiles are in flight.
        std::thread renderer([&] {
            AutoUser users;
            for (int i = 0; i < tiles.size(); ++i) {
                errors[size_t(i)] = tiles[i]->waitBlock(users);
                firstDone = true;
            }
        });
        while (!firstDone)
            std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        s->versionSettingsChanged(rawStep);
        renderer.join();
        ASSERT_EQ(size_t(tiles.size()), reference.size());
        std::printf("cancel %d ms after the first tile: %d of %d tiles stale\n", delayMs,
                    int(std::count(errors.begin(), errors.end(), StackTile::kStaleRevision)), int(errors.size()));
        for (int i = 0; i < tiles.size(); ++i) {
            if (errors[size_t(i)] == 0)
                EXPECT_EQ(pixelsOf(*tiles[i]), reference[size_t(i)]) << "tile " << i << " done with a partial image";
            else
                EXPECT_EQ(errors[size_t(i)], StackTile::kStaleRevision) << "tile " << i;
        }
        tiles.clear();
        QList<AssetPtr<StackTile>> again;
        for (int e : render(s, demosaicStep, again))
            ASSERT_EQ(e, 0);
        for (int i = 0; i < again.size(); ++i)
            EXPECT_EQ(pixelsOf(*again[i]), reference[size_t(i)]) << "tile " << i;
    }
}

// Full size against the generator's camera-space image of a photograph: at least the quality
// the demosaic reaches alone on the same photograph (38.9 dB); a wrong phase, scale or tile
// placement falls far below.
TEST_F(RawDevelopment, FullSizeMatchesTheCameraSpaceImage)
{
    DngFixture::Options o;
    o.photo = QImage(QStringLiteral(LMV_TESTDATA_DIR "/photos/chelsea.png"));
    ASSERT_FALSE(o.photo.isNull());
    o.width = 440;
    o.height = 292;
    o.cropX = 0;
    o.cropY = 0;
    o.cropWidth = 440;
    o.cropHeight = 292;
    DngFixture::Result r;
    const QString name = writeDng(QStringLiteral("chelsea.dng"), o, r);
    AssetPtr<VersionAsset> v = versionOf(name, "DngReader", QSize(o.cropWidth, o.cropHeight));
    ASSERT_FALSE(v.isNull());
    AssetPtr<TileStack> s = v->tileStack(0, true);
    const int demosaicStep = stepOf("Demosaic");
    ASSERT_EQ(s->sizeAt(demosaicStep), QSize(o.width, o.height));
    QList<AssetPtr<StackTile>> tiles;
    for (int e : render(s, demosaicStep, tiles))
        ASSERT_EQ(e, 0);

    // The decoded scale: white at 16383, the as-shot balance taking each colour to green's.
    const double scale = 16383.0 * o.exposure * r.neutral[1];
    double sum = 0, ratio = 0;
    long n = 0;
    for (const AssetPtr<StackTile>& t : tiles) {
        const QSize a = t->activeSize();
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                const int X = t->x() + x, Y = t->y() + y;
                if (X < 4 || Y < 4 || X >= o.width - 4 || Y >= o.height - 4)
                    continue;
                for (int c = 0; c < 3; ++c) {
                    const double want = std::min(16383.0, std::max(0.0, scale * r.cameraRgb[(size_t(Y) * size_t(o.width) + size_t(X)) * 3 + size_t(c)]));
                    const double got = planeAt(*t->image(), x, y, c);
                    sum += (got - want) * (got - want);
                    ratio += want > 1000 ? got / want : 1;
                    ++n;
                }
            }
    }
    ASSERT_GT(n, 0);
    const double psnr = 10 * std::log10(16383.0 * 16383.0 / (sum / double(n)));
    std::printf("full size against camera space: %.2f dB (mean ratio %.4f)\n", psnr, ratio / double(n));
    EXPECT_GT(psnr, 38.5);
}

} // namespace

// What a camera reader plug-in reaches through a tile's adapters: the version's name, its stacks'
// sizes at other levels, its master's EXIF list and decoded samples. Asked before anything ran,
// each waits for its asset; two sample readers keep their own place in the samples.
TEST_F(RawDevelopment, ReaderAdaptersOfATileReachTheVersionsAssets)
{
    DngFixture::Options o;
    o.width = 96;
    o.height = 64;
    DngFixture::Result r;
    const QString name = writeDng(QStringLiteral("adapters.dng"), o, r);
    AssetPtr<VersionAsset> v = versionOf(name, "DngReader", QSize(o.width, o.height));
    ASSERT_FALSE(v.isNull());
    v->rename(BString("Harbour at dusk"), false);
    AssetPtr<TileStack> s = v->tileStack(0, true);
    ASSERT_FALSE(s.isNull());
    const int demosaicStep = stepOf("Demosaic");
    AssetPtr<StackTile> t = s->tileAt(0, 0, demosaicStep);
    ASSERT_FALSE(t.isNull());
    AssetPtr<UnCompressedRawDataAsset> u = master->unCompressedRawDataAsset();
    ASSERT_FALSE(u.isNull());
    ASSERT_FALSE(u->valid());

    CameraImageTile tile(t.get());
    const QSharedPointer<ICameraImageUncompressedRawData> raw = tile.uncompressedRawData();
    ASSERT_FALSE(raw.isNull());
    EXPECT_TRUE(u->valid());
    EXPECT_TRUE(raw->hasBufferedPointer());
    EXPECT_EQ(raw->rawData(), nullptr);
    const std::vector<uint16_t> want = samplesOf(*u);
    ASSERT_FALSE(want.empty());
    std::unique_ptr<IMemoryBufferPtr<unsigned short>> first(raw->rawBufferedPointer());
    std::unique_ptr<IMemoryBufferPtr<unsigned short>> second(raw->rawBufferedPointer());
    ASSERT_EQ(first->size(), uint64_t(want.size()));
    first->seek(10);
    EXPECT_EQ(second->position(), 0u);
    std::vector<uint16_t> got(want.size());
    second->seek(0);
    second->copyTo(got.data(), (unsigned long)got.size());
    EXPECT_EQ(got, want);
    EXPECT_EQ(first->position(), 10u);

    const QSharedPointer<ICameraImagePipeSettings> settings = tile.pipeSettings();
    ASSERT_FALSE(settings.isNull());
    EXPECT_EQ(settings->versionName(), QStringLiteral("Harbour at dusk"));
    EXPECT_EQ(settings->size(demosaicStep, -1), s->sizeAt(demosaicStep));
    const QSize half = settings->size(demosaicStep, 1);
    EXPECT_EQ(half, v->tileStack(1, true)->sizeAt(demosaicStep));
    EXPECT_LT(half.width(), s->sizeAt(demosaicStep).width());
    // From a tile of a reduced level: -1 is the tile's own level, 0 the full size like any other.
    AssetPtr<TileStack> reduced = v->tileStack(1, true);
    ASSERT_FALSE(reduced.isNull());
    AssetPtr<StackTile> small = reduced->tileAt(0, 0, demosaicStep);
    ASSERT_FALSE(small.isNull());
    CameraImageTile smallTile(small.get());
    const QSharedPointer<ICameraImagePipeSettings> reducedSettings = smallTile.pipeSettings();
    ASSERT_FALSE(reducedSettings.isNull());
    EXPECT_EQ(reducedSettings->mip(), 1);
    EXPECT_EQ(reducedSettings->size(demosaicStep, -1), half);
    EXPECT_EQ(reducedSettings->size(demosaicStep, 0), s->sizeAt(demosaicStep));
    EXPECT_EQ(reducedSettings->size(demosaicStep, 1), half);

    // The list stays in use as long as its adapter lives.
    const int idle = master->exifAsset()->uses();
    std::unique_ptr<ICameraImageExifList> exif(settings->exifList());
    ASSERT_NE(exif, nullptr);
    EXPECT_TRUE(master->exifAsset()->valid());
    EXPECT_GT(master->exifAsset()->uses(), idle);
    bool found = false;
    EXPECT_EQ(exif->getString(int(ExifId::kModel), 0, found), QStringLiteral("Test Camera"));
    EXPECT_TRUE(found);
    exif.reset();
    EXPECT_EQ(master->exifAsset()->uses(), idle);
}

// In a scheduler task (where a wait throws instead of blocking) the adapters hold their assets in
// use as on the caller's thread: from the adapter's making until it goes, and no longer.
TEST_F(RawDevelopment, AdaptersMadeInATaskKeepTheirAssetsInUseWhileTheyLive)
{
    DngFixture::Options o;
    o.width = 96;
    o.height = 64;
    DngFixture::Result r;
    const QString name = writeDng(QStringLiteral("task-adapters.dng"), o, r);
    AssetPtr<VersionAsset> v = versionOf(name, "DngReader", QSize(o.width, o.height));
    ASSERT_FALSE(v.isNull());
    AssetPtr<TileStack> s = v->tileStack(0, true);
    ASSERT_FALSE(s.isNull());
    AssetPtr<StackTile> t = s->tileAt(0, 0, stepOf("Demosaic"));
    ASSERT_FALSE(t.isNull());
    CameraImageTile tile(t.get());
    const QSharedPointer<ICameraImagePipeSettings> settings = tile.pipeSettings();
    ASSERT_FALSE(settings.isNull());
    // Made valid here first: in the task the adapters then find them ready.
    ASSERT_FALSE(tile.uncompressedRawData().isNull());
    std::unique_ptr<ICameraImageExifList>(settings->exifList()).reset();
    AssetPtr<UnCompressedRawDataAsset> u = master->unCompressedRawDataAsset();
    ASSERT_FALSE(u.isNull());
    ASSERT_TRUE(u->valid());
    ASSERT_TRUE(master->exifAsset()->valid());
    const int exifIdle = master->exifAsset()->uses(), rawIdle = u->uses();

    TMResource& res = keep(new TMResource(1, 4, nullptr)); // workers may touch it after the test
    std::atomic<int> exifDuring{-1}, exifAfter{-1}, rawDuring{-1}, rawAfter{-1};
    std::atomic<bool> inTask{false};
    QSemaphore finished;
    FnTask task(&res, QStringLiteral("adapters"), [&](FnTask&) {
        inTask = !TMMangler::instance()->isGui();
        std::unique_ptr<ICameraImageExifList> exif(settings->exifList());
        QSharedPointer<ICameraImageUncompressedRawData> raw = tile.uncompressedRawData();
        exifDuring = master->exifAsset()->uses();
        rawDuring = u->uses();
        exif.reset();
        raw.reset();
        exifAfter = master->exifAsset()->uses();
        rawAfter = u->uses();
        finished.release();
    });
    task.start();
    finished.acquire(1);  // the task runs (a task that never runs holds the test to its time limit)
    ASSERT_TRUE(inTask.load()) << "the body ran outside a scheduler task";
    EXPECT_GT(exifDuring.load(), exifIdle);
    EXPECT_GT(rawDuring.load(), rawIdle);
    EXPECT_EQ(exifAfter.load(), exifIdle);
    EXPECT_EQ(rawAfter.load(), rawIdle);
}

// A level only a few pixels across sits in a whole tile: its padding runs hundreds of pixels past
// the edge and must still be the level's mirror image, the same as a narrow edge tile's.
TEST_F(RawDevelopment, ATinyMipLevelFillsItsWholeTileWithTheMirroredLevel)
{
    const QSize sizes[] = {{3, 3}, {4, 9}, {9, 5}, {6, 3}};
    int n = 0;
    for (const QSize& full : sizes) {
        SCOPED_TRACE(testing::Message() << full.width() << " x " << full.height());
        QImage img(full, QImage::Format_RGB888);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                img.setPixel(x, y, qRgb((x * 97 + y * 13) & 255, (y * 71 + x * 29) & 255, (x * y * 17 + 40) & 255));
        const QString name = QStringLiteral("tiny%1.tif").arg(QString::number(++n));
        AssetPtr<VersionAsset> v;
        ASSERT_NO_FATAL_FAILURE(saveTiff(img, name, v));
        const int mipStep = stepOf("Mip");
        AssetPtr<TileStack> s = v->tileStack(1, true);
        ASSERT_TRUE(s->runsStep(mipStep));
        const QSize size = s->sizeAt(mipStep);
        ASSERT_EQ(size, MipFilter::halved(full));
        QList<AssetPtr<StackTile>> tiles;
        for (int e : render(s, mipStep, tiles))
            ASSERT_EQ(e, 0);
        AssetPtr<StackTile> t = s->tileAt(0, 0, mipStep);
        ASSERT_FALSE(t.isNull());
        ASSERT_TRUE(t->valid());
        const BImage* im = t->image();
        ASSERT_NE(im, nullptr);
        ASSERT_EQ(im->bytesPerChannel, 2);
        ASSERT_GT(im->paddedWidth(), 4 * 64) << "the padding reaches far past the level";
        const int b = im->padWidth, top = im->padLines;
        auto at = [&](int k, int j, int c) {
            return im->data16[size_t(j) * size_t(im->rowWords()) + size_t(c) * size_t(im->planeWords()) + size_t(k)];
        };
        int wrong = 0;
        for (int j = 0; j < im->paddedHeight(); ++j)
            for (int k = 0; k < im->paddedWidth(); ++k)
                for (int c = 0; c < 3; ++c) {
                    const int X = mirror(k - b, size.width()), Y = mirror(j - top, size.height());
                    if (at(k, j, c) != at(X + b, Y + top, c) && ++wrong < 5)
                        ADD_FAILURE() << "padded " << k << "," << j << " plane " << c << " is " << at(k, j, c)
                                      << ", the level's " << X << "," << Y << " " << at(X + b, Y + top, c);
                }
        EXPECT_EQ(wrong, 0);
    }
}

// The full-size level has no level above it: the reducing step asks for no tiles, takes the
// master's own size, and a run of it is refused with an error.
TEST_F(RawDevelopment, TheFullSizeLevelHasNoLevelAboveToReduce)
{
    QImage img(40, 30, QImage::Format_RGB888);
    img.fill(qRgb(10, 200, 90));
    AssetPtr<VersionAsset> v;
    ASSERT_NO_FATAL_FAILURE(saveTiff(img, QStringLiteral("full.tif"), v));
    const int mipStep = stepOf("Mip");
    PipeFilter* mip = Pipe::instance()->filter(QStringLiteral("Mip"));
    ASSERT_NE(mip, nullptr);
    AssetPtr<TileStack> s = v->tileStack(0, true);
    ASSERT_FALSE(s->runsStep(mipStep));
    ProcessingSettings ps;
    EXPECT_EQ(mip->size(ps, s->pipeSettings(), QSize(7, 7)), v->imageMaster()->mipSize(0));
    AssetPtr<StackTile> t = s->tileAt(0, 0, mipStep);
    ASSERT_FALSE(t.isNull());
    EXPECT_TRUE(mip->prerequisites(ps, s->pipeSettings(), *t).isEmpty());
    EXPECT_THROW(mip->run(ps, s->pipeSettings(), *t), BError);
}

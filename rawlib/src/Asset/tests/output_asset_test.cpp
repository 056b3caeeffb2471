// Output assets over a rendered tile stack: TIFF rows equal the stack turned in each rotation,
// JPEG decodes close to it, chroma sampling by quality, EXIF in place of JFIF, collisions take
// the next free name, and failures leave an existing file untouched with no temporary file.
#include "Asset/JpegOutputAsset.h"
#include "Asset/OutputAsset.h"
#include "Asset/SafeFileCommit.h"
#include "Asset/TiffOutputAsset.h"

#include "Utilities/BError.h"
#include "Batch/BatchAsset.h"
#include "Metadata/ExifList.h"

#include "../../Pipe/tests/PipeTestFilters.h"
#include "../../../testsupport/FileSizeLimit.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <tiffio.h>

#include <cmath>
#include <functional>
#include <cstdio>
#include <vector>

using namespace pipetest;

namespace {

// A smooth image, so that the JPEG comparison measures the codec and not noise.
uint16_t smoothValue(int x, int y, int c) { return uint16_t((x * 97 + y * 53 + c * 9000) % 60000 + 2000); }

using ValueOf = std::function<uint16_t(int x, int y, int c)>;

// A source step whose pixels a function gives.
class FunctionSource : public TestFilter
{
public:
    // The function is kept for the life of the filter and is called again for each tile, so it
    // must give the same value for the same coordinates.
    FunctionSource(QSize size, ValueOf value) : m_size(size), m_value(std::move(value)) {}
    QString name() const override { return QStringLiteral("Source"); }
    bool isPixelSource(const ProcessingSettings&, const PipeSettings&) override { return true; }
    QSize size(const ProcessingSettings&, const PipeSettings&, const QSize&) override { return m_size; }
    // Fills three channels of the tile. The function is asked in image coordinates, not tile
    // coordinates: in a tile that starts at x = 128, local column 5 takes the value for x = 133.
    // This keeps the picture continuous across tile borders and lets a test compute an expected
    // pixel without knowing the tiles.
    void run(const ProcessingSettings&, const PipeSettings& pipe, StackTile& tile) override
    {
        tile.ensureImageValid(1, pipe, 3, 2, true);
        BImage* img = tile.image();
        const QSize a = tile.activeSize();
        for (int c = 0; c < 3; ++c)
            for (int y = 0; y < a.height(); ++y)
                for (int x = 0; x < a.width(); ++x)
                    px(img, x, y, c) = m_value(tile.x() + x, tile.y() + y, c);
    }

private:
    QSize m_size;
    ValueOf m_value;
};

// The 16-bit photograph of the test data (600 x 400 RGB), as libtiff decodes it.
struct Photo
{
    // An empty v means that the file could not be opened or read; w and h may still be set then,
    // so tests check v.
    int w = 0, h = 0;
    std::vector<uint16_t> v;
    // Samples are interleaved by row. With w = 600, channel 1 of pixel (2, 1) is at (600 + 2) * 3
    // + 1 = 1807.
    uint16_t at(int x, int y, int c) const { return v[(size_t(y) * size_t(w) + size_t(x)) * 3 + size_t(c)]; }
};

// Decoded once, on the first call, and shared by the tests that compare against it.
const Photo& photograph()
{
    static const Photo photo = [] {
        Photo p;
        TIFF* tif = TIFFOpen(LMV_TESTDATA_DIR "/photos/coffee_rgb16.tif", "r");
        if (!tif)
            return p;
        uint32_t w = 0, h = 0;
        TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
        p.w = int(w);
        p.h = int(h);
        p.v.resize(size_t(w) * h * 3);
        // The row offset counts 16-bit samples, not bytes, so one row is w * 3 elements. A failed
        // row empties the samples, so a partly read photograph is never compared.
        for (uint32_t y = 0; y < h; ++y)
            if (TIFFReadScanline(tif, p.v.data() + size_t(y) * w * 3, y, 0) != 1) {
                p.v.clear();
                break;
            }
        TIFFClose(tif);
        return p;
    }();
    return photo;
}

// The source pixel that lands at output (ox, oy) under a rotation.
QPoint sourceOf(int rotation, int ox, int oy, int w, int h)
{
    // Rotation 1, the default branch, is a quarter turn counter-clockwise and 3 one clockwise. For
    // a 300 x 170 source, output (0, 0) comes from (299, 0), the top right corner, under 1 and
    // from (0, 169), the bottom left, under 3. The arguments w and h are those of the source,
    // before turning.
    switch (rotation) {
    case 0: return QPoint(ox, oy);
    case 2: return QPoint(w - 1 - ox, h - 1 - oy);
    case 3: return QPoint(oy, h - 1 - ox);
    default: return QPoint(w - 1 - oy, ox);
    }
}

// A file that cannot be opened reads as empty, so a comparison with known content also fails when
// the file is missing.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Lists temporary files still in the folder. Their names begin with a dot, so without the Hidden
// flag they would not be listed and the check would pass for nothing.
QStringList leftovers(const QString& dir)
{
    return QDir(dir).entryList(QStringList{"*.part"}, QDir::Files | QDir::Hidden);
}

struct Decoded
{
    // The sampling factors are those of the first component, the luma. A 2 there against 1 for
    // chroma means chroma at half resolution in that direction.
    int width = 0, height = 0, hSamp = 0, vSamp = 0;
    std::vector<unsigned char> rgb;
};

Decoded decodeJpeg(const QByteArray& bytes)
{
    Decoded d;
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    // The error manager has to be in place before the decompressor is created, because creation
    // can already report errors through it.
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.constData()), bytes.size());
    jpeg_read_header(&cinfo, TRUE);
    d.hSamp = cinfo.comp_info[0].h_samp_factor;
    d.vSamp = cinfo.comp_info[0].v_samp_factor;
    // Reading the header sets the default output colour space, so the choice of RGB must come
    // after it and before decompression starts.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    d.width = int(cinfo.output_width);
    d.height = int(cinfo.output_height);
    d.rgb.resize(size_t(d.width) * d.height * 3);
    // Each call to jpeg_read_scanlines moves output_scanline on, so the row pointer is worked out
    // afresh from it and the loop needs no counter.
    while (cinfo.output_scanline < cinfo.output_height) {
        unsigned char* row = d.rgb.data() + size_t(cinfo.output_scanline) * d.width * 3;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return d;
}

// Fails its encoder once a number of lines have gone out.
template <class Base>
class FailingOutput : public Base
{
public:
    FailingOutput(int failAt) : Base(BaseAssetPtr()), m_failAt(failAt) {}
    // Lines other than the chosen one go to the real encoder, so the exception strikes in the
    // middle of an encoding that is already under way and not before it.
    bool outputScanline(int line) override
    {
        if (line == m_failAt)
            throw OutputAsset::Error("injected", 1046);
        return Base::outputScanline(line);
    }

private:
    int m_failAt;
};

// Builds rendered tile stacks and runs output assets on them in a temporary folder that is removed
// with the fixture.
class OutputAssets : public ::testing::Test
{
protected:
    // The tile size is a static shared by the whole process. It is saved when the fixture is
    // constructed, before a test can change it, and TearDown puts it back.
    int savedW = TileSize::s_width, savedH = TileSize::s_height;
    QTemporaryDir dir;

    void SetUp() override
    {
        ensurePipeEnvironment();
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override
    {
        TileSize::s_width = savedW;
        TileSize::s_height = savedH;
    }
    // Renders an image of the given size in square tiles. The tile size is set before the stack is
    // made and stays in force until the next call or TearDown. Without a value function the stock
    // SourceFilter supplies the pixels.
    AssetPtr<TileStack> makeStack(QSize size, int tile, const ValueOf& value = ValueOf())
    {
        TileSize::s_width = TileSize::s_height = tile;
        auto* pipe = new ImagePipeline; // kept for the tiles that outlive the test
        if (value)
            pipe->addFilter(new FunctionSource(size, value), ImagePipeline::Last);
        else
            pipe->addFilter(new SourceFilter(size), ImagePipeline::Last);
        // The steps are numbered after the filter has been added and before a stack uses the
        // pipeline.
        pipe->numberSteps();
        AssetPtr<TileStack> s(new TileStack(*pipe, nullptr, AssetPtr<VersionAsset>(), 0, true));
        AutoUser u;
        EXPECT_EQ(s->waitBlock(u), 0);
        return s;
    }
    // Waits for the output to end and returns its code: 0 for success, otherwise the code of the
    // failure.
    int runOutput(OutputAsset* out)
    {
        AutoUser u;
        return out->waitBlock(u);
    }
    QString path(const QString& name) const { return dir.path() + "/" + name; }
};

// Compares each sample of the file with the source, for two images, two bit depths and four
// rotations. With tiles of 128, the 300 x 170 pattern takes 3 x 2 tiles, the last column 44 wide
// and the last row 42 high, so partly filled edge tiles are covered in each rotation.
TEST_F(OutputAssets, TiffRowsEqualTheTurnedStack)
{
    const Photo& photo = photograph();
    ASSERT_FALSE(photo.v.empty());
    const struct {
        const char* name;
        QSize size;
        ValueOf value;
    } sources[] = {{"pattern", QSize(300, 170), sourceValue},
                   {"photograph", QSize(photo.w, photo.h), [&](int x, int y, int c) { return photo.at(x, y, c); }}};
    for (const auto& src : sources) {
        SCOPED_TRACE(src.name);
        const int w = src.size.width(), h = src.size.height();
        AssetPtr<TileStack> stack = makeStack(src.size, 128, src.value);
        for (bool sixteen : {true, false})
            for (int rotation = 0; rotation < 4; ++rotation) {
                // The placeholders are filled by number, not by position, giving names like
                // pattern_r1_16.tif. Each combination needs a name of its own: overwriting is not
                // allowed here, so a repeated name would send the output to another file and the
                // test would open the older one.
                const QString name = path(QString("%3_r%1_%2.tif").arg(rotation).arg(sixteen ? 16 : 8).arg(src.name));
                AssetPtr<TiffOutputAsset> out(new TiffOutputAsset(BaseAssetPtr()));
                out->setImage(stack);
                out->setFileName(BString(name));
                out->setRotation(rotation);
                out->set16Bit(sixteen);
                ASSERT_EQ(runOutput(out.get()), 0) << rotation;
                EXPECT_TRUE(out->valid());
                TIFF* tif = TIFFOpen(QFile::encodeName(name).constData(), "r");
                ASSERT_NE(tif, nullptr) << name.toStdString();
                uint32_t tw = 0, th = 0;
                uint16_t bps = 0, spp = 0;
                TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &tw);
                TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &th);
                TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bps);
                TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
                // The odd rotations are quarter turns, which swap width and height.
                const QSize expected = (rotation & 1) ? QSize(h, w) : QSize(w, h);
                EXPECT_EQ(int(tw), expected.width());
                EXPECT_EQ(int(th), expected.height());
                EXPECT_EQ(bps, sixteen ? 16 : 8);
                EXPECT_EQ(spp, 3);
                std::vector<unsigned char> row(size_t(TIFFScanlineSize(tif)));
                // Differences are counted and reported once for each file; a wrong turn of the
                // pattern could otherwise print up to 153000 failures.
                int mismatches = 0;
                for (uint32_t oy = 0; oy < th; ++oy) {
                    ASSERT_EQ(TIFFReadScanline(tif, row.data(), oy, 0), 1);
                    for (uint32_t ox = 0; ox < tw; ++ox) {
                        const QPoint s = sourceOf(rotation, int(ox), int(oy), w, h);
                        for (int c = 0; c < 3; ++c) {
                            const uint16_t want = src.value(s.x(), s.y(), c);
                            // libtiff hands out 16-bit samples in the byte order of the machine,
                            // so the row can be read as uint16_t. The index then counts samples,
                            // while in the 8-bit case it counts bytes.
                            const int got = sixteen ? reinterpret_cast<uint16_t*>(row.data())[ox * 3 + c]
                                                    : row[ox * 3 + c];
                            // Eight-bit output keeps the high byte without rounding: 0x12FF must
                            // become 0x12, not 0x13.
                            if (got != (sixteen ? want : want >> 8))
                                ++mismatches;
                        }
                    }
                }
                EXPECT_EQ(mismatches, 0) << "rotation " << rotation << " bits " << (sixteen ? 16 : 8);
                TIFFClose(tif);
            }
    }
    EXPECT_TRUE(leftovers(dir.path()).isEmpty());
}

// No file name is set, so the encoded image stays in memory and is read through data() and size().
TEST_F(OutputAssets, JpegInMemoryIsCloseToTheTurnedStack)
{
    const Photo& photo = photograph();
    ASSERT_FALSE(photo.v.empty());
    const struct {
        const char* name;
        QSize size;
        ValueOf value;
    } sources[] = {{"smooth", QSize(200, 130), smoothValue},
                   {"photograph", QSize(photo.w, photo.h), [&](int x, int y, int c) { return photo.at(x, y, c); }}};
    for (const auto& src : sources) {
        SCOPED_TRACE(src.name);
        const int w = src.size.width(), h = src.size.height();
        AssetPtr<TileStack> stack = makeStack(src.size, 64, src.value);
        for (int rotation = 0; rotation < 4; ++rotation) {
            AssetPtr<JpegOutputAsset> out(new JpegOutputAsset(BaseAssetPtr()));
            out->setImage(stack);
            out->setQuality(95);
            out->setRotation(rotation);
            ASSERT_EQ(runOutput(out.get()), 0);
            ASSERT_TRUE(out->valid());
            const QByteArray bytes(out->data(), out->size());
            ASSERT_GT(bytes.size(), 100);
            // No EXIF list: the JFIF segment follows the start of image.
            EXPECT_EQ(uint8_t(bytes[2]), 0xFF);
            // FF E0 is the APP0 marker. Bytes 4 and 5 hold the segment length, which is why the
            // identifier is looked for at byte 6.
            EXPECT_EQ(uint8_t(bytes[3]), 0xE0);
            EXPECT_EQ(bytes.mid(6, 4), QByteArray("JFIF"));
            const Decoded d = decodeJpeg(bytes);
            const QSize expected = (rotation & 1) ? QSize(h, w) : QSize(w, h);
            ASSERT_EQ(QSize(d.width, d.height), expected);
            double se = 0;
            for (int oy = 0; oy < d.height; ++oy)
                for (int ox = 0; ox < d.width; ++ox) {
                    const QPoint s = sourceOf(rotation, ox, oy, w, h);
                    for (int c = 0; c < 3; ++c) {
                        // The source is cut to its high byte first, so both sides of the
                        // difference are on the 0 to 255 scale.
                        const double diff = double(d.rgb[(size_t(oy) * d.width + ox) * 3 + c]) -
                                            double(src.value(s.x(), s.y(), c) >> 8);
                        se += diff * diff;
                    }
                }
            const double mse = se / (double(d.width) * d.height * 3);
            // The lower bound on the error avoids a division by zero for an exact match. A PSNR
            // above 40 dB means a mean squared error below 65025 / 10000, about 6.5, or roughly
            // 2.5 levels per sample.
            const double psnr = 10 * std::log10(255.0 * 255.0 / std::max(mse, 1e-9));
            EXPECT_GT(psnr, 40) << "rotation " << rotation;
        }
    }
}

// A batch that does no work of its own: it ends at once with code 0 and counts how often an output
// reports that it is complete.
class CountingBatch : public BatchAsset
{
public:
    CountingBatch() : BatchAsset(BaseAssetPtr(), Asset::s_allocator) {}
    bool valid() override { return true; }
    TMReturnStatus run() override { return finishRun(0); }
    void outputComplete() override { ++completions; }
    int completions = 0;
};

TEST_F(OutputAssets, BatchHearsOfTheFinishedEncoderOnce)
{
    // At 140 lines and tiles of 64 the image has three rows of tiles, so a count of one shows that
    // the report comes once per output and not once per row of tiles.
    AssetPtr<TileStack> stack = makeStack(QSize(100, 140), 64, smoothValue);
    AssetPtr<CountingBatch> batch(new CountingBatch);
    AssetPtr<JpegOutputAsset> out(new JpegOutputAsset(BaseAssetPtr()));
    out->setImage(stack);
    out->setBatchAsset(AssetPtr<BatchAsset>(batch.get()));
    out->setFileName(BString(path("batch.jpg")));
    ASSERT_EQ(runOutput(out.get()), 0);
    EXPECT_EQ(batch->completions, 1);
}

TEST_F(OutputAssets, ChromaSamplingByQuality)
{
    AssetPtr<TileStack> stack = makeStack(QSize(64, 48), 64, smoothValue);
    struct Case
    {
        // The two qualities sit on either side of the switch: 84 still halves chroma in both
        // directions, 85 keeps it at full resolution.
        int quality, samp;
    } cases[] = {{84, 2}, {85, 1}};
    for (const Case& c : cases) {
        AssetPtr<JpegOutputAsset> out(new JpegOutputAsset(BaseAssetPtr()));
        out->setImage(stack);
        out->setQuality(c.quality);
        ASSERT_EQ(runOutput(out.get()), 0);
        const Decoded d = decodeJpeg(QByteArray(out->data(), out->size()));
        EXPECT_EQ(d.hSamp, c.samp) << c.quality;
        EXPECT_EQ(d.vSamp, c.samp) << c.quality;
    }
}

TEST_F(OutputAssets, ExifReplacesJfifWithAFilledLength)
{
    ExifList::buildFactoryDefaults();
    ExifList exif;
    exif.setString(QStringLiteral("TIFFTAG_MAKE"), 0, QStringLiteral("Maker"));
    exif.setString(QStringLiteral("TIFFTAG_MODEL"), 0, QStringLiteral("Model One"));
    AssetPtr<TileStack> stack = makeStack(QSize(64, 48), 64, smoothValue);
    AssetPtr<JpegOutputAsset> out(new JpegOutputAsset(BaseAssetPtr()));
    out->setImage(stack);
    out->setExifAsset(BaseAssetPtr(), &exif);
    out->setEmbed(false, true, false, false, true);
    out->setDpi(300);
    const QString name = path("exif.jpg");
    out->setFileName(BString(name));
    ASSERT_EQ(runOutput(out.get()), 0);
    const QByteArray bytes = readAll(name);
    ASSERT_GT(bytes.size(), 20);
    // FF D8 starts the image and FF E1 is the APP1 marker, so the EXIF segment stands directly
    // where the JFIF one would be.
    EXPECT_EQ(uint8_t(bytes[0]), 0xFF);
    EXPECT_EQ(uint8_t(bytes[1]), 0xD8);
    EXPECT_EQ(uint8_t(bytes[2]), 0xFF);
    EXPECT_EQ(uint8_t(bytes[3]), 0xE1);
    // The length is big-endian and counts its own two bytes but not the marker before it.
    const int length = (uint8_t(bytes[4]) << 8) | uint8_t(bytes[5]);
    // The size is passed explicitly because the identifier ends in two zero bytes, at which a
    // plain string constructor would stop.
    EXPECT_EQ(bytes.mid(6, 6), QByteArray("Exif\0\0", 6));
    // The block starts after 4 marker bytes, 2 length bytes and 6 identifier bytes. Eight of those
    // are inside the length: a length of 200 leaves 192 bytes, from 12 to 203, and the next marker
    // is at 4 + 200 = 204.
    const QByteArray block = bytes.mid(12, length - 8);
    // MM opens a TIFF header in big-endian order.
    EXPECT_EQ(block.left(2), QByteArray("MM"));
    EXPECT_TRUE(block.contains("Maker"));
    EXPECT_TRUE(block.contains("Model One"));
    // The segment after the EXIF block is a valid marker: the length covers the block exactly.
    EXPECT_EQ(uint8_t(bytes[4 + length]), 0xFF);
    EXPECT_FALSE(bytes.contains("JFIF"));
    EXPECT_EQ(out->writtenPath().toQString(), name);
}

// Overwriting is left at its default here, which must keep the existing file and write beside it.
TEST_F(OutputAssets, CollisionTakesTheNextFreeName)
{
    AssetPtr<TileStack> stack = makeStack(QSize(64, 48), 64, smoothValue);
    const QString name = path("name.jpg");
    {
        // The inner block closes the file, so its bytes are on disk before the output runs.
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("existing");
    }
    AssetPtr<JpegOutputAsset> out(new JpegOutputAsset(BaseAssetPtr()));
    out->setImage(stack);
    out->setFileName(BString(name));
    ASSERT_EQ(runOutput(out.get()), 0);
    EXPECT_EQ(readAll(name), QByteArray("existing"));
    // The asset changes its own file name to the one it took, so a caller that needs the result
    // must ask the asset and not reuse the name it passed in.
    EXPECT_EQ(out->fileName().toQString(), path("name_1.jpg"));
    EXPECT_EQ(out->writtenPath().toQString(), path("name_1.jpg"));
    EXPECT_EQ(readAll(path("name_1.jpg")).left(2), QByteArray("\xFF\xD8"));

    AssetPtr<TiffOutputAsset> tiff(new TiffOutputAsset(BaseAssetPtr()));
    const QString tname = path("name.tif");
    // The TIFF name is occupied by the same bytes. Since name_1.jpg already exists, getting
    // name_1.tif shows that the number is sought for the full name with its extension.
    QFile::copy(name, tname);
    tiff->setImage(stack);
    tiff->setFileName(BString(tname));
    ASSERT_EQ(runOutput(tiff.get()), 0);
    EXPECT_EQ(readAll(tname), QByteArray("existing"));
    EXPECT_EQ(tiff->fileName().toQString(), path("name_1.tif"));
    // II opens a TIFF header in little-endian order.
    EXPECT_EQ(readAll(path("name_1.tif")).left(2), QByteArray("II"));
    EXPECT_TRUE(leftovers(dir.path()).isEmpty());
}

TEST_F(OutputAssets, FailuresLeaveTheExistingFileAndNoTemporary)
{
    AssetPtr<TileStack> stack = makeStack(QSize(80, 150), 64, smoothValue);
    const QByteArray original("original bytes");
    for (const QString& ext : {QString("jpg"), QString("tif")}) {
        const QString name = path("keep." + ext);
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(original);
        f.close();
        AssetPtr<OutputAsset> out(ext == "jpg" ? static_cast<OutputAsset*>(new FailingOutput<JpegOutputAsset>(70))
                                               : static_cast<OutputAsset*>(new FailingOutput<TiffOutputAsset>(70)));
        out->setImage(stack);
        out->setFileName(BString(name));
        // With overwriting allowed the old file would be replaced on success, so its survival is
        // due to the failure alone and not to the collision rule.
        out->setAllowOverwrite(true);
        // The code carried by the thrown error comes back unchanged from the wait.
        EXPECT_EQ(runOutput(out.get()), 1046) << ext.toStdString();
        EXPECT_FALSE(out->valid());
        EXPECT_EQ(readAll(name), original) << ext.toStdString();
        EXPECT_TRUE(leftovers(dir.path()).isEmpty()) << ext.toStdString();
    }
    // A rename that cannot take place (the target is a folder) removes the temporary file.
    const QString folder = path("taken.jpg");
    // The folder is given a child because a folder with content can neither be replaced by
    // renaming a file onto it nor be removed as an empty one.
    ASSERT_TRUE(QDir().mkpath(folder + "/inside"));
    AssetPtr<JpegOutputAsset> out(new JpegOutputAsset(BaseAssetPtr()));
    out->setImage(stack);
    out->setFileName(BString(folder));
    out->setAllowOverwrite(true);
    EXPECT_EQ(runOutput(out.get()), 1);
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_TRUE(leftovers(dir.path()).isEmpty());
    // A folder that does not exist: nothing is written.
    AssetPtr<TiffOutputAsset> tiff(new TiffOutputAsset(BaseAssetPtr()));
    tiff->setImage(stack);
    tiff->setFileName(BString(path("missing/x.tif")));
    EXPECT_EQ(runOutput(tiff.get()), 1);
}

// No image at all and an image of zero width end with different codes, 1003 and 1022. The empty
// stack itself renders without an error, as makeStack checks, so the second code comes from the
// output.
TEST_F(OutputAssets, EmptyOrMissingImage)
{
    AssetPtr<JpegOutputAsset> none(new JpegOutputAsset(BaseAssetPtr()));
    EXPECT_EQ(runOutput(none.get()), 1003);
    AssetPtr<TileStack> empty = makeStack(QSize(0, 40), 64, smoothValue);
    AssetPtr<JpegOutputAsset> out(new JpegOutputAsset(BaseAssetPtr()));
    out->setImage(empty);
    EXPECT_EQ(runOutput(out.get()), 1022);
}

class BrokenSource : public SourceFilter
{
public:
    using SourceFilter::SourceFilter;
    // Only tiles of the second row fail. A 100 x 100 image in tiles of 64 has rows 0 and 1, so the
    // output gets good tiles first and meets the failure later.
    void run(const ProcessingSettings& p, const PipeSettings& pipe, StackTile& tile) override
    {
        if (tile.row() == 1)
            throw BError(QStringLiteral("image is NULL"), IBError::NullImage);
        SourceFilter::run(p, pipe, tile);
    }
};

TEST_F(OutputAssets, AFailedTileEndsTheOutputWithItsCode)
{
    TileSize::s_width = TileSize::s_height = 64;
    auto* pipe = new ImagePipeline;
    pipe->addFilter(new BrokenSource(QSize(100, 100)), ImagePipeline::Last);
    pipe->numberSteps();
    AssetPtr<TileStack> stack(new TileStack(*pipe, nullptr, AssetPtr<VersionAsset>(), 0, true));
    AutoUser u;
    // The stack's own wait succeeds although its second row cannot be rendered; the error shows
    // only in the outputs that need those tiles.
    ASSERT_EQ(stack->waitBlock(u), 0);
    for (const QString& ext : {QString("jpg"), QString("tif")}) {
        const QString name = path("broken." + ext);
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("before");
        f.close();
        AssetPtr<OutputAsset> out(ext == "jpg" ? static_cast<OutputAsset*>(new JpegOutputAsset(BaseAssetPtr()))
                                               : static_cast<OutputAsset*>(new TiffOutputAsset(BaseAssetPtr())));
        out->setImage(stack);
        out->setFileName(BString(name));
        out->setAllowOverwrite(true);
        AutoUser v;
        // The code thrown in the filter passes through the tile to the output, so the caller sees
        // the cause and not a general failure.
        EXPECT_EQ(out->waitBlock(v), int(IBError::NullImage)) << ext.toStdString();
        EXPECT_FALSE(out->valid());
        EXPECT_EQ(readAll(name), QByteArray("before"));
        EXPECT_TRUE(leftovers(dir.path()).isEmpty());
    }
}

TEST(SafeFileCommit, NeverReplacesWithoutOverwrite)
{
    QTemporaryDir dir;
    const QString target = dir.path() + "/a.txt";
    QFile existing(target);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("old");
    existing.close();
    // The first round finds a.txt taken and becomes a_1.txt; the second finds both taken and
    // becomes a_2.txt.
    for (int i = 1; i <= 2; ++i) {
        QFile temp;
        QString tempPath;
        ASSERT_TRUE(SafeFileCommit::openTemporary(target, temp, tempPath));
        temp.write("new");
        temp.close();
        // The name is passed in and out: commit replaces it with the name the file really got, so
        // each round starts again from the target.
        QString name = target;
        ASSERT_TRUE(SafeFileCommit::commit(tempPath, name, false));
        EXPECT_EQ(name, dir.path() + QString("/a_%1.txt").arg(i));
        EXPECT_FALSE(QFile::exists(tempPath));
    }
    EXPECT_EQ(readAll(target), QByteArray("old"));
    QFile temp;
    QString tempPath;
    ASSERT_TRUE(SafeFileCommit::openTemporary(target, temp, tempPath));
    temp.write("replaced");
    temp.close();
    QString name = target;
    ASSERT_TRUE(SafeFileCommit::commit(tempPath, name, true));
    EXPECT_EQ(readAll(target), QByteArray("replaced"));

    // A name at the length limit still gets its temporary file beside it.
    QString longName = dir.path() + "/" + QString(250, QLatin1Char('n')) + ".jpg";
    // The name has 250 + 4 = 254 characters, within the usual limit of 255. A temporary name made
    // by adding a dot, a number and .part to it would be too long, so it has to be shortened; the
    // commit must still give the full name.
    QFile longTemp;
    ASSERT_TRUE(SafeFileCommit::openTemporary(longName, longTemp, tempPath));
    longTemp.close();
    ASSERT_TRUE(SafeFileCommit::commit(tempPath, longName, false));
    EXPECT_TRUE(QFile::exists(longName));
}

// A temporary file that holds fewer (or more) bytes than were written is never given the target's
// name: the good file stays, the temporary goes. Only the size written, or no size given, commits.
TEST(SafeFileCommit, ATemporaryOfAnotherSizeThanWrittenIsNeverCommitted)
{
    QTemporaryDir dir;
    const QString target = dir.path() + "/photo.xmp";
    const QByteArray good("the good side file"), cut("the good si");
    for (bool overwrite : {true, false}) {
        // The temporary holds 11 bytes. The sizes tried are 18, 12, 0, 10, 11 and -1, of which
        // only 11 and -1 may commit. Zero is a real size and so a mismatch, not a way of leaving
        // the check out.
        for (qint64 expected : {qint64(good.size()), qint64(cut.size() + 1), qint64(0), qint64(cut.size() - 1),
                                qint64(cut.size()), qint64(-1)}) {
            SCOPED_TRACE(QString("overwrite %1, expected %2").arg(overwrite).arg(expected).toStdString());
            QFile::remove(target);
            // A round that commits without overwriting leaves a numbered file behind, which would
            // change the name and the file count of the next round.
            for (const QString& f : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden))
                QFile::remove(dir.filePath(f));
            QFile existing(target);
            ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
            existing.write(good);
            existing.close();
            QFile temp;
            QString tempPath;
            ASSERT_TRUE(SafeFileCommit::openTemporary(target, temp, tempPath));
            ASSERT_EQ(temp.write(cut), cut.size());
            temp.close();
            QString name = target;
            const bool committed = SafeFileCommit::commit(tempPath, name, overwrite, expected);
            const bool right = expected == cut.size() || expected < 0;
            EXPECT_EQ(committed, right);
            EXPECT_FALSE(QFile::exists(tempPath));
            EXPECT_TRUE(leftovers(dir.path()).isEmpty());
            // The target changes only when overwriting is allowed and the size is right; in the
            // other cases it still has the good content.
            EXPECT_EQ(readAll(target), overwrite && right ? cut : good);
            // A refused commit must not change the name either, or the caller would take it for
            // the place of a written file.
            if (!right) {
                EXPECT_EQ(name, target);
            }
            // Two files remain only after a commit without overwriting: the target and its
            // numbered neighbour. The condition reads as (overwrite || !right) ? 1 : 2.
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), overwrite || !right ? 1 : 2);
        }
    }
}

// Opening a temporary file clears the folder of the ones a killed save left a day or more ago, and
// of nothing else: a save still writing its own, and a user's files that merely look alike, stay.
TEST(SafeFileCommit, OnlyTemporariesOfOursOlderThanADayAreCleared)
{
    QTemporaryDir dir;
    // One hour on either side of a day, 25 and 23, leaves enough room for the time the test itself
    // takes.
    const QDateTime old = QDateTime::currentDateTimeUtc().addSecs(-(25 * 3600));
    const QDateTime recent = QDateTime::currentDateTimeUtc().addSecs(-(23 * 3600));
    // Names that count as temporaries: a dot, the name of the target, a dot, one to eight
    // lower-case hexadecimal digits and .part. Two of them belong to files other than the
    // photo.xmp opened below, so the clearing covers the folder and not just one target.
    const QStringList stale = {".photo.xmp.1f2e3d.part", ".a.b.9.part", ".photo.jpg.0123abcd.part"};
    struct Kept {
        const char* name;
        QDateTime when;
    };
    const std::vector<Kept> kept = {
        {".photo.xmp.4c5b6a.part", recent},  // a save still writing it
        {"photo.xmp.1f2e3d.part", old},     // not hidden
        {".notes.part", old},                // no number of ours
        {".photo.xmp.1F2E3D.part", old},     // not our digits
        {".photo.xmp.1f2e3dz.part", old},
        {".photo.xmp.123456789.part", old},  // more digits than ours
        {".photo.xmp.1f2e.partial", old},
        {"photo.xmp", old},
    };
    auto put = [&](const QString& name, const QDateTime& when) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("a user's bytes");
        // The bytes must reach the file before its time is set; written later, on close, they
        // would move the modification time to now and the file would count as recent.
        ASSERT_TRUE(f.flush());
        ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    };
    for (const QString& name : stale)
        put(name, old);
    for (const Kept& k : kept)
        put(QString::fromLatin1(k.name), k.when);
    QFile temp;
    QString tempPath;
    // Opening is the step that clears the folder. The new temporary is then discarded, so that the
    // listing holds only files the test put there.
    ASSERT_TRUE(SafeFileCommit::openTemporary(dir.filePath("photo.xmp"), temp, tempPath));
    temp.close();
    SafeFileCommit::discard(tempPath);
    const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    for (const QString& name : stale)
        EXPECT_FALSE(left.contains(name)) << name.toStdString();
    for (const Kept& k : kept)
        EXPECT_TRUE(left.contains(QString::fromLatin1(k.name))) << k.name;
    // The exact count shows that the discarded temporary is gone too and that nothing else was
    // added.
    EXPECT_EQ(left.size(), int(kept.size()));
}

// A file replaced in place keeps the permissions its user gave it.
TEST(SafeFileCommit, AReplacedFileKeepsItsPermissions)
{
    QTemporaryDir dir;
    const QString target = dir.path() + "/photo.xmp";
    // In octal these are 0600 and 0745. The second has execute bits, which a newly created file
    // does not get by itself, so they can only come from the file that was replaced.
    for (const QFileDevice::Permissions given :
         {QFileDevice::ReadOwner | QFileDevice::WriteOwner,
          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
              QFileDevice::ReadOther | QFileDevice::ExeOther}) {
        SCOPED_TRACE(int(given));
        ASSERT_TRUE(SafeFileCommit::writeWhole(target, "before", true));
        ASSERT_TRUE(QFile::setPermissions(target, given));
        ASSERT_TRUE(SafeFileCommit::writeWhole(target, "after", true));
        EXPECT_EQ(readAll(target), QByteArray("after"));
        // Qt also reports the rights of the current user as separate flags. They are not part of
        // what was set, so they are masked out before comparing.
        EXPECT_EQ(QFile::permissions(target) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
                  given);
    }
}

// A write cut short by a full disk fails, names no success, and leaves the good file and nothing else.
TEST(SafeFileCommit, AWriteCutShortByAFullDiskLeavesTheGoodFile)
{
    QTemporaryDir dir;
    const QString target = dir.path() + "/photo.xmp";
    // Under the limit of 4096 bytes the 100 fit and the 5000 do not, so the new write breaks off
    // part of the way.
    const QByteArray good(100, 'g'), longer(5000, 'n');
    QFile existing(target);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write(good);
    existing.close();
    for (bool overwrite : {true, false}) {
        SCOPED_TRACE(overwrite);
        // The callback returns true if the save claims success or gives no error text. The
        // expected Failed therefore asks for both: a false result and a message.
        EXPECT_EQ(testsupport::saveUnderFileSizeLimit(4096, [&] {
                      QString error;
                      const bool ok = SafeFileCommit::writeWhole(target, longer, overwrite, &error);
                      return ok || error.isEmpty();
                  }),
                  testsupport::LimitedSave::Failed);
        EXPECT_EQ(readAll(target), good);
        // The full listing, hidden files included, rules out a leftover temporary and, when
        // overwriting is off, a cut file under a numbered name.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"photo.xmp"});
    }
    // The same write with room for it replaces the file.
    ASSERT_TRUE(SafeFileCommit::writeWhole(target, longer, true));
    EXPECT_EQ(readAll(target), longer);
}

} // namespace

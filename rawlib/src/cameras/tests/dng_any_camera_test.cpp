// DNGs of a camera that no table lists, written here with libtiff and baseline DNG tags only
// from the project's photographs, developed by the staged lmv-develop with the default
// settings: each develops from its own tags (levels, linearization, black pattern, tiles,
// lossless JPEG, active area and crop, white as neutral or chromaticity), carries the ICC
// profile of its colour space, and after a per-channel gain and offset fit lies within 5
// levels of the photograph with the hues of its saturated areas kept. Files the reader cannot
// develop are refused with one line that says why.

#include "../../../testsupport/DngFixture.h"
#include "LmvDevelopRun.h"
#include "cameras/DngLayout.h"
#include "cameras/DngReader.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <lcms2.h>
#include <tiffio.h>

#include <cmath>
#include <vector>

namespace {

const QString kPhotos = QStringLiteral(LMV_TESTDATA_DIR "/photos/");
const QString kUnlisted = QStringLiteral("Outside Maker Model 7");

class DngAnyCamera : public ::testing::Test
{
protected:
    Developed develop(const QString& dng) { return developWithLmvDevelop(dng, dir.path()); }

    QString write(const DngFixture::Options& o, const QString& name)
    {
        const QString path = dir.filePath(name);
        DngFixture::Result r;
        EXPECT_TRUE(DngFixture::write(path, o, r)) << name.toStdString();
        return path;
    }

    QTemporaryDir dir;
};

// The whole photograph as the active area, with a margin and a default crop inside it.
DngFixture::Options fromPhoto(const QString& file)
{
    DngFixture::Options o;
    o.photo = QImage(kPhotos + file).convertToFormat(QImage::Format_RGB888);
    o.width = o.photo.width() & ~1;
    o.height = o.photo.height() & ~1;
    o.marginLeft = 8;
    o.marginTop = 4;
    o.marginRight = 6;
    o.marginBottom = 2;
    o.cropX = 6;
    o.cropY = 4;
    o.cropWidth = o.width - 16;
    o.cropHeight = o.height - 10;
    o.model = kUnlisted;
    o.make = QStringLiteral("Outside Maker");
    o.preview = false;
    o.xmp.clear();
    return o;
}

struct Fit
{
    double meanError = 1e9;  // 8-bit levels, after a per-channel gain and offset fit
    double curveError = 1e9; // after a per-channel monotone curve fit (the tone curve taken out)
    double hueError = 1e9;   // degrees, mean over the photograph's saturated pixels, after the curve fit
    int saturated = 0;
};

// The development taken to sRGB through its own profile, against the photograph's crop.
Fit compare(const Developed& d, const DngFixture::Options& o)
{
    Fit fit;
    cmsHPROFILE in = cmsOpenProfileFromMem(d.icc.constData(), cmsUInt32Number(d.icc.size()));
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHTRANSFORM t = in ? cmsCreateTransform(in, TYPE_RGB_16, srgb, TYPE_RGB_DBL, INTENT_RELATIVE_COLORIMETRIC, 0)
                         : nullptr;
    if (!t) {
        if (in)
            cmsCloseProfile(in);
        cmsCloseProfile(srgb);
        return fit;
    }
    const size_t n = size_t(d.width) * size_t(d.height);
    std::vector<double> dev(n * 3);
    cmsDoTransform(t, d.rgb.data(), dev.data(), cmsUInt32Number(n));
    cmsDeleteTransform(t);
    cmsCloseProfile(in);
    cmsCloseProfile(srgb);
    std::vector<double> ref(n * 3);
    for (int y = 0; y < d.height; ++y) {
        const uchar* row = o.photo.constScanLine(o.cropY + y);
        for (int x = 0; x < d.width; ++x)
            for (int c = 0; c < 3; ++c) {
                ref[(size_t(y) * d.width + x) * 3 + c] = row[(o.cropX + x) * 3 + c];
                dev[(size_t(y) * d.width + x) * 3 + c] *= 255.0;
            }
    }
    double error = 0, curveError = 0;
    std::vector<double> curved(dev);
    for (int c = 0; c < 3; ++c) {
        double sx = 0, sy = 0, sxx = 0, sxy = 0;
        for (size_t i = 0; i < n; ++i) {
            const double x = dev[i * 3 + c], y = ref[i * 3 + c];
            sx += x;
            sy += y;
            sxx += x * x;
            sxy += x * y;
        }
        const double den = double(n) * sxx - sx * sx;
        const double a = den != 0 ? (double(n) * sxy - sx * sy) / den : 0, b = (sy - a * sx) / double(n);
        for (size_t i = 0; i < n; ++i)
            error += std::fabs(a * dev[i * 3 + c] + b - ref[i * 3 + c]);
        // The mean photograph value of each quarter-level bin of the development.
        std::vector<double> sum(1024, 0), count(1024, 0);
        auto bin = [](double v) { return std::min(1023, std::max(0, int(v * 4))); };
        for (size_t i = 0; i < n; ++i) {
            sum[size_t(bin(dev[i * 3 + c]))] += ref[i * 3 + c];
            count[size_t(bin(dev[i * 3 + c]))] += 1;
        }
        for (size_t i = 0; i < n; ++i) {
            const int k = bin(dev[i * 3 + c]);
            curved[i * 3 + c] = sum[size_t(k)] / count[size_t(k)];
            curveError += std::fabs(curved[i * 3 + c] - ref[i * 3 + c]);
        }
    }
    fit.meanError = error / double(n * 3);
    fit.curveError = curveError / double(n * 3);
    double hue = 0;
    for (size_t i = 0; i < n; ++i) {
        double chroma, devChroma;
        const double h0 = hueOf(&ref[i * 3], chroma);
        if (chroma < 40)
            continue;
        const double h1 = hueOf(&curved[i * 3], devChroma);
        double dh = std::fabs(h0 - h1);
        hue += std::min(dh, 360.0 - dh);
        ++fit.saturated;
    }
    fit.hueError = fit.saturated ? hue / fit.saturated : 0;
    return fit;
}

struct Variant
{
    const char* name;
    const char* photo;
    bool softContrast; // a photograph the camera tone curve leaves within a gain and offset of itself
    DngFixture::Storage storage;
    bool tiled;
    bool bigEndian;
    int redPosition;
    bool whiteAsXY;
    int whiteLevel = 16000;
};

class DngAnyCameraVariants : public DngAnyCamera, public ::testing::WithParamInterface<Variant>
{
};

TEST_P(DngAnyCameraVariants, DevelopsFromItsOwnTagsWithTheColoursOfThePhotograph)
{
    const Variant& v = GetParam();
    DngFixture::Options o = fromPhoto(QLatin1String(v.photo));
    o.storage = v.storage;
    o.tiled = v.tiled;
    o.bigEndian = v.bigEndian;
    o.redPosition = v.redPosition;
    o.whiteAsXY = v.whiteAsXY;
    o.whiteLevel = v.whiteLevel;
    for (int& b : o.black)
        b = b * v.whiteLevel / 16000;
    const Developed d = develop(write(o, QStringLiteral("%1.dng").arg(QLatin1String(v.name))));
    ASSERT_EQ(d.exitCode, 0) << d.errors.toStdString();
    EXPECT_EQ(d.width, o.cropWidth);
    EXPECT_EQ(d.height, o.cropHeight);
    ASSERT_FALSE(d.icc.isEmpty()) << "the TIFF carries no ICC profile";
    ASSERT_EQ(d.rgb.size(), size_t(o.cropWidth) * size_t(o.cropHeight) * 3);
    const Fit fit = compare(d, o);
    RecordProperty("meanError", std::to_string(fit.meanError));
    RecordProperty("curveError", std::to_string(fit.curveError));
    RecordProperty("hueError", std::to_string(fit.hueError));
    std::printf("%s: mean error %.2f levels after a gain and offset fit, %.2f after a curve fit; hue error "
                "%.2f degrees over %d saturated pixels\n",
                v.name, fit.meanError, fit.curveError, fit.hueError, fit.saturated);
    // The default tone curve is an S-curve on each channel: a gain and offset undo it only on
    // photographs of soft contrast; a per-channel curve fit takes it out of any.
    if (v.softContrast) {
        EXPECT_LE(fit.meanError, 5.0);
    }
    EXPECT_LE(fit.curveError, 5.0);
    EXPECT_GT(fit.saturated, 1000);
    EXPECT_LE(fit.hueError, 5.0);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, DngAnyCameraVariants,
    ::testing::Values(
        Variant{"Plain", "chelsea.png", true, DngFixture::Storage::Uncompressed16, false, false, 0, false},
        Variant{"Sky", "rocket_sky.png", true, DngFixture::Storage::Uncompressed16, false, true, 3, false},
        Variant{"LinearizationAndBlackPattern", "chelsea.png", true, DngFixture::Storage::Packed12Curve, false,
                false, 1, false},
        Variant{"TiledLosslessJpeg", "rocket_sky.png", true, DngFixture::Storage::LosslessJpeg, true, false, 2,
                false},
        Variant{"WhiteAsChromaticity", "astronaut.png", false, DngFixture::Storage::Packed14, true, true, 0, true},
        Variant{"FullSixteenBitRange", "rocket_sky.png", true, DngFixture::Storage::Uncompressed16, false, false, 0,
                false, 65000},
        Variant{"TwelveBitRange", "chelsea.png", true, DngFixture::Storage::Uncompressed16, false, false, 0, false,
                4000}),
    [](const ::testing::TestParamInfo<Variant>& info) { return std::string(info.param.name); });

// The white balance before any fit: a grey ramp develops grey, whether the file gives its
// white as a neutral, as a chromaticity or not at all (the calibration illuminant's white: of
// two, the one nearer D65, first or second in the file, whatever the other is), under a camera
// matrix far from the identity, and with gains of an analog balance in the samples.
TEST_F(DngAnyCamera, GreysDevelopGrey)
{
    struct White
    {
        const char* name;
        bool given, asXY;
        int other = 0;  // the other calibration's illuminant
        bool otherFirst = false;
        bool balanced = false; // the samples carry an analog balance
    };
    for (const White w : {White{"as neutral", true, false}, White{"as chromaticity", true, true},
                          White{"not given", false, false}, White{"not given, tungsten first", false, false, 17, true},
                          White{"not given, tungsten second", false, false, 17, false},
                          White{"not given, D50 first", false, false, 23, true},
                          White{"not given, warm white fluorescent second", false, false, 15, false},
                          White{"as neutral, balanced", true, false, 0, false, true},
                          White{"as chromaticity, balanced", true, true, 0, false, true},
                          White{"not given, balanced", false, false, 0, false, true}}) {
        const bool asXY = w.asXY;
        DngFixture::Options o;
        o.photo = QImage(256, 64, QImage::Format_RGB888);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 256; ++x)
                o.photo.setPixel(x, y, qRgb(x, x, x));
        o.width = 256;
        o.height = 64;
        o.cropX = o.cropY = 0;
        o.cropWidth = 256;
        o.cropHeight = 64;
        o.model = kUnlisted;
        o.preview = false;
        o.whiteAsXY = asXY;
        o.asShotWhite = w.given;
        o.otherIlluminant = w.other;
        o.otherFirst = w.otherFirst;
        if (w.balanced) {
            // Red lifted and blue lowered in the samples; the white, however it is given, is the
            // camera's once they are taken out.
            const double balance[3] = {1.08, 1.0, 0.55};
            std::copy(balance, balance + 3, o.analogBalance);
        }
        const double skewed[9] = {1.3, -0.4, -0.2, -0.5, 1.5, 0.1, -0.1, 0.3, 0.7};
        std::copy(skewed, skewed + 9, o.xyzToCamera);
        const Developed d = develop(write(o, QStringLiteral("grey %1.dng").arg(QLatin1String(w.name))));
        ASSERT_EQ(d.exitCode, 0) << d.errors.toStdString();
        ASSERT_FALSE(d.icc.isEmpty());
        cmsHPROFILE in = cmsOpenProfileFromMem(d.icc.constData(), cmsUInt32Number(d.icc.size()));
        cmsHPROFILE srgb = cmsCreate_sRGBProfile();
        cmsHTRANSFORM t = cmsCreateTransform(in, TYPE_RGB_16, srgb, TYPE_RGB_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
        ASSERT_TRUE(t);
        const size_t n = size_t(d.width) * size_t(d.height);
        std::vector<double> rgb(n * 3);
        cmsDoTransform(t, d.rgb.data(), rgb.data(), cmsUInt32Number(n));
        cmsDeleteTransform(t);
        cmsCloseProfile(in);
        cmsCloseProfile(srgb);
        double worst = 0, mean = 0;
        size_t worstAt = 0;
        for (size_t i = 0; i < n; ++i) {
            const double dr = std::fabs(rgb[i * 3] - rgb[i * 3 + 1]) * 255, db = std::fabs(rgb[i * 3 + 2] - rgb[i * 3 + 1]) * 255;
            if (std::max(dr, db) > worst)
                worstAt = i;
            worst = std::max({worst, dr, db});
            mean += (dr + db) / 2;
        }
        mean /= double(n);

        std::printf("%s: greys off by %.2f levels on average, %.2f at most\n", w.name,
                    mean, worst);
        EXPECT_LE(mean, 1.0) << w.name;
        EXPECT_LE(worst, 4.0) << w.name << " at " << worstAt % size_t(d.width) << ", " << worstAt / size_t(d.width) << ": "
                              << rgb[worstAt * 3] * 255 << " " << rgb[worstAt * 3 + 1] * 255 << " "
                              << rgb[worstAt * 3 + 2] * 255;
    }
}

TEST_F(DngAnyCamera, BaselineExposureBrightensTheDevelopment)
{
    DngFixture::Options o = fromPhoto(QStringLiteral("coffee.png"));
    o.exposure = 0.4;
    const Developed plain = develop(write(o, QStringLiteral("plain.dng")));
    o.baselineExposure = 1.0;
    const Developed brighter = develop(write(o, QStringLiteral("brighter.dng")));
    ASSERT_EQ(plain.exitCode, 0) << plain.errors.toStdString();
    ASSERT_EQ(brighter.exitCode, 0) << brighter.errors.toStdString();
    ASSERT_EQ(plain.rgb.size(), brighter.rgb.size());
    double a = 0, b = 0;
    for (size_t i = 0; i < plain.rgb.size(); ++i) {
        a += plain.rgb[i];
        b += brighter.rgb[i];
    }
    EXPECT_GT(b, a * 1.15);
}

// A file the reader cannot develop is refused with the reason, never as a file without size.
TEST_F(DngAnyCamera, UndevelopableFilesAreRefusedWithTheReason)
{
    const DngFixture::Options o = fromPhoto(QStringLiteral("coffee.png"));
    const QString good = write(o, QStringLiteral("good.dng"));
    QFile file(good);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();

    // Rewrites one value of the raw directory's entry for `tag` (a SHORT held in the entry).
    auto patched = [&](uint16_t tag, uint16_t value, const QString& name) {
        QByteArray b = bytes;
        // The raw image's directory is the first sub-directory of IFD0.
        auto u16 = [&](int at) { return int(uchar(b[at]) | (uchar(b[at + 1]) << 8)); };
        auto u32 = [&](int at) { return uint32_t(u16(at)) | (uint32_t(u16(at + 2)) << 16); };
        const int ifd0 = int(u32(4));
        int sub = -1;
        for (int i = 0, n = u16(ifd0); i < n; ++i)
            if (u16(ifd0 + 2 + i * 12) == 330)
                sub = int(u32(ifd0 + 2 + i * 12 + 8));
        EXPECT_GT(sub, 0);
        bool done = false;
        for (int i = 0, n = u16(sub); i < n && sub > 0; ++i) {
            const int e = sub + 2 + i * 12;
            if (u16(e) == tag) {
                b[e + 8] = char(value & 255);
                b[e + 9] = char(value >> 8);
                done = true;
            }
        }
        EXPECT_TRUE(done) << tag;
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(b);
        return path;
    };
    // Tiles of lossy (DCT) JPEG, under their own compression value and under the lossless one
    // as some cameras label them.
    auto lossy = [&](int compression, const QString& name) {
        DngFixture::Options l = o;
        l.storage = DngFixture::Storage::LossyJpeg;
        l.lossyCompression = compression;
        l.whiteLevel = 255;
        std::fill(std::begin(l.black), std::end(l.black), 0);
        return write(l, name);
    };
    const struct
    {
        QString path;
        const char* says;
    } files[] = {
        {patched(262, 34892, QStringLiteral("linear.dng")), "linear DNG"},
        {patched(259, 8, QStringLiteral("deflate.dng")), "compression 8 is not supported"},
        {patched(33421, 3, QStringLiteral("cfa3x3.dng")), "2x2 CFA pattern"},
        {lossy(34892, QStringLiteral("lossy.dng")), "lossy JPEG tiles (compression 34892) are not supported"},
        {lossy(7, QStringLiteral("dct.dng")), "lossy JPEG tiles (a DCT frame under compression 7) are not supported"},
    };
    for (const auto& c : files) {
        const QString name = QFileInfo(c.path).fileName();
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(DngReader::refusal(c.path).contains(QLatin1String(c.says)), true) << DngReader::refusal(c.path).toStdString();
        const Developed d = develop(c.path);
        EXPECT_EQ(d.exitCode, 1);
        QStringList said;
        for (const QString& l : d.errors.split(QLatin1Char('\n')))
            if (l.startsWith(QLatin1String("lmv-develop:")))
                said << l;
        ASSERT_EQ(said.size(), 1) << d.errors.toStdString();
        EXPECT_TRUE(said[0].contains(QLatin1String(c.says))) << said[0].toStdString();
        EXPECT_TRUE(said[0].contains(QStringLiteral("'%1'").arg(c.path))) << "named as given: " << said[0].toStdString();
        EXPECT_FALSE(d.errors.contains(QLatin1String("no size")));
    }
}

// Under compression 7 a piece is told lossy by the first frame marker of its stream, after any
// tables: a DCT frame (baseline, extended, progressive, arithmetic) is refused as lossy; a
// lossless one, a table's marker, a marker whose length bytes are not all in the piece's first
// bytes, and one after the scan or the image's end are not. The frame marker here ends the piece (or the 64 KiB looked at) to the byte.
TEST_F(DngAnyCamera, APiecesFirstFrameMarkerTellsALossyJpeg)
{
    DngFixture::Options o = fromPhoto(QStringLiteral("coffee.png"));
    o.storage = DngFixture::Storage::LossyJpeg;
    o.lossyCompression = 7;
    o.whiteLevel = 255;
    std::fill(std::begin(o.black), std::end(o.black), 0);
    QFile file(write(o, QStringLiteral("dct.dng")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    DngLayout layout;
    QString error;
    {
        QBuffer device;
        device.setData(bytes);
        ASSERT_TRUE(device.open(QIODevice::ReadOnly));
        EXPECT_FALSE(DngLayoutReader::read(device, layout, error));
        ASSERT_TRUE(error.contains(QLatin1String("a DCT frame under compression 7"))) << error.toStdString();
    }
    ASSERT_FALSE(layout.pieces.isEmpty());
    const DngPiece first = layout.pieces.first();
    const int looked = int(std::min<uint64_t>(first.length, 1 << 16));
    ASSERT_GE(looked, 64);
    const struct
    {
        int marker;
        int cut;     // bytes of the frame's marker and length held (4: all)
        bool lossy;
        const char* start = "\xFF\xD8"; // the stream's first two bytes
        const char* table = "\xFF\xC4\x00\x04\x00\x00"; // the six bytes after them
    } cases[] = {
        {0xC0, 4, true}, {0xC1, 4, true}, {0xC2, 4, true}, {0xC9, 4, true}, {0xCE, 4, true},
        {0xC3, 4, false}, {0xC7, 4, false}, {0xCF, 4, false}, {0xCC, 4, false}, {0xC0, 3, false},
        // No start of image: no JPEG stream, whatever follows.
        {0xC0, 4, false, "\xFF\xD9"}, {0xC0, 4, false, "\x00\xD8"},
        // A scan or the end of the image before any frame: what follows is no header.
        {0xC0, 4, false, "\xFF\xD8", "\xFF\xDA\x00\x04\x00\x00"},
        {0xC0, 4, false, "\xFF\xD8", "\xFF\xD9\x00\x04\x00\x00"},
        // Any other segment is passed over by its length.
        {0xC0, 4, true, "\xFF\xD8", "\xFF\xDB\x00\x04\x00\x00"},
        // Fill bytes before a marker are stepped over, not read as one: before the table, several
        // before it, and one before the segment after it.
        {0xC0, 4, true, "\xFF\xD8", "\xFF\xFF\xC4\x00\x03\x00"},
        {0xC2, 4, true, "\xFF\xD8", "\xFF\xFF\xFF\xC4\x00\x02"},
        {0xC0, 4, true, "\xFF\xD8", "\xFF\xC4\x00\x03\x00\xFF"},
        {0xC3, 4, false, "\xFF\xD8", "\xFF\xFF\xC4\x00\x03\x00"},
        // The first frame decides, whichever follows it: a lossless frame (the last of the range
        // among them) before a DCT one, and a DCT frame (the range's ends) before a lossless one.
        {0xC0, 4, false, "\xFF\xD8", "\xFF\xCF\x00\x04\x00\x00"},
        {0xC0, 4, false, "\xFF\xD8", "\xFF\xC3\x00\x04\x00\x00"},
        {0xC0, 4, false, "\xFF\xD8", "\xFF\xCB\x00\x04\x00\x00"},
        {0xC3, 4, true, "\xFF\xD8", "\xFF\xC0\x00\x04\x00\x00"},
        {0xC3, 4, true, "\xFF\xD8", "\xFF\xCE\x00\x04\x00\x00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.marker << " after " << int(uchar(c.start[0])) << " "
                                        << int(uchar(c.start[1])) << std::dec << ", " << c.cut << " bytes of it");
        // Start of image, a table (DHT, never a frame), an application segment, the frame marker.
        QByteArray stream = QByteArray(c.start, 2) + QByteArray(c.table, 6);
        const int app = looked - 10 - c.cut; // the frame marker then at looked - cut
        ASSERT_GE(app, 2);
        stream.append(QByteArray("\xFF\xE1", 2));
        stream.append(char(app >> 8));
        stream.append(char(app & 0xFF));
        stream.append(QByteArray(app - 2, '\x55'));
        stream.append(QByteArray("\xFF", 1));
        stream.append(char(c.marker));
        stream.append(QByteArray("\x00\x11", 2));
        stream.truncate(looked);
        QByteArray damaged = bytes;
        damaged.replace(int(first.offset), stream.size(), stream);
        ASSERT_EQ(damaged.size(), bytes.size());
        QBuffer device;
        device.setData(damaged);
        ASSERT_TRUE(device.open(QIODevice::ReadOnly));
        DngLayout l;
        error.clear();
        const bool read = DngLayoutReader::read(device, l, error);
        EXPECT_EQ(error.contains(QLatin1String("a DCT frame under compression 7")), c.lossy) << error.toStdString();
        if (!c.lossy) {
            EXPECT_TRUE(read) << error.toStdString();
        }
    }
}

// A list of numbers the layout reads (the colour matrix here, nine values) held as text, or in a
// type of no known width, refuses the file saying which tag and type. (A single value of either
// is taken as no value: the directory reader keeps nothing of it.)
TEST_F(DngAnyCamera, NumbersHeldAsTextRefuseTheFile)
{
    const QString path = write(fromPhoto(QStringLiteral("coffee.png")), QStringLiteral("typed.dng"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    auto u16 = [&](int at) { return int(uchar(bytes[at]) | (uchar(bytes[at + 1]) << 8)); };
    auto u32 = [&](int at) { return uint32_t(u16(at)) | (uint32_t(u16(at + 2)) << 16); };
    // The colour matrix's entry, in IFD0 or in the raw image's directory (its first sub-directory).
    const int ifd0 = int(u32(4));
    int entry = -1, sub = -1;
    for (int i = 0, n = u16(ifd0); i < n; ++i) {
        const int e = ifd0 + 2 + i * 12;
        if (u16(e) == 50721)
            entry = e;
        if (u16(e) == 330)
            sub = int(u32(e + 8));
    }
    for (int i = 0, n = sub > 0 ? u16(sub) : 0; i < n && entry < 0; ++i)
        if (u16(sub + 2 + i * 12) == 50721)
            entry = sub + 2 + i * 12;
    ASSERT_GT(entry, 0);
    ASSERT_EQ(u32(entry + 4), 9u);
    for (const int type : {2, 14}) {
        SCOPED_TRACE(type);
        QByteArray b = bytes;
        b[entry + 2] = char(type);
        b[entry + 3] = 0;
        QBuffer device;
        device.setData(b);
        ASSERT_TRUE(device.open(QIODevice::ReadOnly));
        DngLayout l;
        QString error;
        EXPECT_FALSE(DngLayoutReader::read(device, l, error));
        EXPECT_TRUE(error.contains(QStringLiteral("tag 50721 has type %1, not a number").arg(type))) << error.toStdString();
    }
}

// The as-shot neutral and the analog balance are three values each at least 1e-6, adding up to at
// most 1e6: each bound to the value is taken, a value past it refuses the file, naming which.
TEST_F(DngAnyCamera, NeutralAndAnalogBalanceAreThreeValuesWithinTheirBounds)
{
    const QString path = write(fromPhoto(QStringLiteral("coffee.png")), QStringLiteral("balance.dng"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    auto u16 = [&](int at) { return int(uchar(bytes[at]) | (uchar(bytes[at + 1]) << 8)); };
    auto u32 = [&](int at) { return uint32_t(u16(at)) | (uint32_t(u16(at + 2)) << 16); };
    const int ifd0 = int(u32(4));
    int entry = -1;
    for (int i = 0, n = u16(ifd0); i < n; ++i)
        if (u16(ifd0 + 2 + i * 12) == 50728)
            entry = ifd0 + 2 + i * 12;
    ASSERT_GT(entry, 0);
    ASSERT_EQ(u16(entry + 2), 5) << "the neutral is not held as rationals";
    ASSERT_EQ(u32(entry + 4), 3u);
    const int values = int(u32(entry + 8));
    auto put32 = [](QByteArray& b, int at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = char(v >> (8 * i));
    };
    const struct
    {
        uint32_t num[3], den[3];
        bool taken;
    } cases[] = {
        {{999998, 1, 1}, {1, 1, 1}, true},        // a sum of 1e6
        {{999999, 1, 1}, {1, 1, 1}, false},       // one more
        {{1, 1, 1}, {1000000, 1, 1}, true},       // 1e-6
        {{1, 1, 1}, {1, 1000001, 1}, false},      // below it
        {{1, 1, 0}, {1, 1, 1}, false},            // zero
        {{2, 3, 5}, {7, 11, 13}, true},
    };
    // The entry as the neutral, then (retagged; its place in the sorted directory holds) as the
    // analog balance, with no neutral.
    for (const bool balance : {false, true}) {
        const char* says = balance ? "the analog balance is not three positive values"
                                   : "the as-shot neutral is not three positive values";
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << (balance ? "analog balance " : "neutral ") << c.num[0] << "/"
                                            << c.den[0] << " " << c.num[1] << "/" << c.den[1] << " " << c.num[2]
                                            << "/" << c.den[2]);
            QByteArray b = bytes;
            if (balance) {
                b[entry] = char(50727 & 0xFF);
                b[entry + 1] = char(50727 >> 8);
            }
            for (int i = 0; i < 3; ++i) {
                put32(b, values + 8 * i, c.num[i]);
                put32(b, values + 8 * i + 4, c.den[i]);
            }
            QBuffer device;
            device.setData(b);
            ASSERT_TRUE(device.open(QIODevice::ReadOnly));
            DngLayout l;
            QString error;
            const bool read = DngLayoutReader::read(device, l, error);
            EXPECT_EQ(error.contains(QLatin1String(says)), !c.taken) << error.toStdString();
            if (!c.taken)
                continue;
            EXPECT_TRUE(read) << error.toStdString();
            const double* got = balance ? l.analogBalance : l.asShotNeutral;
            for (int i = 0; i < 3; ++i)
                EXPECT_DOUBLE_EQ(got[i], double(c.num[i]) / double(c.den[i])) << i;
        }
    }
}

// The active area must lie inside the image, its far edges beyond its near ones: each edge past
// its bound refuses the file, an area to the image's very edges is taken.
TEST_F(DngAnyCamera, TheActiveAreaMustLieInsideTheImage)
{
    const QString path = write(fromPhoto(QStringLiteral("coffee.png")), QStringLiteral("area.dng"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    auto layoutOf = [](const QByteArray& b, DngLayout& l, QString& error) {
        QBuffer device;
        device.setData(b);
        return device.open(QIODevice::ReadOnly) && DngLayoutReader::read(device, l, error);
    };
    DngLayout l;
    QString error;
    ASSERT_TRUE(layoutOf(bytes, l, error)) << error.toStdString();
    const QRect a = l.activeArea;
    ASSERT_GT(a.top(), 0);
    ASSERT_GT(a.left(), 0);
    // The four values (top, left, bottom, right) as the file holds them, LONG or SHORT.
    const uint32_t edges[4] = {uint32_t(a.top()), uint32_t(a.left()), uint32_t(a.bottom() + 1), uint32_t(a.right() + 1)};
    int at = -1, width = 0;
    for (const int w : {4, 2}) {
        QByteArray v;
        for (uint32_t e : edges)
            for (int i = 0; i < w; ++i)
                v.append(char(e >> (8 * i)));
        if (at < 0 && (at = bytes.indexOf(v)) >= 0)
            width = w;
    }
    ASSERT_GT(at, 0);
    const int H = l.height, W = l.width;
    const struct
    {
        int top, left, bottom, right;
        bool taken;
    } cases[] = {
        {0, 0, H, W, true},
        {-1, 0, H, W, false}, {0, -1, H, W, false},
        {0, 0, H + 1, W, false}, {0, 0, H, W + 1, false},
        {5, 0, 5, W, false}, {0, 7, H, 7, false},
        {a.top(), a.left(), a.bottom() + 1, a.right() + 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.top << " " << c.left << " " << c.bottom << " " << c.right);
        QByteArray b = bytes;
        const int values[4] = {c.top, c.left, c.bottom, c.right};
        for (int k = 0; k < 4; ++k)
            for (int i = 0; i < width; ++i)
                b[at + k * width + i] = char(uint32_t(values[k]) >> (8 * i));
        DngLayout got;
        error.clear();
        const bool read = layoutOf(b, got, error);
        if (c.taken) {
            EXPECT_TRUE(read) << error.toStdString();
            EXPECT_EQ(got.activeArea, QRect(QPoint(c.left, c.top), QPoint(c.right - 1, c.bottom - 1)));
        } else {
            EXPECT_FALSE(read);
            EXPECT_TRUE(error.contains(QStringLiteral("the active area does not lie inside the %1 x %2 image")
                                           .arg(QString::number(W), QString::number(H))))
                << error.toStdString();
        }
    }
}

// The JPEG preview of a DNG is found where its directory says, as long as all its bytes are in
// the file (up to its very last byte) and it holds at least four; else the file has none (and
// its raw image still reads).
TEST_F(DngAnyCamera, APreviewIsTakenWhenAllItsBytesAreInTheFile)
{
    DngFixture::Options o = fromPhoto(QStringLiteral("coffee.png"));
    o.preview = true;
    const QString path = dir.filePath(QStringLiteral("preview.dng"));
    DngFixture::Result r;
    ASSERT_TRUE(DngFixture::write(path, o, r));
    ASSERT_GE(r.preview.size(), 16);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    auto layoutOf = [](const QByteArray& b, DngLayout& l) {
        QBuffer device;
        device.setData(b);
        QString error;
        return device.open(QIODevice::ReadOnly) && DngLayoutReader::read(device, l, error);
    };
    DngLayout l;
    ASSERT_TRUE(layoutOf(bytes, l));
    ASSERT_EQ(l.previewLength, uint64_t(r.preview.size()));
    EXPECT_EQ(bytes.mid(int(l.previewOffset), int(l.previewLength)), r.preview);
    // The preview directory's strip offset and byte count entries (LONG or SHORT, one value).
    auto le32 = [](uint32_t v) {
        QByteArray b(4, '\0');
        for (int i = 0; i < 4; ++i)
            b[i] = char(v >> (8 * i));
        return b;
    };
    const QByteArray offsetEntry = QByteArray("\x11\x01\x04\x00\x01\x00\x00\x00", 8) + le32(uint32_t(l.previewOffset));
    const int offsetAt = bytes.indexOf(offsetEntry);
    ASSERT_GT(offsetAt, 0);
    int countAt = -1;
    for (const char* type : {"\x04", "\x03"}) {
        QByteArray entry = QByteArray("\x17\x01", 2) + QByteArray(type, 1) + QByteArray("\x00\x01\x00\x00\x00", 5);
        entry += type[0] == 4 ? le32(uint32_t(l.previewLength)) : le32(uint32_t(l.previewLength)).left(2);
        countAt = std::max(countAt, bytes.indexOf(entry, offsetAt - 12 * 20));
    }
    ASSERT_GT(countAt, 0);
    const bool longCount = bytes[countAt + 2] == 4;
    const uint32_t length = uint32_t(l.previewLength);
    struct Case
    {
        const char* what;
        uint32_t length; // the byte count written
        int64_t cut;     // bytes the file loses at its end after the preview moved there
        bool taken;
    };
    const Case cases[] = {
        {"ending with the file", length, 0, true},
        {"one byte past the file's end", length, 1, false},
        {"of four bytes", 4, 0, true},
        {"of three bytes", 3, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The preview's bytes moved to the file's end; the entries pointed at them.
        QByteArray b = bytes + r.preview.left(int(c.length));
        b.replace(offsetAt + 8, 4, le32(uint32_t(bytes.size())));
        b.replace(countAt + 8, longCount ? 4 : 2, le32(c.length).left(longCount ? 4 : 2));
        b.chop(int(c.cut));
        DngLayout moved;
        ASSERT_TRUE(layoutOf(b, moved));
        if (c.taken) {
            EXPECT_EQ(moved.previewOffset, uint64_t(bytes.size()));
            EXPECT_EQ(moved.previewLength, uint64_t(c.length));
        } else {
            EXPECT_EQ(moved.previewLength, 0u);
            EXPECT_EQ(moved.previewOffset, 0u);
        }
        EXPECT_EQ(moved.pieces.size(), l.pieces.size());
    }
}

} // namespace

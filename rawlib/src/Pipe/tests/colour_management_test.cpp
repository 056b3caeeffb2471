// Colour management of the main pipe: camera tone curves, the input profile choice, the
// matrix and engine paths into the working space, the Lab pair and the working-space step,
// with real photographs compared against lcms2's own transforms.
#include "FilterTestSupport.h"

#include "Options/OptionIds.h"
#include "Utilities/BError.h"
#include "Pipe/CMCameraRgbToWorkingspace.h"
#include "Pipe/CMRgbToLabFilter.h"
#include "Pipe/ExposureFilter.h"
#include "Pipe/FillLightFilter.h"
#include "Pipe/WhiteBalanceFilter.h"
#include "Pipe/CameraToneCurve.h"
#include "Pipe/LabToRgbFilter.h"
#include "Pipe/RgbToLabFilter.h"
#include "Pipe/SDKCMFilter.h"
#include "ICCManager/ICCManager.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <cmath>
#include <lcms2.h>
#include <tiffio.h>

using namespace filtertest;

namespace {

// The tests check the colour steps either by asking a filter directly whether it runs and which
// profile it picks, or by rendering a small planar image through a pipe and comparing pixels. The
// options held by the main layer and the reader name steer both kinds. Expected pixels come from
// the camera tone tables, from an lcms2 conversion of the same profile files, or from a second
// render at another tile size or in another stack mode. The profile manager is one shared
// instance, so a test that changes its home folder has to put it back. Helpers first build
// profiles and load photographs, and the later tests chain whole steps and write a TIFF.
class ColourTest : public ::testing::Test
{
protected:
    void SetUp() override { ensureEnvironment(); }
};

// Gives lcms2 a real file path to an installed profile, while the steps under test ask the manager
// for the same profile by its bare name.
QString profilePath(const char* name) { return supportHome().toQString() + "/Profiles/" + name; }

// An RGB matrix profile with ROMM primaries and one power curve; with `erimm` it also carries
// the private ERIMM tag (an identity table).
QString writeProfile(QTemporaryDir& dir, const char* file, double gamma, bool erimm = false)
{
    ICCManager::instance(); // registers the private tag type
    // This is the D50 white of the ICC connection space, so adapting the primaries to that space
    // leaves them practically unchanged.
    const cmsCIExyY d50{0.3457, 0.3585, 1.0};
    const cmsCIExyYTRIPLE romm{{0.7347, 0.2653, 1}, {0.1596, 0.8404, 1}, {0.0366, 0.0001, 1}};
    // One curve object fills all three channel slots. The profile keeps its own copy, so the curve
    // is freed exactly once, further down.
    cmsToneCurve* curve = cmsBuildGamma(nullptr, gamma);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE p = cmsCreateRGBProfile(&d50, &romm, curves);
    if (erimm) {
        // Two grid points per channel are enough for an identity: the eight nodes are the corners
        // of the cube, and interpolation between them returns the input, so 0 gives 0, 65535 gives
        // 65535 and the values between follow a straight line.
        cmsStage* clut = cmsStageAllocCLut16bit(nullptr, 2, 3, 3, nullptr);
        cmsStageSampleCLut16bit(
            clut,
            [](const cmsUInt16Number in[], cmsUInt16Number out[], void*) -> cmsInt32Number {
                for (int i = 0; i < 3; ++i)
                    out[i] = in[i];
                // A nonzero return tells lcms2 to go on to the next node; zero would abort the
                // sampling and leave the rest of the table unset.
                return 1;
            },
            nullptr, 0);
        cmsPipeline* pipe = cmsPipelineAlloc(nullptr, 3, 3);
        // The pipeline takes ownership of the stage here, so freeing the pipeline also frees the
        // table and there is no separate call for the stage.
        cmsPipelineInsertStage(pipe, cmsAT_END, clut);
        // lcms2 refuses a tag signature it has no descriptor for, which is why the manager has to
        // exist before this call. The tag is stored as a duplicate, so the pipeline can be freed
        // straight afterwards.
        EXPECT_TRUE(cmsWriteTag(p, ICCManager::kErimmTag, pipe));
        cmsPipelineFree(pipe);
    }
    const QString path = dir.filePath(QString::fromLatin1(file));
    // The profile exists only in memory until this call, so saving has to come before the close.
    EXPECT_TRUE(cmsSaveProfileToFile(p, path.toLocal8Bit().constData()));
    cmsFreeToneCurve(curve);
    cmsCloseProfile(p);
    return path;
}

// Accepts both a bare installed name and a full path, as the callers use both. The null second
// argument means that no embedded bytes are given, so the profile is looked up by name alone.
QSharedPointer<ICCProfile> loaded(const QString& path)
{
    BString name(path);
    return ICCManager::instance()->getProfile(name, nullptr, CM_CURRENT);
}

// lcms2's own transform of a whole planar image between two profile files, unoptimised (in
// floating point from end to end).
Plane3 lcmsConvert(const Plane3& in, const QString& from, const QString& to)
{
    cmsHPROFILE a = cmsOpenProfileFromFile(from.toLocal8Bit().constData(), "r");
    cmsHPROFILE b = cmsOpenProfileFromFile(to.toLocal8Bit().constData(), "r");
    EXPECT_TRUE(a && b);
    // The planar formats match how the samples are stored: the whole first channel, then the
    // second, then the third. The intent is part of the reference, since a step using another one
    // could differ from it with profiles that carry several tables.
    cmsHTRANSFORM t = cmsCreateTransform(a, TYPE_RGB_16_PLANAR, b, TYPE_RGB_16_PLANAR, INTENT_PERCEPTUAL,
                                         cmsFLAGS_NOOPTIMIZE);
    Plane3 out(in.w, in.h);
    const size_t n = size_t(in.w) * in.h;
    // The image is passed as a single line of w * h pixels, so the line stride and the plane
    // stride are the same. For 300 by 200 that is 60000 pixels and 120000 bytes from one channel
    // to the next.
    cmsDoTransformLineStride(t, in.v.data(), out.v.data(), cmsUInt32Number(n), 1, cmsUInt32Number(n * 2),
                             cmsUInt32Number(n * 2), cmsUInt32Number(n * 2), cmsUInt32Number(n * 2));
    cmsDeleteTransform(t);
    cmsCloseProfile(a);
    cmsCloseProfile(b);
    return out;
}

// Returns the largest difference of any sample in any channel, so one bad pixel is enough to fail
// a limit, where an average would hide it. The second image must hold at least as many samples as
// the first; two empty images give 0.
int maxDifference(const Plane3& a, const Plane3& b)
{
    int worst = 0;
    for (size_t i = 0; i < a.v.size(); ++i)
        worst = std::max(worst, std::abs(int(a.v[i]) - int(b.v[i])));
    return worst;
}

// Loads a test photograph as 16-bit planes. The file suffix picks the way: TIFF files are read
// through libtiff because their 16-bit samples must survive, and other formats go through QImage
// as 8-bit data and are widened.
Plane3 photo(const char* name)
{
    const QString path = QStringLiteral(LMV_TESTDATA_DIR "/photos/") + name;
    if (path.endsWith(".tif")) {
        TIFF* tif = TIFFOpen(path.toLocal8Bit().constData(), "r");
        EXPECT_TRUE(tif);
        uint32_t w = 0, h = 0;
        uint16_t spp = 0, bps = 0;
        TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
        // The defaulted getter supplies the TIFF standard's value of 1 when the tag is absent,
        // whereas the plain getter would leave the variable untouched.
        TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
        TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bps);
        EXPECT_EQ(bps, 16);
        Plane3 p{int(w), int(h)};
        // The scanline size is in bytes and the samples are two bytes wide, hence the division.
        std::vector<uint16_t> line(size_t(TIFFScanlineSize(tif)) / 2);
        for (uint32_t y = 0; y < h; ++y) {
            TIFFReadScanline(tif, line.data(), y, 0);
            // Pixels are stepped by the file's own sample count, so extra channels are skipped.
            // With four samples per pixel, the red of pixel 2 is line[8].
            for (uint32_t x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c)
                    p.at(int(x), int(y), c) = line[size_t(x) * spp + size_t(c)];
        }
        TIFFClose(tif);
        return p;
    }
    QImage img(path);
    EXPECT_FALSE(img.isNull());
    // After the conversion each pixel is three bytes in red, green, blue order whatever the file
    // held, which the row[x * 3 + c] indexing relies on.
    img = img.convertToFormat(QImage::Format_RGB888);
    Plane3 p(img.width(), img.height());
    for (int y = 0; y < img.height(); ++y) {
        // Rows of a QImage are padded to four bytes, so each row is fetched by its own pointer and
        // not computed from the width.
        const uchar* row = img.constScanLine(y);
        // Multiplying by 257 maps the 8-bit range exactly onto the 16-bit one: 0 stays 0, 128
        // becomes 32896 and 255 becomes 65535. A shift by eight bits would stop at 65280.
        for (int x = 0; x < img.width(); ++x)
            for (int c = 0; c < 3; ++c)
                p.at(x, y, c) = uint16_t(row[x * 3 + c] * 257);
    }
    return p;
}

} // namespace

// ---------------------------------------------------------------- tone curves

TEST_F(ColourTest, ToneCurveTenHasTheTypeEightPoints)
{
    CameraToneCurve::CurveLut* curve = CameraToneCurve::instance()->curve(10);
    ASSERT_NE(curve, nullptr);
    const uint16_t* t = curve->lut();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t, curve->lut()); // built once
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[10460], 17073);
    EXPECT_EQ(t[32768], 42201);
    EXPECT_EQ(t[65535], 65535);
    // The table must not fall anywhere, or a brighter input could come out darker than its
    // neighbour. The assertion leaves the test at the first drop, so a broken table does not print
    // thousands of failures.
    for (int i = 1; i < 65536; ++i)
        ASSERT_GE(t[i], t[i - 1]) << i;
    const uint16_t* eight = CameraToneCurve::instance()->curve(8)->lut();
    EXPECT_TRUE(std::equal(t, t + 65536, eight));
    // Types without a curve give a null object, which is different from type 0 below: that one has
    // a table, and its entry at 40000 is 0.
    for (int type : {1, 2, 3, 4, 11, -1})
        EXPECT_EQ(CameraToneCurve::instance()->curve(type), nullptr) << type;
    const uint16_t* none = CameraToneCurve::instance()->curve(0)->lut();
    EXPECT_EQ(none[40000], 0);
    for (int type : {5, 6, 7, 9}) {
        const uint16_t* c = CameraToneCurve::instance()->curve(type)->lut();
        EXPECT_EQ(c[0], 0) << type;
        EXPECT_EQ(c[65535], 65535) << type;
    }
    // no OpenCL context in the tests: null, every time
    EXPECT_EQ(curve->lutCL(), nullptr);
    EXPECT_EQ(curve->lutCL(), nullptr);
}

// ---------------------------------------------------------------- input profiles and paths

TEST_F(ColourTest, StepsRunByFileTypeAndColourMode)
{
    struct Case
    {
        const char* reader;
        int colorMode; // -1: not held
        bool raw, rendered;
    };
    // No case lets both variants run, so an image is not converted twice. A held colour mode of 0
    // switches both off, even for a reader that would otherwise choose one, while mode 3 leaves
    // the raw variant on.
    const Case cases[] = {{"GenericJpeg", -1, false, true}, {"GenericTiff", -1, false, true},
                          {"NIKON", -1, true, false},      {"Other", -1, false, false},
                          {"GenericJpeg", 0, false, false}, {"NIKON", 0, false, false},
                          {"NIKON", 3, true, false}};
    for (const Case& c : cases) {
        ProcessingSettings ps;
        SettingsLayer* main = addLayer(ps, 0, 0);
        // The option is written only when the case asks for it, because an option that is not held
        // is a case of its own, marked by -1.
        if (c.colorMode >= 0)
            main->options->setInt(OptionId::kColormode, 0, c.colorMode, false);
        // The version pointer is null, so the decision has to come from the settings and the
        // reader name alone.
        PipeSettings pipe(0, true, QSize(256, 256), 4, AssetPtr<VersionAsset>(), BString(c.reader), nullptr);
        CameraRgbToWsFilter raw(CameraRgbToWsFilter::Raw), rendered(CameraRgbToWsFilter::Rendered);
        EXPECT_EQ(raw.name(), QStringLiteral("CameraRgbToWorkingspace_Raw"));
        EXPECT_EQ(rendered.name(), QStringLiteral("CameraRgbToWorkingspace_Rendered"));
        EXPECT_EQ(raw.needsToRun(ps, pipe), c.raw) << c.reader << " " << c.colorMode;
        EXPECT_EQ(rendered.needsToRun(ps, pipe), c.rendered) << c.reader << " " << c.colorMode;
        EXPECT_EQ(raw.whitePoint(ps, pipe), 65535);
    }
    // These settings have no layer at all. The step reports that as an error and does not just
    // decline to run, and the catch block checks message, code and origin, which a plain check for
    // the exception type would not cover.
    ProcessingSettings none;
    PipeSettings jpeg(0, true, QSize(256, 256), 4, AssetPtr<VersionAsset>(), BString("GenericJpeg"), nullptr);
    CameraRgbToWsFilter rendered(CameraRgbToWsFilter::Rendered);
    try {
        rendered.needsToRun(none, jpeg);
        FAIL() << "no error";
    } catch (const BError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Main layer is NULL"));
        EXPECT_EQ(int(e.type()), 1001);
        EXPECT_EQ(e.file(), QStringLiteral("src/Pipe/CMCameraRgbToWorkingspace"));
    }
}

TEST_F(ColourTest, LookProfiles)
{
    bool isLook = false;
    EXPECT_EQ(CMRgbToLabFilter::lookProfile(4, isLook).toQString(), QStringLiteral("DCSProductLookRed.icm"));
    EXPECT_TRUE(isLook);
    // Values outside 0 to 9, here 10 and -1, fall back to the same profile as look 4.
    EXPECT_EQ(CMRgbToLabFilter::lookProfile(10, isLook).toQString(), QStringLiteral("DCSProductLookRed.icm"));
    EXPECT_EQ(CMRgbToLabFilter::lookProfile(-1, isLook).toQString(), QStringLiteral("DCSProductLookRed.icm"));
    EXPECT_EQ(CMRgbToLabFilter::lookProfile(0, isLook).toQString(), QStringLiteral("DCSPortraitLook.icm"));
    EXPECT_EQ(CMRgbToLabFilter::lookProfile(8, isLook).toQString(), QStringLiteral("DCSHiContrast.icm"));
    EXPECT_EQ(CMRgbToLabFilter::lookProfile(9, isLook).toQString(), QStringLiteral("nklab.icm"));
    // The flag is an output of the latest call, so this reads the answer for 9, after the first
    // call had set it to true for 4.
    EXPECT_FALSE(isLook);
    // every look profile is installed
    for (int look = 0; look <= 9; ++look)
        EXPECT_TRUE(loaded(CMRgbToLabFilter::lookProfile(look).toQString())) << look;
}

TEST_F(ColourTest, PathChoiceByToneExponentAndErimm)
{
    QTemporaryDir dir;
    struct Case
    {
        const char* file;
        double gamma;
        bool erimm, matrix;
        int chain;
    };
    // The limit for the matrix path lies between the exponents 1.05 and 1.2. The last case has an
    // exponent of 1.0 and would qualify, but its private tag forces the engine path and puts a
    // look profile between the input and the working space, making the chain three long.
    const Case cases[] = {{"g105.icc", 1.05, false, true, 2},
                          {"g120.icc", 1.2, false, false, 2},
                          {"g100.icc", 1.0, false, true, 2},
                          {"erimm.icc", 1.0, true, false, 3}};
    for (const Case& c : cases) {
        QSharedPointer<ICCProfile> p = loaded(writeProfile(dir, c.file, c.gamma, c.erimm));
        ASSERT_TRUE(p) << c.file;
        EXPECT_EQ(CameraRgbToWsFilter::usesMatrixPath(p.data()), c.matrix) << c.file;
        const auto chain = CameraRgbToWsFilter::profileChain(p);
        ASSERT_EQ(chain.size(), c.chain) << c.file;
        EXPECT_EQ(chain.front(), p);
        EXPECT_EQ(chain.back()->m_name.toQString(), QStringLiteral("Kestravon Linear RGB.icc"));
        if (c.erimm) {
            EXPECT_EQ(chain.at(1)->m_name.toQString(), QStringLiteral("DCSProductLookRed.icm"));
        }
    }
}

TEST_F(ColourTest, InputProfileChoice)
{
    QTemporaryDir dir;
    const QString custom = writeProfile(dir, "custom.icc", 1.0);
    TestReader reader;
    reader.plugin->cameraProfile = QStringLiteral("ProPhotoRGB.icm");
    reader.plugin->defaultProfileName = QStringLiteral("srgb.icm");
    struct Case
    {
        const char* what;
        const char* readerName;
        int enable; // -1 not held
        QString name;
        QString expected; // empty: null
    };
    // A custom profile is used only when three things hold together: the switch is held and on,
    // the name is not empty, and the file can be loaded. Each raw case after the second breaks one
    // of them and lands on the camera's own profile. The JPEG case takes the reader's default name
    // instead.
    const Case cases[] = {
        {"raw, nothing custom", "NIKON", -1, QString(), QStringLiteral("ProPhotoRGB.icm")},
        {"raw, custom enabled", "NIKON", 1, custom, custom},
        {"raw, custom with an empty name", "NIKON", 1, QString(), QStringLiteral("ProPhotoRGB.icm")},
        {"raw, name without the switch", "NIKON", -1, custom, QStringLiteral("ProPhotoRGB.icm")},
        {"raw, custom switched off", "NIKON", 0, custom, QStringLiteral("ProPhotoRGB.icm")},
        {"raw, custom file missing", "NIKON", 1, dir.filePath("gone.icc"), QStringLiteral("ProPhotoRGB.icm")},
        {"jpeg without an embedded profile", "GenericJpeg", -1, QString(), QStringLiteral("srgb.icm")},
    };
    for (const Case& c : cases) {
        ProcessingSettings ps;
        SettingsLayer* main = addLayer(ps, 0, 0);
        if (c.enable >= 0)
            main->options->setBool(OptionId::kEnableInputProfile, 0, c.enable == 1, false);
        if (!c.name.isEmpty())
            main->options->setString(OptionId::kInputProfile, 0, c.name, false);
        AssetPtr<VersionAsset> version(new TestVersion(c.readerName, &ps, reader.reader.get()));
        PipeSettings pipe(0, true, QSize(256, 256), 4, version, BString(c.readerName), nullptr);
        // The settings are built by hand here, so the reader has to be attached explicitly for its
        // profile names to be found.
        pipe.setCameraReader(version->cameraReaderAsset());
        QSharedPointer<ICCProfile> p = CMRgbToLabFilter::getInputProfile(ps, pipe);
        ASSERT_TRUE(p) << c.what;
        EXPECT_EQ(p->m_name.toQString(), c.expected) << c.what;
    }
    // With the camera profile name emptied, the result is null even though the default name is
    // still set to srgb.icm, so a raw file does not borrow the default meant for rendered files.
    reader.plugin->cameraProfile = QString();
    ProcessingSettings ps;
    addLayer(ps, 0, 0);
    AssetPtr<VersionAsset> version(new TestVersion("NIKON", &ps, reader.reader.get()));
    PipeSettings pipe(0, true, QSize(256, 256), 4, version, BString("NIKON"), nullptr);
    pipe.setCameraReader(version->cameraReaderAsset());
    EXPECT_FALSE(CMRgbToLabFilter::getInputProfile(ps, pipe)); // a camera without a profile
}

TEST_F(ColourTest, EmbeddedProfilesAreKeptApartFromInstalledOnesOfTheSameName)
{
    // A file embedding a linear profile under the name "srgb.icm" neither takes the installed
    // sRGB's place in the cache nor gets its parameters.
    QTemporaryDir dir;
    QFile f(writeProfile(dir, "linear.icc", 1.0));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray bytes = f.readAll();
    BString name("srgb.icm");
    QSharedPointer<ICCProfile> installed = ICCManager::instance()->getProfile(name, nullptr, CM_CURRENT);
    // Passing the bytes makes this a request for an embedded profile, although the name equals the
    // installed one.
    QSharedPointer<ICCProfile> embedded = ICCManager::instance()->getProfile(name, &bytes, CM_CURRENT);
    ASSERT_TRUE(installed && embedded);
    EXPECT_NE(installed, embedded);
    // Asking again in both ways must return the same objects as before, which shows that both
    // entries stay cached and that neither has replaced the other.
    EXPECT_EQ(ICCManager::instance()->getProfile(name, nullptr, CM_CURRENT), installed);
    EXPECT_EQ(ICCManager::instance()->getProfile(name, &bytes, CM_CURRENT), embedded);
    ASSERT_TRUE(embedded->rgbToXyzParam());
    EXPECT_NEAR(embedded->rgbToXyzParam()->gamma, 1.0, 0.02);
    ASSERT_TRUE(installed->rgbToXyzParam());
    EXPECT_GT(std::fabs(installed->rgbToXyzParam()->gamma - 1.0), 0.5); // not the embedded one's
    QByteArray other = bytes;
    QFile g(writeProfile(dir, "gamma18.icc", 1.8));
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    other = g.readAll();
    // Same name, different bytes: the result must be a new profile, so the name alone cannot
    // identify an embedded one. Two files that both call their profile srgb.icm would otherwise
    // share parameters.
    QSharedPointer<ICCProfile> second = ICCManager::instance()->getProfile(name, &other, CM_CURRENT);
    EXPECT_NE(second, embedded);
    EXPECT_NEAR(second->rgbToXyzParam()->gamma, 1.8, 0.02);
}

TEST_F(ColourTest, MatrixPathOfARawImage)
{
    QTemporaryDir dir;
    const QString linear = writeProfile(dir, "camera.icc", 1.0); // the working space's own primaries
    TestReader reader;
    reader.plugin->cameraProfile = linear;
    reader.plugin->exposureBias = 0;
    ProcessingSettings ps;
    addLayer(ps, 0, 0);
    Plane3 plane(300, 20);
    // The ramp climbs by 60 per column up to 17940 and passes the 14-bit white of 16383 at column
    // 274, so the right end of the image exercises clipping.
    for (int x = 0; x < 300; ++x)
        for (int c = 0; c < 3; ++c)
            for (int y = 0; y < 20; ++y)
                plane.at(x, y, c) = uint16_t(x * 60);
    Plane3 out(0, 0);
    for (int size : {256, 512}) {
        Render r = renderThrough(plane, {new CameraRgbToWsFilter(CameraRgbToWsFilter::Raw)}, size, "NIKON", &ps,
                                 reader.reader.get());
        ASSERT_EQ(r.error, 0);
        // On the second pass the variable still holds the 256 render, so this compares the two
        // tile sizes exactly before it is overwritten.
        if (size == 512) {
            EXPECT_TRUE(out.v == r.out.v);
        }
        out = r.out;
    }
    const uint16_t* tone = CameraToneCurve::instance()->curve(10)->lut();
    for (int x = 0; x < 300; x += 13) {
        // Because the profile shares the working space's primaries, only the scaling to 16 bits
        // and the tone curve are left to predict. Column 13 holds 780, which scales to 3120, and
        // the expected output is the table entry at 3120. The limit of 3 leaves room for rounding.
        const int in = std::min(x * 60, 16383);
        const int index = int(in / 16383.0 * 65535 + 0.5);
        EXPECT_NEAR(out.at(x, 3, 1), tone[index], 3) << x;
    }
    EXPECT_EQ(out.at(299, 3, 0), 65535); // 17940 is beyond the 14-bit white

    // exposure bias folds into the matrix: +1 EV doubles before the tone curve
    reader.plugin->exposureBias = 1.0;
    Render r = renderThrough(plane, {new CameraRgbToWsFilter(CameraRgbToWsFilter::Raw)}, 256, "NIKON", &ps,
                             reader.reader.get());
    ASSERT_EQ(r.error, 0);
    // Column 50 holds 3000. Doubled to 6000 and scaled from 16383 to 65535 it gives table index
    // 24001, which shows that the bias acts before the curve and not on its output.
    EXPECT_NEAR(r.out.at(50, 3, 1), tone[int(std::min(2 * 3000 / 16383.0, 1.0) * 65535 + 0.5)], 3);
}

// ---------------------------------------------------------------- Lab pair

namespace {
// Records the middle pixel it sees and changes nothing.
class Probe : public pipetest::TestFilter
{
public:
    // Switches the answer of needsToRun, so the same pipe can be rendered with and without a
    // running step between the two conversions.
    bool on = true;
    uint16_t seen[3] = {0, 0, 0};
    QString name() const override { return QStringLiteral("Probe"); }
    bool needsToRun(const ProcessingSettings&, const PipeSettings&) override { return on; }
    void run(const ProcessingSettings&, const PipeSettings&, StackTile& tile) override
    {
        // Only the first tile is recorded. The image spans several tiles, and without this check a
        // later one would overwrite the values with those of a different pixel.
        if (tile.column() == 0 && tile.row() == 0)
            for (int c = 0; c < 3; ++c)
                seen[c] = pipetest::px(tile.image(), 10, 10, c);
    }
};

} // namespace

TEST_F(ColourTest, LabPairConvertsOnlyAroundARunningStep)
{
    for (bool probeRuns : {true, false}) {
        ProcessingSettings ps;
        addLayer(ps, 0, 0);
        // Colours near the grey axis, inside what 16-bit Lab holds of the wide working space.
        Plane3 plane(300, 260);
        for (int y = 0; y < 260; ++y)
            for (int x = 0; x < 300; ++x) {
                // The base stays below 55000 and the spread adds at most 10 percent, so the
                // largest sample is 60498 and fits in 16 bits. At x 100, y 0 the base is 21100;
                // channel 0 adds 1 percent and becomes 21311, channel 1 adds 7 percent and becomes
                // 22577.
                const int grey = (x * 211 + y * 37) % 55000;
                for (int c = 0; c < 3; ++c)
                    plane.at(x, y, c) = uint16_t(grey + ((x + y * 3 + c * 17) % 11) * grey / 100);
            }
        for (int c = 0; c < 3; ++c)
            plane.at(10, 10, c) = 32768;
        TileSize::s_width = TileSize::s_height = 256;
        auto* pipe = pipetest::newKeptPipe();
        auto* probe = new Probe;
        probe->on = probeRuns;
        pipe->addFilter(new PlaneSource(plane), ImagePipeline::Last);
        pipe->addFilter(new RgbToLabFilter(pipe), ImagePipeline::Last);
        pipe->addFilter(probe, ImagePipeline::Last);
        pipe->addFilter(new LabToRgbFilter(pipe), ImagePipeline::Last);
        pipe->numberSteps();
        AssetPtr<TileStack> stack(new TileStack(*pipe, nullptr,
                                                AssetPtr<VersionAsset>(new TestVersion("GenericTiff", &ps, nullptr)),
                                                0, true));
        Plane3 out(300, 260);
        ASSERT_TRUE(pipetest::renderAll(*stack, out));
        // With the probe off, the output must equal the input bit for bit. A trip through Lab
        // would leave rounding differences, so equality shows that both conversions were skipped.
        if (!probeRuns) {
            EXPECT_TRUE(out.v == plane.v);
            continue;
        }
        // A linear half has an L* of about 76.07, and with L* 100 encoded as 65280 that is 49658.
        // A grey has no a or b component, which 16-bit Lab places at 32768.
        EXPECT_NEAR(probe->seen[0], 49658, 2);
        EXPECT_NEAR(probe->seen[1], 32768, 2);
        EXPECT_NEAR(probe->seen[2], 32768, 2);
        // Through 16-bit Lab and back: within 0.5 % of full scale everywhere.
        EXPECT_LE(maxDifference(out, plane), 328) << maxDifference(out, plane);
    }
    // the built-in pipe: the two steps stand next to each other and neither runs
    ProcessingSettings ps;
    PipeSettings pipe(0, true, QSize(256, 256), 4, AssetPtr<VersionAsset>(), BString("GenericTiff"), nullptr);
    ImagePipeline* adjacent = pipetest::newKeptPipe();
    auto* toLab = new RgbToLabFilter(adjacent);
    auto* toRgb = new LabToRgbFilter(adjacent);
    adjacent->addFilter(toLab, ImagePipeline::Last);
    adjacent->addFilter(toRgb, ImagePipeline::Last);
    adjacent->numberSteps();
    EXPECT_FALSE(toLab->needsToRun(ps, pipe));
    EXPECT_FALSE(toRgb->needsToRun(ps, pipe));
}

// ---------------------------------------------------------------- working-space step and photos

TEST_F(ColourTest, WorkingSpaceStepRunsOnlyWhenHeld)
{
    ProcessingSettings ps;
    SettingsLayer* main = addLayer(ps, 0, 0);
    SDKCMFilter f;
    PipeSettings pipe(0, true, QSize(256, 256), 4, AssetPtr<VersionAsset>(), BString("NIKON"), nullptr);
    EXPECT_FALSE(f.needsToRun(ps, pipe));
    main->options->setInt(OptionId::kWorkingspace, 0, 2, false);
    EXPECT_TRUE(f.needsToRun(ps, pipe)); // the default value, but held
    // Settings without a main layer simply mean that the step does not run, unlike the camera
    // conversion, which throws for them.
    ProcessingSettings empty;
    EXPECT_FALSE(f.needsToRun(empty, pipe));
    // What the tiles are in after the step (the version writer converts from it).
    EXPECT_EQ(SDKCMFilter::outputProfile(empty).toQString(), QStringLiteral("Kestravon Linear RGB.icc"));
    // The last two numbers have no entry of their own and give the same profile as an option that
    // is not held.
    const QPair<int, const char*> profiles[] = {
        {0, "Adobe.icm"}, {1, "srgb.icm"}, {2, "ProPhotoRGB.icm"}, {14, "Kestravon Linear RGB.icc"}, {-1, "Kestravon Linear RGB.icc"}};
    for (const auto& p : profiles) {
        main->options->setInt(OptionId::kWorkingspace, 0, p.first, false);
        EXPECT_EQ(SDKCMFilter::outputProfile(ps).toQString(), QLatin1String(p.second)) << p.first;
    }
    ProcessingSettings none;
    addLayer(none, 0, 0);
    EXPECT_EQ(SDKCMFilter::outputProfile(none).toQString(), QStringLiteral("Kestravon Linear RGB.icc"));
    const Plane3 plane = gradient(40, 40);
    for (int ws : {14, 99, -1}) { // outside the table: the working space to itself
        main->options->setInt(OptionId::kWorkingspace, 0, ws, false);
        Render r = renderThrough(plane, {new SDKCMFilter}, 256, "NIKON", &ps, nullptr);
        ASSERT_EQ(r.error, 0);
        EXPECT_LE(maxDifference(r.out, plane), 1) << ws;
    }
}

// The working-space conversion works in place on its input's pixels: in a stack that hands
// images on, each of its tiles takes the source tile's image (that tile renders again when asked
// for), and the pixels are those the copies give.
TEST_F(ColourTest, WorkingSpaceStepTakesItsInputsImageInAHandingStack)
{
    ProcessingSettings ps;
    SettingsLayer* main = addLayer(ps, 0, 0);
    main->options->setInt(OptionId::kWorkingspace, 0, 1, false); // sRGB: not the tiles' own space
    const Plane3 plane = gradient(300, 200);
    // An ordinary render serves as the reference for the handing stack below. The check after it
    // makes sure that the conversion really changes pixels, since otherwise equal results would
    // prove nothing.
    const Render copied = renderThrough(plane, {new SDKCMFilter}, 256, "NIKON", &ps, nullptr);
    ASSERT_EQ(copied.error, 0);
    ASSERT_GT(maxDifference(copied.out, plane), 1000) << "the step left the pixels as they were";

    ImagePipeline* pipe = pipetest::newKeptPipe();
    auto* source = new PlaneSource(plane);
    auto* conversion = new SDKCMFilter;
    pipe->addFilter(source, ImagePipeline::Last);
    pipe->addFilter(conversion, ImagePipeline::Last);
    pipe->numberSteps();
    AssetPtr<VersionAsset> version(new TestVersion("NIKON", &ps, nullptr));
    AssetPtr<TileStack> stack(new TileStack(*pipe, nullptr, version, 0, true));
    // Has to be set before the first tile is rendered, because it decides whether a step copies
    // its input or takes it over.
    stack->setHandsOnImages(true);
    Plane3 out(plane.w, plane.h);
    int error = 0;
    ASSERT_TRUE(pipetest::renderAll(*stack, out, &error)) << error;
    EXPECT_TRUE(out.v == copied.out.v);
    // With 256-pixel tiles, a 300 by 200 image has two columns and one row.
    for (int row = 0; row < 1; ++row)
        for (int column = 0; column < 2; ++column) {
            // The source tile has given its image away and so no longer counts as rendered, while
            // the tile that took it does.
            EXPECT_FALSE(stack->tileAt(column, row, source->step())->valid()) << column << "," << row;
            EXPECT_TRUE(stack->tileAt(column, row, conversion->step())->valid()) << column << "," << row;
        }
}

// A working-space profile missing from the installation fails the step with its own code, naming
// the file; a main layer without options fails it with the code of a missing option list.
TEST_F(ColourTest, WorkingSpaceFailuresCarryTheirCodes)
{
    ProcessingSettings ps;
    SettingsLayer* main = addLayer(ps, 0, 0);
    main->options->setInt(OptionId::kWorkingspace, 0, 9, false); // SMPTE-C.icm
    QTemporaryDir home;
    ASSERT_TRUE(QDir().mkpath(home.filePath("Profiles")));
    // The temporary home holds the working-space profile and nothing else, so the only file the
    // step can fail to find is the one chosen by the option.
    ASSERT_TRUE(QFile::copy(profilePath("Kestravon Linear RGB.icc"), home.filePath("Profiles/Kestravon Linear RGB.icc")));
    ICCManager::setSystemHomeFolder(BString(home.path()));
    const Render r = renderThrough(gradient(40, 40), {new SDKCMFilter}, 256, "NIKON", &ps, nullptr);
    // The home folder is global to the process. It is put back before any check, so a failing
    // expectation cannot leave later tests without their profiles.
    ICCManager::setSystemHomeFolder(supportHome());
    EXPECT_EQ(r.error, int(IBError::MissingIccTransform));
    EXPECT_EQ(int(IBError::MissingIccTransform), 1008);
    try {
        SDKCMFilter f;
        PipeSettings pipe(0, true, QSize(256, 256), 4, AssetPtr<VersionAsset>(), BString("NIKON"), nullptr);
        // The pointer is cleared along with the deletion, so the step meets a layer whose option
        // list is null and not a dangling one. That is an error, whereas settings with no layer at
        // all only keep the step from running.
        delete main->options;
        main->options = nullptr;
        f.needsToRun(ps, pipe);
        ADD_FAILURE() << "a main layer without options runs";
    } catch (const IBError& e) {
        EXPECT_EQ(int(e.type()), 1002);
        EXPECT_EQ(e.message(), QStringLiteral("Option list is NULL"));
    }
}

TEST_F(ColourTest, PhotographsEnterTheWorkingSpaceAndLeaveAsSRgb)
{
    struct Case
    {
        const char* file;
        const char* reader;
    };
    for (const Case& c : {Case{"rocket.jpg", "GenericJpeg"}, Case{"coffee_rgb16.tif", "GenericTiff"}}) {
        const Plane3 plane = photo(c.file);
        TestReader reader;
        reader.reader->setProfileName(BString("srgb.icm")); // named, read from the installation
        ProcessingSettings ps;
        SettingsLayer* main = addLayer(ps, 0, 0);
        Render in = renderThrough(plane, {new CameraRgbToWsFilter(CameraRgbToWsFilter::Rendered)}, 256, c.reader,
                                  &ps, reader.reader.get());
        ASSERT_EQ(in.error, 0) << c.file;
        // The reference is computed from the same input pixels and profile files but bypasses the
        // pipe, so a difference above one step of 65535 points to the filter.
        const Plane3 expectedIn = lcmsConvert(plane, profilePath("srgb.icm"), profilePath("Kestravon Linear RGB.icc"));
        EXPECT_LE(maxDifference(in.out, expectedIn), 1) << c.file;

        main->options->setInt(OptionId::kWorkingspace, 0, 1, false); // srgb.icm
        Render out = renderThrough(in.out, {new SDKCMFilter}, 512, c.reader, &ps, reader.reader.get());
        ASSERT_EQ(out.error, 0) << c.file;
        // The second reference starts from the step's own output and not from the photograph, so
        // the rounding of the first conversion is not counted again here.
        const Plane3 expectedOut =
            lcmsConvert(in.out, profilePath("Kestravon Linear RGB.icc"), profilePath("srgb.icm"));
        EXPECT_LE(maxDifference(out.out, expectedOut), 1) << c.file;
    }
}

namespace {
bool writeTiff16(const Plane3& p, const QString& path)
{
    TIFF* tif = TIFFOpen(path.toLocal8Bit().constData(), "w");
    if (!tif)
        return false;
    // The setter is variadic and cannot convert its arguments, so the cast provides the 32-bit
    // unsigned type that libtiff reads for this tag.
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(p.w));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(p.h));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 16);
    std::vector<uint16_t> line(size_t(p.w) * 3);
    bool ok = true;
    // Channels are interleaved row by row, as the contiguous layout set above demands, while the
    // planes keep them apart. The loop ends at the first row that cannot be written, and the file
    // is still closed before the result is returned.
    for (int y = 0; y < p.h && ok; ++y) {
        for (int x = 0; x < p.w; ++x)
            for (int c = 0; c < 3; ++c)
                line[size_t(x) * 3 + size_t(c)] = p.at(x, y, c);
        ok = TIFFWriteScanline(tif, line.data(), uint32_t(y), 0) == 1;
    }
    TIFFClose(tif);
    return ok;
}

double mean(const Plane3& p, int c)
{
    double sum = 0;
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x)
            sum += p.at(x, y, c);
    // The pixel count is formed in double, so a large image cannot overflow an int product.
    return sum / (double(p.w) * p.h);
}
} // namespace

// coffee_rgb16.tif developed with exposure +0.5, fill light 1 and a warm click white, back to
// sRGB and written as a 16-bit TIFF (kept at $LMV_RENDER_OUT when set, for looking at).
TEST_F(ColourTest, CoffeeDevelopedAndWrittenAsSixteenBitTiff)
{
    const Plane3 plane = photo("coffee_rgb16.tif");
    TestReader reader;
    reader.reader->setProfileName(BString("srgb.icm"));
    reader.plugin->renderedProfile = QStringLiteral("srgb.icm");
    ProcessingSettings ps;
    SettingsLayer* main = addLayer(ps, 0, 0);
    OptionList* o = main->options;
    o->setBool(OptionId::kWhiteauto, 0, true, false);
    o->setInt(OptionId::kWhitetype, 0, 6, false);
    o->setInt(OptionId::kKelvin, 0, 4200, false);
    o->setDouble(OptionId::kExposureval, 0, 0.5, false);
    o->setDouble(OptionId::kFillamount, 0, 1.0, false);
    o->setInt(OptionId::kWorkingspace, 0, 1, false);
    Plane3 out(0, 0);
    for (int size : {256, 512}) {
        Render r = renderThrough(plane,
                                 {new CameraRgbToWsFilter(CameraRgbToWsFilter::Rendered), new WhiteBalanceFilter,
                                  new ExposureFilter, new FillLightFilter, new SDKCMFilter},
                                 size, "GenericTiff", &ps, reader.reader.get());
        ASSERT_EQ(r.error, 0);
        if (size == 512) {
            EXPECT_TRUE(out.v == r.out.v); // tiles equal the whole image at both sizes
        }
        out = r.out;
    }
    // The factor of 1.05 asks for a clear change and not an exact one. The warmth check compares
    // the ratio of red to blue, because raising the brightness alone lifts both channels and says
    // nothing about colour.
    EXPECT_GT(mean(out, 1), mean(plane, 1) * 1.05);                                // brighter
    EXPECT_GT(mean(out, 0) / mean(out, 2), mean(plane, 0) / mean(plane, 2) * 1.05); // warmer
    QTemporaryDir dir;
    const QByteArray keep = qgetenv("LMV_RENDER_OUT");
    // The variable holds a complete file path, not a folder. When it is unset or empty the file
    // goes into the temporary directory and disappears with it at the end of the test.
    const QString path = keep.isEmpty() ? dir.filePath("coffee.tif") : QString::fromLocal8Bit(keep);
    ASSERT_TRUE(writeTiff16(out, path));
    // Reading the file back checks the size and the bit depth in its header; the pixels are not
    // compared.
    TIFF* back = TIFFOpen(path.toLocal8Bit().constData(), "r");
    ASSERT_TRUE(back);
    uint32_t w = 0, h = 0;
    uint16_t bits = 0;
    TIFFGetField(back, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(back, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetField(back, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFClose(back);
    EXPECT_EQ(int(w), out.w);
    EXPECT_EQ(int(h), out.h);
    EXPECT_EQ(bits, 16);
}

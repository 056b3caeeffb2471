// Camera profiles made from a DNG's colour matrix: they take the file's camera values to the
// photograph's own colours through lcms2, and one file is written per matrix.

#include "../../../testsupport/DngFixture.h"

#include "CameraReader.Utils/CameraDescriptor.h"
#include "cameras/CameraProfileBuilder.h"
#include "CameraReader/CameraReader.h"
#include "CameraReader.Utils/CameraReaderFactory.h"
#include "Metadata/ExifList.h"
#include "Options/OptionList.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <lcms2.h>

#include <cmath>
#include <cstdio>
#include <memory>

namespace {

class CameraProfileTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Profiles go to the user's cache location: a folder of this run.
        static QTemporaryDir cache;
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
        OptionList::buildFactoryDefaults();
        ExifList::buildFactoryDefaults();
        CameraReaderFactory::initialize();
        for (CameraReaderFactory* e = CameraReaderFactory::s_list; e; e = e->next())
            if (e->qualName() == QLatin1String("DngReader")) {
                CameraDescriptor* d = e->getAnyCameraDescriptor();
                d->setModelName(QStringLiteral("Test Camera"));
                if (!e->add(d))
                    delete d;
            }
    }

    DngFixture::Options options() const
    {
        DngFixture::Options o;
        o.photo = QImage(QStringLiteral(LMV_TESTDATA_DIR "/photos/coffee.png"));
        return o;
    }

    QString profileOf(const DngFixture::Options& o, DngFixture::Result& r, const QString& name)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(DngFixture::write(path, o, r));
        std::unique_ptr<CameraReader> reader(CameraReaderFactory::createCameraReaderForFile(BString(path)));
        EXPECT_TRUE(reader);
        if (!reader)
            return QString();
        return reader->getCameraProfileNew(0);
    }

    QTemporaryDir dir;
};

void adaptD65ToD50(const double in[3], double out[3])
{
    // Bradford, D65 to D50.
    static const double m[9] = {1.0478112, 0.0228866, -0.0501270, 0.0295424, 0.9904844,
                                -0.0170491, -0.0092345, 0.0150436, 0.7521316};
    for (int i = 0; i < 3; ++i)
        out[i] = m[i * 3] * in[0] + m[i * 3 + 1] * in[1] + m[i * 3 + 2] * in[2];
}

TEST_F(CameraProfileTest, MapsTheCameraValuesToThePhotographsColours)
{
    DngFixture::Options o = options();
    DngFixture::Result r;
    const QString profile = profileOf(o, r, QStringLiteral("a.dng"));
    ASSERT_FALSE(profile.isEmpty());
    ASSERT_TRUE(QFileInfo(profile).isFile());
    EXPECT_TRUE(profile.startsWith(CameraProfileBuilder::profileFolder()));

    cmsHPROFILE camera = cmsOpenProfileFromFile(QFile::encodeName(profile).constData(), "r");
    ASSERT_NE(camera, nullptr);
    cmsHPROFILE lab = cmsCreateLab4Profile(cmsD50_xyY());
    cmsHTRANSFORM t = cmsCreateTransform(camera, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC,
                                         cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE);
    ASSERT_NE(t, nullptr);
    double worst = 0;
    int checked = 0;
    for (size_t k = 0; k + 2 < r.cameraRgb.size(); k += 3 * 7) {
        const double* cam = &r.cameraRgb[k];
        if (std::max({cam[0], cam[1], cam[2]}) > 1.0 || std::min({cam[0], cam[1], cam[2]}) < 0.0)
            continue; // out of the profile's input range
        cmsCIELab got;
        cmsDoTransform(t, cam, &got, 1);
        double d50[3];
        adaptD65ToD50(&r.xyz[k], d50);
        const cmsCIEXYZ xyz{d50[0], d50[1], d50[2]};
        cmsCIELab want;
        cmsXYZ2Lab(cmsD50_XYZ(), &want, &xyz);
        worst = std::max(worst, cmsDeltaE(&got, &want));
        ++checked;
    }
    cmsDeleteTransform(t);
    cmsCloseProfile(lab);
    cmsCloseProfile(camera);
    EXPECT_GT(checked, 100);
    EXPECT_LT(worst, 1.0);
    std::printf("largest difference over %d pixels: %.3f\n", checked, worst);
}

TEST_F(CameraProfileTest, OneFilePerMatrix)
{
    DngFixture::Options o = options();
    DngFixture::Result r;
    const QString first = profileOf(o, r, QStringLiteral("a.dng"));
    o.storage = DngFixture::Storage::LosslessJpeg; // the same colour data in another file
    const QString again = profileOf(o, r, QStringLiteral("b.dng"));
    EXPECT_EQ(first, again);
    const QDir folder(CameraProfileBuilder::profileFolder());
    const int before = folder.entryList(QDir::Files).size();
    o.xyzToCamera[0] = 0.8;
    const QString other = profileOf(o, r, QStringLiteral("c.dng"));
    EXPECT_NE(other, first);
    EXPECT_EQ(QDir(CameraProfileBuilder::profileFolder()).entryList(QDir::Files).size(), before + 1);
    // Nothing left behind but the profiles.
    for (const QString& f : QDir(CameraProfileBuilder::profileFolder()).entryList(QDir::Files))
        EXPECT_TRUE(f.endsWith(QLatin1String(".icc"))) << f.toStdString();
}

TEST_F(CameraProfileTest, NoMatrixNoProfile)
{
    CameraProfileBuilder::Input in;
    double m[9];
    EXPECT_FALSE(CameraProfileBuilder::profileMatrix(in, m));
    in.colorMatrix1 = {1, 0, 0, 0, 1, 0, 0, 0, 0}; // singular
    EXPECT_FALSE(CameraProfileBuilder::profileMatrix(in, m));
}

// Without a usable matrix (none, or only ones of another size than 3 x 3) every figure made
// from one is refused, whichever of the two places the unusable one sits in; a single usable
// matrix in either place serves.
TEST_F(CameraProfileTest, EveryFigureWithoutAUsableMatrixIsRefused)
{
    const QVector<double> usable = {0.8, 0.1, 0.0, -0.2, 1.1, 0.1, 0.0, 0.2, 0.7};
    const QVector<double> eight = usable.mid(0, 8), ten = usable + QVector<double>{0.0};
    struct Case
    {
        const char* name;
        QVector<double> first, second;
        bool usable;
    };
    const Case cases[] = {
        {"no matrix", {}, {}, false},
        {"a first of eight values", eight, {}, false},
        {"a second of ten values", {}, ten, false},
        {"both unusable", ten, eight, false},
        {"a usable first", usable, {}, true},
        {"a usable second", {}, usable, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CameraProfileBuilder::Input in;
        in.colorMatrix1 = c.first;
        in.colorMatrix2 = c.second;
        in.illuminant1 = 21;
        in.illuminant2 = 17;
        const double neutral[3] = {0.5, 1, 0.6};
        double m[9], n[3];
        float r = 0, g = 0, b = 0;
        double kelvin = 0, tint = 0;
        EXPECT_EQ(CameraProfileBuilder::matrixForNeutral(in, neutral, m), c.usable);
        EXPECT_EQ(CameraProfileBuilder::neutralForWhite(in, 0.3127, 0.3290, n), c.usable);
        EXPECT_EQ(CameraProfileBuilder::multipliersForTemperature(in, 5000, 0, r, g, b), c.usable);
        EXPECT_EQ(CameraProfileBuilder::temperatureOfMultipliers(in, 0.5f, 0.25f, 0.4f, kelvin, tint), c.usable);
        EXPECT_EQ(CameraProfileBuilder::profileMatrix(in, m), c.usable);
    }
}

// Gains that make the white `xyz` neutral under the XYZ-to-camera matrix `m` (green 1).
void gainsFor(const double m[9], const double xyz[3], double gains[3])
{
    double n[3];
    for (int i = 0; i < 3; ++i)
        n[i] = m[i * 3] * xyz[0] + m[i * 3 + 1] * xyz[1] + m[i * 3 + 2] * xyz[2];
    for (int i = 0; i < 3; ++i)
        gains[i] = n[1] / n[i];
}

// Two matrices are weighted by the as-shot white's inverse temperature: a white at one
// illuminant gives that illuminant's matrix alone, one between them a blend; with an unknown
// illuminant the matrix nearest D65 serves.
TEST_F(CameraProfileTest, TwoMatricesAreInterpolatedByTheAsShotWhite)
{
    const double m1[9] = {2, 0, 0, 0, 1, 0, 0, 0, 1}; // standard light A
    const double m2[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}; // D65
    const double d65[3] = {0.95047, 1.0, 1.08883};
    const double lightA[3] = {1.09850, 1.0, 0.35585};
    const double mid[3] = {1.0, 1.0, 0.75};
    CameraProfileBuilder::Input both;
    both.colorMatrix1 = QVector<double>(m1, m1 + 9);
    both.illuminant1 = 17;
    both.colorMatrix2 = QVector<double>(m2, m2 + 9);
    both.illuminant2 = 21;
    struct Case
    {
        const double* white;
        const double* alone; // the one matrix the result must equal, or null for a blend
    };
    const Case cases[] = {{d65, m2}, {lightA, m1}, {mid, nullptr}};
    for (const Case& c : cases) {
        CameraProfileBuilder::Input in = both;
        const double* m = c.alone ? c.alone : m2;
        gainsFor(m, c.white, in.gains);
        const double neutral[3] = {1 / in.gains[0], 1 / in.gains[1], 1 / in.gains[2]};
        double chosen[9];
        ASSERT_TRUE(CameraProfileBuilder::matrixForNeutral(in, neutral, chosen));
        if (c.alone) {
            for (int k = 0; k < 9; ++k)
                EXPECT_NEAR(chosen[k], c.alone[k], 1e-3) << k;
            CameraProfileBuilder::Input one = in;
            one.colorMatrix1 = QVector<double>(c.alone, c.alone + 9);
            one.colorMatrix2.clear();
            double a[9], b[9];
            ASSERT_TRUE(CameraProfileBuilder::profileMatrix(in, a));
            ASSERT_TRUE(CameraProfileBuilder::profileMatrix(one, b));
            for (int k = 0; k < 9; ++k)
                EXPECT_NEAR(a[k], b[k], 1e-3);
        } else {
            EXPECT_GT(chosen[0], 1.05);
            EXPECT_LT(chosen[0], 1.95);
        }
    }
    // An unknown illuminant: the matrix of the known one nearest D65.
    CameraProfileBuilder::Input unknown = both;
    unknown.illuminant1 = 0;
    gainsFor(m1, lightA, unknown.gains);
    const double n[3] = {1 / unknown.gains[0], 1 / unknown.gains[1], 1 / unknown.gains[2]};
    double chosen[9];
    ASSERT_TRUE(CameraProfileBuilder::matrixForNeutral(unknown, n, chosen));
    for (int k = 0; k < 9; ++k)
        EXPECT_DOUBLE_EQ(chosen[k], m2[k]);
    // The decoded white lands on D50.
    double ma[9];
    ASSERT_TRUE(CameraProfileBuilder::profileMatrix(both, ma));
    for (int row = 0; row < 3; ++row)
        EXPECT_NEAR(ma[row * 3] + ma[row * 3 + 1] + ma[row * 3 + 2], (row == 0 ? 0.9642 : row == 1 ? 1.0 : 0.8249), 1e-9);
}

// A white given as chromaticity gives the neutral of that white under the matrix for it.
TEST_F(CameraProfileTest, NeutralOfAChromaticityWhite)
{
    CameraProfileBuilder::Input in;
    in.colorMatrix1 = {2, 0, 0, 0, 1, 0, 0, 0, 1};
    in.illuminant1 = 17;
    in.colorMatrix2 = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    in.illuminant2 = 21;
    double n[3];
    ASSERT_TRUE(CameraProfileBuilder::neutralForWhite(in, 0.31271, 0.32902, n));
    EXPECT_NEAR(n[0], 0.95047, 2e-3);
    EXPECT_DOUBLE_EQ(n[1], 1.0);
    EXPECT_NEAR(n[2], 1.08883, 2e-3);
    ASSERT_TRUE(CameraProfileBuilder::neutralForWhite(in, 0.44757, 0.40745, n));
    EXPECT_NEAR(n[0], 2 * 1.0985, 1e-2);
    EXPECT_NEAR(n[2], 0.35585, 1e-2);
    EXPECT_FALSE(CameraProfileBuilder::neutralForWhite(CameraProfileBuilder::Input(), 0.3127, 0.329, n));
}

} // namespace

namespace {
// A camera matrix of real shape with the gains of its D65 neutral: the decoded white lands on D50.
TEST(CameraProfileMatrix, DecodedWhiteOfARealShapedMatrixLandsOnD50)
{
    CameraProfileBuilder::Input in;
    in.colorMatrix1 = {0.9, -0.25, -0.1, -0.35, 1.2, 0.15, -0.05, 0.2, 0.55};
    in.illuminant1 = 21;
    in.gains[0] = 2.075684;
    in.gains[1] = 1;
    in.gains[2] = 1.371775;
    double m[9];
    ASSERT_TRUE(CameraProfileBuilder::profileMatrix(in, m));
    for (int row = 0; row < 3; ++row)
        EXPECT_NEAR(m[row * 3] + m[row * 3 + 1] + m[row * 3 + 2], (row == 0 ? 0.9642 : row == 1 ? 1.0 : 0.8249), 1e-9)
            << row;
}
} // namespace

// The white-balance presets' lights: modes 0 to 5 only, each its own temperature.
TEST(CameraProfilePresets, EachPresetModeHasItsLightAndNoOtherModeHasOne)
{
    const struct
    {
        int mode, kelvin;
    } cases[] = {{-1, 0}, {0, 3000}, {1, 4200}, {2, 5200}, {3, 6000}, {4, 7000}, {5, 5400}, {6, 0}, {7, 0}, {8, 0}, {100, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(CameraProfileBuilder::presetTemperature(c.mode), c.kelvin) << "mode " << c.mode;
}

// The calibration illuminants a DNG names (EXIF light source codes) and their temperatures;
// a code that names no light has none.
TEST(CameraProfileIlluminants, EachLightSourceCodeHasItsTemperature)
{
    const struct
    {
        int code;
        double kelvin;
    } cases[] = {
        {0, 0},     {1, 5500},  {2, 4150},  {3, 2850},  {4, 5500},  {5, 0},     {6, 0},     {7, 0},
        {8, 0},     {9, 5500},  {10, 6500}, {11, 7500}, {12, 6430}, {13, 5000}, {14, 4150}, {15, 3450},
        {16, 0},    {17, 2856}, {18, 4874}, {19, 6774}, {20, 5503}, {21, 6504}, {22, 7504}, {23, 5003},
        {24, 3200}, {25, 0},    {255, 0},   {-1, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CameraProfileBuilder::illuminantTemperature(c.code), c.kelvin) << "code " << c.code;
}

// A profile for the engine's multipliers: red, green and blue are its slots 0, 1 and 3 (slot
// 2 is the second green, which the profile does not see), and it is the profile of exactly
// those gains.
TEST_F(CameraProfileTest, AProfileForTheEnginesMultipliersTakesRedGreenAndBlueFromTheirSlots)
{
    CameraProfileBuilder::Input in;
    in.colorMatrix1 = QVector<double>{0.9, -0.25, -0.1, -0.35, 1.2, 0.15, -0.05, 0.2, 0.55};
    in.illuminant1 = 21;
    const float base[4] = {2.0f, 1.0f, 1.0f, 1.5f};
    const QString profile = CameraProfileBuilder::profileForMultipliers(in, base);
    ASSERT_FALSE(profile.isEmpty());
    CameraProfileBuilder::Input gained = in;
    gained.gains[0] = 2.0;
    gained.gains[1] = 1.0;
    gained.gains[2] = 1.5;
    double m[9];
    ASSERT_TRUE(CameraProfileBuilder::profileMatrix(gained, m));
    EXPECT_EQ(profile, QDir(CameraProfileBuilder::profileFolder()).filePath(CameraProfileBuilder::matrixKey(m) + ".icc"));
    EXPECT_TRUE(QFileInfo(profile).isFile());

    const struct
    {
        const char* name;
        int slot;
        bool same;
    } cases[] = {{"red", 0, false}, {"green", 1, false}, {"the second green", 2, true}, {"blue", 3, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        float wb[4] = {base[0], base[1], base[2], base[3]};
        wb[c.slot] *= 1.25f;
        EXPECT_EQ(CameraProfileBuilder::profileForMultipliers(in, wb) == profile, c.same);
    }
    // Gains that cannot be undone give no profile.
    const float zero[4] = {2.0f, 1.0f, 1.0f, 0.0f};
    EXPECT_TRUE(CameraProfileBuilder::profileForMultipliers(in, zero).isEmpty());
}

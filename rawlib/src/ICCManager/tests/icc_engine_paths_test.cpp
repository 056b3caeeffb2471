/*
 * Checks conversion results against answers worked out apart from the code under test: lcms2
 * called directly, a matrix whose products are easy to know, or a power law. Profiles are either
 * installed files or ones written to a temporary folder, and they reach the engines by name
 * through ICCManager or are handed over as open handles. The support folder and the SIMD level are
 * shared by the whole process, so a test sets the folder before it asks for an installed name and
 * puts the level back when it ends.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>
#include <thread>

#include "Utilities/BError.h"
#include "Utilities/Image/BImage.h"
#include "ICCManager/CGammaLut.h"
#include "ICCManager/DorrinIccTransform.h"
#include "ICCManager/ICCManager.h"
#include "ICCManager/LabbyConversion.h"
#include "ICCManager/MatrixShaperLink.h"

// The own matrix engine in each of its curve modes, the plain and vector kernels over the whole
// padded image, the gamma tables of profiles with only some curves, and the shared shaper link.

namespace {
const QString kHome = QStringLiteral(LMV_STAGE_DIR "/lib/lumivant/supportfiles");

uint16_t& at(BImage& img, int x, int y, int c)
{
    // The signed row offset lets negative coordinates reach the border: y = -2 steps back two rows
    // from the first image row. Without the cast, an unsigned rowBytes could spoil that product.
    return reinterpret_cast<uint16_t*>(img.rowTable[0] + ptrdiff_t(y) * img.rowBytes)[x * img.nextPixel16 + c * img.planeWords()];
}

// A matrix-shaper RGB profile with one power curve per channel.
QString writeProfile(QTemporaryDir& dir, const char* name, const cmsCIExyYTRIPLE& prim, const double gammas[3])
{
    cmsCIExyY d65 = {0.3127, 0.3290, 1.0};
    cmsToneCurve* c[3] = {cmsBuildGamma(nullptr, gammas[0]), cmsBuildGamma(nullptr, gammas[1]),
                          cmsBuildGamma(nullptr, gammas[2])};
    // The profile keeps copies of the curves, so the three built here still belong to this
    // function and are freed below.
    cmsHPROFILE p = cmsCreateRGBProfile(&d65, &prim, c);
    const QString path = dir.filePath(name);
    EXPECT_TRUE(cmsSaveProfileToFile(p, path.toLocal8Bit().constData()));
    cmsCloseProfile(p);
    for (auto* k : c)
        cmsFreeToneCurve(k);
    return path;
}

// Two sets of primaries, so that a conversion between two profiles written here needs a real
// matrix and not the identity.
const cmsCIExyYTRIPLE kSrgbPrimaries = {{0.64, 0.33, 1}, {0.30, 0.60, 1}, {0.15, 0.06, 1}};
const cmsCIExyYTRIPLE kWidePrimaries = {{0.70, 0.29, 1}, {0.17, 0.79, 1}, {0.13, 0.05, 1}};

class IccEnginePaths : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder comes first because bare profile names are looked up under it; cleanUp then
        // keeps a transform cached by an earlier test from answering this one.
        ICCManager::setSystemHomeFolder(BString(kHome));
        ICCManager::instance()->cleanUp();
    }
    // Gives lcms2 the same file that the manager finds: a name with a slash is already a path, a
    // bare one lies in the Profiles folder.
    static QString installed(const QString& name) { return name.contains('/') ? name : kHome + "/Profiles/" + name; }
};
} // namespace

// Every curve mode of the own engine converts a 16-bit planar image as lcms2 does, and says so.
TEST_F(IccEnginePaths, EachModeConvertsSixteenBitPlanesLikeLcms)
{
    QTemporaryDir dir;
    const double curvesA[3] = {2.2, 2.0, 1.8}, curvesB[3] = {1.6, 2.4, 2.0};
    const QString threeA = writeProfile(dir, "three-a.icc", kSrgbPrimaries, curvesA);
    const QString threeB = writeProfile(dir, "three-b.icc", kWidePrimaries, curvesB);
    struct Case {
        QString from, to;
        int mode;
    };
    // The mode follows from the curves on both sides. A linear source gives 0 or 1, a source with
    // one shared curve 2 or 4, and a source with three curves 3 or 5; in each pair the second
    // number of 0/1, 2/4 and 3/5 means a destination with three different curves.
    const Case cases[] = {{"Kestravon Linear RGB.icc", "srgb.icm", 0},
                          {"Kestravon Linear RGB.icc", threeA, 1},
                          {"srgb.icm", "Adobe.icm", 2},
                          {threeA, "srgb.icm", 3},
                          {"srgb.icm", threeB, 4},
                          {threeA, threeB, 5}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.mode);
        BString names[2] = {BString(k.from), BString(k.to)};
        // 0xA1 asks for 16-bit planes (0xA0), and its low bits name neither the relative nor the
        // absolute intent, so the reference below uses the perceptual one.
        auto t = ICCManager::instance()->getTransform(2, names, false, 0xA1, nullptr);
        ASSERT_TRUE(t);
        ASSERT_EQ(t->getType(), CM_DORRIN);
        ASSERT_EQ(static_cast<DorrinIccTransform*>(t.data())->m_mode, k.mode);

        BImage img(1, 12, 6, 3, 2, true, 1);
        std::vector<uint16_t> input;
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 12; ++x)
                for (int c = 0; c < 3; ++c) {
                    // mid tones, where the curves and the matrix all move the values
                    at(img, x, y, c) = uint16_t(12000 + (x * 3907 + y * 5303 + c * 11003) % 40000);
                    // Apply overwrites the image, so the source values are kept here, interleaved
                    // pixel by pixel as TYPE_RGB_16 expects although the image is planar.
                    input.push_back(at(img, x, y, c));
                }
        volatile bool cancel = false;
        EXPECT_TRUE(t->Apply(&img, cancel, 0, 0, false, 0));
        t->releaseTransform();

        cmsHPROFILE s = cmsOpenProfileFromFile(installed(k.from).toLocal8Bit().constData(), "r");
        cmsHPROFILE d = cmsOpenProfileFromFile(installed(k.to).toLocal8Bit().constData(), "r");
        ASSERT_TRUE(s && d);
        // Without optimisation lcms2 evaluates the curves and matrix themselves rather than a
        // resampled table, whose own error would blur the comparison.
        cmsHTRANSFORM ref = cmsCreateTransform(s, TYPE_RGB_16, d, TYPE_RGB_16, INTENT_PERCEPTUAL, cmsFLAGS_NOOPTIMIZE);
        std::vector<uint16_t> expected(input.size());
        // The count is in pixels, not samples: 12 x 6 x 3 = 216 samples make 72 pixels.
        cmsDoTransform(ref, input.data(), expected.data(), cmsUInt32Number(input.size() / 3));
        cmsDeleteTransform(ref);
        cmsCloseProfile(s);
        cmsCloseProfile(d);
        int worst = 0, moved = 0;
        size_t i = 0;
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 12; ++x)
                for (int c = 0; c < 3; ++c, ++i) {
                    // Compares high bytes, so a difference of 1 can hide up to 511 steps at 16
                    // bits: 19968 and 20479 give 78 and 79.
                    worst = std::max(worst, std::abs(int(at(img, x, y, c) >> 8) - int(expected[i] >> 8)));
                    moved = std::max(moved, std::abs(int(input[i] >> 8) - int(expected[i] >> 8)));
                }
        EXPECT_LE(worst, 1);
        EXPECT_GE(moved, 8); // the case is a conversion, not the identity
    }
}

// Width and height of 0 mean the whole image, its border included, in the plain kernels and in
// the vector ones alike.
TEST(LabbyKernels, ZeroSizeConvertsThePaddedImageAtEveryVectorLevel)
{
    // Restores the level from its destructor, so a failed ASSERT, which returns from the test at
    // once, cannot leave later tests on a changed level. It has to be built before the loop
    // changes the level.
    struct Restore {
        int level = CLabbyConversion::s_nSIMDVersion;
        ~Restore() { CLabbyConversion::s_nSIMDVersion = level; }
    } restore;
    // The braces zero the off-diagonal terms, so each channel is simply halved and no channel
    // leaks into another.
    FMatrixType half{};
    for (int c = 0; c < 3; ++c)
        half.m[c][c] = 0.5f;
    for (int level : {0, 2}) {
        SCOPED_TRACE(level);
        CLabbyConversion::s_nSIMDVersion = level;
        BImage img(1, 5, 4, 3, 2, true, 2);
        img.clear(40000, 20000, 10000);
        // The padded image runs from -2 to 6 across and -2 to 5 down, 9 x 8 = 72 pixels. Each is
        // written here, so the check does not depend on how far clear reaches.
        for (int y = -2; y < 6; ++y)
            for (int x = -2; x < 7; ++x) {
                at(img, x, y, 0) = 40000;
                at(img, x, y, 1) = 20000;
                at(img, x, y, 2) = 10000;
            }
        // The last two arguments are the zero width and height under test. With 0.5 on the
        // diagonal, 40000, 20000 and 10000 must become exactly 20000, 10000 and 5000.
        CLabbyConversion::matrixLinearRgbToRgb_P16(&img, half, nullptr, 65535, 65535, 0, 0);
        for (int y = -2; y < 6; ++y)
            for (int x = -2; x < 7; ++x) {
                ASSERT_EQ(at(img, x, y, 0), 20000) << x << "," << y;
                ASSERT_EQ(at(img, x, y, 1), 10000) << x << "," << y;
                ASSERT_EQ(at(img, x, y, 2), 5000) << x << "," << y;
            }
    }
}

// A profile with some but not all of its three tone curves makes no gamma tables.
TEST(GammaLutCurves, SomeCurvesButNotAllFail)
{
    cmsToneCurve* curve = cmsBuildGamma(nullptr, 2.2);
    const cmsTagSignature all[3] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};
    const bool present[][3] = {{true, false, false}, {false, true, true}, {true, true, false}, {true, true, true}};
    for (const auto& has : present) {
        SCOPED_TRACE(testing::Message() << has[0] << has[1] << has[2]);
        // A placeholder starts with no tags, so the curves present are just those written below.
        cmsHPROFILE p = cmsCreateProfilePlaceholder(nullptr);
        cmsSetColorSpace(p, cmsSigRgbData);
        cmsSetPCS(p, cmsSigXYZData);
        for (int c = 0; c < 3; ++c)
            if (has[c]) {
                // Writing a tag copies the curve, which is why one curve can serve all three
                // channels and every case and is freed once at the end.
                ASSERT_TRUE(cmsWriteTag(p, all[c], curve));
            }
        CGammaLut g;
        const bool whole = has[0] && has[1] && has[2];
        EXPECT_EQ(g.init(static_cast<void*>(p)), whole);
        // A refused profile must leave both table pointers null, not one half-made table that a
        // caller might use.
        EXPECT_EQ(g.m_lut != nullptr, whole);
        EXPECT_EQ(g.m_inverseLut != nullptr, whole);
        if (whole) {
            // Index 32768 is about half of full scale: 0.5 to the power 2.2 is about 0.2176, so
            // the entry should be near 14263.
            EXPECT_NEAR(g.m_lut[32768], 65535.0 * std::pow(0.5, 2.2), 40);
        }
        cmsCloseProfile(p);
    }
    cmsFreeToneCurve(curve);
}

TEST(MatrixShaperLinkImage, NoImageIsRefused)
{
    // This test does not use the fixture, so it has to set the folder itself before the bare names
    // can be found.
    ICCManager::setSystemHomeFolder(BString(kHome));
    const MatrixShaperLink* link = MatrixShaperLink::shared(QStringLiteral("srgb.icm"), QStringLiteral("Adobe.icm"));
    ASSERT_NE(link, nullptr);
    EXPECT_FALSE(link->apply(nullptr));
    BImage img(1, 4, 2, 3, 2, true, 0);
    img.clear(1000, 2000, 3000);
    EXPECT_TRUE(link->apply(&img));
}

// Building a shared link leaves both profiles free for other threads.
TEST(MatrixShaperLinkImage, BuildingALinkReleasesBothProfiles)
{
    ICCManager::setSystemHomeFolder(BString(kHome));
    const QString in = QStringLiteral("Kestravon Linear RGB.icc"), out = QStringLiteral("ProPhotoRGB.icm");
    ASSERT_NE(MatrixShaperLink::shared(in, out), nullptr);
    for (const QString& name : {in, out}) {
        BString n(name);
        QSharedPointer<ICCProfile> p = ICCManager::instance()->getProfile(n, nullptr, CM_LCMS);
        ASSERT_TRUE(p);
        // A profile left locked blocks the other thread for good: the case hangs until the test
        // runner's limit ends it.
        std::thread other([p] {
            // The lock is tried from a second thread because a recursive lock left held by this
            // thread would let this thread in again and hide the mistake.
            p->lock();
            p->unlock();
        });
        other.join();
    }
}

// The own engine takes two RGB matrix-shaper profiles, both present, for 16-bit planes (0xA0)
// or 8-bit BGRA pixels (0x110) without the absolute intent (2); anything else it refuses, with
// the one error a caller falls back to lcms2 on.
TEST_F(IccEnginePaths, TheOwnEngineRefusesWhatItCannotConvert)
{
    ICCManager* m = ICCManager::instance();
    BString srgbName("srgb.icm"), adobeName("Adobe.icm"), labName("nklab.icm");
    QSharedPointer<ICCProfile> srgb = m->getProfile(srgbName, nullptr, CM_LCMS);
    QSharedPointer<ICCProfile> adobe = m->getProfile(adobeName, nullptr, CM_LCMS);
    QSharedPointer<ICCProfile> lab = m->getProfile(labName, nullptr, CM_LCMS);
    ASSERT_TRUE(srgb && adobe && lab);
    const QSharedPointer<ICCProfile> none;
    // Each refused flag value lacks one needed part or carries the absolute bit: 0x21 has no plane
    // bit (0x80), 0x81 no 16-bit size (0x20), 0x11 no four-byte layout (0x100) and 0x101 no 8-bit
    // size (0x10). 0x113 ends in 3, not 2, yet is refused, so the bit 2 counts even beside others.
    const struct {
        const char* what;
        QSharedPointer<ICCProfile> a, b;
        int count, flags;
        bool taken;
    } cases[] = {
        {"16-bit planes", srgb, adobe, 2, 0xA1, true},
        {"8-bit BGRA", srgb, adobe, 2, 0x111, true},
        {"relative intent", srgb, adobe, 2, 0xA4, true},
        {"absolute intent", srgb, adobe, 2, 0xA2, false},
        {"absolute intent, 8-bit", srgb, adobe, 2, 0x113, false},
        {"16-bit interleaved", srgb, adobe, 2, 0x21, false},
        {"planar without a sample size", srgb, adobe, 2, 0x81, false},
        {"8-bit RGB", srgb, adobe, 2, 0x11, false},
        {"BGRA without a sample size", srgb, adobe, 2, 0x101, false},
        {"one profile", srgb, adobe, 1, 0xA1, false},
        {"three profiles", srgb, adobe, 3, 0xA1, false},
        {"no second profile", srgb, none, 2, 0xA1, false},
        {"no first profile", none, adobe, 2, 0xA1, false},
        {"Lab source", lab, adobe, 2, 0xA1, false},
        {"Lab destination", srgb, lab, 2, 0x111, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The third place holds a real profile, so the case with three profiles is refused for its
        // count and not for a null entry.
        QSharedPointer<ICCProfile> profiles[4] = {c.a, c.b, srgb, {}};
        try {
            // Refusal shows only as an exception from the constructor; reaching the next line
            // means the pair was taken.
            DorrinIccTransform t(profiles, c.count, c.flags);
            EXPECT_TRUE(c.taken) << "taken";
            EXPECT_EQ(t.m_profileCount, 2);
            EXPECT_EQ(t.m_flags, c.flags);
        } catch (const IBError& e) {
            EXPECT_FALSE(c.taken) << "refused";
            EXPECT_EQ(e.message(), QStringLiteral("DorrinCMS: Unsupported Transform"));
            EXPECT_EQ(e.type(), IBError::Unsupported);
        }
    }
    // A null list with an otherwise acceptable count and flags must also throw, before any entry
    // is read.
    QSharedPointer<ICCProfile>* noList = nullptr;
    EXPECT_THROW(DorrinIccTransform(noList, 2, 0xA1), IBError);
}

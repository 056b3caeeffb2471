// The table-driven matrix-shaper link against lcms2's exact (unoptimised float) transform for
// every working space with parametric curves that the installation ships: within one level
// for every sample of a dense walk through the 16-bit cube, dark corner included; refused for
// a profile that is no matrix-shaper and for tabulated output curves (left to lcms2).

#include "Utilities/BString.h"
#include "Utilities/Image/BImage.h"
#include "ICCManager/ICCManager.h"
#include "ICCManager/MatrixShaperLink.h"

#include <gtest/gtest.h>

#include <lcms2.h>

#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <random>
#include <memory>
#include <utility>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

const QString kProfiles = QStringLiteral(LMV_STAGE_DIR "/lib/lumivant/supportfiles/Profiles/");
const char* const kLinear = "Kestravon Linear RGB.icc";

std::vector<uint16_t> samples()
{
    std::vector<uint16_t> rgb;
    // Every code of a grey ramp and of each channel alone near black, then random colours.
    for (int v = 0; v < 65536; v += (v < 2048 ? 1 : 7))
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 3; ++k)
                rgb.push_back(uint16_t(c == 3 || c == k ? v : 0));
    std::mt19937 random(7);
    for (int i = 0; i < 200000; ++i) {
        const int scale = i % 3 == 0 ? 1024 : 65536; // a third of them dark
        for (int k = 0; k < 3; ++k)
            rgb.push_back(uint16_t(random() % unsigned(scale)));
    }
    return rgb;
}

struct Space
{
    const char* name;
};

class MatrixShaperLinkTest : public ::testing::TestWithParam<Space>
{
};

TEST_P(MatrixShaperLinkTest, MatchesTheExactTransformWithinOneLevel)
{
    const QString path = kProfiles + QLatin1String(GetParam().name);
    cmsHPROFILE in = cmsOpenProfileFromFile((kProfiles + kLinear).toLocal8Bit().constData(), "r");
    cmsHPROFILE out = cmsOpenProfileFromFile(path.toLocal8Bit().constData(), "r");
    ASSERT_TRUE(in && out) << path.toStdString();
    std::unique_ptr<MatrixShaperLink> link = MatrixShaperLink::create(in, out);
    ASSERT_TRUE(link);
    cmsHPROFILE chain[2] = {in, out};
    cmsHTRANSFORM exact = cmsCreateMultiprofileTransform(chain, 2, TYPE_RGB_16, TYPE_RGB_16, INTENT_PERCEPTUAL,
                                                         cmsFLAGS_HIGHRESPRECALC | cmsFLAGS_NOOPTIMIZE);
    ASSERT_TRUE(exact);
    const std::vector<uint16_t> input = samples();
    std::vector<uint16_t> want = input, got = want;
    cmsDoTransform(exact, want.data(), want.data(), cmsUInt32Number(want.size() / 3));
    link->applyInterleaved(got.data(), got.size() / 3);
    int worst = 0;
    size_t at = 0;
    for (size_t i = 0; i < want.size(); ++i) {
        const int d = std::abs(int(want[i]) - int(got[i]));
        if (d > worst) {
            worst = d;
            at = i;
        }
    }
    const size_t p = at / 3 * 3;
    EXPECT_LE(worst, 1) << GetParam().name << " at " << input[p] << " " << input[p + 1] << " " << input[p + 2]
                        << ": " << want[p] << " " << want[p + 1] << " " << want[p + 2] << " against " << got[p] << " "
                        << got[p + 1] << " " << got[p + 2];

    // The planar form is the same conversion.
    std::vector<uint16_t> rgb = samples();
    const size_t n = rgb.size() / 3;
    std::vector<uint16_t> planes(rgb.size());
    for (size_t i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k)
            planes[k * n + i] = rgb[i * 3 + k];
    link->applyPlanar(planes.data(), n, n);
    for (size_t i = 0; i < n; i += 97)
        for (int k = 0; k < 3; ++k)
            ASSERT_EQ(planes[k * n + i], got[i * 3 + k]);
    cmsDeleteTransform(exact);
    cmsCloseProfile(in);
    cmsCloseProfile(out);
}

INSTANTIATE_TEST_SUITE_P(WorkingSpaces, MatrixShaperLinkTest,
                         ::testing::Values(Space{"Adobe.icm"}, Space{"srgb.icm"}, Space{"ProPhotoRGB.icm"},
                                           Space{"Apple.icm"}, Space{"CIE.icm"},
                                           Space{"ColorMatch.icm"}, Space{"NTSC.icm"}, Space{"PAL.icm"},
                                           Space{"SMPTE-C.icm"}, Space{"WideGamut.icm"}, Space{"bruce.icm"},
                                           Space{"Ekta Space PS 5, Ardelin.icc"}, Space{"Kestravon Linear RGB.icc"}),
                         [](const ::testing::TestParamInfo<Space>& info) {
                             std::string s;
                             for (const char* p = info.param.name; *p && *p != '.'; ++p)
                                 s += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return s;
                         });

TEST(MatrixShaperLink, RefusesAProfileThatIsNoMatrixShaper)
{
    cmsHPROFILE in = cmsOpenProfileFromFile((kProfiles + kLinear).toLocal8Bit().constData(), "r");
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    ASSERT_TRUE(in && lab);
    EXPECT_FALSE(MatrixShaperLink::create(in, lab));
    EXPECT_FALSE(MatrixShaperLink::create(lab, in));
    // L* curves are tabulated.
    cmsHPROFILE lstar = cmsOpenProfileFromFile((kProfiles + "LStar-RGB.icc").toLocal8Bit().constData(), "r");
    ASSERT_TRUE(lstar);
    EXPECT_FALSE(MatrixShaperLink::create(in, lstar));
    EXPECT_TRUE(MatrixShaperLink::create(lstar, in));
    cmsCloseProfile(lstar);
    cmsCloseProfile(lab);
    cmsCloseProfile(in);
}

TEST(MatrixShaperLink, SharedLinkIsBuiltOnceByName)
{
    ICCManager::setSystemHomeFolder(BString(QStringLiteral(LMV_STAGE_DIR "/lib/lumivant/supportfiles")));
    const MatrixShaperLink* a = MatrixShaperLink::shared(kLinear, QStringLiteral("Adobe.icm"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, MatrixShaperLink::shared(kLinear, QStringLiteral("Adobe.icm")));
    EXPECT_NE(a, MatrixShaperLink::shared(kLinear, QStringLiteral("srgb.icm")));
    EXPECT_EQ(MatrixShaperLink::shared(kLinear, QStringLiteral("no-such.icc")), nullptr);
}

} // namespace

// Whole rows go through the link several pixels at once (as wide as the processor takes): each
// pixel comes out as it does alone, bit for bit, for linear and for curved input, planar and
// interleaved, with counts that leave a remainder.
TEST(MatrixShaperLink, ManyPixelsAtOnceEqualOneAtATime)
{
    const std::pair<const char*, const char*> pairs[] = {
        {kLinear, "srgb.icm"}, {kLinear, "ProPhotoRGB.icm"}, {"srgb.icm", "Adobe.icm"}, {"LStar-RGB.icc", kLinear}};
    const std::vector<uint16_t> rgb = samples();
    // Fifteen past a multiple of sixteen: every width of step the link takes has pixels to do.
    const size_t n = (rgb.size() / 3 - 16) / 16 * 16 + 15;
    for (const auto& p : pairs) {
        cmsHPROFILE in = cmsOpenProfileFromFile((kProfiles + p.first).toLocal8Bit().constData(), "r");
        cmsHPROFILE out = cmsOpenProfileFromFile((kProfiles + p.second).toLocal8Bit().constData(), "r");
        ASSERT_TRUE(in && out) << p.first << " " << p.second;
        std::unique_ptr<MatrixShaperLink> link = MatrixShaperLink::create(in, out);
        ASSERT_TRUE(link) << p.first << " " << p.second;
        std::vector<uint16_t> planar(3 * n);
        for (size_t i = 0; i < n; ++i)
            for (int c = 0; c < 3; ++c)
                planar[size_t(c) * n + i] = rgb[3 * i + size_t(c)];
        std::vector<uint16_t> single = planar, interleaved(rgb.begin(), rgb.begin() + ptrdiff_t(3 * n)),
                              alone = interleaved;
        link->applyPlanar(planar.data(), n, n);
        link->applyInterleaved(interleaved.data(), n);
        for (size_t i = 0; i < n; ++i) {
            link->applyPlanar(single.data() + i, 1, n);
            link->applyInterleaved(alone.data() + 3 * i, 1);
        }
        size_t planarDiffer = 0, interleavedDiffer = 0;
        for (size_t i = 0; i < 3 * n; ++i) {
            planarDiffer += planar[i] != single[i];
            interleavedDiffer += interleaved[i] != alone[i];
        }
        EXPECT_EQ(planarDiffer, 0u) << p.first << " to " << p.second;
        EXPECT_EQ(interleavedDiffer, 0u) << p.first << " to " << p.second;
        // The pixels alone agree between the layouts too.
        for (size_t i = 0; i < n && !planarDiffer; ++i)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(single[size_t(c) * n + i], alone[3 * i + size_t(c)]) << i;
        cmsCloseProfile(out);
        cmsCloseProfile(in);
    }
}

// Building a shared link leaves both profiles unlocked (another thread can take them at once),
// and a link refuses an image it cannot work on rather than reading it.
TEST(MatrixShaperLink, BuildingLeavesTheProfilesFreeAndNoImageIsRefused)
{
    ICCManager::setSystemHomeFolder(BString(QStringLiteral(LMV_STAGE_DIR "/lib/lumivant/supportfiles")));
    const MatrixShaperLink* link = MatrixShaperLink::shared(QStringLiteral("srgb.icm"), QStringLiteral("ProPhotoRGB.icm"));
    ASSERT_NE(link, nullptr);
    EXPECT_FALSE(link->apply(nullptr));
    for (const char* name : {"srgb.icm", "ProPhotoRGB.icm"}) {
        BString n(name);
        QSharedPointer<ICCProfile> p = ICCManager::instance()->getProfile(n, nullptr, CM_LCMS);
        ASSERT_TRUE(p) << name;
        auto taken = std::make_shared<std::atomic<bool>>(false);
        std::thread([p, taken] {
            p->lock();
            taken->store(true);
            p->unlock();
        }).detach();
        // A profile left locked holds the test until its own limit ends it.
        while (!taken->load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_TRUE(taken->load()) << name << " is still locked";
    }
}

// A link converts 16-bit images of three channels, every pixel of them, border included, in every
// stripe, planar or interleaved, each as it is alone; an image of 8-bit samples or of fewer than
// three channels is refused and left as it is, whatever its other side.
TEST(MatrixShaperLink, ConvertsOnlySixteenBitImagesOfThreeChannels)
{
    ICCManager::setSystemHomeFolder(BString(QStringLiteral(LMV_STAGE_DIR "/lib/lumivant/supportfiles")));
    const MatrixShaperLink* link = MatrixShaperLink::shared(QStringLiteral("srgb.icm"), QStringLiteral("ProPhotoRGB.icm"));
    ASSERT_NE(link, nullptr);
    const struct
    {
        int channels, bytes, stripes;
        bool taken;
    } formats[] = {{3, 1, 1, false}, {4, 1, 1, false}, {2, 2, 1, false}, {1, 2, 1, false},
                   {3, 2, 1, true},  {3, 2, 2, true}};
    for (const auto& f : formats)
        for (bool planar : {false, true}) {
            SCOPED_TRACE(testing::Message() << f.channels << " channels of " << f.bytes << " bytes in " << f.stripes
                                            << " stripes, " << (planar ? "planar" : "interleaved"));
            // Seven pixels and a border of one: rows of 9 x 6 bytes padded to 64, not whole pixels.
            BImage img(f.stripes, 7, 6, f.channels, f.bytes, planar, 1);
            ASSERT_NE(img.data8, nullptr);
            const BImage* last = img.stripes[img.stripeCount - 1];
            const size_t size = size_t(last->data8 - img.data8) + size_t(last->totalBytes);
            for (size_t i = 0; i < size; ++i)
                img.data8[i] = uint8_t(i * 37 + 11);
            const std::vector<uint8_t> before(img.data8, img.data8 + size);
            EXPECT_EQ(link->apply(&img), f.taken);
            if (!f.taken) {
                EXPECT_TRUE(std::vector<uint8_t>(img.data8, img.data8 + size) == before);
                continue;
            }
            int pixels = 0, differ = 0, changed = 0;
            for (int s = 0; s < img.stripeCount; ++s) {
                const BImage* stripe = img.stripes[s];
                const size_t offset = size_t(stripe->data8 - img.data8) / 2;
                const uint16_t* was = reinterpret_cast<const uint16_t*>(before.data()) + offset;
                const uint16_t* now = img.data16 + offset;
                for (int y = 0; y < stripe->paddedHeight(); ++y)
                    for (int x = 0; x < stripe->paddedWidth(); ++x) {
                        size_t at[3];
                        for (int c = 0; c < 3; ++c)
                            at[c] = size_t(y) * size_t(stripe->rowWords()) +
                                    (planar ? size_t(c) * size_t(stripe->planeWords()) + size_t(x) : size_t(3 * x + c));
                        uint16_t px[3] = {was[at[0]], was[at[1]], was[at[2]]};
                        link->applyInterleaved(px, 1);
                        ++pixels;
                        for (int c = 0; c < 3; ++c) {
                            differ += now[at[c]] != px[c];
                            changed += now[at[c]] != was[at[c]];
                        }
                    }
            }
            EXPECT_EQ(differ, 0);
            EXPECT_GT(changed, pixels);
        }
}

// Building a link, refused or not, keeps nothing of the curves it reversed: a batch builds one
// per photograph. The heap in use after many builds is what it was after a few (a reversed
// curve is some 10 KB: four hundred kept would be megabytes).
TEST(MatrixShaperLink, BuildingManyLinksKeepsNoMemory)
{
    cmsHPROFILE linear = cmsOpenProfileFromFile((kProfiles + kLinear).toLocal8Bit().constData(), "r");
    cmsHPROFILE lstar = cmsOpenProfileFromFile((kProfiles + "LStar-RGB.icc").toLocal8Bit().constData(), "r");
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    ASSERT_TRUE(linear && lstar && srgb);
    const struct {
        const char* what;
        cmsHPROFILE in, out;
        bool built;
    } cases[] = {{"parametric output", lstar, srgb, true}, {"tabulated output", linear, lstar, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto build = [&] {
            for (int i = 0; i < 40; ++i)
                ASSERT_EQ(MatrixShaperLink::create(c.in, c.out) != nullptr, c.built);
        };
        build();
        const size_t before = mallinfo2().uordblks;
        for (int round = 0; round < 10; ++round)
            build();
        const size_t after = mallinfo2().uordblks;
        EXPECT_LT(after, before + 512 * 1024) << "grew by " << (after - before) << " bytes";
    }
    cmsCloseProfile(srgb);
    cmsCloseProfile(lstar);
    cmsCloseProfile(linear);
}

// A link needs two RGB matrix-shapers and an output matrix it can invert: a missing profile, one
// without the colorants or curves of a matrix-shaper, or an output whose colorants lie in a plane
// (two the same) is refused; such colorants are no matter on the input side, which is only
// multiplied.
TEST(MatrixShaperLink, RefusesWhatItCannotLinkOnEitherSide)
{
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHPROFILE flat = cmsCreate_sRGBProfile();
    cmsHPROFILE noCurve = cmsCreate_sRGBProfile();
    cmsHPROFILE noColorant = cmsCreate_sRGBProfile();
    ASSERT_TRUE(srgb && flat && noCurve && noColorant);
    const auto* red = static_cast<const cmsCIEXYZ*>(cmsReadTag(flat, cmsSigRedColorantTag));
    ASSERT_TRUE(red);
    const cmsCIEXYZ same = *red;
    ASSERT_TRUE(cmsWriteTag(flat, cmsSigGreenColorantTag, &same));
    ASSERT_TRUE(cmsWriteTag(noCurve, cmsSigBlueTRCTag, nullptr));
    ASSERT_TRUE(cmsWriteTag(noColorant, cmsSigBlueColorantTag, nullptr));
    // A damaged tag: listed in the profile (so it counts as a matrix-shaper) but not readable.
    auto damaged = [&](cmsTagSignature tag) -> cmsHPROFILE {
        cmsUInt32Number size = 0;
        if (!cmsSaveProfileToMem(srgb, nullptr, &size))
            return nullptr;
        std::vector<unsigned char> bytes(size);
        if (!cmsSaveProfileToMem(srgb, bytes.data(), &size))
            return nullptr;
        auto be32 = [&](size_t at) {
            return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
        };
        for (uint32_t i = 0, n = be32(128); i < n; ++i) {
            const size_t entry = 132 + 12 * size_t(i);
            if (be32(entry) == uint32_t(tag))
                std::memcpy(&bytes[be32(entry + 4)], "zzzz", 4); // its type unknown
        }
        return cmsOpenProfileFromMem(bytes.data(), size);
    };
    cmsHPROFILE badColorant = damaged(cmsSigBlueColorantTag);
    cmsHPROFILE badCurve = damaged(cmsSigBlueTRCTag);
    ASSERT_TRUE(badColorant && badCurve);
    ASSERT_TRUE(cmsIsMatrixShaper(badColorant) && cmsIsMatrixShaper(badCurve));
    const struct {
        const char* what;
        cmsHPROFILE in, out;
        bool built;
    } cases[] = {{"both whole", srgb, srgb, true},
                 {"no input", nullptr, srgb, false},
                 {"no output", srgb, nullptr, false},
                 {"an output without an inverse", srgb, flat, false},
                 {"an input without an inverse", flat, srgb, true},
                 {"an output without a curve", srgb, noCurve, false},
                 {"an input without a curve", noCurve, srgb, false},
                 {"an output without a colorant", srgb, noColorant, false},
                 {"an input without a colorant", noColorant, srgb, false},
                 {"an output with a damaged colorant", srgb, badColorant, false},
                 {"an input with a damaged colorant", badColorant, srgb, false},
                 {"an output with a damaged curve", srgb, badCurve, false},
                 {"an input with a damaged curve", badCurve, srgb, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(MatrixShaperLink::create(c.in, c.out) != nullptr, c.built);
    }
    for (cmsHPROFILE p : {srgb, flat, noCurve, noColorant, badColorant, badCurve})
        cmsCloseProfile(p);
}

// Every writer keeps the colour profile it is given, including those libpng refuses as they are:
// a refusal must never turn into a failed save.
#include <gtest/gtest.h>

#include <lcms2.h>
#include <malloc.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "ImageIO.h"
#include "TempDir.h"

namespace io = lmv::imageio;

namespace {

std::string Photo(const char* name) { return std::string(LMV_TESTDATA_DIR) + "/photos/" + name; }

std::string ReadAll(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// The widespread 3144-byte "sRGB IEC61966-2.1" profile that many cameras and editors embed, and
// that libpng knows as incorrect: astronaut.png carries it.
std::vector<uint8_t> CommonSrgbProfile()
{
    io::Image img;
    io::SourceInfo info;
    std::string error;
    EXPECT_TRUE(io::readImage(Photo("astronaut.png"), img, info, error)) << error;
    EXPECT_EQ(info.iccProfile.size(), 3144u);
    return info.iccProfile;
}

// A wide-gamut profile that is not sRGB, made here.
std::vector<uint8_t> WideProfile()
{
    const cmsCIExyY white = {0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
    cmsToneCurve* curves[3] = {gamma, gamma, gamma};
    cmsHPROFILE p = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(gamma);
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(p, nullptr, &size);
    std::vector<uint8_t> bytes(size);
    cmsSaveProfileToMem(p, bytes.data(), &size);
    cmsCloseProfile(p);
    return bytes;
}

io::Image Picture()
{
    io::Image img;
    EXPECT_TRUE(img.allocate(41, 29, 3, 8));
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width * 3; ++x)
            img.row(y)[x] = uint8_t(x * 7 + y * 13);
    return img;
}

bool HasChunk(const std::string& png, const char* type)
{
    return png.find(std::string(type, 4)) != std::string::npos;
}

}  // namespace

TEST(EmbeddedProfile, EveryWriterSavesTheCommonSrgbProfile)
{
    const std::vector<uint8_t> srgb = CommonSrgbProfile();
    ASSERT_FALSE(srgb.empty());
    TempDir dir;
    const io::Image img = Picture();
    struct Case {
        const char* name;
        io::FileType type;
    } cases[] = {{"p.png", io::FileType::Png},
                 {"p.jpg", io::FileType::Jpeg},
                 {"p.tif", io::FileType::Tiff},
                 {"p.bmp", io::FileType::Bmp}};
    for (const Case& c : cases) {
        io::WriteOptions options;
        options.iccProfile = srgb;
        std::string error;
        ASSERT_TRUE(io::writeImage(dir / c.name, img, c.type, options, error)) << c.name << ": " << error;
        io::Image back;
        io::SourceInfo info;
        ASSERT_TRUE(io::readImage(dir / c.name, back, info, error)) << c.name << ": " << error;
        EXPECT_EQ(back.width, img.width) << c.name;
        if (c.type == io::FileType::Png) {
            // Said by the sRGB chunk, the standard form of that colour space, and untouched pixels.
            const std::string bytes = ReadAll(dir / c.name);
            EXPECT_TRUE(HasChunk(bytes, "sRGB")) << c.name;
            EXPECT_FALSE(HasChunk(bytes, "iCCP")) << c.name;
            EXPECT_EQ(back.pixels, img.pixels);
        } else {
            EXPECT_EQ(info.iccProfile, srgb) << c.name;
        }
    }
}

// The built-in sRGB profile is a whole RGB profile, dated 2000-01-01 so that two saves of one picture
// give the same bytes, and it stands for sRGB: a conversion to sRGB leaves the pixels as they are.
TEST(EmbeddedProfile, TheBuiltInSrgbProfileIsAFixedUsableSrgbProfile)
{
    const std::vector<uint8_t> icc = io::builtinSrgbProfile();
    ASSERT_GE(icc.size(), 128u);
    EXPECT_EQ(io::builtinSrgbProfile(), icc);
    const uint32_t declared = uint32_t(icc[0]) << 24 | uint32_t(icc[1]) << 16 | uint32_t(icc[2]) << 8 | icc[3];
    EXPECT_EQ(declared, icc.size());
    EXPECT_EQ(std::string(icc.begin() + 36, icc.begin() + 40), "acsp");
    const std::vector<uint8_t> date(icc.begin() + 24, icc.begin() + 36);
    EXPECT_EQ(date, (std::vector<uint8_t>{0x07, 0xD0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(std::vector<uint8_t>(icc.begin() + 84, icc.begin() + 100), std::vector<uint8_t>(16, 0));
    EXPECT_TRUE(io::isUsableRgbProfile(icc));

    io::Image img = Picture();
    const auto before = img.pixels;
    std::string error;
    ASSERT_TRUE(io::convertProfile(img, icc, {}, error)) << error;
    ASSERT_EQ(img.pixels.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i)
        ASSERT_LE(std::abs(int(img.pixels[i]) - int(before[i])), 1) << "sample " << i;
}

// A BMP's profile is embedded only when its colour space says so ('MBED'): the same header naming a
// linked profile or sRGB carries no profile, though its profile fields still point into the file.
TEST(EmbeddedProfile, ABmpProfileIsReadOnlyWhenTheHeaderSaysItIsEmbedded)
{
    const std::vector<uint8_t> wide = WideProfile();
    TempDir dir;
    io::WriteOptions options;
    options.iccProfile = wide;
    std::string error;
    ASSERT_TRUE(io::writeImage(dir / "p.bmp", Picture(), io::FileType::Bmp, options, error)) << error;
    const std::string bytes = ReadAll(dir / "p.bmp");
    ASSERT_GE(bytes.size(), size_t(14 + 124));
    ASSERT_EQ(bytes.substr(14 + 56, 4), std::string("DEBM", 4)) << "the writer embeds it";
    for (const char* space : {"DEBM", "KNIL", "BGRs"}) {  // 'MBED', 'LINK', 'sRGB' as little-endian words
        SCOPED_TRACE(space);
        std::string changed = bytes;
        changed.replace(14 + 56, 4, space, 4);
        {
            std::ofstream f(dir / "q.bmp", std::ios::binary | std::ios::trunc);
            f.write(changed.data(), std::streamsize(changed.size()));
        }
        io::Image back;
        io::SourceInfo info;
        ASSERT_TRUE(io::readImage(dir / "q.bmp", back, info, error)) << error;
        if (std::string(space) == "DEBM")
            EXPECT_EQ(info.iccProfile, wide);
        else
            EXPECT_TRUE(info.iccProfile.empty());
    }
}

TEST(EmbeddedProfile, PngKeepsProfilesItTakesAndMendsThoseItRefuses)
{
    TempDir dir;
    const io::Image img = Picture();
    const std::vector<uint8_t> wide = WideProfile();
    // Four bytes more than its header says: libpng refuses the length, lcms reads it fine.
    std::vector<uint8_t> padded = wide;
    padded.insert(padded.end(), 4, 0);

    struct Case {
        const char* name;
        std::vector<uint8_t> profile;
    } cases[] = {{"wide", wide}, {"padded", padded}};
    for (const Case& c : cases) {
        io::WriteOptions options;
        options.iccProfile = c.profile;
        std::string error;
        const std::string path = dir / (std::string(c.name) + ".png");
        ASSERT_TRUE(io::writeImage(path, img, io::FileType::Png, options, error)) << c.name << ": " << error;
        io::Image back;
        io::SourceInfo info;
        ASSERT_TRUE(io::readImage(path, back, info, error)) << c.name << ": " << error;
        ASSERT_FALSE(info.iccProfile.empty()) << c.name;
        // The same colour space, whatever the bytes: the profile's colorants survive.
        cmsHPROFILE a = cmsOpenProfileFromMem(wide.data(), cmsUInt32Number(wide.size()));
        cmsHPROFILE b = cmsOpenProfileFromMem(info.iccProfile.data(), cmsUInt32Number(info.iccProfile.size()));
        ASSERT_TRUE(a && b) << c.name;
        const auto* ra = static_cast<const cmsCIEXYZ*>(cmsReadTag(a, cmsSigRedColorantTag));
        const auto* rb = static_cast<const cmsCIEXYZ*>(cmsReadTag(b, cmsSigRedColorantTag));
        ASSERT_TRUE(ra && rb) << c.name;
        EXPECT_NEAR(ra->X, rb->X, 1e-4) << c.name;
        EXPECT_NEAR(ra->Y, rb->Y, 1e-4) << c.name;
        cmsCloseProfile(a);
        cmsCloseProfile(b);
        EXPECT_EQ(back.pixels, img.pixels) << c.name;
    }
}

TEST(EmbeddedProfile, PngRefusesAProfileNothingCanRead)
{
    TempDir dir;
    io::WriteOptions options;
    options.iccProfile.assign(300, 0x5a);
    std::string error;
    EXPECT_FALSE(io::writeImage(dir / "x.png", Picture(), io::FileType::Png, options, error));
    EXPECT_NE(error.find("colour profile"), std::string::npos) << error;
    EXPECT_TRUE(dir.entries().empty());
}

namespace {

// The bytes the allocator has handed out and not had back.
size_t HeapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

}  // namespace

// Every use of a profile gives back what it took, on success and on refusal alike: a long batch
// converts photograph after photograph in one process.
TEST(EmbeddedProfile, RepeatedConversionsAndChecksKeepNoMemory)
{
    {
        const size_t before = HeapInUse();
        std::vector<uint8_t> probe(size_t(8) << 20, 1);
        if (HeapInUse() < before + probe.size())
            GTEST_SKIP() << "the allocator gives no figures of its heap (a sanitizer's)";
    }
    const std::vector<uint8_t> wide = WideProfile();
    const std::vector<uint8_t> unusable(300, 0x5a);
    struct Case {
        const char* name;
        std::function<void()> use;
    } cases[] = {
        {"usable", [&] { EXPECT_TRUE(io::isUsableRgbProfile(wide)); }},
        {"not usable", [&] { EXPECT_FALSE(io::isUsableRgbProfile(unusable)); }},
        {"converted", [&] {
             io::Image img = Picture();
             std::string error;
             EXPECT_TRUE(io::convertProfile(img, wide, {}, error)) << error;
         }},
        {"refused", [&] {
             io::Image img = Picture();
             std::string error;
             EXPECT_FALSE(io::convertProfile(img, {}, unusable, error));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.use();  // whatever is made once for good
        const size_t start = HeapInUse();
        for (int i = 0; i < 300; ++i)
            c.use();
        // An open profile alone takes some kilobytes: 300 of them kept are far over this.
        EXPECT_LT(HeapInUse(), start + (size_t(64) << 10));
    }
}

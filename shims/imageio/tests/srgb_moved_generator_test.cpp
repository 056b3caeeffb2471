// The build-time generator of the colours lcms moves between the common sRGB profile and the
// built-in one: what the build compiles in is what it writes, and where it cannot do its work it
// fails with the reason and leaves no table behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <lcms2.h>
#include <png.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "ImageIO.h"
#include "TempDir.h"

namespace {

std::string fileText(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

struct Outcome {
    int status = -1;  // the exit status, -1 when the program did not exit by itself
    std::string err;
};

// `fileLimit`: the most bytes the generator may write to a file (0: no limit of the test's).
Outcome runGenerator(const std::vector<std::string>& args, const std::string& errPath, rlim_t fileLimit = 0)
{
    Outcome r;
    const pid_t child = fork();
    if (child == 0) {
        const int fd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || dup2(fd, 2) < 0)
            _exit(127);
        if (fileLimit) {
            // A write past the limit fails with EFBIG, as on a disk that is full.
            signal(SIGXFSZ, SIG_IGN);
            const struct rlimit limit = {fileLimit, fileLimit};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                _exit(127);
        }
        std::vector<char*> argv{const_cast<char*>(LMV_GEN_SRGB_MOVED)};
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status))
        r.status = WEXITSTATUS(status);
    r.err = fileText(errPath);
    return r;
}

const std::string kPhoto = std::string(LMV_TESTDATA_DIR) + "/photos/astronaut.png";

// The numbers of the table `name` in the generated text, as written between its braces.
std::vector<std::string> tableText(const std::string& text, const std::string& name)
{
    std::vector<std::string> items;
    const size_t at = text.find(name + "[] = {");
    if (at == std::string::npos)
        return items;
    const size_t from = at + name.size() + 6, to = text.find("\n};", from);
    std::string item;
    for (size_t i = from; i < to && to != std::string::npos; ++i) {
        const char c = text[i];
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == 'x' || c == 'u' || c == 'l') {
            item += c;
        } else if (!item.empty()) {
            items.push_back(item);
            item.clear();
        }
    }
    return items;
}

// Each red << 8 | green whose blues lcms's 8-bit transform moves (as the conversion makes it between
// two sRGBs, three samples), with the moved blues as four words of bits.
std::map<unsigned, std::array<uint64_t, 4>> movedByLcms(const std::vector<uint8_t>& from, const std::vector<uint8_t>& to)
{
    cmsHPROFILE a = from.empty() ? cmsCreate_sRGBProfile() : cmsOpenProfileFromMem(from.data(), cmsUInt32Number(from.size()));
    cmsHPROFILE b = to.empty() ? cmsCreate_sRGBProfile() : cmsOpenProfileFromMem(to.data(), cmsUInt32Number(to.size()));
    cmsHTRANSFORM t = cmsCreateTransform(a, TYPE_RGB_8, b, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC,
                                         cmsFLAGS_COPY_ALPHA | cmsFLAGS_BLACKPOINTCOMPENSATION);
    std::map<unsigned, std::array<uint64_t, 4>> moved;
    std::vector<uint8_t> in(256 * 3), out(in.size());
    for (unsigned rg = 0; t && rg < 65536; ++rg) {
        for (unsigned blue = 0; blue < 256; ++blue) {
            in[blue * 3] = uint8_t(rg >> 8);
            in[blue * 3 + 1] = uint8_t(rg);
            in[blue * 3 + 2] = uint8_t(blue);
        }
        cmsDoTransform(t, in.data(), out.data(), 256);
        for (unsigned blue = 0; blue < 256; ++blue)
            if (in[blue * 3] != out[blue * 3] || in[blue * 3 + 1] != out[blue * 3 + 1] || in[blue * 3 + 2] != out[blue * 3 + 2])
                moved[rg][blue / 64] |= uint64_t(1) << (blue % 64);
    }
    if (t)
        cmsDeleteTransform(t);
    cmsCloseProfile(a);
    cmsCloseProfile(b);
    return moved;
}

}  // namespace

TEST(SrgbMovedGenerator, WritesTheTableTheBuildCompiles)
{
    TempDir dir;
    const Outcome r = runGenerator({kPhoto, dir / "moved.inc"}, dir / "err");
    ASSERT_EQ(r.status, 0) << r.err;
    // A build step says nothing when it goes well: not even libpng's warning of the profile.
    EXPECT_EQ(r.err, "");
    const std::string made = fileText(dir / "moved.inc");
    EXPECT_NE(made.find("kBuiltMovedIn[]"), std::string::npos);
    EXPECT_NE(made.find("kBuiltMovedOut[]"), std::string::npos);
    EXPECT_EQ(made, fileText(LMV_SRGB_MOVED_BUILT));
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"err", "moved.inc"}));
}

// What the table says: the lcms it was made with, the photograph's profile byte for byte, and each
// way the reds and greens whose blues lcms moves, every one of them and only those.
TEST(SrgbMovedGenerator, TheTableIsTheProfileAndTheColoursLcmsMoves)
{
    TempDir dir;
    const Outcome r = runGenerator({kPhoto, dir / "moved.inc"}, dir / "err");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string made = fileText(dir / "moved.inc");
    EXPECT_NE(made.find("constexpr int kBuiltMovedLcms = " + std::to_string(cmsGetEncodedCMMversion()) + ";\n"),
              std::string::npos);
    lmv::imageio::Image img;
    lmv::imageio::SourceInfo info;
    std::string error;
    ASSERT_TRUE(lmv::imageio::readImage(kPhoto, img, info, error)) << error;
    ASSERT_EQ(info.iccProfile.size(), 3144u);
    std::vector<uint8_t> profile;
    for (const std::string& v : tableText(made, "kBuiltMovedProfile"))
        profile.push_back(uint8_t(std::stoul(v)));
    EXPECT_TRUE(profile == info.iccProfile) << profile.size() << " bytes";
    const struct {
        const char* name;
        std::vector<uint8_t> from, to;
    } ways[] = {{"kBuiltMovedIn", info.iccProfile, {}}, {"kBuiltMovedOut", {}, info.iccProfile}};
    for (const auto& w : ways) {
        SCOPED_TRACE(w.name);
        const std::vector<std::string> items = tableText(made, w.name);
        ASSERT_EQ(items.size() % 5, 0u);
        std::map<unsigned, std::array<uint64_t, 4>> table;
        for (size_t i = 0; i < items.size(); i += 5)
            for (int k = 0; k < 4; ++k)
                table[unsigned(std::stoul(items[i]))][size_t(k)] = std::stoull(items[i + 1 + size_t(k)], nullptr, 16);
        EXPECT_EQ(table.size(), items.size() / 5) << "a red and green twice";
        const auto lcms = movedByLcms(w.from, w.to);
        ASSERT_FALSE(lcms.empty());
        EXPECT_TRUE(table == lcms) << table.size() << " rows against lcms's " << lcms.size();
    }
}

// A PNG of 2 x 2 pixels of `colourType` carrying `icc` under `name`; `rows` holds its two rows of
// `rowBytes` each.
bool pngWithProfile(const std::string& path, int colourType, const char* name, const std::vector<uint8_t>& icc,
                    const png_byte* rows, size_t rowBytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, 2, 2, 8, colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_iCCP(png, info, name, PNG_COMPRESSION_TYPE_BASE, icc.data(), png_uint_32(icc.size()));
    png_write_info(png, info);
    png_bytep pointers[2] = {const_cast<png_bytep>(rows), const_cast<png_bytep>(rows + rowBytes)};
    png_write_image(png, pointers);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}

// A grey PNG of 2 x 2 pixels carrying a grey profile: no RGB transform is made from it.
bool greyPngWithGreyProfile(const std::string& path)
{
    cmsToneCurve* curve = cmsBuildGamma(nullptr, 2.2);
    cmsHPROFILE grey = cmsCreateGrayProfile(cmsD50_xyY(), curve);
    cmsFreeToneCurve(curve);
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(grey, nullptr, &size);
    std::vector<uint8_t> icc(size);
    cmsSaveProfileToMem(grey, icc.data(), &size);
    cmsCloseProfile(grey);
    const png_byte rows[2][2] = {{0, 80}, {160, 240}};
    return pngWithProfile(path, PNG_COLOR_TYPE_GRAY, "grey", icc, rows[0], 2);
}

TEST(SrgbMovedGenerator, FailsWithTheReasonAndWritesNothing)
{
    TempDir photos;
    const std::string grey = photos / "grey.png";
    ASSERT_TRUE(greyPngWithGreyProfile(grey));
    TempDir dir;
    ASSERT_EQ(mkdir((dir / "taken").c_str(), 0700), 0);
    const std::string noProfile = std::string(LMV_TESTDATA_DIR) + "/photos/camera.png";
    const struct {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string says;
        rlim_t fileLimit = 0;
    } cases[] = {
        {"no folder", {kPhoto, dir / "missing/moved.inc"}, 1, "gen_srgb_moved: cannot write " + (dir / "missing/moved.inc")},
        {"a folder in the way", {kPhoto, dir / "taken"}, 1, "gen_srgb_moved: cannot write " + (dir / "taken")},
        {"photo without a profile", {noProfile, dir / "moved.inc"}, 1,
         "gen_srgb_moved: " + noProfile + " carries no colour profile"},
        {"no photo", {dir / "none.png", dir / "moved.inc"}, 1, "carries no colour profile"},
        {"a profile no RGB transform is made from", {grey, dir / "moved.inc"}, 1,
         "gen_srgb_moved: no transform or no colour moved (kBuiltMovedIn)"},
        {"one argument", {kPhoto}, 2, "usage: gen_srgb_moved PHOTO.png OUT.inc"},
        // The disk full under its last bytes, those the close writes.
        {"the last bytes not written", {kPhoto, dir / "moved.inc"}, 1, "gen_srgb_moved: cannot write " + (dir / "moved.inc"),
         rlim_t(fileText(LMV_SRGB_MOVED_BUILT).size() - 1)},
        // Room for the message, not for the table's first block.
        {"most not written", {kPhoto, dir / "moved.inc"}, 1, "gen_srgb_moved: cannot write " + (dir / "moved.inc"), 4096},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome r = runGenerator(c.args, dir / "err", c.fileLimit);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"err", "taken"}));
    }
}

// The generator's table is only as good as its buffers: run with every heap block ending at a
// page nothing may touch, a read or write past the end of one stops it. The table it writes so is
// the build's.
TEST(SrgbMovedGenerator, StaysInsideItsBuffers)
{
    TempDir dir;
    const std::string out = dir / "moved.inc", err = dir / "err";
    const pid_t child = fork();
    if (child == 0) {
        const int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || dup2(fd, 2) < 0)
            _exit(127);
        setenv("LD_PRELOAD", LMV_FENCED_ALLOC, 1);
        execl(LMV_GEN_SRGB_MOVED, LMV_GEN_SRGB_MOVED, kPhoto.c_str(), out.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << ": "
                                   << fileText(err);
    ASSERT_EQ(WEXITSTATUS(status), 0) << fileText(err);
    EXPECT_EQ(fileText(err).find("cannot be preloaded"), std::string::npos) << fileText(err);
    EXPECT_EQ(fileText(out), fileText(LMV_SRGB_MOVED_BUILT));
}

namespace {

// An RGB PNG of 2 x 2 pixels carrying `icc`.
bool rgbPngWithProfile(const std::string& path, const std::vector<uint8_t>& icc)
{
    const png_byte rows[2][6] = {{0, 80, 160, 240, 1, 2}, {3, 4, 5, 6, 7, 8}};
    return pngWithProfile(path, PNG_COLOR_TYPE_RGB, "made", icc, rows[0], 6);
}

// sRGB's primaries and white with sRGB's curve but for one channel's, of gamma `gamma`: a colour
// then moves in that channel alone.
std::vector<uint8_t> srgbWithOneCurve(int channel, double gamma)
{
    const cmsCIExyY d65 = {0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
    const cmsFloat64Number p[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    cmsToneCurve* srgb = cmsBuildParametricToneCurve(nullptr, 4, p);
    cmsToneCurve* other = cmsBuildGamma(nullptr, gamma);
    cmsToneCurve* curves[3] = {srgb, srgb, srgb};
    curves[channel] = other;
    cmsHPROFILE profile = cmsCreateRGBProfile(&d65, &primaries, curves);
    cmsFreeToneCurve(srgb);
    cmsFreeToneCurve(other);
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    std::vector<uint8_t> icc(size);
    cmsSaveProfileToMem(profile, icc.data(), &size);
    cmsCloseProfile(profile);
    return icc;
}

}  // namespace

// A colour moved in any one sample is moved: profiles whose red, green or blue alone differ from
// sRGB's give each way's table of exactly the colours lcms moves.
TEST(SrgbMovedGenerator, AColourMovedInAnyOneSampleIsInTheTable)
{
    TempDir dir;
    for (int channel = 0; channel < 3; ++channel) {
        SCOPED_TRACE(testing::Message() << "only sample " << channel << " differs");
        const std::vector<uint8_t> icc = srgbWithOneCurve(channel, 2.3);
        const std::string photo = dir / "photo.png";
        ASSERT_TRUE(rgbPngWithProfile(photo, icc));
        const Outcome r = runGenerator({photo, dir / "moved.inc"}, dir / "err");
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string made = fileText(dir / "moved.inc");
        const struct {
            const char* name;
            std::vector<uint8_t> from, to;
        } ways[] = {{"kBuiltMovedIn", icc, {}}, {"kBuiltMovedOut", {}, icc}};
        for (const auto& w : ways) {
            SCOPED_TRACE(w.name);
            const std::vector<std::string> items = tableText(made, w.name);
            ASSERT_EQ(items.size() % 5, 0u);
            std::map<unsigned, std::array<uint64_t, 4>> table;
            for (size_t i = 0; i < items.size(); i += 5)
                for (int k = 0; k < 4; ++k)
                    table[unsigned(std::stoul(items[i]))][size_t(k)] = std::stoull(items[i + 1 + size_t(k)], nullptr, 16);
            const auto lcms = movedByLcms(w.from, w.to);
            ASSERT_FALSE(lcms.empty());
            EXPECT_TRUE(table == lcms) << table.size() << " rows against lcms's " << lcms.size();
        }
    }
}

// Every transform and profile the generator makes of lcms it gives back, when it writes its table
// and when the photograph's profile gives it nothing to write.
TEST(SrgbMovedGenerator, GivesBackEveryTransformAndProfileItMakes)
{
    TempDir photos;
    const std::string grey = photos / "grey.png";
    ASSERT_TRUE(greyPngWithGreyProfile(grey));
    const struct {
        const char* name;
        std::string photo;
        int status;
        bool transforms;  // whether any transform is made
    } cases[] = {{"the table written", kPhoto, 0, true}, {"no RGB transform from the profile", grey, 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string out = dir / "moved.inc", err = dir / "err", handles = dir / "handles";
        const pid_t child = fork();
        if (child == 0) {
            const int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd < 0 || dup2(fd, 2) < 0)
                _exit(127);
            setenv("LD_PRELOAD", LMV_LCMS_HANDLES, 1);
            setenv("LMV_LCMS_HANDLES_FILE", handles.c_str(), 1);
            execl(LMV_GEN_SRGB_MOVED, LMV_GEN_SRGB_MOVED, c.photo.c_str(), out.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << fileText(err);
        EXPECT_EQ(WEXITSTATUS(status), c.status) << fileText(err);
        long made = -1, deleted = -1, opened = -1, closed = -1;
        ASSERT_EQ(std::sscanf(fileText(handles).c_str(), "transforms %ld %ld profiles %ld %ld", &made, &deleted,
                              &opened, &closed),
                  4)
            << "the counts: '" << fileText(handles) << "'";
        EXPECT_EQ(made > 0, c.transforms) << made;
        EXPECT_EQ(deleted, made);
        EXPECT_GT(opened, 0);
        EXPECT_EQ(closed, opened);
    }
}

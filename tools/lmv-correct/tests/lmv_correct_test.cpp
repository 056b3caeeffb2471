// The staged lmv-correct program run as a user runs it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DamagedPhotos.h"
#include "ImageIO.h"
#include "MalformedFiles.h"
#include "RunProgram.h"

namespace io = lmv::imageio;

namespace {

std::string Photo(const char* name) { return std::string(LMV_TESTDATA_DIR) + "/photos/" + name; }

using testrun::Outcome;
using testrun::ReadAll;

struct LmvCorrect : ::testing::Test {
    std::string dir;
    void SetUp() override
    {
        char tmpl[] = "/tmp/lmv-correct-XXXXXX";
        dir = mkdtemp(tmpl);
    }
    void TearDown() override { std::error_code ec; std::filesystem::remove_all(dir, ec); }

    // The log of platform mode goes to the test's folder, not the user's.
    Outcome run(const std::vector<std::string>& args)
    {
        return testrun::Run(std::string(LMV_STAGE_DIR) + "/bin/lmv-correct", args, dir,
                            {{"XDG_DATA_HOME", dir + "/.data"}});
    }
};

TEST_F(LmvCorrect, CorrectsAndReportsJson)
{
    const Outcome r = run({"--json", "--threads", "1", "--preset", "2", "--mask", "0x83", Photo("coffee.png"),
                       dir + "/out.tif"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.err.empty()) << r.err;
    ASSERT_FALSE(r.out.empty());
    EXPECT_EQ(r.out.front(), '{');
    EXPECT_EQ(r.out.find('\n'), r.out.size() - 1);  // one object on one line
    for (const char* key : {"\"status\":{\"core\":", "\"noise\":", "\"face_beautification\":", "\"red_eye\":",
                            "\"failure_bits\":", "\"feature_mask\":131", "\"apply_result\":", "\"fae_face_count\":",
                            "\"fae_faces\":[", "\"abnormal_tint\":[", "\"noise_detected\":{", "\"analysis_status\":",
                            "\"auto_strength\":"})
        EXPECT_NE(r.out.find(key), std::string::npos) << key << " in " << r.out;
    io::Image img;
    std::string error;
    ASSERT_TRUE(io::readImage(dir + "/out.tif", img, error)) << error;
    EXPECT_EQ(img.width, 600);
    EXPECT_EQ(img.bitsPerSample, 8);
}

// A picture wider than high, with and without alpha: the report gives its width and its height
// each as they are, and the red-eye analysis is handed the picture's own pixel size and rows (a
// stand-in in front of the engine's entry records the call).
TEST_F(LmvCorrect, TheReportAndTheRedEyeAnalysisTakeThePicturesOwnGeometry)
{
    const struct {
        int channels;
        int bytes;  // a pixel
    } cases[] = {{3, 3}, {4, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.channels);
        io::Image img;
        ASSERT_TRUE(img.allocate(240, 160, c.channels, 8));
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width * c.channels; ++x)
                img.row(y)[x] = uint8_t(40 + (7 * x + 11 * y) % 180);
        std::string error;
        const std::string in = dir + "/wide" + std::to_string(c.channels) + ".png";
        ASSERT_TRUE(io::writeImage(in, img, io::FileType::Png, io::WriteOptions(), error)) << error;
        const std::string calls = dir + "/red-eye-calls";
        std::filesystem::remove(calls);
        const Outcome r = testrun::Run(std::string(LMV_STAGE_DIR) + "/bin/lmv-correct",
                                       {"--json", "--mask", "0x8", in, dir + "/out.png"}, dir,
                                       {{"XDG_DATA_HOME", dir + "/.data"}, {"LD_PRELOAD", LMV_RED_EYE_CALL},
                                        {"LMV_TEST_RED_EYE_CALL", calls}});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("\"width\":240,\"height\":160,"), std::string::npos) << r.out;
        // The engine takes four bytes a pixel with alpha, three without; its rows are the file's.
        const std::string format = c.channels == 4 ? "21" : "5";
        EXPECT_EQ(ReadAll(calls), "240 160 " + std::to_string(240 * c.bytes) + " " + std::to_string(c.bytes) + " " +
                                      format + "\n")
            << "width, height, row stride, bytes a pixel and format code handed to the red-eye analysis";
    }
}

// A neutral photograph (a grey copy of a real one) and the same photograph with a strong warm cast:
// only the cast one is reported, by every mode but the conservative one (whose warm-image exit
// leaves a picture with green and blue below red alone); the automatic strength is a number.
TEST_F(LmvCorrect, ReportsAbnormalTintPerModeAndTheAutomaticStrength)
{
    io::Image photo;
    std::string error;
    ASSERT_TRUE(io::readImage(Photo("chelsea.png"), photo, error)) << error;
    struct Case {
        const char* name;
        float green, blue;
        const char* expected;
    } cases[] = {{"neutral.png", 1.0f, 1.0f, "\"abnormal_tint\":[false,false,false,false]"},
                 {"warm.png", 0.85f, 0.7f, "\"abnormal_tint\":[true,true,false,true]"}};
    for (const Case& c : cases) {
        io::Image img = photo;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                uint8_t* p = img.row(y) + size_t(x) * img.bytesPerPixel();
                const int grey = (p[0] * 299 + p[1] * 587 + p[2] * 114) / 1000;
                p[0] = uint8_t(grey);
                p[1] = uint8_t(grey * c.green);
                p[2] = uint8_t(grey * c.blue);
            }
        const std::string in = dir + "/" + c.name;
        ASSERT_TRUE(io::writeImage(in, img, io::FileType::Png, io::WriteOptions(), error)) << error;
        for (const char* threads : {"1", "4"}) {
            const Outcome r = run({"--json", "--threads", threads, in, dir + "/out.png"});
            ASSERT_EQ(r.status, 0) << r.err;
            EXPECT_NE(r.out.find(c.expected), std::string::npos) << c.name << ": " << r.out;
            const size_t at = r.out.find("\"auto_strength\":");
            ASSERT_NE(at, std::string::npos);
            const char next = r.out[at + 16];
            EXPECT_TRUE(next == '-' || (next >= '0' && next <= '9')) << r.out;
        }
    }
}

TEST_F(LmvCorrect, KeepsSixteenBitsAndWritesEveryType)
{
    struct Case {
        const char* in;
        const char* out;
        int bits;
    } cases[] = {{"coffee_rgb16.tif", "a.tif", 16}, {"coffee_rgb16.tif", "b.png", 16},
                 {"rocket.jpg", "c.jpg", 8},        {"chelsea.png", "d.jpeg", 8}};
    for (const Case& c : cases) {
        const Outcome r = run({Photo(c.in), dir + "/" + c.out});
        ASSERT_EQ(r.status, 0) << c.in << ": " << r.err;
        EXPECT_TRUE(r.out.empty());
        io::Image img;
        std::string error;
        ASSERT_TRUE(io::readImage(dir + "/" + c.out, img, error)) << error;
        EXPECT_EQ(img.bitsPerSample, c.bits) << c.out;
    }
}

// A photograph in another colour space than sRGB (ProPhoto RGB, as lmv-development writes) is
// taken to sRGB first, as the platform takes it: corrected, it is the sRGB photograph corrected,
// not one with shifted hues and lost saturation.
TEST_F(LmvCorrect, EmbeddedProfilesAreHonoured)
{
    io::Image photo;
    std::string error;
    ASSERT_TRUE(io::readImage(Photo("coffee_rgb16.tif"), photo, error)) << error;
    const std::string prophotoPath = std::string(LMV_STAGE_DIR) + "/lib/lumivant/supportfiles/Profiles/ProPhotoRGB.icm";
    const std::string bytes = ReadAll(prophotoPath);
    ASSERT_FALSE(bytes.empty()) << prophotoPath;
    const std::vector<uint8_t> prophoto(bytes.begin(), bytes.end());
    io::Image wide = photo;
    ASSERT_TRUE(io::convertProfile(wide, {}, prophoto, error)) << error;
    io::WriteOptions tagged;
    tagged.iccProfile = prophoto;
    ASSERT_TRUE(io::writeImage(dir + "/prophoto.tif", wide, io::FileType::Tiff, tagged, error)) << error;

    const Outcome plain = run({Photo("coffee_rgb16.tif"), dir + "/plain.tif"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    const Outcome fromWide = run({dir + "/prophoto.tif", dir + "/wide.tif"});
    ASSERT_EQ(fromWide.status, 0) << fromWide.err;
    io::Image a, b;
    ASSERT_TRUE(io::readImage(dir + "/plain.tif", a, error)) << error;
    ASSERT_TRUE(io::readImage(dir + "/wide.tif", b, error)) << error;
    ASSERT_EQ(a.width, b.width);
    ASSERT_EQ(a.height, b.height);
    ASSERT_EQ(a.bitsPerSample, 16);
    ASSERT_EQ(b.bitsPerSample, 16);
    double sum = 0;
    size_t n = 0;
    for (int y = 0; y < a.height; ++y) {
        const auto* pa = reinterpret_cast<const uint16_t*>(a.row(y));
        const auto* pb = reinterpret_cast<const uint16_t*>(b.row(y));
        for (int i = 0; i < a.width * a.channels; ++i, ++n)
            sum += std::abs(int(pa[i]) - int(pb[i])) / 257.0;
    }
    const double mean = sum / double(n);
    std::printf("corrected from ProPhoto RGB against from sRGB: %.2f levels on average\n", mean);
    EXPECT_LT(mean, 1.5);
}

// A camera raw is refused in both modes with what it is, not with what the image reading makes
// of its TIFF structure or its preview; a photograph under a raw's name is what it holds.
TEST_F(LmvCorrect, CameraRawsAreRefusedWithTheReasonInBothModes)
{
    std::filesystem::copy_file(Photo("coffee_rgb16.tif"), dir + "/shot.dng");
    std::ofstream(dir + "/shot.raf", std::ios::binary) << "FUJIFILMCCD-RAW 0201FF383501";
    std::filesystem::copy_file(Photo("rocket.jpg"), dir + "/renamed.nef");
    for (const bool platform : {false, true}) {
        for (const char* name : {"shot.dng", "shot.raf"}) {
            const std::string in = dir + "/" + name, out = dir + "/out.jpg";
            std::vector<std::string> args{in, out};
            if (platform)
                args.insert(args.begin(), "--platform");
            const Outcome r = run(args);
            EXPECT_EQ(r.status, 1) << name << " " << platform;
            EXPECT_EQ(r.err, "lmv-correct: '" + in +
                                 "' is a camera raw file: open it in LumivantOmnis or develop it with lmv-develop first\n")
                << platform;
            EXPECT_FALSE(std::filesystem::exists(out));
        }
        std::vector<std::string> args{dir + "/renamed.nef", dir + "/renamed.jpg"};
        if (platform)
            args.insert(args.begin(), "--platform");
        const Outcome r = run(args);
        EXPECT_EQ(r.status, 0) << platform << ": " << r.err;
    }
}

TEST_F(LmvCorrect, BadInvocationsFailWithOneLineAndKeepTheOutput)
{
    const std::string out = dir + "/existing.png";
    {
        std::ofstream f(out, std::ios::binary);
        f << "keep me";
    }
    std::ofstream(dir + "/broken.png", std::ios::binary) << "\x89PNG\r\n\x1a\n broken";
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus", Photo("coffee.png"), out},
        {"--threads", "2", Photo("coffee.png"), out},
        {"--mask", "zz", Photo("coffee.png"), out},
        {"--preset", "x", Photo("coffee.png"), out},
        {"--preset"},
        {Photo("coffee.png")},
        {Photo("coffee.png"), out, "extra"},
        {dir + "/missing.png", out},
        {dir + "/broken.png", out},
        {Photo("coffee.png"), dir + "/out.xyz"},
        {Photo("coffee.png"), dir + "/no/such/dir/out.png"},
    };
    for (const auto& args : cases) {
        const Outcome r = run(args);
        EXPECT_NE(r.status, 0) << args[0];
        EXPECT_EQ(r.err.rfind("lmv-correct: ", 0), 0u) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
        EXPECT_TRUE(r.out.empty());
        EXPECT_EQ(ReadAll(out), "keep me");
    }
    // Nothing but the two files this test made is left in the folder.
    const Outcome ls = run({"--json"});
    EXPECT_NE(ls.status, 0);
    EXPECT_EQ(std::system(("test $(ls -A '" + dir + "' | wc -l) -eq 2").c_str()), 0);
}

// Small malformed files in both modes: each is refused with the reader's reason in one line and a
// failure status, quickly and without a crash (the GIF cut in its colour table crashed both modes),
// and the existing output is kept.
TEST_F(LmvCorrect, MalformedInputsAreRefusedWithTheirReasonInBothModes)
{
    using namespace malformed;
    const Bytes twoColours = {0, 0, 0, 0, 255, 255, 255, 0};
    lmv::imageio::Image tiny;
    ASSERT_TRUE(tiny.allocate(16, 16, 3, 8));
    std::string error;
    ASSERT_TRUE(lmv::imageio::writeImage(dir + "/tiny.png", tiny, lmv::imageio::FileType::Png, {}, error)) << error;
    const struct {
        const char* name;
        Bytes bytes;
        const char* reason;
        bool engineReadsIt;  // the engine mode reads JPEG, PNG and TIFF only
    } cases[] = {
        {"cut.gif", gifCutInColourTable(), "not a readable GIF file", false},
        {"huge.gif", hugeGif(65535, 65535), "more than the file can hold", false},
        {"huge.png", hugePng(32768, 32768), "more than the file can hold", true},
        {"huge.jpg", jpegWithSize(65000, 65000), "more than the file can hold", true},
        {"huge.bmp", bmp(30000, 30000, 24, 0, {}, 384), "truncated pixel data", false},
        {"huge-rle.bmp", bmp(20000, 20000, 8, 1, twoColours, 900), "more than the file can hold", false},
        {"lowest-height.bmp", bmp(4, INT32_MIN, 24, 0, {}, 48), "bad size", false},
        // libtiff calls its one strip's byte count bogus before any size is checked.
        {"huge.tif", malformed::tiff(40000, 40000, 8, 3, 2, 1, 1200), "\"StripByteCounts\" field", true},
    };
    const std::string out = dir + "/existing.jpg";
    std::ofstream(out, std::ios::binary) << "keep me";
    for (const auto& c : cases) {
        save(dir + "/" + c.name, c.bytes);
        for (bool platform : {false, true}) {
            if (!platform && !c.engineReadsIt)
                continue;
            SCOPED_TRACE(std::string(c.name) + (platform ? " --platform" : " engine mode"));
            std::vector<std::string> args = {dir + "/" + c.name, out};
            if (platform)
                args.insert(args.begin(), "--platform");
            const Outcome r = run(args);
            EXPECT_EQ(r.status, 1) << r.err;
            EXPECT_EQ(r.err.rfind("lmv-correct: ", 0), 0u) << r.err;
            EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
            EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
            EXPECT_EQ(ReadAll(out), "keep me");
        }
    }
    // Too small for the correction: refused on load, with a reason.
    const Outcome r = run({"--platform", dir + "/tiny.png", out});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("too small"), std::string::npos) << r.err;
    EXPECT_EQ(ReadAll(out), "keep me");
}

// Names whose bytes are not UTF-8 reach the file system unchanged: the output is written under its
// own bytes, and a file whose name is the UTF-8 reading of them is left alone.
TEST_F(LmvCorrect, PlatformModeKeepsNamesThatAreNotUtf8ByteForByte)
{
    const std::string input = dir + "/caf\xe9.png";
    std::filesystem::copy_file(Photo("coffee.png"), input);
    const std::string output = dir + "/out-\xff\xfe.jpg";
    const std::string lookalike = dir + "/out-\xef\xbf\xbd\xef\xbf\xbd.jpg";  // U+FFFD twice
    std::ofstream(lookalike, std::ios::binary) << "keep me";
    const Outcome r = run({"--platform", input, output});
    ASSERT_EQ(r.status, 0) << r.err;
    lmv::imageio::Image img;
    std::string error;
    ASSERT_TRUE(lmv::imageio::readImage(output, img, error)) << error;
    EXPECT_EQ(img.width, 600);
    EXPECT_EQ(ReadAll(lookalike), "keep me");
    // The folder holds the input, the lookalike and the output, nothing else.
    size_t entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        entries += e.path().filename().string()[0] != '.';
    EXPECT_EQ(entries, 3u);
}

// A copy of the program beside an engine folder without a usable engine: it says why and writes
// nothing, whether the library is missing or is not the engine.
TEST_F(LmvCorrect, WithoutAUsableEngineLibraryNothingIsWritten)
{
    std::filesystem::create_directories(dir + "/bin");
    std::filesystem::create_directories(dir + "/lib/lumivant");
    const std::string program = dir + "/bin/lmv-correct";
    std::filesystem::copy_file(std::string(LMV_STAGE_DIR) + "/bin/lmv-correct", program);
    struct Case {
        const char* name;
        const char* library;  // put under the engine's names; null: none
        const char* reason;
    } cases[] = {{"missing", nullptr, "cannot load the engine library"},
                 {"another library", "/lib/x86_64-linux-gnu/libm.so.6", "has no entry point LMV_CreateEngine"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* name : {"libLumivantPro.so", "libLumivantProAVX.so"}) {
            const std::string at = dir + "/lib/lumivant/" + name;
            std::filesystem::remove(at);
            if (c.library)
                std::filesystem::copy_file(c.library, at);
        }
        const std::string out = dir + "/out.png";
        const Outcome r = testrun::Run(program, {Photo("coffee.png"), out}, dir, {{"XDG_DATA_HOME", dir + "/.data"}});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

// A photograph stored on its side with an orientation tag is written upright, and a file type that
// carries the tag says so, so that no reader turns it a second time.
TEST_F(LmvCorrect, PlatformModeWritesATurnedPhotographUpright)
{
    const std::string input = Photo("chelsea_orient6.jpg");
    io::Image stored;
    io::Metadata tags;
    std::string error;
    ASSERT_TRUE(io::readImage(input, stored, error)) << error;
    ASSERT_TRUE(io::readMetadata(input, tags));
    ASSERT_EQ(tags.orientation, 6) << "the fixture is stored on its side";
    for (const char* type : {"jpg", "tif", "png"}) {
        SCOPED_TRACE(type);
        const std::string out = dir + "/out." + type;
        const Outcome r = run({"--platform", input, out});
        ASSERT_EQ(r.status, 0) << r.err;
        io::Image written;
        ASSERT_TRUE(io::readImage(out, written, error)) << error;
        EXPECT_EQ(written.width, stored.height);
        EXPECT_EQ(written.height, stored.width);
        io::Metadata back;
        if (io::readMetadata(out, back)) {
            EXPECT_EQ(back.orientation, 1);
        }
    }
}

// Platform mode's report: one object naming the mode, the preview's render, the save's status and
// the photograph's fingerprint.
TEST_F(LmvCorrect, PlatformModeReportsJsonWithTheFingerprint)
{
    const Outcome r = run({"--platform", "--json", Photo("coffee.png"), dir + "/out.tif"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << r.out;
    for (const char* key : {"{\"mode\":\"platform\",\"preview_scaling\":", "\"preview_render\":", "\"save\":0"})
        EXPECT_NE(r.out.find(key), std::string::npos) << key << " in " << r.out;
    const size_t at = r.out.find("\"fingerprint\":\"");
    ASSERT_NE(at, std::string::npos) << r.out;
    const size_t from = at + std::strlen("\"fingerprint\":\""), to = r.out.find('"', from);
    EXPECT_GE(to - from, 8u) << "an empty fingerprint: " << r.out;
}

// Platform mode analyses a preview of 1200 pixels on the long side, as the applications do: a
// photograph of 2400 pixels (either way up) is previewed at half its size, a smaller one whole.
TEST_F(LmvCorrect, PlatformModePreviewsAtTwelveHundredPixelsOnTheLongSide)
{
    io::Image photo;
    std::string error;
    ASSERT_TRUE(io::readImage(Photo("coffee.png"), photo, error)) << error;
    struct Case {
        int width, height;
        const char* scaling;
    } cases[] = {{2400, 1600, "\"preview_scaling\":0.5000,"}, {1600, 2400, "\"preview_scaling\":0.5000,"},
                 {600, 400, "\"preview_scaling\":1.0000,"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        io::Image big;
        ASSERT_TRUE(big.allocate(c.width, c.height, photo.channels, photo.bitsPerSample));
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                std::memcpy(big.row(y) + size_t(x) * big.bytesPerPixel(),
                            photo.row(y * photo.height / c.height) +
                                size_t(x * photo.width / c.width) * photo.bytesPerPixel(),
                            photo.bytesPerPixel());
        const std::string in = dir + "/big.png";
        ASSERT_TRUE(io::writeImage(in, big, io::FileType::Png, io::WriteOptions(), error)) << error;
        const Outcome r = run({"--platform", "--json", in, dir + "/out.jpg"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find(c.scaling), std::string::npos) << r.out;
        io::Image out;
        ASSERT_TRUE(io::readImage(dir + "/out.jpg", out, error)) << error;
        EXPECT_EQ(out.width, c.width) << "the save is at full size";
    }
}

// Platform mode previews a large photograph and saves it from the loaded pixels with the load's
// analysis: beside what a small photograph costs, its peak is under two and three quarters
// full-size RGBA frames (the decode, the loaded image, the analysis's copies). A full-size render
// of the preview's correction adds a frame, a second analysis for the save over half of one.
TEST_F(LmvCorrect, PlatformModeHoldsFewFullSizeFramesOfALargePhotograph)
{
    const int width = 4800, height = 3200;
    const std::string in = dir + "/large.png";
    {
        io::Image photo, large;
        std::string error;
        ASSERT_TRUE(io::readImage(Photo("coffee.png"), photo, error)) << error;
        ASSERT_TRUE(large.allocate(width, height, photo.channels, photo.bitsPerSample));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                std::memcpy(large.row(y) + size_t(x) * large.bytesPerPixel(),
                            photo.row(y * photo.height / height) + size_t(x * photo.width / width) * photo.bytesPerPixel(),
                            photo.bytesPerPixel());
        ASSERT_TRUE(io::writeImage(in, large, io::FileType::Png, io::WriteOptions(), error)) << error;
    }
    const Outcome small = run({"--platform", Photo("coffee.png"), dir + "/small.jpg"});
    ASSERT_EQ(small.status, 0) << small.err;
    const Outcome large = run({"--platform", in, dir + "/large.jpg"});
    ASSERT_EQ(large.status, 0) << large.err;
    const double frames = double(large.peakKiB - small.peakKiB) * 1024.0 / (double(width) * height * 4);
    EXPECT_LT(frames, 2.75) << "frames " << frames << ", peak " << large.peakKiB << " KiB, " << small.peakKiB
                           << " KiB for a small photograph";
}

// A feature mask of 0 (no feature) and one with an upper-case prefix are masks like any other.
TEST_F(LmvCorrect, EveryHexadecimalMaskIsTaken)
{
    for (const char* mask : {"0", "0X83"}) {
        SCOPED_TRACE(mask);
        const Outcome r = run({"--json", "--mask", mask, Photo("coffee.png"), dir + "/out.png"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find(std::string("\"feature_mask\":") + (mask[0] == '0' && !mask[1] ? "0" : "131")),
                  std::string::npos) << r.out;
    }
}

// A photograph whose image data is missing or unreadable is refused by both modes with the
// reason, in one line, and the output already there is kept (both modes wrote a picture of
// made-up rows and answered 0); whole photographs in the other layouts are corrected.
TEST_F(LmvCorrect, DamagedPhotographsAreRefusedInBothModesAndWholeLayoutsCorrected)
{
    const damaged::Bytes baseline = damaged::rocket();
    const damaged::Rgb rgb = damaged::decode(baseline);
    ASSERT_TRUE(damaged::writeTiff(dir + "/tiles.tif", rgb, true, {3, 11, 12, 20, 33, 41}));
    ASSERT_TRUE(damaged::writeTiff(dir + "/whole-tiles.tif", rgb, true, {}));
    const damaged::Bytes progressive = damaged::transcoded(baseline, true);
    const struct {
        const char* name;
        damaged::Bytes bytes;  // empty: made above
        const char* reason;    // nullptr: corrected
    } cases[] = {
        {"tall.jpg", damaged::claimingRows(baseline, 30000),
         "is a damaged JPEG file: its image data end before the picture does (the header gives 640 x 30000 pixels)"},
        {"half.jpg", damaged::cutInHalf(baseline), "is a damaged JPEG file: its image data end before the picture does"},
        {"half-progressive.jpg", damaged::cutInHalf(progressive), "its image data end before the picture does"},
        {"tiles.tif", {}, "is not a readable TIFF file: LZWDecode: "},
        {"progressive.jpg", progressive, nullptr},
        {"restarts.jpg", damaged::transcoded(baseline, false, 1), nullptr},
        {"whole-tiles.tif", {}, nullptr},
    };
    const std::string out = dir + "/existing.jpg";
    for (const auto& c : cases) {
        if (!c.bytes.empty()) {
            ASSERT_TRUE(damaged::writeFile(dir + "/" + c.name, c.bytes));
        }
        for (bool platform : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (platform ? " --platform" : " engine mode"));
            std::ofstream(out, std::ios::binary | std::ios::trunc) << "keep me";
            std::vector<std::string> args = {dir + "/" + c.name, out};
            if (platform)
                args.insert(args.begin(), "--platform");
            const Outcome r = run(args);
            if (!c.reason) {
                EXPECT_EQ(r.status, 0) << r.err;
                io::Image img;
                std::string error;
                ASSERT_TRUE(io::readImage(out, img, error)) << error;
                EXPECT_EQ(img.width, 640);
                EXPECT_EQ(img.height, 427);
                continue;
            }
            EXPECT_EQ(r.status, 1) << r.err;
            EXPECT_EQ(r.err.rfind("lmv-correct: '" + dir + "/" + c.name + "' ", 0), 0u) << r.err;
            EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
            EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
            EXPECT_EQ(ReadAll(out), "keep me");
        }
    }
}

// Outputs are the user's files as any program's are: a new one is 0666 less the umask (it was
// 0644 whatever the umask), one replaced keeps its own mode; in both modes.
TEST_F(LmvCorrect, OutputsFollowTheUmaskAndReplacedOnesKeepTheirMode)
{
    auto modeOf = [](const std::string& path) {
        struct stat st;
        return stat(path.c_str(), &st) == 0 ? mode_t(st.st_mode & 07777) : mode_t(-1);
    };
    const mode_t saved = umask(022);
    for (const mode_t mask : {mode_t(022), mode_t(077)})
        for (bool platform : {false, true}) {
            SCOPED_TRACE(testing::Message() << "umask 0" << std::oct << mask << (platform ? " --platform" : " engine mode"));
            umask(mask);
            const std::string out = dir + "/out-" + std::to_string(mask) + (platform ? "-p" : "-e") + ".jpg";
            std::vector<std::string> args = {Photo("rocket.jpg"), out};
            if (platform)
                args.insert(args.begin(), "--platform");
            Outcome r = run(args);
            ASSERT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(modeOf(out), 0666 & ~mask);
            const mode_t own = mask == 022 ? 0600 : 0664;
            ASSERT_EQ(chmod(out.c_str(), own), 0);
            r = run(args);
            ASSERT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(modeOf(out), own);
        }
    umask(saved);
}

}  // namespace

// "--" ends the options: files whose names start with a dash are corrected, in both modes.
TEST_F(LmvCorrect, TwoDashesEndTheOptionsInBothModes)
{
    std::filesystem::copy_file(Photo("rocket_sky.png"), dir + "/-in.png");
    const std::filesystem::path cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--", "-in.png", "-out.png"}, {"--platform", "--", "-in.png", "-out.jpg"}}) {
        SCOPED_TRACE(args[0]);
        const Outcome r = run(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(std::filesystem::exists(dir + "/" + args.back()));
    }
    // After "--" even --help is a file's name.
    const Outcome help = run({"--", "--help", "out.png"});
    EXPECT_EQ(help.status, 1);
    EXPECT_EQ(help.err, "lmv-correct: cannot open '--help': No such file or directory\n");
    std::filesystem::current_path(cwd);
}

// The JSON names the input, the output and the engine as JSON strings: a quote, a backslash, a
// newline, a tab and any other control byte in a name escaped, the rest (UTF-8 too) as it is.
TEST_F(LmvCorrect, TheJsonEscapesTheNamesItGives)
{
    const std::string name = "q\"b\\s\nn\tt\x01\x1f \xce\xb1.png";
    const std::string escaped = "q\\\"b\\\\s\\nn\\tt\\u0001\\u001f \xce\xb1.png";
    std::filesystem::copy_file(Photo("coffee.png"), dir + "/" + name);
    const Outcome r = run({"--json", dir + "/" + name, dir + "/" + name + ".tif"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << r.out;
    const std::string expected =
        "{\"input\":\"" + dir + "/" + escaped + "\",\"output\":\"" + dir + "/" + escaped + ".tif\",\"engine\":\"";
    EXPECT_EQ(r.out.substr(0, expected.size()), expected) << r.out;
}

// A name holding a newline (or another control byte) keeps the message on one line, escaped.
TEST_F(LmvCorrect, NamesWithControlBytesStayOnOneLine)
{
    const std::string name = dir + "/new\nline\x1b.png";
    for (const bool platform : {false, true}) {
        SCOPED_TRACE(platform);
        std::vector<std::string> args{name, dir + "/out.png"};
        if (platform)
            args.insert(args.begin(), "--platform");
        const Outcome r = run(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
        EXPECT_NE(r.err.find("new\\x0aline\\x1b.png"), std::string::npos) << r.err;
    }
}

// A disk without room (a memory file system filled up, where one can be mounted) is said as such
// in both modes, and nothing is left on it.
TEST_F(LmvCorrect, AFullDiskIsSaidSoInBothModes)
{
    const std::string mnt = dir + "/full";
    std::filesystem::create_directories(mnt);
    if (std::system(("mount -t tmpfs -o size=256k tmpfs '" + mnt + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "no memory file system can be mounted here";
    std::system(("dd if=/dev/zero of='" + mnt + "/filler' bs=4k 2>/dev/null; truncate -s -16k '" + mnt +
                 "/filler'").c_str());
    for (const bool platform : {false, true}) {
        SCOPED_TRACE(platform);
        std::vector<std::string> args{Photo("coffee.png"), mnt + "/out.png"};
        if (platform)
            args.insert(args.begin(), "--platform");
        const Outcome r = run(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
        EXPECT_NE(r.err.find("the disk is full"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("No space left"), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(mnt + "/out.png"));
    }
    std::size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(mnt)) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 1u);  // the filler alone
    std::system(("umount '" + mnt + "'").c_str());
}

// A name that is no regular file is refused at once in both modes: a pipe without a writer would
// hold the program in its open for good, a device never ends, a socket cannot be read.
TEST_F(LmvCorrect, NamesThatAreNoRegularFileAreRefusedAtOnceInBothModes)
{
    ASSERT_EQ(mkfifo((dir + "/pipe.jpg").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((dir + "/pipe.tif").c_str(), 0600), 0);
    std::filesystem::create_directories(dir + "/folder.png");
    const std::string socket = dir + "/socket.png";
    ASSERT_EQ(std::system(("python3 -c 'import socket; socket.socket(socket.AF_UNIX).bind(\"" + socket + "\")'").c_str()), 0);
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {
        {dir + "/pipe.jpg", "is a pipe, not a regular file"},
        {dir + "/pipe.tif", "is a pipe, not a regular file"},
        {"/dev/zero", "is a device, not a regular file"},
        {"/dev/null", "is a device, not a regular file"},
        {socket, "is a socket, not a regular file"},
        {dir + "/folder.png", "is a folder, not a file"},
    };
    const std::string out = dir + "/existing.jpg";
    std::ofstream(out, std::ios::binary) << "keep me";
    for (const auto& c : cases)
        for (bool platform : {false, true}) {
            SCOPED_TRACE(c.path + (platform ? " --platform" : " engine mode"));
            std::vector<std::string> args = {c.path, out};
            if (platform)
                args.insert(args.begin(), "--platform");
            const Outcome r = run(args);
            EXPECT_EQ(r.status, 1) << r.err;
            EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
            EXPECT_NE(r.err.find("'" + c.path + "' " + c.reason), std::string::npos) << r.err;
            EXPECT_EQ(ReadAll(out), "keep me");
        }
}

// A photograph cut short by another program while it is read (at half its length, the moment a
// reader maps it or first reads past the half) is an error of one line in both modes, not a
// death by SIGBUS; the earlier output stays.
TEST_F(LmvCorrect, APhotographCutShortWhileItIsReadIsAnErrorInBothModes)
{
    const char* photos[] = {"coffee_rgb16.tif", "rocket.jpg", "coffee.png"};
    const std::string out = dir + "/existing.png";
    std::ofstream(out, std::ios::binary) << "keep me";
    for (const char* name : photos)
        for (bool platform : {false, true}) {
            SCOPED_TRACE(std::string(name) + (platform ? " --platform" : " engine mode"));
            const std::string copy = dir + "/" + name;
            std::filesystem::copy_file(Photo(name), copy, std::filesystem::copy_options::overwrite_existing);
            const auto half = std::to_string(std::filesystem::file_size(copy) / 2);
            std::vector<std::string> args = {copy, out};
            if (platform)
                args.insert(args.begin(), "--platform");
            const Outcome r = testrun::Run(std::string(LMV_STAGE_DIR) + "/bin/lmv-correct", args, dir,
                                           {{"XDG_DATA_HOME", dir + "/.data"}, {"LD_PRELOAD", LMV_CUT_WHILE_READ},
                                            {"LMV_CUT_FILE", copy}, {"LMV_CUT_AT", half}});
            EXPECT_EQ(std::to_string(std::filesystem::file_size(copy)), half) << "the file was cut while it was read";
            EXPECT_EQ(r.status, 1) << r.err;
            EXPECT_EQ(r.err.rfind("lmv-correct: ", 0), 0u) << r.err;
            EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
            EXPECT_EQ(ReadAll(out), "keep me");
            // No reader maps it: cut only by a map, it stays whole and is corrected.
            std::filesystem::copy_file(Photo(name), copy, std::filesystem::copy_options::overwrite_existing);
            const std::string fresh = dir + "/fresh.png";
            args.back() = fresh;
            const Outcome mapped =
                testrun::Run(std::string(LMV_STAGE_DIR) + "/bin/lmv-correct", args, dir,
                             {{"XDG_DATA_HOME", dir + "/.data"}, {"LD_PRELOAD", LMV_CUT_WHILE_READ}, {"LMV_CUT_ON", "map"},
                              {"LMV_CUT_FILE", copy}, {"LMV_CUT_AT", half}});
            EXPECT_EQ(std::filesystem::file_size(copy), std::filesystem::file_size(Photo(name))) << "a reader mapped it";
            EXPECT_EQ(mapped.status, 0) << mapped.err;
            std::filesystem::remove(fresh);
        }
}

// A flat photograph stored turned (EXIF orientation 6) is written as it is, upright, as any other
// photograph platform mode writes: a JPEG of the turned sides.
TEST_F(LmvCorrect, PlatformModeWritesATurnedFlatPictureUpright)
{
    io::Image flat;
    ASSERT_TRUE(flat.allocate(400, 300, 3, 8));
    for (int y = 0; y < flat.height; ++y)
        std::memset(flat.row(y), 128, size_t(flat.width) * 3);
    io::WriteOptions options;
    options.metadata.fromPath = std::string(LMV_TESTDATA_DIR) + "/photos/chelsea_orient6.jpg";
    options.metadata.orientation = 6;
    std::string error;
    const std::string in = dir + "/turned.jpg", out = dir + "/out-turned.jpg";
    ASSERT_TRUE(io::writeImage(in, flat, io::FileType::Jpeg, options, error)) << error;
    io::Metadata stored;
    ASSERT_TRUE(io::readMetadata(in, stored));
    ASSERT_EQ(stored.orientation, 6);
    const Outcome r = run({"--platform", in, out});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "lmv-correct: '" + in + "' is a flat picture, with too few levels to correct; written as it is\n");
    io::Image written;
    ASSERT_TRUE(io::readImage(out, written, error)) << error;
    EXPECT_EQ(written.width, 300);
    EXPECT_EQ(written.height, 400);
    io::Metadata tags;
    if (io::readMetadata(out, tags)) {
        EXPECT_EQ(tags.orientation, 1);
    }
}

// A flat picture (a blank page: all white or all black, a uniform grey) gives the analysis too few
// levels to measure: platform mode writes it as it is and says so in words (it refused it with a
// bare code, "(-9)").
TEST_F(LmvCorrect, PlatformModeWritesAFlatPictureAsItIsAndSaysSo)
{
    const struct {
        const char* name;
        uint8_t level;
        io::FileType type;
    } cases[] = {
        {"white.png", 255, io::FileType::Png},
        {"black.png", 0, io::FileType::Png},
        {"grey.png", 128, io::FileType::Png},
        {"grey.jpg", 128, io::FileType::Jpeg},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        io::Image flat;
        ASSERT_TRUE(flat.allocate(400, 300, 3, 8));
        for (int y = 0; y < flat.height; ++y)
            std::memset(flat.row(y), c.level, size_t(flat.width) * 3);
        std::string error;
        const std::string in = dir + "/" + c.name, out = dir + "/out-" + c.name;
        ASSERT_TRUE(io::writeImage(in, flat, c.type, {}, error)) << error;
        const Outcome r = run({"--platform", in, out});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "lmv-correct: '" + in + "' is a flat picture, with too few levels to correct; written as it is\n");
        io::Image written;
        ASSERT_TRUE(io::readImage(out, written, error)) << error;
        ASSERT_EQ(written.width, 400);
        ASSERT_EQ(written.height, 300);
        int farthest = 0;
        for (int y = 0; y < written.height; ++y)
            for (int x = 0; x < written.width * written.channels; ++x)
                farthest = std::max(farthest, std::abs(int(written.row(y)[x]) - int(c.level)));
        EXPECT_LE(farthest, 1) << "the picture was changed";
    }
}

// What --json reports is the preview's render: of a large photograph only the preview is rendered
// before the save, so the report costs a small part of one full-size RGBA frame more than the
// same run without it (a full-size render would hold a corrected frame through the save).
TEST_F(LmvCorrect, PlatformModeReportsTheRenderOfThePreviewNotOfTheFullSize)
{
    const int width = 4800, height = 3200;
    const std::string in = dir + "/large.png";
    {
        io::Image photo, large;
        std::string error;
        ASSERT_TRUE(io::readImage(Photo("coffee.png"), photo, error)) << error;
        ASSERT_TRUE(large.allocate(width, height, photo.channels, photo.bitsPerSample));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                std::memcpy(large.row(y) + size_t(x) * large.bytesPerPixel(),
                            photo.row(y * photo.height / height) + size_t(x * photo.width / width) * photo.bytesPerPixel(),
                            photo.bytesPerPixel());
        ASSERT_TRUE(io::writeImage(in, large, io::FileType::Png, io::WriteOptions(), error)) << error;
    }
    const Outcome plain = run({"--platform", in, dir + "/plain.jpg"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    const Outcome reported = run({"--platform", "--json", in, dir + "/reported.jpg"});
    ASSERT_EQ(reported.status, 0) << reported.err;
    EXPECT_NE(reported.out.find("\"preview_render\":0,"), std::string::npos) << reported.out;
    EXPECT_EQ(reported.out.find("\"preview_scaling\":1.0000"), std::string::npos) << reported.out;
    const double frames = double(reported.peakKiB - plain.peakKiB) * 1024.0 / (double(width) * height * 4);
    EXPECT_LT(frames, 0.5) << "frames " << frames << ", peak " << reported.peakKiB << " KiB, " << plain.peakKiB
                           << " KiB without the report";
    EXPECT_TRUE(ReadAll(dir + "/plain.jpg") == ReadAll(dir + "/reported.jpg"));
}

namespace {

// An output marked immutable or append-only cannot be replaced by anyone: the message names the
// mark, which the user can take off, as the export session does, and the file stays as it was.
TEST_F(LmvCorrect, AMarkedOutputIsNamedWithItsMark)
{
    const struct {
        int flag;
        const char* said;
    } marks[] = {{FS_IMMUTABLE_FL, "immutable"}, {FS_APPEND_FL, "append-only"}};
    for (const auto& m : marks) {
        SCOPED_TRACE(m.said);
        const std::string out = dir + "/" + m.said + ".jpg";
        std::filesystem::copy_file(Photo("rocket.jpg"), out);
        const std::string before = ReadAll(out);
        // Unmarked on every way out: the folder could not be removed otherwise.
        struct Marked {
            std::string path;
            bool set(int flag)
            {
                const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
                int flags = 0;
                const bool done = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                                  ::ioctl(fd, FS_IOC_SETFLAGS, &(flags = (flags & ~(FS_IMMUTABLE_FL | FS_APPEND_FL)) | flag)) == 0;
                if (fd >= 0)
                    ::close(fd);
                return done;
            }
            ~Marked() { set(0); }
        } marked{out};
        if (!marked.set(m.flag))
            GTEST_SKIP() << "the file system, or this user, cannot mark a file " << m.said << ": " << std::strerror(errno);
        const Outcome r = run({"--platform", Photo("chelsea_orient6.jpg"), out});
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(r.err, "lmv-correct: cannot save '" + out + "': cannot replace it: it is marked " + m.said + " (" +
                             std::strerror(EPERM) + ")\n");
        EXPECT_EQ(ReadAll(out), before);
    }
}

}  // namespace

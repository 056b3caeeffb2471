// Reading image files into sRGB bitmaps, turning them for EXIF orientations, and the full-scale
// save: formats, orientation and crop, colour spaces, bit depth and files that must never be lost.
#include <gtest/gtest.h>

#include "BitmapUtils.h"
#include "CropSettings.h"
#include "ImageIO.h"
#include "LMVParamsDefaults.h"
#include "LMVPlatformImpl.h"
#include "ParametersLVStack.h"
#include "SaveSettings.h"
#include "SaveFixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <exiv2/exiv2.hpp>
#include <jpeglib.h>
#include <tiffio.h>

#include <dirent.h>
#include <malloc.h>
#include <dlfcn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include "../tests/fakeengine/FakeEngine.h"
#include "fakeraw/FakeDorrin.h"
#include "LmvLibraryNames.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>
#include <fstream>
#include <iterator>
#include <memory>

using lmvplatform::CropSettings;

namespace io = lmv::imageio;

namespace {

const std::string kStageLib = std::string(LMV_STAGE_DIR) + "/lib/lumivant";
std::string Photo(const char* name) { return std::string(LMV_TESTDATA_DIR) + "/photos/" + name; }

std::string ReadAll(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

std::vector<uint8_t> Bytes(const std::string& path)
{
    const std::string s = ReadAll(path);
    return std::vector<uint8_t>(s.begin(), s.end());
}

class ImageFiles : public SaveFixture {
protected:
    void TearDown() override
    {
        io::testing::failWritesBeforeCommit(false);
        SaveFixture::TearDown();
    }
    std::string path(const char* name) const { return dir.filePath(name).toStdString(); }
    int save(const std::string& src, const std::string& dst, const SaveSettings& settings, bool fix,
             const CropSettings* crop = nullptr, ParametersLVStack* s = nullptr)
    {
        return BitmapUtils::processImageFromPath(QString::fromStdString(src), QString::fromStdString(dst),
                                                 s ? s : &stack, nullptr, settings, crop, fix, "Lumivant test", 0, 1,
                                                 platform, nullptr, nullptr, nullptr);
    }
    io::Image read(const std::string& p, io::SourceInfo* info = nullptr)
    {
        io::Image img;
        io::SourceInfo local;
        std::string error;
        EXPECT_TRUE(io::readImage(p, img, info ? *info : local, error)) << error;
        return img;
    }
};

// The EXIF query answers for a file of a kind that is read, either value asked alone; any other
// file gets false and leaves the answers as they were.
TEST(BitmapReading, ExifOrientationOfAFileThatIsReadOrNot)
{
    int orientation = 0, iso = 77;
    ASSERT_TRUE(BitmapUtils::getExifOrientation(&orientation, nullptr, Photo("chelsea_orient6.jpg")));
    EXPECT_EQ(orientation, 6);
    ASSERT_TRUE(BitmapUtils::getExifOrientation(nullptr, &iso, Photo("chelsea_orient6.jpg")));
    EXPECT_EQ(iso, -1);
    orientation = 0;
    iso = 77;
    EXPECT_FALSE(BitmapUtils::getExifOrientation(&orientation, &iso, Photo("README.md")));
    EXPECT_EQ(orientation, 0);
    EXPECT_EQ(iso, 77);
}

// Damaged EXIF data answer false and leave the answers as they were (a caller would otherwise
// write "upright" over sideways pixels); the undamaged twin says 6. Each copy changes the one
// directory of chelsea_orient6.jpg (its TIFF header at byte 30, the Orientation entry at 40).
TEST(BitmapReading, ExifOrientationOfDamagedExifIsAFailure)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile in(QString::fromStdString(Photo("chelsea_orient6.jpg")));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray twin = in.readAll();
    ASSERT_EQ(twin.mid(24, 8), QByteArray("Exif\0\0II", 8));
    const auto at16 = [](QByteArray& b, int a, unsigned v) { b[a] = char(v & 0xFF); b[a + 1] = char(v >> 8); };
    const auto at32 = [](QByteArray& b, int a, quint32 v) {
        for (int k = 0; k < 4; ++k)
            b[a + k] = char((v >> (8 * k)) & 0xFF);
    };
    const int tiff = 30, entry = tiff + 8 + 2;
    struct Case {
        const char* name;
        std::function<void(QByteArray&)> damage;
    };
    const Case cases[] = {
        {"an unknown type", [&](QByteArray& b) { at16(b, entry + 2, 99); }},
        {"a count that overflows", [&](QByteArray& b) { at32(b, entry + 4, 0x40000001u); }},
        {"data past the end", [&](QByteArray& b) { at32(b, entry + 4, 3); at32(b, entry + 8, 1000); }},
        {"a directory past the block", [&](QByteArray& b) { at16(b, tiff + 8, 0x100); }},
        {"the first directory past the block", [&](QByteArray& b) { at32(b, tiff + 4, 200); }},
    };
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        return dir.filePath(name).toStdString();
    };
    int orientation = 0, iso = 77;
    ASSERT_TRUE(BitmapUtils::getExifOrientation(&orientation, &iso, write("twin.jpg", twin)));
    EXPECT_EQ(orientation, 6);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray copy = twin;
        c.damage(copy);
        orientation = 0;
        iso = 77;
        EXPECT_FALSE(BitmapUtils::getExifOrientation(&orientation, &iso, write("damaged.jpg", copy)));
        EXPECT_EQ(orientation, 0);
        EXPECT_EQ(iso, 77);
    }
}

TEST(BitmapReading, RawByExtension)
{
    struct Case {
        const char* name;
        bool raw;
    } cases[] = {{"IMG.JPG", false}, {"img.jpe", true}, {"noext", true}, {"a.GIF", false}, {"x.tiff", false},
                 {"b.CR2", true}, {"dir.png/file", true}};
    for (const Case& c : cases)
        EXPECT_EQ(BitmapUtils::isRaw(c.name), c.raw) << c.name;
}

TEST_F(ImageFiles, ReadingGivesSrgbaWithMetadataAndRefusesGrey)
{
    LmvBitmap img;
    int iso = -1, orientation = 0;
    bool flash = true, hasModel = true;
    std::string model = "old";
    ASSERT_TRUE(BitmapUtils::sRGBA8imageFromFileName(Photo("chelsea_orient6.jpg"), img, &iso, &orientation, &flash,
                                                     &model, &hasModel));
    EXPECT_EQ(img.channels, 4);
    EXPECT_EQ(img.bitsPerSample, 8);
    EXPECT_EQ(img.width, 300);  // stored layout
    EXPECT_EQ(orientation, 6);
    EXPECT_EQ(iso, -1);  // none in the file: the caller's value stays
    EXPECT_FALSE(flash);
    EXPECT_FALSE(hasModel);
    EXPECT_TRUE(model.empty());
    // An 8-bit RGB file without a profile: its samples as they are, each pixel opaque.
    {
        io::Image rgb;
        ASSERT_TRUE(rgb.allocate(70, 3, 3, 8));
        for (int y = 0; y < rgb.height; ++y)
            for (int x = 0; x < rgb.width * 3; ++x)
                rgb.row(y)[x] = uint8_t(11 * x + 37 * y);
        std::string why;
        ASSERT_TRUE(io::writeImage(path("rgb.png"), rgb, io::FileType::Png, {}, why)) << why;
        LmvBitmap wide;
        ASSERT_TRUE(BitmapUtils::sRGBA8imageFromFileName(path("rgb.png"), wide, &iso, &orientation, &flash, &model,
                                                         &hasModel));
        ASSERT_EQ(wide.channels, 4);
        ASSERT_EQ(wide.width, rgb.width);
        ASSERT_EQ(wide.height, rgb.height);
        for (int y = 0; y < rgb.height; ++y)
            for (int x = 0; x < rgb.width; ++x)
                for (int c = 0; c < 4; ++c)
                    ASSERT_EQ(int(wide.row(y)[4 * x + c]), c < 3 ? int(rgb.row(y)[3 * x + c]) : 255)
                        << x << ", " << y << " sample " << c;
    }
    std::string error;
    EXPECT_FALSE(BitmapUtils::sRGBA8imageFromFileName(Photo("camera.png"), img, &iso, &orientation, &flash, &model,
                                                      &hasModel, &error));
    EXPECT_NE(error.find("grey"), std::string::npos) << error;
    // A CMYK TIFF.
    TIFF* tif = TIFFOpen(path("cmyk.tif").c_str(), "w");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 2u);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 1u);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    uint8_t row[8] = {};
    TIFFWriteScanline(tif, row, 0, 0);
    TIFFClose(tif);
    EXPECT_FALSE(BitmapUtils::sRGBA8imageFromFileName(path("cmyk.tif"), img, &iso, &orientation, &flash, &model,
                                                      &hasModel, &error));
    EXPECT_TRUE(img.pixels.empty());
    EXPECT_FALSE(BitmapUtils::sRGBA8imageFromFileName(path("missing.jpg"), img, &iso, &orientation, &flash, &model,
                                                      &hasModel, &error));
}

TEST_F(ImageFiles, AnEmbeddedAdobeProfileIsConvertedOnLoad)
{
    io::Image coffee = read(Photo("coffee.png"));
    io::Image adobe = coffee;
    std::string error;
    const std::vector<uint8_t> adobeIcc = Bytes(kStageLib + "/supportfiles/Profiles/Adobe.icm");
    ASSERT_TRUE(io::convertProfile(adobe, {}, adobeIcc, error)) << error;
    io::WriteOptions o;
    o.iccProfile = adobeIcc;
    ASSERT_TRUE(io::writeImage(path("adobe.tif"), adobe, io::FileType::Tiff, o, error)) << error;
    LmvBitmap img;
    int iso = -1, orientation = 0;
    bool flash = false, has = false;
    std::string model;
    ASSERT_TRUE(BitmapUtils::sRGBA8imageFromFileName(path("adobe.tif"), img, &iso, &orientation, &flash, &model, &has));
    int worst = 0, moved = 0;
    for (int y = 0; y < coffee.height; y += 7)
        for (int x = 0; x < coffee.width; x += 7)
            for (int c = 0; c < 3; ++c) {
                worst = std::max(worst, std::abs(img.row(y)[x * 4 + c] - coffee.row(y)[x * 3 + c]));
                moved = std::max(moved, std::abs(adobe.row(y)[x * 3 + c] - coffee.row(y)[x * 3 + c]));
            }
    EXPECT_LE(worst, 2);
    EXPECT_GT(moved, 10);  // the file's own values are far from sRGB
}

// An 8-bit RGB picture with an embedded profile comes out in the working layout asked for, 8 or
// 16 bits a sample, with the same sRGB colours either way.
TEST_F(ImageFiles, AProfiledEightBitPictureComesOutInTheBitsAsked)
{
    const io::Image coffee = read(Photo("coffee.png"));
    ASSERT_EQ(coffee.channels, 3);
    ASSERT_EQ(coffee.bitsPerSample, 8);
    io::Image adobe = coffee;
    std::string error;
    const std::vector<uint8_t> adobeIcc = Bytes(kStageLib + "/supportfiles/Profiles/Adobe.icm");
    ASSERT_TRUE(io::convertProfile(adobe, {}, adobeIcc, error)) << error;
    LmvBitmap eight = adobe, sixteen = adobe;
    ASSERT_TRUE(BitmapUtils::toSRGBA(eight, adobeIcc, 8, error)) << error;
    ASSERT_TRUE(BitmapUtils::toSRGBA(sixteen, adobeIcc, 16, error)) << error;
    for (const LmvBitmap* out : {&eight, &sixteen}) {
        EXPECT_EQ(out->channels, 4);
        EXPECT_EQ(out->width, coffee.width);
        EXPECT_EQ(out->height, coffee.height);
    }
    ASSERT_EQ(eight.bitsPerSample, 8);
    ASSERT_EQ(sixteen.bitsPerSample, 16);
    int worst8 = 0, worst16 = 0;
    for (int y = 0; y < coffee.height; y += 7)
        for (int x = 0; x < coffee.width; x += 7)
            for (int c = 0; c < 3; ++c) {
                const int want = coffee.row(y)[x * 3 + c];
                const auto* wide = reinterpret_cast<const uint16_t*>(sixteen.row(y));
                worst8 = std::max(worst8, std::abs(eight.row(y)[x * 4 + c] - want));
                worst16 = std::max(worst16, std::abs(wide[x * 4 + c] / 257 - want));
            }
    EXPECT_LE(worst8, 2);
    EXPECT_LE(worst16, 2);
}

// The same with a picture that has its alpha already (a JPEG is read as RGBA, a PNG may have one):
// converted in place, in the bits asked, its alpha kept.
TEST_F(ImageFiles, AProfiledPictureWithAlphaComesOutInTheBitsAsked)
{
    const io::Image coffee = read(Photo("coffee.png"));
    ASSERT_EQ(coffee.channels, 3);
    ASSERT_EQ(coffee.bitsPerSample, 8);
    io::Image rgba;
    ASSERT_TRUE(rgba.allocate(coffee.width, coffee.height, 4, 8, LmvBitmap::Fill::None));
    for (int y = 0; y < coffee.height; ++y)
        for (int x = 0; x < coffee.width; ++x) {
            std::copy_n(coffee.row(y) + x * 3, 3, rgba.row(y) + x * 4);
            rgba.row(y)[x * 4 + 3] = uint8_t(x + y);
        }
    std::string error;
    const std::vector<uint8_t> adobeIcc = Bytes(kStageLib + "/supportfiles/Profiles/Adobe.icm");
    ASSERT_TRUE(io::convertProfile(rgba, {}, adobeIcc, error)) << error;
    for (const int bits : {8, 16}) {
        SCOPED_TRACE(bits);
        LmvBitmap out = rgba;
        ASSERT_TRUE(BitmapUtils::toSRGBA(out, adobeIcc, bits, error)) << error;
        ASSERT_EQ(out.channels, 4);
        ASSERT_EQ(out.bitsPerSample, bits);
        ASSERT_EQ(out.width, coffee.width);
        ASSERT_EQ(out.height, coffee.height);
        int worst = 0, alphaWrong = 0;
        for (int y = 0; y < coffee.height; y += 7)
            for (int x = 0; x < coffee.width; x += 7) {
                const auto at = [&](int c) {
                    return bits == 8 ? int(out.row(y)[x * 4 + c])
                                     : int(reinterpret_cast<const uint16_t*>(out.row(y))[x * 4 + c] / 257);
                };
                for (int c = 0; c < 3; ++c)
                    worst = std::max(worst, std::abs(at(c) - coffee.row(y)[x * 3 + c]));
                alphaWrong += at(3) != uint8_t(x + y) ? 1 : 0;
            }
        EXPECT_LE(worst, 2);
        EXPECT_EQ(alphaWrong, 0);
    }
}

// The resampler's bands of rows, each with its own rows resampled across, give the one-band pixels
// when reducing and enlarging, 8 and 16 bits, at band counts that split the taps anywhere.
TEST(BitmapResampling, AnyNumberOfBandsGivesTheSamePixels)
{
    struct Case {
        int bits, channels, w, h, outW, outH;
    };
    for (const Case& c : {Case{8, 4, 1224, 816, 1200, 800}, Case{8, 4, 640, 427, 173, 97},
                          Case{16, 4, 300, 200, 301, 450}, Case{8, 3, 97, 300, 40, 1000}}) {
        io::Image src;
        ASSERT_TRUE(src.allocate(c.w, c.h, c.channels, c.bits, io::Image::Fill::None));
        uint32_t seed = 5;
        for (uint8_t& b : src.pixels) {
            seed = seed * 1664525u + 1013904223u;
            b = uint8_t(seed >> 24);
        }
        const io::Image one = BitmapUtils::resampled(src, c.outW, c.outH, 1);
        ASSERT_EQ(one.width, c.outW);
        for (int bands : {2, 3, 4, 7, 64}) {
            const io::Image many = BitmapUtils::resampled(src, c.outW, c.outH, bands);
            EXPECT_TRUE(many.pixels == one.pixels) << c.w << "x" << c.h << " to " << c.outW << "x" << c.outH << ", "
                                                   << bands << " bands";
        }
    }
}

// Four-sample pixels take a path of their own; each sample comes out as a three-sample pixel's
// does through the general path, reducing and enlarging, 8 and 16 bits.
TEST(BitmapResampling, FourSamplePixelsResampleAsThreeSamplePixels)
{
    struct Case {
        int bits, w, h, outW, outH;
    };
    for (const Case& c : {Case{8, 1224, 816, 1200, 800}, Case{8, 6000, 400, 1200, 80}, Case{16, 640, 427, 173, 97},
                          Case{8, 97, 300, 140, 1000}, Case{16, 300, 200, 301, 450}}) {
        io::Image rgba, rgb;
        ASSERT_TRUE(rgba.allocate(c.w, c.h, 4, c.bits, io::Image::Fill::None));
        ASSERT_TRUE(rgb.allocate(c.w, c.h, 3, c.bits, io::Image::Fill::None));
        const size_t sample = size_t(c.bits / 8);
        uint32_t seed = 11;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                for (int k = 0; k < 4; ++k)
                    for (size_t b = 0; b < sample; ++b) {
                        seed = seed * 1664525u + 1013904223u;
                        const uint8_t v = uint8_t(seed >> 24);
                        rgba.row(y)[(size_t(x) * 4 + k) * sample + b] = v;
                        if (k < 3)
                            rgb.row(y)[(size_t(x) * 3 + k) * sample + b] = v;
                    }
        const io::Image four = BitmapUtils::resampled(rgba, c.outW, c.outH);
        const io::Image three = BitmapUtils::resampled(rgb, c.outW, c.outH);
        ASSERT_EQ(four.width, c.outW);
        ASSERT_EQ(three.width, c.outW);
        size_t differ = 0;
        for (int y = 0; y < c.outH; ++y)
            for (int x = 0; x < c.outW; ++x)
                differ += std::memcmp(four.row(y) + size_t(x) * 4 * sample, three.row(y) + size_t(x) * 3 * sample,
                                      3 * sample) != 0;
        EXPECT_EQ(differ, 0u) << c.bits << " bits, " << c.w << "x" << c.h << " to " << c.outW << "x" << c.outH;
    }
}

TEST_F(ImageFiles, TurningAndScalingForOrientations)
{
    LmvBitmap src;
    ASSERT_TRUE(src.allocate(40, 30, 4, 8));
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            src.row(y)[x * 4] = uint8_t(x), src.row(y)[x * 4 + 1] = uint8_t(y);
    const LmvBitmap up = BitmapUtils::scaledImageRep(src, 6, 100, 8);
    ASSERT_EQ(up.width, 30);
    ASSERT_EQ(up.height, 40);
    // Turned 90 degrees clockwise: the stored bottom-left corner comes to the top left.
    EXPECT_EQ(up.row(0)[0], 0);
    EXPECT_EQ(up.row(0)[1], 29);
    EXPECT_EQ(up.row(0)[29 * 4 + 1], 0);
    for (int n = 1; n <= 8; ++n) {
        const LmvBitmap there = BitmapUtils::scaledImageRep(src, n, 100, 8);
        const LmvBitmap back = BitmapUtils::scaledImageRep(there, -n, 100, 8);
        EXPECT_EQ(back.pixels, src.pixels) << n;
    }
    LmvBitmap big;
    ASSERT_TRUE(big.allocate(400, 300, 4, 8));
    const LmvBitmap small = BitmapUtils::scaledImageRep(big, 6, 120, 8);
    EXPECT_EQ(small.width, 90);
    EXPECT_EQ(small.height, 120);
    EXPECT_EQ(BitmapUtils::scaledImageRep(big, 1, 1000, 8).width, 400);  // never enlarged
    EXPECT_EQ(BitmapUtils::scaledImageRep(big, 1, 1000, 16).bitsPerSample, 16);
}

TEST_F(ImageFiles, AnOffStackSavedAsTiffReproducesTheInput)
{
    SaveSettings settings;
    ASSERT_EQ(save(Photo("coffee.png"), path("out.tif"), settings, false), 0);
    io::SourceInfo info;
    const io::Image out = read(path("out.tif"), &info);
    const io::Image in = read(Photo("coffee.png"));
    EXPECT_EQ(out.channels, 3);
    EXPECT_EQ(out.pixels, in.pixels);
    EXPECT_EQ(info.iccProfile, Bytes(kStageLib + "/supportfiles/Profiles/srgb.icm"));
    TIFF* tif = TIFFOpen(path("out.tif").c_str(), "r");
    uint16_t compression = 0;
    TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
    char* software = nullptr;
    TIFFGetField(tif, TIFFTAG_SOFTWARE, &software);
    EXPECT_STREQ(software, "Lumivant test");
    TIFFClose(tif);
    EXPECT_EQ(compression, COMPRESSION_LZW);

    // 16-bit input stays 16-bit.
    ASSERT_EQ(save(Photo("coffee_rgb16.tif"), path("wide.tif"), settings, false), 0);
    const io::Image wide = read(path("wide.tif"));
    EXPECT_EQ(wide.bitsPerSample, 16);
    EXPECT_EQ(wide.pixels, read(Photo("coffee_rgb16.tif")).pixels);
}

// The free memory of the allocator's heap that is still resident: its pages, less the bytes of
// the blocks in use. Zero where the heap gives no figures (a sanitizer's allocator).
size_t HeapFreeResident()
{
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inHeap = false;
    size_t resident = 0;
    while (std::getline(smaps, line)) {
        if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') != std::string::npos)
            inHeap = line.size() >= 6 && line.compare(line.size() - 6, 6, "[heap]") == 0;
        else if (inHeap && line.compare(0, 4, "Rss:") == 0)
            resident += std::stoull(line.substr(4)) * 1024;
    }
    const size_t used = mallinfo2().uordblks;
    return resident > used ? resident - used : 0;
}

// The share of the pages at `pages` that are resident (present in the process's page table).
double ResidentShare(const std::vector<uintptr_t>& pages)
{
    const int fd = ::open("/proc/self/pagemap", O_RDONLY);
    if (fd < 0)
        return 1.0;
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    size_t resident = 0, seen = 0;
    for (const uintptr_t at : pages) {
        uint64_t entry = 0;
        if (::pread(fd, &entry, sizeof entry, off_t(at / page * sizeof entry)) == ssize_t(sizeof entry)) {
            ++seen;
            resident += (entry >> 63) & 1;
        }
    }
    ::close(fd);
    return seen ? double(resident) / double(seen) : 1.0;
}

// A photograph's save frees thousands of small blocks (rows, bands, tables) among a few that stay:
// their pages go back to the kernel, so the next photograph of a session or a batch does not find
// the process holding what this one left.
TEST_F(ImageFiles, ASaveLeavesNoFreedMemoryResident)
{
    if (mallinfo2().arena == 0)
        GTEST_SKIP() << "the allocator gives no figures of its heap (a sanitizer's)";
    io::Image big;
    ASSERT_TRUE(big.allocate(3000, 2000, 3, 8, io::Image::Fill::None));
    uint32_t seed = 12345;
    for (int y = 0; y < big.height; ++y) {
        uint8_t* row = big.row(y);
        for (int x = 0; x < big.width * 3; ++x) {
            seed = seed * 1664525u + 1013904223u;
            row[x] = uint8_t((x / 3 + y) / 24 + (seed >> 28));
        }
    }
    std::string error;
    ASSERT_TRUE(io::writeImage(path("big.jpg"), big, io::FileType::Jpeg, io::WriteOptions{}, error)) << error;
    big = io::Image();
    {
        QFile cut(QString::fromStdString(path("big.jpg")));
        ASSERT_TRUE(cut.copy(QString::fromStdString(path("cut.jpg"))));
        QFile half(QString::fromStdString(path("cut.jpg")));
        ASSERT_TRUE(half.resize(half.size() / 2));
    }
    SaveSettings settings;
    // Every way a save ends: written in each type, or refused at each of its steps (a type it does
    // not write, a source it cannot decode, a folder it cannot write into).
    const struct {
        const char* name;
        std::string source, target;
        bool written;
    } saves[] = {
        {"jpeg", path("big.jpg"), path("out.jpg"), true},
        {"tiff", path("big.jpg"), path("out.tif"), true},
        {"png", path("big.jpg"), path("out.png"), true},
        {"a type it does not write", path("big.jpg"), path("out.gif"), false},
        {"a source cut short", path("cut.jpg"), path("cut-out.jpg"), false},
        {"a folder that is not there", path("big.jpg"), path("missing/out.jpg"), false},
    };
    for (const auto& c : saves) {
        SCOPED_TRACE(c.name);
        // The heap holds freed pages before the save too (a block still in use above them keeps
        // free() from giving them back), so a save that ends early is seen to let them go as well.
        std::vector<void*> blocks(40000);
        std::vector<uintptr_t> pages(blocks.size());
        for (void*& b : blocks) {
            b = std::malloc(1000);
            std::memset(b, 1, 1000);
        }
        // The last block made stays: it lies above the others.
        void* above = blocks.back();
        blocks.pop_back();
        pages.pop_back();
        for (size_t i = 0; i < blocks.size(); ++i) {
            pages[i] = uintptr_t(blocks[i]);
            std::free(blocks[i]);
        }
        ASSERT_GT(ResidentShare(pages), 0.75) << "the freed blocks' pages are not resident to begin with";
        EXPECT_EQ(save(c.source, c.target, settings, false) == 0, c.written);
        EXPECT_LT(HeapFreeResident(), size_t(2) << 20);
        // What the save took of them it gave back too; the rest went back to the kernel.
        EXPECT_LT(ResidentShare(pages), 0.25) << "of the pages freed before the save, still resident";
        std::free(above);
    }
}

// The type written is the one the extension names, in any letter case; an unknown one writes nothing.
TEST_F(ImageFiles, TheExtensionChoosesTheType)
{
    SaveSettings settings;
    const struct {
        const char* name;
        io::FileType type;  // Unknown: refused
    } cases[] = {{"a.tif", io::FileType::Tiff},  {"b.tiff", io::FileType::Tiff}, {"c.TIF", io::FileType::Tiff},
                 {"d.TIFF", io::FileType::Tiff}, {"e.jpg", io::FileType::Jpeg},  {"f.jpeg", io::FileType::Jpeg},
                 {"g.JPG", io::FileType::Jpeg},  {"h.png", io::FileType::Png},   {"i.PNG", io::FileType::Png},
                 {"j.bmp", io::FileType::Bmp},   {"k.gif", io::FileType::Unknown}, {"l.tifff", io::FileType::Unknown},
                 {"noext", io::FileType::Unknown}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int status = save(Photo("rocket.jpg"), path(c.name), settings, false);
        if (c.type == io::FileType::Unknown) {
            EXPECT_NE(status, 0);
            EXPECT_FALSE(QFile::exists(QString::fromStdString(path(c.name))));
        } else {
            EXPECT_EQ(status, 0);
            EXPECT_EQ(io::sniffFileType(path(c.name)), c.type);
        }
    }
}

// The JPEG quality in percent, rounded to the nearest: the file's luminance table is the one
// libjpeg makes for that percentage.
TEST_F(ImageFiles, JpegQualityIsRoundedToAPercentage)
{
    auto table = [](const std::string& file) {
        std::vector<int> q;
        jpeg_decompress_struct d{};
        jpeg_error_mgr err{};
        d.err = jpeg_std_error(&err);
        jpeg_create_decompress(&d);
        FILE* f = fopen(file.c_str(), "rb");
        if (f) {
            jpeg_stdio_src(&d, f);
            jpeg_read_header(&d, TRUE);
            if (d.quant_tbl_ptrs[0])
                q.assign(d.quant_tbl_ptrs[0]->quantval, d.quant_tbl_ptrs[0]->quantval + DCTSIZE2);
            fclose(f);
        }
        jpeg_destroy_decompress(&d);
        return q;
    };
    auto tableFor = [](int percent) {
        jpeg_compress_struct c{};
        jpeg_error_mgr err{};
        c.err = jpeg_std_error(&err);
        jpeg_create_compress(&c);
        c.in_color_space = JCS_RGB;
        c.input_components = 3;
        jpeg_set_defaults(&c);
        jpeg_set_quality(&c, percent, TRUE);
        std::vector<int> q(c.quant_tbl_ptrs[0]->quantval, c.quant_tbl_ptrs[0]->quantval + DCTSIZE2);
        jpeg_destroy_compress(&c);
        return q;
    };
    const struct {
        float quality;
        int percent;
    } cases[] = {{0.93f, 93}, {0.555f, 56}, {0.935f, 94}, {0.1f, 10}, {1.0f, 100}};  // halves go up
    for (const auto& c : cases) {
        SCOPED_TRACE(c.quality);
        SaveSettings settings;
        settings.setJPEGQuality(c.quality);
        ASSERT_EQ(save(Photo("coffee.png"), path("q.jpg"), settings, false), 0);
        ASSERT_NE(tableFor(c.percent), tableFor(c.percent - 1));
        EXPECT_EQ(table(path("q.jpg")), tableFor(c.percent));
    }
}

// A source with real alpha keeps it where the type can carry it; a JPEG gets RGB.
TEST_F(ImageFiles, AlphaIsKeptWhereTheTypeCarriesIt)
{
    io::Image rgba;
    ASSERT_TRUE(rgba.allocate(40, 32, 4, 8));
    for (int y = 0; y < rgba.height; ++y)
        for (int x = 0; x < rgba.width; ++x) {
            uint8_t* p = rgba.row(y) + x * 4;
            p[0] = uint8_t(x * 6);
            p[1] = uint8_t(y * 7);
            p[2] = 90;
            p[3] = uint8_t(x < 20 ? 255 : 60);
        }
    std::string error;
    ASSERT_TRUE(io::writeImage(path("alpha.png"), rgba, io::FileType::Png, {}, error)) << error;
    SaveSettings settings;
    const struct {
        const char* name;
        int channels;
    } cases[] = {{"out.png", 4}, {"out.tif", 4}, {"out.jpg", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(save(path("alpha.png"), path(c.name), settings, false), 0);
        const io::Image out = read(path(c.name));
        EXPECT_EQ(out.channels, c.channels);
        EXPECT_EQ(out.width, 40);
        if (c.channels == 4) {
            EXPECT_EQ(out.row(5)[30 * 4 + 3], 60);
        }
    }
}

// Mean absolute difference of the overlap of two images, the second shifted by dx, dy.
double Difference(const io::Image& a, const io::Image& b, int dx, int dy)
{
    double sum = 0;
    long n = 0;
    for (int y = 1; y + 1 < std::min(a.height, b.height); ++y)
        for (int x = 1; x + 1 < std::min(a.width, b.width); ++x)
            for (int c = 0; c < 3; ++c, ++n)
                sum += std::abs(a.row(y)[x * a.channels + c] - b.row(y + dy)[(x + dx) * b.channels + c]);
    return sum / double(n);
}

TEST_F(ImageFiles, OrientationIsKeptOrFixedAndTheCropFollowsTheView)
{
    SaveSettings settings;
    const std::string src = Photo("chelsea_orient6.jpg");
    for (const char* ext : {"tif", "jpg"}) {
        const std::string kept = path((std::string("kept.") + ext).c_str());
        const std::string fixed = path((std::string("fixed.") + ext).c_str());
        ASSERT_EQ(save(src, kept, settings, false), 0);
        ASSERT_EQ(save(src, fixed, settings, true), 0);
        io::Metadata mk, mf;
        ASSERT_TRUE(io::readMetadata(kept, mk));
        ASSERT_TRUE(io::readMetadata(fixed, mf));
        EXPECT_EQ(mk.orientation, 6) << ext;
        EXPECT_EQ(mf.orientation, 1) << ext;
        EXPECT_EQ(read(kept).width, 300) << ext;
        EXPECT_EQ(read(fixed).width, 451) << ext;
    }
    // A crop chosen on the upright view.
    LMVCropSettings record{false, false, 0, 0.4f, 0.45f, 0.4f, 0.6f};
    CropSettings crop(&record);
    ASSERT_EQ(save(src, path("ck.tif"), settings, false, &crop), 0);
    ASSERT_EQ(save(src, path("cf.tif"), settings, true, &crop), 0);
    io::Image kept = read(path("ck.tif")), fixed = read(path("cf.tif"));
    EXPECT_EQ(fixed.width, 180);
    EXPECT_EQ(fixed.height, 180);
    io::Image upright = BitmapUtils::scaledImageRep(
        [&] {
            LmvBitmap b;
            b.allocate(kept.width, kept.height, 3, 8);
            b.pixels = kept.pixels;
            return b;
        }(),
        6, 10000, 8);
    EXPECT_NEAR(upright.width, fixed.width, 1);
    EXPECT_NEAR(upright.height, fixed.height, 1);
    // The same area, up to a pixel of rounding on either axis.
    double best = 1e9;
    for (int dx = 0; dx <= 1; ++dx)
        for (int dy = 0; dy <= 1; ++dy) {
            best = std::min(best, Difference(fixed, upright, dx, dy));
            best = std::min(best, Difference(upright, fixed, dx, dy));
        }
    EXPECT_LT(best, 0.5);
    // A different area differs clearly.
    LMVCropSettings other{false, false, 0, 0.6f, 0.45f, 0.4f, 0.6f};
    CropSettings otherCrop(&other);
    ASSERT_EQ(save(src, path("co.tif"), settings, true, &otherCrop), 0);
    EXPECT_GT(Difference(read(path("co.tif")), fixed, 0, 0), 5.0);
}

TEST_F(ImageFiles, ColourSpaces)
{
    // A TIFF source in Adobe RGB.
    io::Image coffee = read(Photo("coffee.png"));
    std::string error;
    const std::string profiles = kStageLib + "/supportfiles/Profiles/";
    const std::vector<uint8_t> adobeIcc = Bytes(profiles + "Adobe.icm");
    io::Image adobe = coffee;
    ASSERT_TRUE(io::convertProfile(adobe, {}, adobeIcc, error));
    io::WriteOptions o;
    o.iccProfile = adobeIcc;
    ASSERT_TRUE(io::writeImage(path("adobe.tif"), adobe, io::FileType::Tiff, o, error));

    SaveSettings settings;
    settings.setIColorSpace(3);  // the source's own
    ASSERT_EQ(save(path("adobe.tif"), path("own.tif"), settings, false), 0);
    io::SourceInfo info;
    io::Image own = read(path("own.tif"), &info);
    EXPECT_EQ(info.iccProfile, adobeIcc);
    int worst = 0;
    for (size_t i = 0; i < own.pixels.size(); i += 97)
        worst = std::max(worst, std::abs(own.pixels[i] - adobe.pixels[i]));
    EXPECT_LE(worst, 2);

    settings.setIColorSpace(1);  // ProPhoto
    ASSERT_EQ(save(path("adobe.tif"), path("pro.jpg"), settings, false), 0);
    io::Image pro = read(path("pro.jpg"), &info);
    EXPECT_EQ(info.iccProfile, Bytes(profiles + "ProPhotoRGB.icm"));
    ASSERT_TRUE(io::convertProfile(pro, info.iccProfile, {}, error));
    double sum = 0;
    for (size_t i = 0; i < pro.pixels.size(); ++i)
        sum += std::abs(pro.pixels[i] - coffee.pixels[i]);
    EXPECT_LT(sum / double(pro.pixels.size()), 5.0);  // JPEG at 0.93 in a wide space

    settings.setIColorSpace(2);  // Adobe RGB from a PNG
    ASSERT_EQ(save(Photo("coffee.png"), path("adobe.png"), settings, false), 0);
    read(path("adobe.png"), &info);
    EXPECT_EQ(info.iccProfile, adobeIcc);
    settings.setIColorSpace(3);  // a PNG source offers no colour space of its own: sRGB
    ASSERT_EQ(save(Photo("coffee.png"), path("own.bmp"), settings, false), 0);
    const io::Image bmp = read(path("own.bmp"), &info);
    EXPECT_EQ(info.iccProfile, Bytes(profiles + "srgb.icm"));
    EXPECT_EQ(bmp.pixels, coffee.pixels);
}

TEST_F(ImageFiles, PngAndBmpHonourCropAndSize)
{
    SaveSettings settings;
    settings.setBResize(true);
    settings.setIResizeMode(5);  // longer side 1024: no change for 600 x 400
    LMVCropSettings record{false, false, 90, 0.5f, 0.5f, 0.5f, 0.5f};
    CropSettings crop(&record);
    for (const char* name : {"c.png", "c.bmp", "c.jpeg"}) {
        ASSERT_EQ(save(Photo("coffee.png"), path(name), settings, false, &crop), 0) << name;
        const io::Image img = read(path(name));
        EXPECT_EQ(img.width, 200) << name;  // a quarter turn: 300 x 200 becomes 200 x 300
        EXPECT_EQ(img.height, 300) << name;
    }
    settings.setIResizeMode(4);
    settings.setBResize(true);
    EXPECT_EQ(settings.getScaledSize(6000, 4000), QSize(2048, 1365));
}

TEST_F(ImageFiles, TheEngineResizesAfterTheCrop)
{
    SaveSettings settings;
    settings.setBResize(true);
    settings.setICustomW(100);
    settings.setICustomH(100);
    struct Case {
        int mode, width, height;
    } cases[] = {{7, 100, 66}, {6, 100, 100}};
    for (const Case& c : cases) {
        settings.setIResizeMode(c.mode);
        settings.setBSharpen(true);
        settings.setISharpen(50);
        ASSERT_EQ(save(Photo("coffee.png"), path("r.tif"), settings, false), 0) << c.mode;
        const io::Image img = read(path("r.tif"));
        EXPECT_EQ(img.width, c.width) << c.mode;
        EXPECT_EQ(img.height, c.height) << c.mode;
    }
    // With a crop of half the width the fit is taken from the cropped 300 x 400 picture.
    settings.setIResizeMode(7);
    LMVCropSettings record{false, false, 0, 0.25f, 0.5f, 0.5f, 1.0f};
    CropSettings crop(&record);
    ASSERT_EQ(save(Photo("coffee.png"), path("rc.tif"), settings, false, &crop), 0);
    const io::Image img = read(path("rc.tif"));
    EXPECT_EQ(img.width, 75);
    EXPECT_EQ(img.height, 100);
}

TEST_F(ImageFiles, FailedSavesLoseNothing)
{
    SaveSettings settings;
    // Injected failure as a full disk would give it, onto an existing file and onto the source.
    ASSERT_TRUE(QFile::copy(QString::fromStdString(Photo("chelsea_orient6.jpg")), QString::fromStdString(path("s.jpg"))));
    ASSERT_EQ(save(Photo("coffee.png"), path("old.tif"), settings, false), 0);
    const std::string oldBytes = ReadAll(path("old.tif")), srcBytes = ReadAll(path("s.jpg"));
    io::testing::failWritesBeforeCommit(true);
    EXPECT_EQ(save(path("s.jpg"), path("old.tif"), settings, true), -1);
    EXPECT_EQ(save(path("s.jpg"), path("s.jpg"), settings, true), -1);
    io::testing::failWritesBeforeCommit(false);
    EXPECT_EQ(ReadAll(path("old.tif")), oldBytes);
    EXPECT_EQ(ReadAll(path("s.jpg")), srcBytes);
    // A folder that is a regular file, an unknown extension, a missing or broken source.
    EXPECT_EQ(save(path("s.jpg"), path("old.tif") + "/x.tif", settings, false), -1);
    EXPECT_EQ(save(path("s.jpg"), path("x.jpe"), settings, false), -1);
    EXPECT_EQ(save(path("missing.jpg"), path("y.tif"), settings, false), -1);
    EXPECT_EQ(save(path("s.jpg"), "", settings, false), -1);
    std::ofstream(path("broken.jpg")) << "not a picture";
    EXPECT_EQ(save(path("broken.jpg"), path("z.png"), settings, false), -1);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);  // s.jpg, old.tif, broken.jpg
    // Saving over the source itself works once the disk is fine again.
    EXPECT_EQ(save(path("s.jpg"), path("s.jpg"), settings, true), 0);
    EXPECT_EQ(read(path("s.jpg")).width, 451);
}

std::vector<std::string> NamesIn(const std::string& folder)
{
    std::vector<std::string> out;
    if (DIR* d = opendir(folder.c_str())) {
        while (const dirent* e = readdir(d))
            if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
                out.push_back(e->d_name);
        closedir(d);
    }
    return out;
}

TEST_F(ImageFiles, NamesThatAreNotUtf8AreSavedByteForByte)
{
    SaveSettings settings;
    const std::string folder = dir.path().toStdString();
    const std::string source = folder + "/source-\xff\xfe.jpg", target = folder + "/caf\xe9.tif";
    std::ofstream(source, std::ios::binary) << ReadAll(Photo("chelsea_orient6.jpg"));
    EXPECT_EQ(BitmapUtils::processImageFromPath(source, target, &stack, nullptr, settings, nullptr, false, "", 0, 1,
                                                platform, nullptr, nullptr, nullptr),
              0);
    std::vector<std::string> names = NamesIn(folder);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"caf\xe9.tif", "source-\xff\xfe.jpg"}));
    EXPECT_EQ(read(target).width, 300);  // kept in its stored layout
    // Qt cannot name these to remove them with the folder.
    unlink(source.c_str());
    unlink(target.c_str());
}

// The real save path onto a disk that fills up before the file is complete (a tmpfs a little
// smaller than the save needs): the status is a failure and the old file is intact.
TEST_F(ImageFiles, AFullDiskFailsTheSaveAndKeepsTheOldFile)
{
    QTemporaryDir small;
    const std::string mountPoint = small.path().toStdString();
    SaveSettings settings;
    for (const char* name : {"out.jpg", "out.tif"}) {
        SCOPED_TRACE(name);
        const std::string roomy = path(name);
        ASSERT_EQ(save(Photo("chelsea_orient6.jpg"), roomy, settings, false), 0);
        const uint64_t full = uint64_t(QFileInfo(QString::fromStdString(roomy)).size());
        constexpr uint64_t kPage = 4096;
        const std::string old = ReadAll(Photo("rocket.jpg"));
        const uint64_t oldPages = (old.size() + kPage - 1) / kPage * kPage;
        const std::string options = "size=" + std::to_string(oldPages + full / kPage * kPage);
        if (mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, options.c_str()) != 0)
            GTEST_SKIP() << "no tmpfs can be mounted here; the image layer's own test covers a write limit";
        const std::string target = mountPoint + "/" + name;
        std::ofstream(target, std::ios::binary) << old;
        ASSERT_EQ(ReadAll(target), old);
        EXPECT_EQ(save(Photo("chelsea_orient6.jpg"), target, settings, false), -1);
        EXPECT_EQ(ReadAll(target), old);
        EXPECT_EQ(NamesIn(mountPoint), std::vector<std::string>{name});
        umount2(mountPoint.c_str(), MNT_DETACH);
    }
}

TEST_F(ImageFiles, EveryReadableSourceSaves)
{
    // A BMP source.
    const io::Image coffee = read(Photo("coffee.png"));
    std::string error;
    ASSERT_TRUE(io::writeImage(path("c.bmp"), coffee, io::FileType::Bmp, {}, error)) << error;
    SaveSettings settings;
    ASSERT_EQ(save(path("c.bmp"), path("from-bmp.tif"), settings, false), 0);
    EXPECT_EQ(read(path("from-bmp.tif")).pixels, coffee.pixels);

    // A raw file through the stand-in raw library: its final image, in sRGB even when the
    // source's own colour space is asked for.
    const std::wstring support = L"/support", cache = L"/cache";
    LMVLIBHANDLE raw = LmvPlatformRawInit(FAKE_DORRIN_PATH, reinterpret_cast<const uint16_t*>(support.c_str()),
                                          reinterpret_cast<const uint16_t*>(cache.c_str()), nullptr);
    ASSERT_NE(raw, nullptr);
    settings.setIColorSpace(3);
    EXPECT_EQ(BitmapUtils::processImageFromPath(dir.filePath("shot.raw"), dir.filePath("shot.tif"), &stack, nullptr,
                                                settings, nullptr, false, "", 0, 1, platform, raw, nullptr, nullptr),
              0);
    io::SourceInfo info;
    const io::Image developed = read(path("shot.tif"), &info);
    EXPECT_EQ(developed.width, 8);
    EXPECT_EQ(developed.height, 5);
    EXPECT_EQ(developed.row(4)[7 * 3 + 0], 7);   // x
    EXPECT_EQ(developed.row(4)[7 * 3 + 1], 4);   // y
    EXPECT_EQ(developed.row(4)[7 * 3 + 2], 200);
    EXPECT_EQ(info.iccProfile, Bytes(kStageLib + "/supportfiles/Profiles/srgb.icm"));
    LmvPlatformRawTerminate(raw);
}

// A file with a raw name that the raw library cannot develop (it does not open it, gives no final
// size, or fails to deliver) is read by the image decoder as any other file: its own pixels are
// saved.
TEST_F(ImageFiles, ARawTheRawLibraryCannotDevelopIsDecodedAsAnImage)
{
    const std::wstring support = L"/support", cache = L"/cache";
    LMVLIBHANDLE raw = LmvPlatformRawInit(FAKE_DORRIN_PATH, reinterpret_cast<const uint16_t*>(support.c_str()),
                                          reinterpret_cast<const uint16_t*>(cache.c_str()), nullptr);
    ASSERT_NE(raw, nullptr);
    void* self = dlopen(FAKE_DORRIN_PATH, RTLD_LAZY | RTLD_LOCAL);
    ASSERT_NE(self, nullptr);
    auto* config = static_cast<FakeDorrinConfig*>(dlsym(self, FAKE_DORRIN_CONFIG));
    auto reset = reinterpret_cast<FakeDorrinResetFn>(dlsym(self, FAKE_DORRIN_RESET));
    ASSERT_TRUE(config && reset);
    const io::Image coffee = read(Photo("coffee.png"));
    const std::string src = path("shot.raw");
    ASSERT_TRUE(QFile::copy(QString::fromStdString(Photo("coffee.png")), QString::fromStdString(src)));
    const struct {
        const char* what;
        bool openOk;
        int finalWidth, finalHeight;
        bool deliverOk;
    } cases[] = {{"not opened", false, 32, 20, true},
                 {"no final width", true, 0, 20, true},
                 {"no final height", true, 32, 0, true},
                 {"not delivered", true, 32, 20, false}};
    SaveSettings settings;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        config->openOk = c.openOk;
        config->finalWidth = c.finalWidth;
        config->finalHeight = c.finalHeight;
        config->deliverOk = c.deliverOk;
        const std::string dst = path("out.tif");
        QFile::remove(QString::fromStdString(dst));
        ASSERT_EQ(BitmapUtils::processImageFromPath(QString::fromStdString(src), QString::fromStdString(dst), &stack,
                                                    nullptr, settings, nullptr, false, "", 0, 1, platform, raw,
                                                    nullptr, nullptr),
                  0);
        const io::Image saved = read(dst);
        EXPECT_EQ(saved.width, coffee.width);
        EXPECT_EQ(saved.height, coffee.height);
        EXPECT_TRUE(saved.pixels == coffee.pixels);
    }
    reset();
    dlclose(self);
    LmvPlatformRawTerminate(raw);
}

// A raw file's thumbnail comes from the raw library, which is handed the whole path up to the
// longest its 512-byte wide name holds (127 characters and the terminator).
TEST_F(ImageFiles, ARawThumbnailHandsTheRawLibraryItsWholePath)
{
    const std::wstring support = L"/support", cache = L"/cache";
    LMVLIBHANDLE raw = LmvPlatformRawInit(FAKE_DORRIN_PATH, reinterpret_cast<const uint16_t*>(support.c_str()),
                                          reinterpret_cast<const uint16_t*>(cache.c_str()), nullptr);
    ASSERT_NE(raw, nullptr);
    void* self = dlopen(FAKE_DORRIN_PATH, RTLD_LAZY | RTLD_LOCAL);
    ASSERT_NE(self, nullptr);
    auto log = reinterpret_cast<const char* (*)()>(dlsym(self, "fakeDorrinLog"));
    auto reset = reinterpret_cast<void (*)()>(dlsym(self, "fakeDorrinReset"));
    ASSERT_TRUE(log && reset);
    for (const size_t length : {size_t(0), size_t(127)}) {
        std::string name = path("r");
        ASSERT_LT(name.size() + 4, size_t(127));
        if (length)
            name += std::string(length - name.size() - 4, 'a');
        name += ".raw";
        SCOPED_TRACE(name.size());
        std::ofstream(name, std::ios::binary) << "raw";
        reset();
        LMVImageTransfer t{};
        int orientation = 1;
        ASSERT_EQ(platform->CreateThumbnail(name.c_str(), 60, &t, &orientation, raw), LMVSTATUS_OK);
        EXPECT_NE(std::string(log()).find("dorrinOpenFileW " + name + "\n"), std::string::npos) << log();
        platform->ReleaseThumbnail(&t);
    }
    dlclose(self);
    LmvPlatformRawTerminate(raw);
}

// Fills `lib` with the fake engine in both engine libraries' places, beside the staged red-eye
// detection.
bool LinkFakeEngine(const QTemporaryDir& lib)
{
    for (const char* name : {LMV_ENGINE_LIB_NAME, LMV_ENGINE_AVX_LIB_NAME})
        if (!QFile::link(FAKE_ENGINE_PATH, lib.filePath(name)))
            return false;
    return QFile::link(QString::fromStdString(kStageLib + "/" LMV_REDEYE_LIB_NAME), lib.filePath(LMV_REDEYE_LIB_NAME));
}

// A new platform object on the fake engine in `lib` with `photo` loaded, which asks the engine for
// no analysis; the engine's last ISO is then marked, so that a later analysis shows.
void LoadUnanalysed(const QTemporaryDir& lib, FakeEngineConfig* config, const std::string& photo,
                    LMVPlatformImpl*& platform)
{
    *config = FakeEngineConfig{};
    config->returnProfile = true;
    platform = static_cast<LMVPlatformImpl*>(
        LmvPlatformCreate("test", lib.path().toUtf8().constData(), nullptr, nullptr, false, false));
    float scaling = 0;
    ASSERT_EQ(platform->LoadImageFromPath(photo.c_str(), nullptr, 1200, &scaling, nullptr, nullptr, nullptr),
              LMVSTATUS_OK);
    ASSERT_EQ(config->lastIso, -1) << "the load analysed the picture";
    config->lastIso = 12345;
}

// Saves `source` to `dst` with what a load analyses for: the default correction with face
// retouching. With `ownAnalysis` the save is asked to analyse the picture itself.
int SaveAsLoadAnalysedFor(LMVPlatformImpl* platform, const std::string& source, const std::string& dst,
                          bool ownAnalysis)
{
    LMVParams p;
    initializeDefaultParams(&p);
    p.bGroupTone = p.bGroupColor = p.bGroupDetails = p.bGroupFace = true;
    p.bGroupEyes = p.bGroupSkin = p.bGroupMakeup = p.bGroupLooks = true;
    p.bGroupPreprocess = p.bGroupQuickCorrect = p.bGroupFinishing = true;
    p.fbSmoothOn = true;
    LMVMask mask{};
    mask.type = MASK_ALL;
    LMVCropSettings crop{false, false, 0.0f, 0.5f, 0.5f, 1.0f, 1.0f};
    LMVParamsStack stack{1, &p, &mask, &crop, nullptr, 0};
    LMVSaveSettings save{};
    save.fJpegQuality = 0.9f;
    return platform->ProcessImageFromPath(source.c_str(), dst.c_str(), &stack, ownAnalysis, &save, &crop, true, "",
                                          nullptr, nullptr, nullptr, 1, 1, nullptr, nullptr, nullptr);
}

// A library folder whose engine is the fake one, that engine's settings, and a folder for the
// files the tests write.
class ImageFilesAnalysis : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(LinkFakeEngine(lib));
        engine = dlopen(FAKE_ENGINE_PATH, RTLD_LAZY | RTLD_LOCAL);
        config = static_cast<FakeEngineConfig*>(dlsym(engine, FAKE_ENGINE_CONFIG));
        ASSERT_NE(config, nullptr);
    }
    void TearDown() override
    {
        if (engine)
            dlclose(engine);
    }

    QTemporaryDir lib, out;
    void* engine = nullptr;
    FakeEngineConfig* config = nullptr;
};

TEST_F(ImageFilesAnalysis, ARefusedAnalysisWritesNothing)
{
    auto* platform = static_cast<LMVPlatformImpl*>(
        LmvPlatformCreate("test", lib.path().toUtf8().constData(), nullptr, nullptr, false, false));
    *config = FakeEngineConfig{};
    config->returnProfile = true;
    ParametersLVStack stack(1);
    LMVParams p;
    std::memset(&p, 0, sizeof p);
    p.lvOpacity = 100;
    p.bGroupTone = true;
    p.exposureOn = true;
    stack.layers[0].FromLMVParams(&p);
    stack.masks[0] = LMVMask{};
    stack.masks[0].type = MASK_ALL;  // the base layer covers the image
    stack.skip = false;
    SaveSettings settings;
    struct Case {
        int failureBits, coreStatus, expected;
    } cases[] = {{1, 5, -9}, {1, 7, -10}, {1, 3, -1}};
    for (const Case& c : cases) {
        config->failureBits = c.failureBits;
        config->coreStatus = c.coreStatus;
        const QString dst = out.filePath("x.tif");
        EXPECT_EQ(BitmapUtils::processImageFromPath(QString::fromStdString(Photo("coffee.png")), dst, &stack, nullptr,
                                                    settings, nullptr, false, "", 0, 1, platform, nullptr, nullptr,
                                                    nullptr),
                  c.expected);
        EXPECT_FALSE(QFile::exists(dst));
    }
    // The analysis accepted: written.
    config->failureBits = 0;
    config->coreStatus = 0;
    EXPECT_EQ(BitmapUtils::processImageFromPath(QString::fromStdString(Photo("coffee.png")), out.filePath("y.tif"),
                                                &stack, nullptr, settings, nullptr, false, "", 0, 1, platform, nullptr,
                                                nullptr, nullptr),
              0);
    EXPECT_TRUE(QFile::exists(out.filePath("y.tif")));
    platform->Release();
}

// A save of the loaded file, asked for no analysis of its own, takes the loaded analysis (the
// engine is not asked again); asked for its own, or of another file with the same pixels, it
// analyses afresh.
TEST_F(ImageFilesAnalysis, ASaveOfTheLoadedFileTakesItsAnalysis)
{
    const std::string photo = out.filePath("loaded.png").toStdString();
    const std::string other = out.filePath("other.png").toStdString();
    ASSERT_TRUE(QFile::copy(QString::fromStdString(Photo("coffee.png")), QString::fromStdString(photo)));
    ASSERT_TRUE(QFile::copy(QString::fromStdString(Photo("coffee.png")), QString::fromStdString(other)));
    const struct {
        const char* what;
        const std::string& source;
        bool ownAnalysis;
        bool analysedAgain;
    } cases[] = {{"the loaded file", photo, false, false},
                 {"the loaded file, its own analysis asked", photo, true, true},
                 {"another file", other, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LMVPlatformImpl* platform = nullptr;
        ASSERT_NO_FATAL_FAILURE(LoadUnanalysed(lib, config, photo, platform));
        const std::string dst = out.filePath("saved.tif").toStdString();
        EXPECT_EQ(SaveAsLoadAnalysedFor(platform, c.source, dst, c.ownAnalysis), LMVSTATUS_OK);
        EXPECT_EQ(config->lastIso, c.analysedAgain ? -1 : 12345);
        EXPECT_TRUE(QFile::exists(QString::fromStdString(dst)));
        platform->Release();
    }
}

// The ISO of the file reaches the analysis (and, unless 0, the base layer) capped at 3200; without one, -1.
TEST_F(ImageFilesAnalysis, TheIsoHandedOnIsCappedAt3200)
{
    auto* platform = static_cast<LMVPlatformImpl*>(
        LmvPlatformCreate("test", lib.path().toUtf8().constData(), nullptr, nullptr, false, false));
    *config = FakeEngineConfig{};
    config->returnProfile = true;
    LMVParams p;
    std::memset(&p, 0, sizeof p);
    p.lvOpacity = 100;
    p.bGroupTone = true;
    p.exposureOn = true;
    SaveSettings settings;
    const struct {
        int iso;  // -1: no ISO in the file
        int expected;
    } cases[] = {{0, 0},       {100, 100},     {3199, 3199}, {3200, 3200},
                 {3201, 3200}, {6400, 3200},   {65535, 3200}, {-1, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.iso);
        const std::string src = out.filePath(QString("iso%1.jpg").arg(c.iso)).toStdString();
        ASSERT_TRUE(QFile::copy(QString::fromStdString(Photo("rocket.jpg")), QString::fromStdString(src)));
        {
            auto image = Exiv2::ImageFactory::open(src);
            image->readMetadata();
            Exiv2::ExifData exif = image->exifData();
            exif.erase(std::remove_if(exif.begin(), exif.end(),
                                      [](const Exiv2::Exifdatum& d) { return d.key() == "Exif.Photo.ISOSpeedRatings"; }),
                       exif.end());
            if (c.iso >= 0)
                exif["Exif.Photo.ISOSpeedRatings"] = uint16_t(c.iso);
            image->setExifData(exif);
            image->writeMetadata();
        }
        {  // the reader hands on what the file says, 0 too, capped; without an ISO the caller's value stays
            LmvBitmap decoded;
            int iso = 77, orientation = 0;
            bool flash = false, has = false;
            std::string model;
            ASSERT_TRUE(BitmapUtils::sRGBA8imageFromFileName(src, decoded, &iso, &orientation, &flash, &model, &has));
            EXPECT_EQ(iso, c.iso < 0 ? 77 : std::min(c.iso, 3200));
        }
        {  // the EXIF query gives the same capped value, and -1 without one
            int iso = 77, orientation = 0;
            ASSERT_TRUE(BitmapUtils::getExifOrientation(&orientation, &iso, src));
            EXPECT_EQ(iso, c.iso < 0 ? -1 : std::min(c.iso, 3200));
            EXPECT_EQ(orientation, 1);
        }
        // The save hands the analysis the file's ISO, 0 too; the base layer keeps its own ISO when
        // the file's is 0.
        ParametersLVStack stack(1);
        stack.layers[0].FromLMVParams(&p);
        stack.layers[0].iISO = 42;
        stack.masks[0] = LMVMask{};
        stack.masks[0].type = MASK_ALL;
        stack.skip = false;
        config->lastIso = 12345;
        EXPECT_EQ(BitmapUtils::processImageFromPath(QString::fromStdString(src), out.filePath("out.tif"), &stack,
                                                    nullptr, settings, nullptr, false, "", 0, 1, platform, nullptr,
                                                    nullptr, nullptr),
                  0);
        EXPECT_EQ(config->lastIso, c.expected);
        EXPECT_EQ(stack.layers[0].iISO, c.iso == 0 ? 42 : c.expected);
    }
    platform->Release();
}

}  // namespace

// Made smaller and turned at once, a picture takes the upright shape of its orientation: the
// sides of orientations 5 to 8 (and their inverse turns) trade places, the others keep them.
TEST(ScaledImageRep, EachOrientationGivesItsUprightShapeWhenMadeSmaller)
{
    LmvBitmap big;
    ASSERT_TRUE(big.allocate(400, 300, 4, 8));
    for (int n = -8; n <= 8; ++n) {
        if (n == 0)
            continue;
        const bool across = std::abs(n) >= 5;
        const LmvBitmap small = BitmapUtils::scaledImageRep(big, n, 120, 8);
        EXPECT_EQ(small.width, across ? 90 : 120) << n;
        EXPECT_EQ(small.height, across ? 120 : 90) << n;
    }
}

// The same for photographs larger than the red-eye detection's copy, whichever side is the longer:
// the save's copy has the geometry of the one the load analysed, so the engine is not asked again.
TEST_F(ImageFilesAnalysis, ASaveOfALargeLoadedFileTakesItsAnalysisWhicheverSideIsLonger)
{
    const struct {
        const char* what;
        int width, height;
    } cases[] = {{"wider than high", 1500, 1000}, {"higher than wide", 1000, 1500}, {"square", 1300, 1300}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        lmv::imageio::Image picture;
        ASSERT_TRUE(picture.allocate(c.width, c.height, 3, 8));
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width * 3; ++x)
                picture.row(y)[x] = uint8_t((x * 7 + y * 3) & 0xFF);
        const std::string photo = out.filePath("large.png").toStdString();
        std::string error;
        ASSERT_TRUE(lmv::imageio::writeImage(photo, picture, lmv::imageio::FileType::Png, {}, error)) << error;
        LMVPlatformImpl* platform = nullptr;
        ASSERT_NO_FATAL_FAILURE(LoadUnanalysed(lib, config, photo, platform));
        const std::string dst = out.filePath("saved.tif").toStdString();
        EXPECT_EQ(SaveAsLoadAnalysedFor(platform, photo, dst, false), LMVSTATUS_OK);
        EXPECT_EQ(config->lastIso, 12345) << "the save analysed the loaded file again";
        EXPECT_TRUE(QFile::exists(QString::fromStdString(dst)));
        platform->Release();
    }
}

// Only a TIFF or JPEG source offers its own colour space (settings 3 to 5); any other source gets
// the fallback of the setting (sRGB, ProPhoto RGB, Adobe RGB) even when it carries a profile.
TEST_F(ImageFiles, OnlyTiffAndJpegSourcesOfferTheirOwnColourSpace)
{
    const std::string profiles = kStageLib + "/supportfiles/Profiles/";
    const std::vector<uint8_t> srgbIcc = Bytes(profiles + "srgb.icm"), adobeIcc = Bytes(profiles + "Adobe.icm"),
                               proIcc = Bytes(profiles + "ProPhotoRGB.icm");
    ASSERT_FALSE(adobeIcc.empty());
    ASSERT_FALSE(proIcc.empty());
    io::Image pro = read(Photo("coffee.png"));
    std::string error;
    ASSERT_TRUE(io::convertProfile(pro, {}, proIcc, error)) << error;
    io::WriteOptions o;
    o.iccProfile = proIcc;
    ASSERT_TRUE(io::writeImage(path("pro.tif"), pro, io::FileType::Tiff, o, error)) << error;
    ASSERT_TRUE(io::writeImage(path("pro.jpg"), pro, io::FileType::Jpeg, o, error)) << error;
    ASSERT_TRUE(io::writeImage(path("pro.png"), pro, io::FileType::Png, o, error)) << error;
    auto name = [&](const std::vector<uint8_t>& icc) -> std::string {
        return icc == srgbIcc ? "sRGB" : icc == adobeIcc ? "Adobe RGB" : icc == proIcc ? "ProPhoto RGB" : "another";
    };

    struct Case {
        std::string source;
        int space;
        const std::vector<uint8_t>* expected;
    } cases[] = {
        {path("pro.tif"), 3, &proIcc},         {path("pro.tif"), 5, &proIcc},
        {path("pro.jpg"), 3, &proIcc},         {path("pro.jpg"), 5, &proIcc},
        {path("pro.png"), 3, &srgbIcc},        {path("pro.png"), 5, &adobeIcc},
        {Photo("coffee.png"), 4, &proIcc},     {Photo("coffee.png"), 5, &adobeIcc},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.source << ", colour space " << c.space);
        SaveSettings settings;
        settings.setIColorSpace(c.space);
        const std::string out = path(("out" + std::to_string(n++) + ".tif").c_str());
        ASSERT_EQ(save(c.source, out, settings, false), 0);
        io::SourceInfo info;
        read(out, &info);
        EXPECT_EQ(name(info.iccProfile), name(*c.expected));
    }
}

// The metadata of a coded JPEG file are put in by rewriting its headers alone: the megabytes of
// its data stay where they are and are never copied into memory of their own.
#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>

#include "Codecs.h"
#include "ImageIO.h"

namespace io = lmv::imageio;

namespace {

std::string Photo(const char* name) { return std::string(LMV_TESTDATA_DIR) + "/photos/" + name; }

// The most memory the process has held since the last reset, in bytes.
size_t PeakResident()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return size_t(std::stoull(line.substr(6))) * 1024;
    return 0;
}

// Starts the peak afresh from what the process holds now, once the allocator has handed back
// what it holds free (else a copy could land in pages already counted).
bool ResetPeak()
{
    malloc_trim(0);
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return bool(clear);
}

// Noise: it codes to about as many bytes as it has samples at the best quality.
io::Image Noise(int w, int h)
{
    io::Image img;
    EXPECT_TRUE(img.allocate(w, h, 3, 8));
    std::mt19937 rng(11);
    for (auto& v : img.pixels)
        v = uint8_t(rng());
    return img;
}

TEST(JpegMetadataInPlace, PuttingMetadataIntoALargeFileCopiesNoneOfItsData)
{
    const io::Image frame = Noise(2048, 1536);
    io::WriteOptions options;
    options.jpegQuality = 100;
    io::PixelBuffer coded;
    std::string error;
    ASSERT_TRUE(io::detail::writeJpeg(frame, options, coded, error)) << error;
    ASSERT_GT(coded.size(), size_t(4) << 20);
    io::MetadataCopy copy;
    copy.fromPath = Photo("chelsea_orient6.jpg");
    copy.orientation = 3;
    copy.software = "Lumivant Omnis";
    // The first time the headers grow (the coded file has no Exif yet) and the buffer may move;
    // the second time they come out as long as they are.
    ASSERT_TRUE(io::detail::writeMetadata(coded, copy, frame.width, frame.height, error)) << error;
    const std::vector<uint8_t> once(coded.begin(), coded.end());
    if (!ResetPeak())
        GTEST_SKIP() << "the peak of resident memory cannot be reset here";
    const size_t before = PeakResident();
    ASSERT_TRUE(io::detail::writeMetadata(coded, copy, frame.width, frame.height, error)) << error;
    const size_t rise = PeakResident() - before;
    EXPECT_LT(rise, coded.size() / 4) << "the metadata rewrite held " << rise << " more bytes for a file of "
                                      << coded.size();
    // And it is the file the first rewrite gave.
    EXPECT_TRUE(std::vector<uint8_t>(coded.begin(), coded.end()) == once);
}

}  // namespace

// The imaging core against reference images made by tools/make_imaging_golden.py.
#include "Imaging.h"
#include "../../../engine/WorkPool.h"
#include "../../../engine/tests/refused_threads.h"

#include <gtest/gtest.h>

#include <climits>

#include <malloc.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Tests the imaging functions in two ways: against stored reference pictures and against results
// worked out here. Pictures are read into packed RGB, turned into images by fromRgb and back by
// toRgb, and compared by maxDifference, so the raw codec takes part in most picture tests. The
// blur tests also use a slow line-by-line blur as their reference and switch the shared flag
// g_imagingBlurPlain, which they must put back for the tests that follow.
struct Rgb {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // rows packed, 3 bytes a pixel
};

// Reads a binary PPM with 255 levels. A bad file is reported without ending the test, and the
// caller still gets whatever was read, possibly an image of no size.
Rgb readPpm(const std::string &name)
{
    Rgb img;
    std::ifstream in(std::string(LMV_TESTDATA_DIR) + "/golden/" + name, std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic >> img.width >> img.height >> maxval;
    // Exactly one whitespace byte separates the header from the pixels; left unread, it would
    // shift every sample by one.
    in.get();
    img.pixels.resize(static_cast<size_t>(img.width) * img.height * 3);
    in.read(reinterpret_cast<char *>(img.pixels.data()), static_cast<std::streamsize>(img.pixels.size()));
    // The stream state is tested after the read, so a file with too few pixels fails here as well.
    if (magic != "P6" || maxval != 255 || !in)
        ADD_FAILURE() << "cannot read " << name;
    return img;
}

using ImagePtr = std::unique_ptr<ImagingMemoryInstance, void (*)(Imaging)>;

// Takes ownership of the image. A null result can be wrapped too, since unique_ptr does not call
// its deleter for null.
ImagePtr hold(Imaging im)
{
    return ImagePtr(im, ImagingDelete);
}

// Goes through the raw decoder with 24-bit rows, which sets the fourth byte of each pixel to 255.
ImagePtr fromRgb(const Rgb &src)
{
    ImagePtr im = hold(ImagingNewDirty("RGB", src.width, src.height));
    int bits = 0;
    ImagingCodecStateInstance state{};
    state.shuffle = ImagingFindUnpacker("RGB", "RGB", &bits);
    state.bits = bits;
    state.xsize = src.width;
    state.ysize = src.height;
    state.ystep = 1;
    // Rows of Rgb are packed without padding, so the stride is exactly the width times three.
    state.bytes = src.width * 3;
    EXPECT_GT(ImagingRawDecode(im.get(), &state, src.pixels.data(), src.pixels.size()), 0);
    return im;
}

// The 24-bit packer drops the fourth byte of each pixel, so comparisons made through this function
// say nothing about it.
Rgb toRgb(Imaging im)
{
    Rgb out;
    out.width = im->xsize;
    out.height = im->ysize;
    out.pixels.resize(static_cast<size_t>(out.width) * out.height * 3);
    int bits = 0;
    ImagingCodecStateInstance state{};
    state.shuffle = ImagingFindPacker("RGB", "RGB", &bits);
    state.bits = bits;
    state.xsize = out.width;
    state.ysize = out.height;
    state.ystep = 1;
    state.bytes = out.width * 3;
    EXPECT_GT(ImagingRawEncode(im, &state, out.pixels.data(), out.pixels.size()), 0);
    return out;
}

// Largest difference of any sample; -1 when the sizes differ.
int maxDifference(const Rgb &a, const Rgb &b)
{
    // Comes first, as the loop below takes the length from a and indexes b with it.
    if (a.width != b.width || a.height != b.height)
        return -1;
    int worst = 0;
    // Samples are widened to int before subtracting, so 3 against 5 counts as 2 and does not wrap.
    for (size_t i = 0; i < a.pixels.size(); ++i)
        worst = std::max(worst, std::abs(int(a.pixels[i]) - int(b.pixels[i])));
    return worst;
}

// One resize: the filter, the target size and the reference picture it must match.
struct ResampleCase {
    int filter;
    int width, height;
    const char *golden;
};

// GoogleTest finds this overload by argument lookup and prints the file name for a case in place
// of its raw bytes.
void PrintTo(const ResampleCase &c, std::ostream *os) { *os << c.golden; }

class Resample : public ::testing::TestWithParam<ResampleCase> {};

TEST_P(Resample, StaysWithinOneLevelOfTheReference)
{
    const ResampleCase &c = GetParam();
    const Rgb src = readPpm("imaging_source.ppm");
    ImagePtr in = fromRgb(src);
    ImagePtr out = hold(ImagingResample(in.get(), c.width, c.height, c.filter));
    // Ends the test here on a null image, which toRgb would otherwise dereference.
    ASSERT_TRUE(out);
    EXPECT_LE(maxDifference(toRgb(out.get()), readPpm(c.golden)), 1);
    // A size mismatch gives -1, which would pass the upper bound alone; this lower bound turns it
    // into a failure.
    EXPECT_GE(maxDifference(toRgb(out.get()), readPpm(c.golden)), 0);
}

INSTANTIATE_TEST_SUITE_P(Golden, Resample,
                         ::testing::Values(ResampleCase{IMAGING_FILTER_LANCZOS, 32, 24, "imaging_lanczos_32x24.ppm"},
                                           ResampleCase{IMAGING_FILTER_LANCZOS, 40, 17, "imaging_lanczos_40x17.ppm"},
                                           ResampleCase{IMAGING_FILTER_MITCHELL, 100, 75, "imaging_mitchell_100x75.ppm"},
                                           ResampleCase{IMAGING_FILTER_MITCHELL, 128, 48, "imaging_mitchell_128x48.ppm"}));

// An image of no pixels in either direction, a negative size, a row too long to address or an
// unknown mode is refused, cleared or not; the smallest image is one pixel, the longest row the one
// of INT_MAX / 4 pixels.
TEST(ImageStorage, RefusesSizesWithoutPixels)
{
    // Each row is tried through both allocators below, so made holds for the cleared and the dirty
    // variant alike.
    const struct {
        const char* mode;
        int xsize, ysize;
        bool made;
    } cases[] = {
        {"RGB", 1, 1, true},    {"RGBa", 3, 1, true},  {"RGB", 4, 0, false},      {"RGB", 0, 4, false},
        {"RGB", 0, 0, false},   {"RGB", -2, 4, false}, {"RGB", 4, -2, false},     {"RGB", INT_MAX / 4 + 1, 1, false},
        {"XYZ", 4, 4, false},
        // The longest row whose bytes an int still counts (untouched pages: nothing is written).
        {"RGB", INT_MAX / 4, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.xsize) + "x" + std::to_string(c.ysize));
        for (const bool clear : {true, false}) {
            // A refused image is null and hold accepts it, so accepted and refused cases share the
            // same path.
            ImagePtr im = hold(clear ? ImagingNew(c.mode, c.xsize, c.ysize) : ImagingNewDirty(c.mode, c.xsize, c.ysize));
            EXPECT_EQ(im != nullptr, c.made) << (clear ? "cleared" : "dirty");
        }
    }
}

TEST(ResampleArguments, RefusesBadSizesAndFilters)
{
    // An 8x8 source, so that 16x3 and 3x16 below each enlarge one axis while reducing the other.
    ImagePtr in = hold(ImagingNew("RGB", 8, 8));
    EXPECT_EQ(ImagingResample(in.get(), 0, 4, IMAGING_FILTER_LANCZOS), nullptr);
    EXPECT_EQ(ImagingResample(in.get(), 4, -1, IMAGING_FILTER_MITCHELL), nullptr);
    EXPECT_EQ(ImagingResample(in.get(), 4, 4, 99), nullptr);
    EXPECT_EQ(ImagingResample(nullptr, 4, 4, IMAGING_FILTER_LANCZOS), nullptr);
    // Each side on both sides of its bound, with each filter; the filters' neighbours are none.
    const struct {
        // The 1x1 rows are the smallest accepted size, and the rows with a 0 or -1 change one side
        // at a time, so each check has to act by itself.
        int xsize, ysize, filter;
        bool made;
    } cases[] = {
        {1, 1, IMAGING_FILTER_LANCZOS, true},   {1, 1, IMAGING_FILTER_MITCHELL, true},
        {0, 1, IMAGING_FILTER_LANCZOS, false},  {1, 0, IMAGING_FILTER_LANCZOS, false},
        {0, 1, IMAGING_FILTER_MITCHELL, false}, {1, 0, IMAGING_FILTER_MITCHELL, false},
        {-1, 1, IMAGING_FILTER_LANCZOS, false}, {1, -1, IMAGING_FILTER_LANCZOS, false},
        {16, 3, IMAGING_FILTER_LANCZOS, true},  {3, 16, IMAGING_FILTER_MITCHELL, true},
        {4, 4, 0, false},                       {4, 4, 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.xsize) + "x" + std::to_string(c.ysize) + " filter " + std::to_string(c.filter));
        ImagePtr out = hold(ImagingResample(in.get(), c.xsize, c.ysize, c.filter));
        EXPECT_EQ(out != nullptr, c.made);
        // Refused cases end above; an image that was made must have the requested size and keep
        // the mode of its source.
        if (out) {
            EXPECT_EQ(out->xsize, c.xsize);
            EXPECT_EQ(out->ysize, c.ysize);
            EXPECT_STREQ(out->mode, "RGB");
        }
    }
}

// Weights that add up to one must return a constant unchanged. Reducing 7 columns to 1 uses 7
// weights, each rounded by at most half a unit, so a band of 190 is off by at most 3.5 x 190 =
// 665, far below the 2097152 that would change the rounded byte.
TEST(ResampleFlat, KeepsAFlatImageFlatInBothDirections)
{
    // Seven pixels of four bytes make the 28 bytes a row filled below. The four bands hold 40, 90,
    // 140 and 190, so a mix-up between bands would show.
    ImagePtr in = hold(ImagingNewDirty("RGBa", 7, 5));
    for (int y = 0; y < 5; ++y)
        for (int i = 0; i < 28; ++i)
            in->image[y][i] = static_cast<uint8_t>(40 + i % 4 * 50);
    for (int filter : {IMAGING_FILTER_LANCZOS, IMAGING_FILTER_MITCHELL})
        for (auto size : {std::pair<int, int>{3, 2}, {19, 11}, {1, 1}}) {
            // The sizes reduce both axes, enlarge both, and squeeze the image into a single pixel.
            ImagePtr out = hold(ImagingResample(in.get(), size.first, size.second, filter));
            ASSERT_TRUE(out);
            for (int y = 0; y < out->ysize; ++y)
                for (int i = 0; i < out->linesize; ++i)
                    ASSERT_EQ(out->image[y][i], 40 + i % 4 * 50) << filter << " " << size.first;
        }
}

// One blur or unsharp mask; the sign of percent selects which function the test calls.
struct BlurCase {
    float radius;
    int percent;    // < 0: plain Gaussian blur
    int threshold;
    const char *golden;
};

void PrintTo(const BlurCase &c, std::ostream *os) { *os << c.golden; }

class Blur : public ::testing::TestWithParam<BlurCase> {};

TEST_P(Blur, MatchesTheReference)
{
    const BlurCase &c = GetParam();
    ImagePtr in = fromRgb(readPpm("imaging_source.ppm"));
    // A separate output is used because the unsharp mask refuses to work in place, as a later test
    // checks.
    ImagePtr out = hold(ImagingNewDirty("RGB", in->xsize, in->ysize));
    // Both functions return the output they were given, so comparing pointers also rules out null.
    if (c.percent < 0)
        ASSERT_EQ(ImagingGaussianBlur(out.get(), in.get(), c.radius, 3), out.get());
    else
        ASSERT_EQ(ImagingUnsharpMask(out.get(), in.get(), c.radius, c.percent, c.threshold), out.get());
    // One level of difference is allowed, which leaves room for a different rounding in the
    // reference.
    EXPECT_LE(maxDifference(toRgb(out.get()), readPpm(c.golden)), 1);
}

INSTANTIATE_TEST_SUITE_P(Golden, Blur,
                         ::testing::Values(BlurCase{2.0f, -1, 0, "imaging_blur_2.ppm"},
                                           BlurCase{0.8f, -1, 0, "imaging_blur_0.8.ppm"},
                                           BlurCase{2.0f, 150, 3, "imaging_unsharp_2_150_3.ppm"},
                                           BlurCase{1.5f, 80, 0, "imaging_unsharp_1.5_80_0.ppm"}));

TEST(BlurInPlace, EqualsBlurIntoASecondImage)
{
    ImagePtr a = fromRgb(readPpm("imaging_source.ppm"));
    ImagePtr b = hold(ImagingNewDirty("RGB", a->xsize, a->ysize));
    // This order matters: the second image is made from the source before the next line overwrites
    // that source.
    ASSERT_TRUE(ImagingGaussianBlur(b.get(), a.get(), 1.3f, 3));
    ASSERT_TRUE(ImagingGaussianBlur(a.get(), a.get(), 1.3f, 3));
    EXPECT_EQ(maxDifference(toRgb(a.get()), toRgb(b.get())), 0);
}

// The blur one line at a time, rows then columns, each pass over the whole image before the next:
// the threaded blur must give exactly its bytes.
void referenceBoxLine(uint8_t *line, int n, size_t step, float radius)
{
    // A fractional radius gives full weight to the whole pixels and a part to one more on each
    // side. Radius 1.5 means a width of 4: three pixels of a quarter each and two edge pixels of
    // an eighth.
    const int r = static_cast<int>(radius);
    const uint32_t ww = static_cast<uint32_t>((1 << 24) / (radius * 2 + 1));
    // Whatever the whole pixels leave of 2^24 is split between the two edges. For radius 1.5 that
    // is (16777216 - 3 x 4194304) / 2 = 2097152.
    const uint32_t fw = ((1u << 24) - static_cast<uint32_t>(r * 2 + 1) * ww) / 2;
    // The line is overwritten as it is computed, so the window reads from a copy of the old
    // values.
    std::vector<uint8_t> copy(static_cast<size_t>(n) * 4);
    for (int i = 0; i < n; ++i)
        std::memcpy(&copy[static_cast<size_t>(i) * 4], line + static_cast<size_t>(i) * step, 4);
    // Positions outside the line take the nearest end pixel, which also covers windows wider than
    // the line.
    auto at = [&](int i, int b) { return copy[static_cast<size_t>(i < 0 ? 0 : i >= n ? n - 1 : i) * 4 + b]; };
    for (int x = 0; x < n; ++x)
        for (int b = 0; b < 4; ++b) {
            uint32_t acc = 0;
            for (int k = x - r; k <= x + r; ++k)
                acc += at(k, b);
            const uint32_t edge = static_cast<uint32_t>(at(x - r - 1, b)) + at(x + r + 1, b);
            // The weights add up to at most 2^24, so even 255 everywhere plus the rounding half
            // stays below 2^32. The step is 4 along a row and the linesize down a column.
            line[static_cast<size_t>(x) * step + b] = static_cast<uint8_t>((acc * ww + edge * fw + (1u << 23)) >> 24);
        }
}

void referenceBlur(Imaging im, float sigma, int passes = 3)
{
    // Variances add up over repeated blurs, so each pass gets an equal share of the square of
    // sigma.
    const float sigma2 = sigma * sigma / passes;
    // A box of width L has variance (L x L - 1) / 12; this solves for L. With sigma 2 and 3 passes
    // the share is 1.333 and L is about 4.12.
    const float L = std::sqrt(12.0f * sigma2 + 1.0f);
    const float l = std::floor((L - 1.0f) / 2.0f);
    // Finds the fraction that gives the box the wanted variance exactly. For sigma 2 with 3 passes
    // l is 1, a is -6 / -16 = 0.375, and the box radius is 1.375.
    float a = (2 * l + 1) * (l * (l + 1) - 3 * sigma2);
    a /= 6 * (sigma2 - (l + 1) * (l + 1));
    const float box = l + a;
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < im->ysize; ++y)
            referenceBoxLine(im->image[y], im->xsize, 4, box);
    // Columns start in the first row and step by linesize, which relies on the rows of an image
    // being one continuous block.
    for (int pass = 0; pass < passes; ++pass)
        for (int x = 0; x < im->xsize; ++x)
            referenceBoxLine(im->image[0] + static_cast<size_t>(x) * 4, im->ysize, static_cast<size_t>(im->linesize), box);
}

// The seed is fixed, so two calls with the same size give identical images. Tests use this to get
// a second untouched copy.
ImagePtr noise(int width, int height)
{
    ImagePtr in = hold(ImagingNewDirty("RGB", width, height));
    uint32_t seed = 7;
    for (int y = 0; y < in->ysize; ++y)
        for (int i = 0; i < in->linesize; ++i) {
            seed = seed * 1664525u + 1013904223u;
            // The top byte is taken because the low bits of such a generator repeat after short
            // periods. All four bytes of a pixel are filled, though the mode is RGB.
            in->image[y][i] = static_cast<uint8_t>(seed >> 24);
        }
    return in;
}

// Sizes whose rows end inside a group of eight rows and a block of eight pixels, strips of columns
// that end in a part of a block, and windows wider than the rows or taller than the columns.
TEST(BlurThreads, EveryThreadCountGivesTheLineByLineBytes)
{
    // For instance 97x61 is twelve blocks of eight and one pixel wide, and seven groups of eight
    // and five rows high.
    for (auto size : {std::pair<int, int>{97, 61}, {5, 300}, {300, 3}, {33, 33}, {203, 37}}) {
        ImagePtr in = noise(size.first, size.second);
        for (float radius : {0.5f, 0.8f, 2.0f, 7.3f, 40.0f}) {
            ImagePtr expected = hold(ImagingNewDirty("RGB", in->xsize, in->ysize));
            // The reference works in place, so it starts from a copy and leaves the input as it
            // was for the other radii.
            for (int y = 0; y < in->ysize; ++y)
                std::memcpy(expected->image[y], in->image[y], static_cast<size_t>(in->linesize));
            // Worked out once for each radius and then compared with all four thread counts.
            referenceBlur(expected.get(), radius);
            for (int threads : {1, 2, 3, 8}) {
                // Odd thread counts on the plain instructions, even ones on the widest the processor has.
                g_imagingBlurPlain = threads % 2 == 1;
                SCOPED_TRACE(testing::Message() << size.first << "x" << size.second << " radius " << radius << ", "
                                                << threads << " threads" << (g_imagingBlurPlain ? ", plain" : ""));
                ImagePtr out = hold(ImagingNewDirty("RGB", in->xsize, in->ysize));
                ASSERT_TRUE(ImagingGaussianBlur(out.get(), in.get(), radius, 3, threads));
                EXPECT_EQ(maxDifference(toRgb(out.get()), toRgb(expected.get())), 0);
                ImagePtr sharp = hold(ImagingNewDirty("RGB", in->xsize, in->ysize));
                ImagePtr sharpOne = hold(ImagingNewDirty("RGB", in->xsize, in->ysize));
                // Both sharpened images are made under the same instruction setting, so this pair
                // isolates the effect of the thread count.
                ASSERT_TRUE(ImagingUnsharpMask(sharp.get(), in.get(), radius, 130, 2, threads));
                ASSERT_TRUE(ImagingUnsharpMask(sharpOne.get(), in.get(), radius, 130, 2, 1));
                EXPECT_EQ(maxDifference(toRgb(sharp.get()), toRgb(sharpOne.get())), 0);
            }
            // The flag is global and would otherwise carry over into later blurs.
            g_imagingBlurPlain = false;
        }
    }
}

// The turns on the program's kept work threads, and on the calling thread when no thread can be
// had, give the bytes of one thread.
TEST(BlurThreads, KeptOrRefusedThreadsGiveTheOneThreadBytes)
{
    // With 203x517 pixels the image has far more rows than the largest thread count used here.
    ImagePtr in = noise(203, 517);
    ImagePtr one = hold(ImagingNewDirty("RGB", in->xsize, in->ysize));
    // The one-thread result is made before the kept threads are asked for, and both modes below
    // are measured against it.
    ASSERT_TRUE(ImagingUnsharpMask(one.get(), in.get(), 3.3f, 130, 2, 1));
    LmvWorkKeepThreads();
    for (bool refuse : {false, true}) {
        // Where threads cannot be refused, the second mode is skipped and the kept threads are
        // still tested.
        if (refuse && !kThreadsCanBeRefused)
            continue;
        for (int threads : {3, 8}) {
            SCOPED_TRACE(testing::Message() << threads << (refuse ? " threads, refused" : " kept threads"));
            ImagePtr out = hold(ImagingNewDirty("RGB", in->xsize, in->ysize));
            if (refuse) {
                // The object lives just for this block, so refusal ends with the call and does not
                // reach the next round.
                RefusedPoolThreads refused;
                ASSERT_TRUE(ImagingUnsharpMask(out.get(), in.get(), 3.3f, 130, 2, threads));
            } else {
                ASSERT_TRUE(ImagingUnsharpMask(out.get(), in.get(), 3.3f, 130, 2, threads));
            }
            EXPECT_EQ(maxDifference(toRgb(out.get()), toRgb(one.get())), 0);
        }
    }
}

// One and two passes: the vertical sweep writes each row soon after it is read, in place.
TEST(BlurPasses, FewerPassesGiveTheLineByLineBytesInPlace)
{
    ImagePtr in = noise(70, 90);
    for (int passes : {1, 2})
        for (float radius : {0.6f, 3.0f, 30.0f})
            for (bool plain : {false, true}) {
                SCOPED_TRACE(testing::Message() << passes << " passes, radius " << radius << (plain ? ", plain" : ""));
                // The reference blurs in place, and so does the call under test; each therefore
                // needs its own fresh copy of the same noise.
                ImagePtr expected = noise(70, 90);
                // The number of passes changes the box as well: with one pass and sigma 0.6 its
                // radius is about 0.28, so r is 0 and just the fractional edges reach the
                // neighbours.
                referenceBlur(expected.get(), radius, passes);
                ImagePtr out = noise(70, 90);
                g_imagingBlurPlain = plain;
                // The same image is input and output, and with four threads a row overwritten too
                // early would spoil the sums still to be read.
                ASSERT_TRUE(ImagingGaussianBlur(out.get(), out.get(), radius, passes, 4));
                g_imagingBlurPlain = false;
                EXPECT_EQ(maxDifference(toRgb(out.get()), toRgb(expected.get())), 0);
            }
}

// The widths and heights of a photograph, whose strips and row groups the small cases do not reach:
// the blur on the widest instructions against the plain one.
TEST(BlurThreads, ALargeImageGivesThePlainBytes)
{
    // Neither side is a multiple of eight: 1531 leaves 3 pixels and 1029 leaves 5 rows.
    ImagePtr in = noise(1531, 1029);
    for (float radius : {1.0f, 50.0f}) {
        ImagePtr plain = hold(ImagingNewDirty("RGB", in->xsize, in->ysize));
        g_imagingBlurPlain = true;
        // The plain blur serves as the reference here; the smaller tests above compare it with the
        // line-by-line one.
        ASSERT_TRUE(ImagingGaussianBlur(plain.get(), in.get(), radius, 3, 3));
        g_imagingBlurPlain = false;
        // Uneven shares of the work come up as well, since 1029 rows do not divide evenly by 6 or
        // by 15.
        for (int threads : {1, 6, 15}) {
            ImagePtr wide = hold(ImagingNewDirty("RGB", in->xsize, in->ysize));
            ASSERT_TRUE(ImagingGaussianBlur(wide.get(), in.get(), radius, 3, threads));
            EXPECT_EQ(maxDifference(toRgb(wide.get()), toRgb(plain.get())), 0) << radius << ", " << threads;
        }
    }
}

// The bytes the allocator has handed out and not had back.
size_t heapInUse()
{
    // Large blocks are mapped outside the heap and counted in hblkhd, so both figures are needed
    // to see them.
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// A blur's working lines are kept for the next blur up to a size (some megabytes: a column strip of
// a frame); lines grown beyond it, by a radius far wider than any frame's, go back at once instead
// of staying for the process's life.
TEST(BlurScratch, LinesUpToTheirLimitAreKeptAndLargerOnesFreed)
{
    {
        // Checks that the figures can be used at all: 8 MiB is taken and the total must rise by at
        // least that. The block around it frees the probe before the measurements start.
        const size_t before = heapInUse();
        std::vector<uint8_t> probe(size_t(8) << 20, 1);
        if (heapInUse() < before + probe.size())
            GTEST_SKIP() << "the allocator gives no figures of its heap (a sanitizer's)";
    }
    // Both images exist before the first figure is taken, so their own memory cancels out of the
    // differences.
    ImagePtr in = noise(128, 16);
    ImagePtr out = hold(ImagingNewDirty("RGB", in->xsize, in->ysize));
    g_imagingBlurPlain = true;  // the column pass whose line is (rows + 2 radius) x 128 bytes
    // A first small blur lets allocations that happen once land in the starting figure.
    ASSERT_TRUE(ImagingGaussianBlur(out.get(), in.get(), 1.0f, 3, 1));
    // The baseline for the checks below. The large radius then needs (16 + 2 x 15000) x 128 =
    // 3842048 bytes for its line.
    const size_t start = heapInUse();
    // A radius of 15000 takes lines of about 3.8 MB: kept, and taken again by the next blur.
    ASSERT_TRUE(ImagingGaussianBlur(out.get(), in.get(), 15000.0f, 3, 1));
    const size_t kept = heapInUse();
    // The bound of 3 MiB lies a little below the 3842048 bytes, which allows for smaller lines
    // already held in the baseline.
    EXPECT_GE(kept, start + (size_t(3) << 20));
    ASSERT_TRUE(ImagingGaussianBlur(out.get(), in.get(), 15000.0f, 3, 1));
    // A repeat may add less than 256 KiB, so a second set of lines beside the kept one would fail.
    EXPECT_LT(heapInUse(), kept + (size_t(256) << 10));
    // A radius of 17000 grows them to about 4.4 MB: freed when the blur is done.
    ASSERT_TRUE(ImagingGaussianBlur(out.get(), in.get(), 17000.0f, 3, 1));
    // Here (16 + 2 x 17000) x 128 = 4354048 bytes were needed. Falling back to near the baseline
    // shows that the lines kept earlier are gone too.
    EXPECT_LT(heapInUse(), start + (size_t(512) << 10));
    g_imagingBlurPlain = false;
}

// The wide instructions' row pass works on two lines of (width + 2 radius) x 32 bytes: the limit
// counts both. Rows of 50000 pixels take 3.2 MB of them, kept for the next blur; rows of 70000
// take 6.4 MB, each line alone under the limit, freed when the blur is done.
TEST(BlurScratch, TheWideRowPassCountsBothItsLinesAgainstTheLimit)
{
    // Without AVX2 the row pass under test does not run, so its memory use could not be measured.
    if (!__builtin_cpu_supports("avx2"))
        GTEST_SKIP() << "no wide instructions here";
    {
        const size_t before = heapInUse();
        std::vector<uint8_t> probe(size_t(8) << 20, 1);
        if (heapInUse() < before + probe.size())
            GTEST_SKIP() << "the allocator gives no figures of its heap (a sanitizer's)";
    }
    // All six images are allocated before the baseline is read, which keeps their size out of the
    // figures.
    ImagePtr small = noise(64, 8), smallOut = hold(ImagingNewDirty("RGB", 64, 8));
    ImagePtr kept = noise(50000, 8), keptOut = hold(ImagingNewDirty("RGB", 50000, 8));
    ImagePtr freed = noise(70000, 8), freedOut = hold(ImagingNewDirty("RGB", 70000, 8));
    // A small blur first, so that the baseline includes whatever the first run sets up.
    ASSERT_TRUE(ImagingGaussianBlur(smallOut.get(), small.get(), 1.0f, 3, 1));
    const size_t start = heapInUse();
    // Two lines of (50000 + 2 x 100) x 32 bytes come to 3212800 bytes in all.
    ASSERT_TRUE(ImagingGaussianBlur(keptOut.get(), kept.get(), 100.0f, 3, 1));
    const size_t held = heapInUse();
    // The bound is 2.5 MiB, or 2621440 bytes: more than one of the two lines alone, so both must
    // have been kept.
    EXPECT_GE(held, start + (size_t(5) << 19));  // less what an earlier blur's smaller lines held
    ASSERT_TRUE(ImagingGaussianBlur(keptOut.get(), kept.get(), 100.0f, 3, 1));
    // Running the same blur again must reuse those lines; growth of 256 KiB or more would mean it
    // did not.
    EXPECT_LT(heapInUse(), held + (size_t(256) << 10));
    ASSERT_TRUE(ImagingGaussianBlur(freedOut.get(), freed.get(), 100.0f, 3, 1));
    // The figure must drop below the one measured after the kept blur, so the older lines may not
    // linger either.
    EXPECT_LT(heapInUse(), start + (size_t(512) << 10));
}

TEST(BlurArguments, RefusesRadiiThatAreNoNumberNegativeOrAbsurd)
{
    ImagePtr a = hold(ImagingNew("RGB", 4, 4));
    // NaN fails every ordered comparison, so a plain range test written the wrong way round would
    // let it through; infinity and 1e9 try the upper limit.
    for (float radius : {-1.0f, std::nanf(""), HUGE_VALF, 1e9f})
        EXPECT_EQ(ImagingGaussianBlur(a.get(), a.get(), radius, 3), nullptr) << radius;
    // Input and output are the same image here, which the Gaussian blur accepts, and the returned
    // pointer is that image.
    EXPECT_EQ(ImagingGaussianBlur(a.get(), a.get(), 500.0f, 3), a.get()) << "far wider than the image is fine";
    ImagePtr b = hold(ImagingNew("RGB", 5, 4));
    // The output is one column wider than the input, and the sizes have to agree.
    EXPECT_EQ(ImagingGaussianBlur(b.get(), a.get(), 1.0f, 3), nullptr);
}

TEST(UnsharpThreshold, AboveEveryDifferenceLeavesTheImageAlone)
{
    const Rgb src = readPpm("imaging_source.ppm");
    ImagePtr in = fromRgb(src);
    ImagePtr out = hold(ImagingNewDirty("RGB", in->xsize, in->ysize));
    // Two bytes differ by at most 255, so no difference can exceed this threshold, however strong
    // the percentage.
    ASSERT_TRUE(ImagingUnsharpMask(out.get(), in.get(), 2.0f, 500, 255));
    EXPECT_EQ(maxDifference(toRgb(out.get()), src), 0);
    // Unlike the Gaussian blur, the mask refuses to write into its own input.
    EXPECT_EQ(ImagingUnsharpMask(in.get(), in.get(), 2.0f, 100, 0), nullptr);
}

// One operation, whether its output has width and height exchanged, and the reference picture.
struct OrientCase {
    Imaging (*op)(Imaging, Imaging);
    bool swaps;
    const char *golden;
};

void PrintTo(const OrientCase &c, std::ostream *os) { *os << c.golden; }

class Orient : public ::testing::TestWithParam<OrientCase> {};

TEST_P(Orient, MatchesTheReferenceExactly)
{
    const OrientCase &c = GetParam();
    ImagePtr in = fromRgb(readPpm("imaging_source.ppm"));
    // The output shape has to follow the operation, because the functions check it and do not
    // allocate.
    ImagePtr out = hold(c.swaps ? ImagingNewDirty("RGB", in->ysize, in->xsize)
                                : ImagingNewDirty("RGB", in->xsize, in->ysize));
    ASSERT_EQ(c.op(out.get(), in.get()), out.get());
    // No difference at all is allowed, since pixels are moved without any arithmetic on their
    // values.
    EXPECT_EQ(maxDifference(toRgb(out.get()), readPpm(c.golden)), 0);
    // The wrong output shape is refused (the image is not square).
    ImagePtr wrong = hold(c.swaps ? ImagingNewDirty("RGB", in->xsize, in->ysize)
                                  : ImagingNewDirty("RGB", in->ysize, in->xsize));
    EXPECT_EQ(c.op(wrong.get(), in.get()), nullptr);
}

// The swaps flag of each case must agree with what the function demands of its output: true for
// the two quarter turns and the two diagonal mirrors.
INSTANTIATE_TEST_SUITE_P(Golden, Orient,
                         ::testing::Values(OrientCase{ImagingFlipLeftRight, false, "imaging_orient_2.ppm"},
                                           OrientCase{ImagingRotate180, false, "imaging_orient_3.ppm"},
                                           OrientCase{ImagingFlipTopBottom, false, "imaging_orient_4.ppm"},
                                           OrientCase{ImagingTranspose, true, "imaging_orient_5.ppm"},
                                           OrientCase{ImagingRotate270, true, "imaging_orient_6.ppm"},
                                           OrientCase{ImagingTransverse, true, "imaging_orient_7.ppm"},
                                           OrientCase{ImagingRotate90, true, "imaging_orient_8.ppm"}));

// Every flip and rotation refuses an image missing on either side, and an output that is its input.
TEST(Orientation, RefusesAMissingImageOrTheInputAsOutput)
{
    // Square images fit every operation, whether it exchanges the axes or not, so a refusal below
    // cannot come from the shape.
    ImagePtr square = hold(ImagingNew("RGB", 3, 3));
    ImagePtr other = hold(ImagingNew("RGB", 3, 3));
    for (Imaging (*op)(Imaging, Imaging) : {ImagingFlipLeftRight, ImagingRotate180, ImagingFlipTopBottom,
                                            ImagingTranspose, ImagingRotate270, ImagingTransverse, ImagingRotate90}) {
        EXPECT_EQ(op(nullptr, square.get()), nullptr);
        EXPECT_EQ(op(other.get(), nullptr), nullptr);
        EXPECT_EQ(op(nullptr, nullptr), nullptr);
        EXPECT_EQ(op(square.get(), square.get()), nullptr);
        // The same pair with distinct images succeeds, which shows that the refusals above come
        // from the missing or shared image.
        EXPECT_EQ(op(other.get(), square.get()), other.get());
    }
}

TEST(RawCodec, RoundTripsFourSamplesThroughPaddedRows)
{
    // Each row takes 20 bytes of pixels and 7 of padding, a stride of 27 and 81 bytes in all.
    const int w = 5, h = 3, stride = w * 4 + 7;
    std::vector<uint8_t> raw(static_cast<size_t>(stride) * h);
    // An odd factor gives 256 different values before any repeats, so all 81 bytes differ and a
    // misplaced row or sample is noticed.
    for (size_t i = 0; i < raw.size(); ++i)
        raw[i] = static_cast<uint8_t>(i * 37 + 11);
    ImagePtr im = hold(ImagingNewDirty("RGB", w, h));
    ImagingCodecStateInstance state{};
    // The image mode is RGB but the raw mode has four samples, so the fourth byte travels through
    // the image instead of becoming 255.
    state.shuffle = ImagingFindUnpacker("RGB", "RGBa", &state.bits);
    ASSERT_TRUE(state.shuffle);
    EXPECT_EQ(state.bits, 32);
    state.xsize = w;
    state.ysize = h;
    state.ystep = 1;
    state.bytes = stride;
    ASSERT_GT(ImagingRawDecode(im.get(), &state, raw.data(), raw.size()), 0);

    std::vector<uint8_t> back(raw.size(), 0);
    // The copy keeps the size, the stride and the step, so packing uses the same layout and just
    // the shuffler is replaced.
    ImagingCodecStateInstance pack = state;
    pack.shuffle = ImagingFindPacker("RGB", "RGBa", &pack.bits);
    ASSERT_GT(ImagingRawEncode(im.get(), &pack, back.data(), back.size()), 0);
    // Compares the 20 pixel bytes of each row; the encoder leaves the padding untouched, so it is
    // still zero in the second buffer.
    for (int y = 0; y < h; ++y)
        for (int i = 0; i < w * 4; ++i)
            ASSERT_EQ(back[static_cast<size_t>(y) * stride + i], raw[static_cast<size_t>(y) * stride + i]);
}

TEST(RawCodec, RefusesUnknownModesShortBuffersAndOversizedStates)
{
    int bits = 0;
    EXPECT_EQ(ImagingFindUnpacker("CMYK", "RGB", &bits), nullptr);
    EXPECT_EQ(ImagingFindPacker("RGB", "YCbCr", &bits), nullptr);
    EXPECT_EQ(ImagingNew("L", 4, 4), nullptr);
    EXPECT_EQ(ImagingNew("RGB", 0, 4), nullptr);

    ImagePtr im = hold(ImagingNewDirty("RGB", 4, 4));
    // Four rows of four 3-byte pixels need 12 x 3 + 12 = 48 bytes, which is exactly what the
    // buffer holds.
    std::vector<uint8_t> raw(4 * 3 * 4);
    ImagingCodecStateInstance state{};
    state.shuffle = ImagingFindUnpacker("RGB", "RGB", &state.bits);
    state.xsize = 4;
    state.ysize = 4;
    state.bytes = 12;
    // One byte short of the 48, with an otherwise valid state, so it is the length that is
    // refused.
    EXPECT_EQ(ImagingRawDecode(im.get(), &state, raw.data(), raw.size() - 1), IMAGING_CODEC_OVERRUN);
    state.ysize = 5;
    // The stated length of 1000 is more than the buffer has. This does no harm because the state
    // is refused before any byte is read; it also rules out the length as the reason.
    EXPECT_EQ(ImagingRawDecode(im.get(), &state, raw.data(), 1000), IMAGING_CODEC_CONFIG);
    state.ysize = 4;
    // With four rows again the rectangle fits, and a stride of 11 is one byte less than a row of
    // pixels.
    state.bytes = 11;
    EXPECT_EQ(ImagingRawDecode(im.get(), &state, raw.data(), 1000), IMAGING_CODEC_CONFIG);
}

// A codec state is taken when its rectangle lies inside the image and its rows hold its pixels:
// each side of each bound, for decoding and encoding alike. A state taken places its rows at its
// offsets, bottom-up with a negative step, and counts them.
TEST(RawCodec, AStateIsTakenOnlyWhenItsRectangleFitsTheImage)
{
    ImagePtr im = hold(ImagingNew("RGB", 6, 5));
    // Packed rows take 120 bytes; the 64 extra ones cover the wider stride of the last case, which
    // needs 25 x 4 + 24 = 124.
    std::vector<uint8_t> raw(6 * 4 * 5 + 64, 0x5A);
    // Each case edits a valid state for the whole 6x5 image, so what it changes is the reason for
    // the outcome.
    const struct {
        const char* what;
        void (*change)(ImagingCodecStateInstance&);
        bool taken;
    } cases[] = {
        {"the whole image", [](ImagingCodecStateInstance&) {}, true},
        {"offsets to the last pixel", [](ImagingCodecStateInstance& s) { s.xoff = 5; s.yoff = 4; s.xsize = s.ysize = 1; }, true},
        {"one column too many past the offset", [](ImagingCodecStateInstance& s) { s.xoff = 1; }, false},
        {"one row too many past the offset", [](ImagingCodecStateInstance& s) { s.yoff = 1; }, false},
        {"a negative column offset", [](ImagingCodecStateInstance& s) { s.xoff = -1; s.xsize = 2; }, false},
        {"a negative row offset", [](ImagingCodecStateInstance& s) { s.yoff = -1; s.ysize = 2; }, false},
        {"no columns", [](ImagingCodecStateInstance& s) { s.xsize = 0; }, false},
        {"no rows", [](ImagingCodecStateInstance& s) { s.ysize = 0; }, false},
        {"negative columns", [](ImagingCodecStateInstance& s) { s.xsize = -1; }, false},
        {"negative rows", [](ImagingCodecStateInstance& s) { s.ysize = -1; }, false},
        {"no shuffler", [](ImagingCodecStateInstance& s) { s.shuffle = nullptr; }, false},
        {"no bits", [](ImagingCodecStateInstance& s) { s.bits = 0; }, false},
        {"rows a byte short", [](ImagingCodecStateInstance& s) { s.bytes = 6 * 4 - 1; }, false},
        {"rows with room", [](ImagingCodecStateInstance& s) { s.bytes = 6 * 4 + 1; }, true},
    };
    for (const bool decode : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << (decode ? "decode: " : "encode: ") << c.what);
            // A new state for each case, as an edit or a count left over from the previous one
            // would distort the result.
            ImagingCodecStateInstance state{};
            state.shuffle = decode ? ImagingFindUnpacker("RGB", "RGBa", &state.bits)
                                   : ImagingFindPacker("RGB", "RGBa", &state.bits);
            state.xsize = 6;
            state.ysize = 5;
            state.ystep = 1;
            state.bytes = 6 * 4;
            c.change(state);
            const long got = decode ? ImagingRawDecode(im.get(), &state, raw.data(), raw.size())
                                    : ImagingRawEncode(im.get(), &state, raw.data(), raw.size());
            if (c.taken) {
                // The last row counts without padding: the whole image gives 24 x 4 + 24 = 120,
                // the single pixel at the last offset gives 4.
                EXPECT_EQ(got, long(state.bytes) * (state.ysize - 1) + state.xsize * 4);
                EXPECT_EQ(state.count, state.ysize);
            } else {
                EXPECT_EQ(got, IMAGING_CODEC_CONFIG);
            }
        }
    }

    // Rows go to their offsets, the first row of the buffer last with a negative step.
    ImagePtr dst = hold(ImagingNew("RGB", 4, 3));
    std::vector<uint8_t> rows(2 * 2 * 4);
    // The values run from 1 to 16 and none is zero, so written pixels cannot be taken for
    // untouched ones.
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = static_cast<uint8_t>(i + 1);
    ImagingCodecStateInstance state{};
    state.shuffle = ImagingFindUnpacker("RGB", "RGBa", &state.bits);
    state.xsize = 2;
    state.ysize = 2;
    state.xoff = 1;
    state.yoff = 1;
    state.ystep = -1;
    state.bytes = 8;
    // Two rows of two 4-byte pixels with no padding: 8 + 8 = 16 bytes.
    ASSERT_EQ(ImagingRawDecode(dst.get(), &state, rows.data(), rows.size()), 16);
    for (int y = 0; y < 3; ++y)
        for (int i = 0; i < 16; ++i) {
            const int x = i / 4;
            const bool inside = y >= 1 && x >= 1 && x < 3;
            // The rectangle covers rows 1 and 2 and columns 1 and 2. Image row 2 comes from buffer
            // row 0, so its byte 4 must be 1, and image row 1 comes from buffer row 1.
            const int expected = inside ? rows[size_t(2 - y) * 8 + size_t(x - 1) * 4 + size_t(i % 4)] : 0;
            ASSERT_EQ(dst->image[y][i], expected) << "row " << y << ", byte " << i;
        }
    EXPECT_EQ(ImagingRawDecode(dst.get(), &state, nullptr, 16), IMAGING_CODEC_CONFIG) << "no buffer";
}

// Each image mode and raw mode the codec knows, with its bands and its bits a pixel; three raw
// bytes become a pixel whose fourth byte is full, four are copied as they are.
TEST(RawCodec, EachModeAndRawModeHasItsBandsAndBits)
{
    // Zero bands marks a mode that must be refused. RGBX is a raw mode but no image mode, and
    // names are matched with their case.
    const struct {
        const char* mode;
        int bands;
    } modes[] = {{"RGB", 3}, {"RGBa", 4}, {"RGBA", 4}, {"RGBX", 0}, {"L", 0}, {"rgb", 0}, {"", 0}};
    for (const auto& m : modes) {
        SCOPED_TRACE(m.mode);
        ImagePtr im = hold(ImagingNew(m.mode, 2, 1));
        // Must end the test on a mismatch, since the loop goes on to read the image whenever there
        // is one.
        ASSERT_EQ(im != nullptr, m.bands > 0);
        if (im) {
            EXPECT_EQ(im->bands, m.bands);
            EXPECT_STREQ(im->mode, m.mode);
        }
    }
    const struct {
        const char* rawmode;
        int bits;
    } raws[] = {{"RGB", 24}, {"RGBa", 32}, {"RGBA", 32}, {"RGBX", 32}, {"RGBx", 0}, {"BGR", 0}, {"", 0}, {nullptr, 0}};
    for (const auto& r : raws) {
        SCOPED_TRACE(r.rawmode ? r.rawmode : "none");
        // Starts at -1, so that a value left unset by a successful lookup would be noticed.
        int unpackBits = -1, packBits = -1;
        ImagingShuffler unpack = ImagingFindUnpacker("RGB", r.rawmode, &unpackBits);
        ImagingShuffler pack = ImagingFindPacker("RGB", r.rawmode, &packBits);
        ASSERT_EQ(unpack != nullptr, r.bits > 0);
        ASSERT_EQ(pack != nullptr, r.bits > 0);
        // The checks below call both functions, so refused raw modes stop here.
        if (!unpack)
            continue;
        EXPECT_EQ(unpackBits, r.bits);
        EXPECT_EQ(packBits, r.bits);
        const uint8_t in[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        uint8_t pixels[8] = {0}, back[8] = {0};
        // For 24 bits the two pixels use the first six input bytes; for 32 bits they use all
        // eight.
        unpack(pixels, in, 2);
        const uint8_t expected24[8] = {1, 2, 3, 255, 4, 5, 6, 255};
        EXPECT_EQ(std::memcmp(pixels, r.bits == 24 ? expected24 : in, 8), 0);
        pack(back, pixels, 2);
        // A quarter of the bits is the byte count of two pixels: 24 gives 6 and 32 gives 8.
        EXPECT_EQ(std::memcmp(back, in, size_t(r.bits / 4)), 0);
    }
    EXPECT_EQ(ImagingFindUnpacker("XYZ", "RGB", nullptr), nullptr) << "an image mode it does not know";
    EXPECT_NE(ImagingFindPacker("RGBA", "RGB", nullptr), nullptr) << "no place for the bits is fine";
}

// A step of 0 or more packs and unpacks the rows top-down, a negative one bottom-up, both ways.
TEST(RawCodec, TheRowStepsSignSetsTheRowOrder)
{
    ImagePtr im = hold(ImagingNewDirty("RGB", 2, 3));
    // Rows hold 0 to 7, 10 to 17 and 20 to 27, so no two rows can be confused.
    for (int y = 0; y < 3; ++y)
        for (int i = 0; i < 8; ++i)
            im->image[y][i] = static_cast<uint8_t>(10 * y + i);
    // Steps of 5 and -4 behave like 1 and -1: the size of the step does not skip rows.
    for (const int step : {1, 0, 5, -1, -4}) {
        SCOPED_TRACE(step);
        ImagingCodecStateInstance state{};
        state.shuffle = ImagingFindPacker("RGB", "RGBa", &state.bits);
        state.xsize = 2;
        state.ysize = 3;
        state.ystep = step;
        state.bytes = 8;
        std::vector<uint8_t> raw(24);
        ASSERT_EQ(ImagingRawEncode(im.get(), &state, raw.data(), raw.size()), 24);
        // For a negative step buffer row 0 must equal image row 2, and buffer row 2 image row 0.
        for (int row = 0; row < 3; ++row)
            EXPECT_EQ(std::memcmp(&raw[size_t(row) * 8], im->image[step < 0 ? 2 - row : row], 8), 0) << "row " << row;
        ImagePtr back = hold(ImagingNew("RGB", 2, 3));
        // The state keeps its step, so decoding reverses the rows a second time and the original
        // order returns.
        state.shuffle = ImagingFindUnpacker("RGB", "RGBa", &state.bits);
        ASSERT_EQ(ImagingRawDecode(back.get(), &state, raw.data(), raw.size()), 24);
        for (int y = 0; y < 3; ++y)
            EXPECT_EQ(std::memcmp(back->image[y], im->image[y], 8), 0) << "row " << y;
    }
}

// A new image is cleared, even in memory a freed image of the same size left full.
TEST(ImageStorage, ANewImageIsClearedEvenInMemoryReused)
{
    // Repeated, because the first round may get memory that was zero to begin with.
    for (int round = 0; round < 3; ++round) {
        {
            // This block ends before the next image is made, so its 1024 bytes full of 0xFF are
            // free for the allocator to hand out again.
            ImagePtr used = hold(ImagingNewDirty("RGB", 16, 16));
            ASSERT_TRUE(used);
            for (int y = 0; y < 16; ++y)
                std::memset(used->image[y], 0xFF, size_t(used->linesize));
        }
        ImagePtr fresh = hold(ImagingNew("RGB", 16, 16));
        ASSERT_TRUE(fresh);
        EXPECT_EQ(fresh->linesize, 16 * 4);
        for (int y = 0; y < 16; ++y)
            for (int i = 0; i < fresh->linesize; ++i)
                ASSERT_EQ(fresh->image[y][i], 0) << "row " << y << ", byte " << i;
    }
}

} // namespace

// Resizing, EXIF orientation, sharpening and the aspect crop of engine images, against the
// reference images of tools/make_imaging_golden.py.
#include "Imaging.h"
#include "LMV.h"
#include "LmvImageUtils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "avx2_only.h"

namespace {

// Each test builds an engine image, runs one engine call on it and reads the result back sample by
// sample. Reference pictures arrive as packed RGB, and the helpers place those samples by format
// number, so one picture serves every channel order and depth. The engine record only points into
// bytes that the surrounding Owned holds, so the Owned has to live as long as the record is used.
// Where no reference picture applies, the expected bytes come from a round trip, a flat colour, or
// the imaging layer run on the same pixels.
struct Pixels {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;  // packed rows, 3 bytes a pixel
};

// An unreadable file leaves the sizes at 0 and gives an empty picture: the check at the end
// records the failure without stopping the caller. A file that ends early is caught there too,
// since a short read puts the stream in its failed state.
Pixels readPpm(const std::string &name)
{
    Pixels p;
    std::ifstream in(std::string(LMV_TESTDATA_DIR) + "/golden/" + name, std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic >> p.width >> p.height >> maxval;
    // Takes the one whitespace byte that ends the header. Left in place, it would become the first
    // sample and shift every channel by one.
    in.get();
    p.rgb.resize(static_cast<size_t>(p.width) * p.height * 3);
    in.read(reinterpret_cast<char *>(p.rgb.data()), static_cast<std::streamsize>(p.rgb.size()));
    EXPECT_TRUE(magic == "P6" && maxval == 255 && in) << name;
    return p;
}

// An engine image with its own buffer; `pad` extra bytes end every row.
struct Owned {
    // Its data pointer aims into `buffer`. Moving an Owned keeps that true, as a moved vector
    // hands over its storage, but a copy's record would still point at the bytes of the Owned it
    // was copied from.
    LMVIMAGE image{};
    std::vector<uint8_t> buffer;
};

// Formats 2, 4, 5 and 7 have alpha as a fourth sample. Any other number counts as three samples,
// with no check that it is a known format.
int samplesOf(int format)
{
    return format == 2 || format == 4 || format == 5 || format == 7 ? 4 : 3;
}

// True where a sample takes two bytes; strides and offsets must then be doubled.
bool wide(int format)
{
    return format == 3 || format == 4 || format == 6 || format == 7;
}

// True where blue comes first in memory. Only the three colours trade places; alpha stays last in
// either order.
bool bgr(int format)
{
    return format == 0 || format == 3 || format == 4 || format == 5;
}

// `pad` counts bytes, not pixels or samples: 40 pixels of format 0 with a pad of 3 give a stride
// of 40 * 3 + 3 = 123. Samples, alpha and padding all start at zero.
Owned blank(int width, int height, int format, int pad = 0)
{
    Owned o;
    const int stride = width * samplesOf(format) * (wide(format) ? 2 : 1) + pad;
    o.buffer.assign(static_cast<size_t>(stride) * height, 0);
    o.image = {width, height, stride, static_cast<LMVPIXELFORMAT>(format), o.buffer.data()};
    return o;
}

// 8-bit formats take the sample as it is; 16-bit ones v * 257 (high and low byte v). Alpha: 200.
Owned fromPixels(const Pixels &p, int format, int pad = 0)
{
    Owned o = blank(p.width, p.height, format, pad);
    const int spp = samplesOf(format);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            for (int s = 0; s < spp; ++s) {
                // Mirrors the index for blue-first formats: 0 becomes 2, 1 stays, 2 becomes 0. The
                // mapping is its own inverse, so sampleAt reads back with the same formula.
                const int c = bgr(format) && s < 3 ? 2 - s : s;
                const int v = s < 3 ? p.rgb[(static_cast<size_t>(y) * p.width + x) * 3 + c] : 200;
                const size_t at = static_cast<size_t>(y) * o.image.stride;
                if (wide(format)) {
                    o.buffer[at + (static_cast<size_t>(x) * spp + s) * 2] = static_cast<uint8_t>(v);
                    o.buffer[at + (static_cast<size_t>(x) * spp + s) * 2 + 1] = static_cast<uint8_t>(v);
                } else
                    o.buffer[at + static_cast<size_t>(x) * spp + s] = static_cast<uint8_t>(v);
            }
    return o;
}

// Sample s (0 red, 1 green, 2 blue, 3 alpha) of pixel (x, y); the high byte for 16-bit formats.
int sampleAt(const LMVIMAGE &im, int x, int y, int s)
{
    const int spp = samplesOf(im.format);
    const int index = bgr(im.format) && s < 3 ? 2 - s : s;
    const uint8_t *row = static_cast<const uint8_t *>(im.data) + static_cast<size_t>(y) * im.stride;
    if (wide(im.format))
        return row[(x * spp + index) * 2 + 1];  // high byte of a little-endian word
    return row[x * spp + index];
}

// Largest colour difference in 8-bit levels. Alpha is left out because the reference has none, so
// tests that care about it check it separately.
int maxDifference(const LMVIMAGE &im, const Pixels &p)
{
    // 1000 is beyond the 255 that two samples can differ by, so a wrong size fails at any
    // tolerance used here, and the loops below never index outside the reference.
    if (im.width != p.width || im.height != p.height)
        return 1000;
    int worst = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            for (int s = 0; s < 3; ++s)
                worst = std::max(worst, std::abs(sampleAt(im, x, y, s) -
                                                 p.rgb[(static_cast<size_t>(y) * p.width + x) * 3 + s]));
    return worst;
}

// The width and height are the target's and must equal those of the golden picture, or
// maxDifference reports a size mismatch. The tolerance is in 8-bit levels, for 16-bit formats as
// well.
struct ResizeCase {
    int format;
    int width, height;
    const char *golden;
    int tolerance;
};

// googletest finds this by argument-dependent lookup and uses it to name a failing case; without
// it the struct would be printed as raw bytes.
void PrintTo(const ResizeCase &c, std::ostream *os) { *os << "format " << c.format << " " << c.golden; }

class Resize : public ::testing::TestWithParam<ResizeCase> {};

TEST_P(Resize, MatchesTheReference)
{
    const ResizeCase &c = GetParam();
    // Source and target get different padding, so code that takes rows as packed, or uses one
    // stride for both images, shears the picture. For 16-bit formats the odd pad also makes the
    // stride odd, which puts every second row at an odd offset.
    Owned src = fromPixels(readPpm("imaging_source.ppm"), c.format, 5);
    Owned dst = blank(c.width, c.height, c.format, 3);
    ASSERT_EQ(LMV_Resize(&src.image, &dst.image), 0);
    EXPECT_LE(maxDifference(dst.image, readPpm(c.golden)), c.tolerance);
    if (samplesOf(c.format) == 4) {
        // Alpha is 200 in the whole source, so weights that sum to one must give 200 again at any
        // size.
        EXPECT_EQ(sampleAt(dst.image, c.width / 2, c.height / 2, 3), 200) << "alpha is resampled, not lost";
    }
}

// Reduction uses Lanczos and enlargement Mitchell-Netravali, in every format. The 16-bit
// formats carry v * 257: their high bytes may differ one more level, as the two byte planes
// are resampled apart.
INSTANTIATE_TEST_SUITE_P(Golden, Resize,
                         ::testing::Values(ResizeCase{1, 32, 24, "imaging_lanczos_32x24.ppm", 1},
                                           ResizeCase{0, 40, 17, "imaging_lanczos_40x17.ppm", 1},
                                           ResizeCase{2, 100, 75, "imaging_mitchell_100x75.ppm", 1},
                                           ResizeCase{5, 128, 48, "imaging_mitchell_128x48.ppm", 1},
                                           ResizeCase{6, 32, 24, "imaging_lanczos_32x24.ppm", 2},
                                           ResizeCase{3, 100, 75, "imaging_mitchell_100x75.ppm", 2},
                                           ResizeCase{7, 40, 17, "imaging_lanczos_40x17.ppm", 2}));

// Missing images answer -4, and images that are present but unusable answer -5. Formats 1 and 0
// have equally large pixels and differ just in channel order, yet the pair is refused: resizing
// does not convert.
TEST(ResizeErrors, NullFormatsAndEmptyTargets)
{
    Owned a = blank(8, 8, 1), b = blank(4, 4, 0), c = blank(4, 4, 1);
    EXPECT_EQ(LMV_Resize(nullptr, &c.image), -4);
    EXPECT_EQ(LMV_Resize(&a.image, nullptr), -4);
    EXPECT_EQ(LMV_Resize(&a.image, &b.image), -5);
    c.image.width = 0;
    EXPECT_EQ(LMV_Resize(&a.image, &c.image), -5);
    // The width is put back first, so that the stride alone is wrong in the last call: 11 bytes
    // where a row of 4 pixels needs 12.
    c.image.width = 4;
    c.image.stride = 4 * 3 - 1;  // a row shorter than the width
    EXPECT_EQ(LMV_Resize(&a.image, &c.image), -5);
}

// The 16-bit planes are split and recombined without loss: every sample value survives, the
// low bytes from 192 up and the values above 65025 included.
TEST(SixteenBitPlanes, SplitAndCombineAreExactInverses)
{
    Owned src = blank(256, 256, 6);
    auto *s = reinterpret_cast<uint16_t *>(src.buffer.data());
    // i / 3 is the pixel number, so the first channel runs through all 65536 values once. The
    // other two run 7 and 14 ahead and wrap: pixel 65530 has 65544 - 65536 = 8 in its third
    // sample.
    for (int i = 0; i < 256 * 256 * 3; ++i)
        s[i] = static_cast<uint16_t>(i / 3 + (i % 3) * 7);
    Owned hi = blank(256, 256, 1), lo = blank(256, 256, 1), back = blank(256, 256, 6);
    splitToLoHi(&src.image, &hi.image, &lo.image);
    combineLoHi(&back.image, &hi.image, &lo.image);
    EXPECT_EQ(src.buffer, back.buffer);
}

// A flat image has no detail to filter, so the exact value must come back. The high and low bytes
// are worked on as separate planes, and a slip of one level in the high plane would move a sample
// by 256.
TEST(SixteenBitPlanes, FlatImagesSurviveResizeAndSharpenUnchanged)
{
    for (uint16_t value : {0, 0x12FF, 0xFEC0, 0xFFFF}) {
        Owned src = blank(20, 10, 7);
        auto *s = reinterpret_cast<uint16_t *>(src.buffer.data());
        for (size_t i = 0; i < src.buffer.size() / 2; ++i)
            s[i] = value;
        // From 20x10, 7x3 is a reduction and 41x23 an enlargement, so both filters are run.
        for (auto size : {std::pair<int, int>{7, 3}, {41, 23}}) {
            Owned dst = blank(size.first, size.second, 7);
            ASSERT_EQ(LMV_Resize(&src.image, &dst.image), 0);
            const auto *d = reinterpret_cast<const uint16_t *>(dst.buffer.data());
            for (size_t i = 0; i < dst.buffer.size() / 2; ++i)
                ASSERT_EQ(d[i], value) << "resize to " << size.first;
        }
        // Sharpening works in place, so `s` sees the result. It comes after the resizes because
        // they need the untouched source. A blurred flat image equals itself, which leaves no
        // difference to amplify even at threshold 0.
        ASSERT_EQ(LMV_Sharpen(&src.image, 200, 0, 2.0f), 0);
        for (size_t i = 0; i < src.buffer.size() / 2; ++i)
            ASSERT_EQ(s[i], value) << "sharpen";
    }
}

class Orientation : public ::testing::TestWithParam<int> {};

TEST_P(Orientation, MatchesTheReferenceAndItsNegativeUndoesIt)
{
    const int orientation = GetParam();
    const Pixels src = readPpm("imaging_source.ppm");
    for (int format : {1, 0, 5}) {
        Owned o = fromPixels(src, format, 4);
        const std::vector<uint8_t> before = o.buffer;
        // Copies the record alone, for its sizes: the call rewrites o.image, and orientations 5 to
        // 8 exchange width and height.
        const LMVIMAGE original = o.image;
        ASSERT_EQ(LMV_TransposeExif(&o.image, orientation), 0);
        EXPECT_EQ(maxDifference(o.image, readPpm("imaging_orient_" + std::to_string(orientation) + ".ppm")), 0)
            << "format " << format;
        if (format == 5) {
            EXPECT_EQ(sampleAt(o.image, 3, 2, 3), 200) << "alpha moves with its pixel";
        }
        // A negative number asks for the inverse, which is not always the same operation: 6 and 8
        // are opposite quarter turns, so 6 applied twice would leave the picture upside down.
        // Samples are only moved, never computed, hence the zero tolerance.
        ASSERT_EQ(LMV_TransposeExif(&o.image, -orientation), 0);
        EXPECT_EQ(o.image.width, original.width);
        EXPECT_EQ(o.image.height, original.height);
        EXPECT_EQ(maxDifference(o.image, src), 0);
    }
}

// The end of Range is exclusive, so this gives 1 to 8.
INSTANTIATE_TEST_SUITE_P(Golden, Orientation, ::testing::Range(1, 9));

TEST(OrientationRecord, TurnsTheRecordAndRefusesSixteenBits)
{
    Owned o = blank(400, 300, 1);
    ASSERT_EQ(LMV_TransposeExif(&o.image, 6), 0);
    EXPECT_EQ(o.image.width, 300);
    EXPECT_EQ(o.image.height, 400);
    // The stride is worked out anew for the turned picture: 300 pixels of 3 bytes, where it was
    // 1200 before.
    EXPECT_EQ(o.image.stride, 900);

    Owned w = blank(40, 30, 3);
    const std::vector<uint8_t> before = w.buffer;
    EXPECT_EQ(LMV_TransposeExif(&w.image, 6), -5);
    // Orientations that call for no turn, and numbers outside 1 to 8 in size, succeed even on this
    // 16-bit image, so they must be sorted out before the format is refused.
    for (int unchanged : {1, -1, 0, 9, -9})
        EXPECT_EQ(LMV_TransposeExif(&w.image, unchanged), 0);
    EXPECT_EQ(w.image.width, 40);
    EXPECT_EQ(w.buffer, before);
    EXPECT_EQ(LMV_TransposeExif(nullptr, 6), -4);
    w.image.height = 0;
    EXPECT_EQ(LMV_TransposeExif(&w.image, 6), -5);
}

TEST(Sharpen, EightBitMatchesTheReferenceUnsharpMask)
{
    for (int format : {1, 0, 2}) {
        Owned o = fromPixels(readPpm("imaging_source.ppm"), format, 2);
        // The call takes percent, threshold and radius, while the golden file's name gives radius,
        // percent and threshold: 2, 150, 3.
        ASSERT_EQ(LMV_Sharpen(&o.image, 150, 3, 2.0f), 0);
        EXPECT_LE(maxDifference(o.image, readPpm("imaging_unsharp_2_150_3.ppm")), 1) << format;
    }
    EXPECT_EQ(LMV_Sharpen(nullptr, 100, 0, 1.0f), -4);
    Owned empty = blank(4, 4, 1);
    empty.image.width = 0;
    EXPECT_EQ(LMV_Sharpen(&empty.image, 100, 0, 1.0f), -5);
}

// The engine sharpens its image in place against one blurred copy: every byte as the imaging
// layer's unsharp mask of a copy gives it, alpha included, padding left alone; amounts up to 128 %
// and above take different vector paths, and sparse bright samples on a dark ground give the largest
// differences.
TEST(Sharpen, EightBitInPlaceEqualsTheImagingLayersUnsharpMask)
{
    // Samples differ by 255 at most, so the row with threshold 300 must change nothing, and the
    // count at the end of the loop treats it apart.
    const struct {
        int percent, threshold;
        bool sparse;
    } amounts[] = {{170, 2, false}, {128, 3, false}, {50, 0, false}, {20, 0, false},
                   {100, 300, false}, {128, 0, true}, {170, 0, true}};
    for (int format : {1, 2}) {
        for (const auto &[percent, threshold, sparse] : amounts) {
            SCOPED_TRACE(testing::Message() << "format " << format << ", " << percent << " %, threshold " << threshold
                                            << (sparse ? ", sparse" : ""));
            const int w = 83, h = 150, samples = samplesOf(format), stride = w * samples + 5;
            Owned o = blank(w, h, format, 5);
            uint32_t seed = 99;
            // Runs over the padding as well, so the later check that padding is untouched compares
            // varied bytes, not zeros. The fixed seed makes a failure repeat. When sparse, top
            // bytes 241 to 255 become 255, about one in seventeen, and the rest become 40.
            for (uint8_t &b : o.buffer) {
                seed = seed * 1664525u + 1013904223u;
                b = sparse ? ((seed >> 24) > 240 ? 255 : 40) : uint8_t(seed >> 24);
            }
            const std::vector<uint8_t> before = o.buffer;
            const char *mode = samples == 4 ? "RGBa" : "RGB";
            Imaging in = ImagingNewDirty(mode, w, h), out = ImagingNewDirty(mode, w, h);
            ASSERT_TRUE(in && out);
            // The imaging layer spends four bytes on a pixel even for three samples, so x is
            // scaled by 4 there and by `samples` in the engine's buffer. The spare fourth byte is
            // set to 255 so that it holds a known value.
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    for (int c = 0; c < 4; ++c)
                        in->image[y][x * 4 + c] = c < samples ? before[size_t(y) * stride + x * samples + c] : 255;
            ASSERT_TRUE(ImagingUnsharpMask(out, in, 2.5f, percent, threshold, 1));
            ASSERT_EQ(LMV_Sharpen(&o.image, percent, threshold, 2.5f), 0);
            size_t changed = 0;
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x)
                    for (int c = 0; c < samples; ++c) {
                        const size_t at = size_t(y) * stride + x * samples + c;
                        ASSERT_EQ(o.buffer[at], out->image[y][x * 4 + c]) << format << " " << x << "," << y << "," << c;
                        changed += o.buffer[at] != before[at];
                    }
                // With three samples a row uses bytes 0 to 248 and the stride is 254, so this
                // covers bytes 249 to 253.
                for (int i = w * samples; i < stride; ++i)
                    ASSERT_EQ(o.buffer[size_t(y) * stride + i], before[size_t(y) * stride + i]) << "padding";
            }
            // Guards against a pass in which both sides left the image alone: more than 83 * 150 =
            // 12450 samples have to change, an average of over one a pixel.
            if (threshold < 255)
                EXPECT_GT(changed, size_t(w) * h);
            else
                EXPECT_EQ(changed, 0u);
            ImagingDelete(in);
            ImagingDelete(out);
        }
    }
}

// The four-sample path blurs straight from the image's own rows through a table of row pointers:
// every height, odd ones included (where that table ends on a heap chunk's last bytes), gives the
// imaging layer's unsharp mask and leaves the heap sound.
TEST(Sharpen, FourSampleImagesOfEveryHeightSharpenInPlace)
{
    // Heights 1 and 2 leave the blur with hardly any neighbouring rows, so nearly all it needs
    // above and below must come from the image's edge.
    for (int h : {1, 2, 151, 1001}) {
        SCOPED_TRACE(testing::Message() << "height " << h);
        const int w = 19, format = 2, stride = w * 4;
        ASSERT_EQ(samplesOf(format), 4);
        Owned o = blank(w, h, format);
        uint32_t seed = 7u + uint32_t(h);
        for (uint8_t &b : o.buffer) {
            seed = seed * 1664525u + 1013904223u;
            b = uint8_t(seed >> 24);
        }
        const std::vector<uint8_t> before = o.buffer;
        Imaging in = ImagingNewDirty("RGBa", w, h), out = ImagingNewDirty("RGBa", w, h);
        ASSERT_TRUE(in && out);
        // With four samples and no padding a row is the same 76 bytes in both layouts, so rows can
        // be copied and compared whole.
        for (int y = 0; y < h; ++y)
            std::memcpy(in->image[y], before.data() + size_t(y) * stride, size_t(stride));
        ASSERT_TRUE(ImagingUnsharpMask(out, in, 1.5f, 150, 0, 1));
        ASSERT_EQ(LMV_Sharpen(&o.image, 150, 0, 1.5f), 0);
        for (int y = 0; y < h; ++y)
            ASSERT_EQ(std::memcmp(o.buffer.data() + size_t(y) * stride, out->image[y], size_t(stride)), 0) << y;
        ImagingDelete(in);
        ImagingDelete(out);
    }
}

TEST(Sharpen, SixteenBitFollowsTheEightBitResultAtHighBytes)
{
    const Pixels src = readPpm("imaging_source.ppm");
    Owned narrow = fromPixels(src, 1), deep = fromPixels(src, 6);
    ASSERT_EQ(LMV_Sharpen(&narrow.image, 150, 3, 2.0f), 0);
    // The threshold is scaled as the samples are: a step of 3 levels in 8 bits is 3 * 257 = 771
    // here, so both calls sharpen the same edges.
    ASSERT_EQ(LMV_Sharpen(&deep.image, 150, 3 * 257, 2.0f), 0);
    int worst = 0;
    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < src.width; ++x)
            for (int s = 0; s < 3; ++s)
                worst = std::max(worst, std::abs(sampleAt(deep.image, x, y, s) - sampleAt(narrow.image, x, y, s)));
    EXPECT_LE(worst, 3);
}

TEST(CropToFill, TableOfAspects)
{
    struct Case {
        int w, h, aw, ah;
        int outW, outH, left, top, backW, backH;
    };
    // The crop is centred: 1:1 on 4000x3000 keeps 3000 columns and skips (4000 - 3000) / 2 = 500
    // on the left; 16:9 keeps 4000 * 9 / 16 = 2250 rows and skips 375 at the top. A ratio lying
    // the other way from the source is turned first, and the turned pair is handed back.
    const Case cases[] = {
        {4000, 3000, 1, 1, 3000, 3000, 500, 0, 1, 1},
        {4000, 3000, 3, 4, 4000, 3000, 0, 0, 4, 3},    // portrait request on a landscape source
        {4000, 3000, 16, 9, 4000, 2250, 0, 375, 16, 9},
        {3000, 4000, 16, 9, 2250, 4000, 375, 0, 9, 16}, // landscape request on a portrait source
        {4000, 3000, 0, 9, 4000, 3000, 0, 0, 0, 9},     // no usable ratio: the whole source
    };
    for (const Case &c : cases) {
        // One byte is enough because only addresses are compared: the crop is a view, a pointer
        // moved into the source with the source's stride, and no pixel is read.
        std::vector<uint8_t> pixels(1);
        LMVIMAGE src{c.w, c.h, c.w * 3, LMV_PF_RGB8, pixels.data()};
        LMVIMAGE dst{};
        // The ratio goes in and out through the same two variables, so each case works on copies
        // and its table row stays as written.
        int aw = c.aw, ah = c.ah;
        LMV_CropToFill(&src, &dst, &aw, &ah);
        EXPECT_EQ(dst.width, c.outW) << c.w << "x" << c.h << " " << c.aw << ":" << c.ah;
        EXPECT_EQ(dst.height, c.outH);
        EXPECT_EQ(dst.stride, src.stride);
        EXPECT_EQ(static_cast<uint8_t *>(dst.data) - pixels.data(),
                  static_cast<ptrdiff_t>(c.top) * src.stride + c.left * 3);
        EXPECT_EQ(aw, c.backW);
        EXPECT_EQ(ah, c.backH);
    }
    // 16-bit pixels with alpha are 8 bytes wide.
    std::vector<uint8_t> pixels(1);
    // A square out of 400x300 is 300 wide and starts at column 50, which is 400 bytes into the
    // row.
    LMVIMAGE src{400, 300, 3200, LMV_PF_RGBA16, pixels.data()}, dst{};
    int aw = 1, ah = 1;
    LMV_CropToFill(&src, &dst, &aw, &ah);
    EXPECT_EQ(static_cast<uint8_t *>(dst.data) - pixels.data(), 50 * 8);
}

} // namespace

// Thousands of taps a sample still sum to the one colour exactly, across and down, in both
// 16-bit layouts: every byte-plane weight set is normalised to the whole.
TEST(SixteenBitPlanes, OneColourReducedThousandsToOneKeepsItExactly)
{
    // Reducing 4096 samples to one gives each a weight near 1/4096. If such weights were rounded
    // singly, errors of half a unit could add up to 2048 units, enough to shift the colour. The
    // sizes put the long run across, down, and across with a few rows to merge too.
    for (int format : {6, 7})
        for (auto size : {std::pair<int, int>{4096, 1}, {1, 4096}, {4096, 3}, {5000, 2}})
            for (uint16_t value : {0x0001, 0x12FF, 0x8000, 0xFEC0, 0xFFFF}) {
                Owned src = blank(size.first, size.second, format);
                auto *s = reinterpret_cast<uint16_t *>(src.buffer.data());
                for (size_t i = 0; i < src.buffer.size() / 2; ++i)
                    s[i] = value;
                Owned dst = blank(1, 1, format);
                ASSERT_EQ(LMV_Resize(&src.image, &dst.image), 0);
                const auto *d = reinterpret_cast<const uint16_t *>(dst.buffer.data());
                for (size_t i = 0; i < dst.buffer.size() / 2; ++i)
                    ASSERT_EQ(d[i], value) << "format " << format << " " << size.first << "x" << size.second;
            }
}

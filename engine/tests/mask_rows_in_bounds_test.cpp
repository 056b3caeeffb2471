// Every mask step writes each pixel of its output, the last row and column too, and no byte beside
// it: outputs are parts of larger buffers (the next plane's rows follow), and a pixel left unwritten
// keeps whatever the buffer held.
#include "Mask.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr unsigned char kMark = 0x5a;  // no step below makes this value from its input
constexpr int kGuard = 16;

// n bytes of kMark with kGuard more of it on each side.
struct Guarded {
    std::vector<unsigned char> b;
    // The vector holds n + 32 bytes; data() and size() expose just the n in the middle, so a step
    // that overruns by up to 16 bytes hits a guard rather than foreign memory.
    explicit Guarded(size_t n) : b(n + 2 * kGuard, kMark) {}
    unsigned char *data() { return b.data() + kGuard; }
    size_t size() const { return b.size() - 2 * kGuard; }
    bool guardsKept() const
    {
        // One pass checks both ends: i counts forward from the first byte and backward from the
        // last.
        for (int i = 0; i < kGuard; ++i)
            if (b[size_t(i)] != kMark || b[b.size() - 1 - size_t(i)] != kMark)
                return false;
        return true;
    }
    // Counts output bytes still holding the mark. Zero proves full coverage only while no step can
    // produce kMark as a genuine result.
    int marksLeft()
    {
        int n = 0;
        for (size_t i = 0; i < size(); ++i)
            n += data()[i] == kMark;
        return n;
    }
};

// A w x h mask of 0 and 255 with a few regions, some of them on the last row and column.
std::vector<unsigned char> spots(int w, int h)
{
    // The pattern sets (0, 0) and (3, 0), where 15 % 7 is 1, but not (1, 0), where 5 % 7 is 5. The
    // last row and column are set throughout, so regions touch the far edges.
    std::vector<unsigned char> m(size_t(w) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((x * 5 + y * 3) % 7 < 2 || x == w - 1 || y == h - 1)
                m[size_t(y) * w + x] = 255;
    return m;
}

// One table row: run receives the start of the output proper, past the leading guard, and must
// fill outBytes bytes from there.
struct Step {
    const char *name;
    size_t outBytes;
    bool writesEvery;  // every output byte is written from the input (else only the guards are looked at)
    std::function<void(unsigned char *out)> run;
};

TEST(MaskBounds, EveryStepWritesItsWholeOutputAndNothingBeside)
{
    const int w = 13, h = 9;
    const std::vector<unsigned char> mask = spots(w, h);
    std::vector<unsigned char> rgb(size_t(w) * h * 4);
    // 37 * i modulo 256 reaches 0x5a at i = 210 and again at 466; those two bytes become 0 so that
    // the input carries no mark.
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = (i * 37) % 256 == kMark ? 0 : (unsigned char)((i * 37) % 256);
    const std::vector<unsigned char> small = {0, 255, 10, 255, 0, 200};  // 3 x 2
    // In-place steps need their input in the output buffer first. This copy overwrites every mark,
    // so counting marks afterwards would say nothing, hence writesEvery is false for them.
    auto copyOf = [&](unsigned char *out) { std::memcpy(out, mask.data(), mask.size()); };
    const Step steps[] = {
        {"grey from four-byte pixels", mask.size(), true,
         [&](unsigned char *out) { fillGreyFromRgb(out, rgb.data(), w, h, w * 4, 4); }},
        {"nearest-neighbour enlargement", size_t(7) * 5, true,
         [&](unsigned char *out) { stretchNNgrey(out, const_cast<unsigned char *>(small.data()), 7, 5, 3, 2); }},
        {"nearest-neighbour reduction", size_t(2) * 1, true,
         [&](unsigned char *out) { stretchNNgrey(out, const_cast<unsigned char *>(mask.data()), 2, 1, w, h); }},
        {"edge map enlarged, thresholded", size_t(6) * 4, true,
         [&](unsigned char *out) {
             // The limit is 20 + 2 * 5 + 1 = 31, so the 255s and the 200 lie above it and the 0s
             // and the 10 below: both outcomes occur.
             binarizeSobel(out, const_cast<unsigned char *>(small.data()), 6, 4, 3, 2, 20.0f, 5.0f, true);
         }},
        {"edge map enlarged, graded", size_t(6) * 4, true,
         [&](unsigned char *out) {
             binarizeSobel(out, const_cast<unsigned char *>(small.data()), 6, 4, 3, 2, 0.0f, 0.0f, false);
         }},
        {"transpose", mask.size(), true,
         [&](unsigned char *out) { transpose(out, const_cast<unsigned char *>(mask.data()), w, h); }},
        {"unpad", mask.size(), true,
         [&](unsigned char *out) {
             // The padded copy is 17 x 13, and unpad must get the same pad of 2 to find the image
             // in it. The caller owns the buffer and frees it. A failed ASSERT leaves just this
             // lambda, which is why it must return void; the marks then left in the output fail
             // the count as well.
             unsigned char *p = create_padded(const_cast<unsigned char *>(mask.data()), w, h, 0, 2, true);
             ASSERT_NE(p, nullptr);
             unpad(out, p, w, h, 2);
             std::free(p);
         }},
        {"reconstruction", mask.size(), true,
         [&](unsigned char *out) {
             std::vector<unsigned char> marker(mask.size(), 0);
             // The seed needs a set mask pixel beneath it, and spots() sets the corner. Only the
             // region joined to it rises to 255; the remaining pixels must be written as 0.
             marker[0] = 255;
             imreconstruct(out, marker.data(), const_cast<unsigned char *>(mask.data()), w, h, 8);
         }},
        {"dilation", mask.size(), false, [&](unsigned char *out) { copyOf(out), bwdilate(out, w, h, 3, false); }},
        {"erosion", mask.size(), false, [&](unsigned char *out) { copyOf(out), bwdilate(out, w, h, 5, true); }},
        {"rows dilated", mask.size(), false,
         [&](unsigned char *out) { copyOf(out), bwdilateHorizontal(out, w, h, 3, false); }},
        {"plain dilation", mask.size(), false,
         [&](unsigned char *out) { copyOf(out), bwdilateNaive(out, w, h, 3, false); }},
        {"small regions removed", mask.size(), false,
         [&](unsigned char *out) { copyOf(out), bwareaopen_grey(out, w, h, 500, 4, false); }},
        {"non-border pixels cleared", mask.size(), false,
         [&](unsigned char *out) { copyOf(out), set_nonborder_pixels_to_0(out, w, h); }},
        {"gradient rows", mask.size(), false,
         [&](unsigned char *out) { copyOf(out), addGrad(out, w, h, 90, 40, 30); }},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        // A fresh buffer for each step, so no earlier output can pass for this one's.
        Guarded out(s.outBytes);
        s.run(out.data());
        EXPECT_TRUE(out.guardsKept());
        if (s.writesEvery) {
            EXPECT_EQ(out.marksLeft(), 0);
        }
    }
}

TEST(MaskBounds, GreyBackToPixelsLeavesTheFourthByteAndThePaddingAlone)
{
    // 5 pixels of 4 bytes and 3 of padding give 23 bytes a row.
    const int w = 5, h = 3, stride = w * 4 + 3;
    std::vector<unsigned char> grey(size_t(w) * h);
    // The values run from 0 to 154 in steps of 11 and miss 90, the mark, so a colour byte left
    // unwritten can't match its grey by chance.
    for (size_t i = 0; i < grey.size(); ++i)
        grey[i] = (unsigned char)(i * 11);
    Guarded out(size_t(stride) * h);
    greyBufToRGB(grey.data(), out.data(), w, h, stride, 4);
    EXPECT_TRUE(out.guardsKept());
    for (int y = 0; y < h; ++y)
        for (int b = 0; b < stride; ++b) {
            const unsigned char v = out.data()[size_t(y) * stride + b];
            // Byte 7 gives x = 1 with remainder 3, a fourth byte; bytes 20 to 22 give x = 5, which
            // is past the row's pixels and so padding. Both kinds must still hold the mark.
            const int x = b / 4;
            if (x < w && b % 4 < 3)
                EXPECT_EQ(v, grey[size_t(y) * w + x]) << "row " << y << ", byte " << b;
            else
                EXPECT_EQ(v, kMark) << "row " << y << ", byte " << b;
        }
}

}  // namespace

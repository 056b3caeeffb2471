// The face retouching's YUV conversions split into bands on the photograph's threads: the same
// bytes on any number of threads, bands starting on odd rows among them.
#include "SFB.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Holds LMV_THREADS for the scope.
struct Threads {
    explicit Threads(int n) { setenv("LMV_THREADS", std::to_string(n).c_str(), 1); }
    ~Threads() { unsetenv("LMV_THREADS"); }
};

struct Converted {
    std::vector<uint8_t> yuv, back;
};

// A grainy picture of `bytes` a pixel (3 or 4 of 8 bits, 6 or 8 of 16), into YUV and back.
Converted convert(int w, int h, int bytes, int threads)
{
    const bool wide = bytes >= 6;
    std::vector<uint8_t> px(size_t(w) * h * bytes);
    uint32_t state = 99;
    for (uint8_t& b : px) {
        state = state * 1664525u + 1013904223u;
        b = uint8_t(state >> 24);
    }
    LumivantImageTransfer t{wide ? 1 : 0, w, h, w * bytes, bytes, px.data(), px.data() + (wide ? 2 : 1),
                            px.data() + (wide ? 4 : 2)};
    Converted c;
    c.yuv.assign(size_t(w) * h + 2 * size_t(SFB_GetChromaSize420(w, h)), 0);
    const Threads held(threads);
    SFB_RGB888toUYVY_420_P3(&t, c.yuv.data(), false);
    // Another picture's planes back into it: every row past the sixth is written from them.
    std::vector<uint8_t> other = c.yuv;
    for (size_t i = 0; i < other.size(); ++i)
        other[i] = uint8_t(other[i] * 7 + i);
    SFB_UYVY_420_P3toRGB888(&t, other.data(), false);
    c.back = px;
    return c;
}

}  // namespace

TEST(SfbBands, AnyNumberOfThreadsGivesTheBytesOfOne)
{
    // 999 rows on 2 and 7 threads: bands from odd rows (499; 285, 713); 130 rows: two bands of 65.
    for (const int h : {999, 130})
        for (const int bytes : {4, 3, 8, 6}) {
            const int w = 37;
            const Converted one = convert(w, h, bytes, 1);
            for (const int threads : {2, 7, 16}) {
                SCOPED_TRACE(std::to_string(h) + " rows, " + std::to_string(bytes) + " bytes a pixel, " +
                             std::to_string(threads) + " threads");
                const Converted many = convert(w, h, bytes, threads);
                EXPECT_TRUE(many.yuv == one.yuv) << "the YUV planes differ";
                EXPECT_TRUE(many.back == one.back) << "the pixels converted back differ";
            }
        }
}

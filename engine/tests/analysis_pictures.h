// The pictures, tinted records and corrections shared by the tests that refuse allocations in the
// analysis and the corrections after it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Apply.h"
#include "Apply16.h"
#include "Calculate.h"
#include "Core.h"
#include "ImageBlob.h"

namespace analysistest {

// A BGR picture of `w` x `h` with rows padded to four bytes and every level in use.
inline std::vector<uint8_t> picture(int w, int h, int& stride)
{
    stride = (w * 24 + 31) / 32 * 4;
    std::vector<uint8_t> data(size_t(stride) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &data[size_t(y) * stride + x * 3];
            p[0] = uint8_t((x * 7 + y) % 220 + 10);
            p[1] = uint8_t((y * 3 + x / 5) % 200 + 20);
            p[2] = uint8_t(((x ^ y) >> 2) % 240 + 5);
        }
    return data;
}

// The picture as the blob the analysis reads.
struct Blob {
    std::vector<uint8_t> data;
    LUMIVANTIMAGEBLOB blob{};
    Blob(int w, int h)
    {
        int stride = 0;
        data = picture(w, h, stride);
        blob = {data.data(), 0, h, w, stride};
    }
};

struct RecordDeleter {
    void operator()(LVIMAGEPARAM* p) const { FreeImageParam(p); }
};
using Record = std::unique_ptr<LVIMAGEPARAM, RecordDeleter>;

// The 8-bit analysis of `b` on one thread, for the corrections to apply.
inline void analyse(Blob& b, Record& record)
{
    void* r = CalcImageBlobParam(&b.blob, 0x80, 1, nullptr, nullptr, 1);
    ASSERT_GT(uintptr_t(r), 3u);
    record.reset(static_cast<LVIMAGEPARAM*>(r));
}

// The levels the deep analysis counts, each the same in `p` as in `clean`.
inline void expectSameDeepLevels(const LVIMAGEPARAM& clean, const LVIMAGEPARAM& p)
{
    EXPECT_EQ(0, memcmp(clean.iPercentileLevel, p.iPercentileLevel, sizeof clean.iPercentileLevel));
    EXPECT_EQ(0, memcmp(clean.iWhiteLevel, p.iWhiteLevel, sizeof clean.iWhiteLevel));
    EXPECT_EQ(0, memcmp(clean.iExposureStrength, p.iExposureStrength, sizeof clean.iExposureStrength));
    EXPECT_EQ(0, memcmp(clean.iExposureStrengthDark, p.iExposureStrengthDark, sizeof clean.iExposureStrengthDark));
}

// The record of the 8-bit analysis the same in `p` as in `clean`: everything from the tint verdicts
// to the dark strengths, the clip-art descriptors and the histogram's verdict and ends.
inline void expectSameRecord(const LVIMAGEPARAM& clean, const LVIMAGEPARAM& p)
{
    EXPECT_EQ(0, memcmp(&clean, &p, offsetof(LVIMAGEPARAM, iFAEFaceStrength)));
    EXPECT_EQ(0, memcmp(&clean.dBrightShare, &p.dBrightShare, 90 * sizeof(double)));
    EXPECT_EQ(clean.bNarrowHistogram, p.bNarrowHistogram);
    EXPECT_EQ(clean.whitePoint, p.whitePoint);
    EXPECT_EQ(clean.blackPoint, p.blackPoint);
}

// The same levels as packed 16-bit samples, each channel scaled by its own factor.
inline std::vector<uint16_t> picture16(int w, int h)
{
    std::vector<uint16_t> data(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint16_t* p = &data[(size_t(y) * w + x) * 3];
            p[0] = uint16_t(((x * 7 + y) % 220 + 10) * 240);
            p[1] = uint16_t(((y * 3 + x / 5) % 200 + 20) * 250);
            p[2] = uint16_t((((x ^ y) >> 2) % 240 + 5) * 260);
        }
    return data;
}

// Marks all four tints found, each with gains of its own, for the tinted count of the deep analysis.
inline void setTints(LVIMAGEPARAM& p)
{
    const float gains[4][3] = {{1.2f, 1.0f, 0.8f}, {0.9f, 1.0f, 1.1f}, {1.05f, 0.95f, 1.0f}, {0.8f, 1.1f, 1.3f}};
    for (int m = 0; m < 4; ++m) {
        p.bTintFound[m] = 1;
        for (int c = 0; c < 3; ++c)
            p.fTintGain[m][c] = gains[m][c];
    }
}

// A record with all four tints found, as the deep analysis takes it.
inline std::unique_ptr<LVIMAGEPARAM> tinted()
{
    auto p = std::make_unique<LVIMAGEPARAM>();
    setTints(*p);
    return p;
}

// Packed R, G, B samples of a padded BGR picture, each level times `scale`.
template <class T>
std::vector<T> rgbSamples(const std::vector<uint8_t>& bgr, int w, int h, int stride, int scale)
{
    std::vector<T> rgb(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < 3; ++k)
                rgb[(size_t(y) * w + x) * 3 + k] = T(bgr[size_t(y) * stride + x * 3 + (2 - k)] * scale);
    return rgb;
}

// The 8-bit correction of packed `rgb` in place by `record`, with every kind of correction on.
inline int correct8(std::vector<uint8_t>& rgb, int w, int h, LVIMAGEPARAM* record, int threads)
{
    LumivantImageTransfer v{0, w, h, w * 3, 3, &rgb[0], &rgb[1], &rgb[2]};
    int strength = 100;
    return ApplyImageUnifiedParam8(&v, nullptr, record, 0, 0, 1.0f, 1, 1, 1, 1.0f, 1, 2, 12, 0, 1, 100, &strength, 1,
                                   0.5f, 1, 1.0f, 1, 0, 1.0f, 1, 0, 0.5f, 1, 0.5f, 2, 0, 1.0f, 0, 0, 1, threads, nullptr,
                                   nullptr);
}

// The 16-bit correction with the same settings.
inline int correct16(std::vector<uint16_t>& rgb, int w, int h, LVIMAGEPARAM* record)
{
    LumivantImageTransfer v{1, w, h, w * 6, 6, reinterpret_cast<uint8_t*>(&rgb[0]), reinterpret_cast<uint8_t*>(&rgb[1]),
                            reinterpret_cast<uint8_t*>(&rgb[2])};
    int strength = 100;
    return ApplyImageUnifiedParam16(&v, nullptr, record, 0, 0, 1.0f, 1, 1, 1, 1.0f, 1, 2, 12, 0, 1, 100, &strength, 1,
                                    0.5f, 1, 1.0f, 1, 0, 1.0f, 1, 0, 0.5f, 1, 0.5f, 2, 0, 1.0f, 0, 0, 1, nullptr, nullptr);
}

}  // namespace analysistest

// The planar matrix kernels alone, built with the address and undefined-behaviour checks: their
// coefficient tables are filled by fixed-count loops whose overrun lands in a dead neighbour in
// a plain build, so each kernel is run here under the checks on rows wide enough for every step
// the processor takes (sixteen, four and one pixel at a time).
#include "ICCManager/LabbyConversion.h"
#include "Utilities/Image/BImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {
uint16_t& at(BImage& img, int x, int c)
{
    return reinterpret_cast<uint16_t*>(img.rowTable[0])[x * img.nextPixel16 + c * img.planeWords()];
}

// What one pixel becomes: the row of the matrix times the decoded samples, limited to 0..1 and
// rounded to the nearest code of the output's scale.
uint16_t expected(const FMatrixType& m, const uint16_t* s, int c, int inMax, int outMax)
{
    float v[3];
    for (int k = 0; k < 3; ++k)
        v[k] = std::min(float(s[k]) / float(inMax), 1.0f);
    float o = m.m[c][0] * v[0] + m.m[c][1] * v[1] + m.m[c][2] * v[2];
    o = o < 0.0f ? 0.0f : o > 1.0f ? 1.0f : o;
    return uint16_t(std::nearbyint(o * float(outMax)));
}
} // namespace

TEST(LabbyMatrixChecked, EveryPixelOfAWideRowGetsTheMatrixProduct)
{
    FMatrixType m{};
    const float rows[3][3] = {{0.6f, 0.3f, 0.1f}, {-0.2f, 1.1f, 0.05f}, {0.02f, 0.08f, 0.9f}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m.m[r][c] = rows[r][c];
    m.m[0][3] = m.m[1][3] = m.m[2][3] = 7.0f; // the unused column is never read as a coefficient
    const int width = 16 * 2 + 4 + 3;
    std::vector<uint16_t> identity(3 * 65536);
    for (size_t i = 0; i < identity.size(); ++i)
        identity[i] = uint16_t(i % 65536);
    for (const int inMax : {65535, 40000}) {
        SCOPED_TRACE(testing::Message() << "inMax " << inMax);
        BImage row(1, width, 1, 3, 2, true, 0);
        std::vector<uint16_t> samples(3 * size_t(width));
        uint32_t seed = 777;
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) {
                seed = seed * 1103515245u + 12345u;
                samples[size_t(x) * 3 + size_t(c)] = at(row, x, c) = uint16_t(seed >> 16);
            }
        BImage tabled(1, width, 1, 3, 2, true, 0);
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                at(tabled, x, c) = samples[size_t(x) * 3 + size_t(c)];
        CLabbyConversion::matrixLinearRgbToRgb_P16(&row, m, nullptr, inMax, 65535, -1, -1);
        CLabbyConversion::matrixRgbGamma3ToRgbGamma3_P16(&tabled, m, identity.data(), identity.data(), inMax, 65535,
                                                         -1, -1);
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) {
                const uint16_t want = expected(m, &samples[size_t(x) * 3], c, inMax, 65535);
                ASSERT_NEAR(at(row, x, c), want, 1) << "pixel " << x << " channel " << c;
                ASSERT_EQ(at(tabled, x, c), at(row, x, c)) << "pixel " << x << " channel " << c;
            }
    }
}

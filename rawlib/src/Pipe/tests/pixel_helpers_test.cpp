// 16-bit/float conversions with their two rounding rules, the whole-image exposure multiply and
// the shared sRGB tables.
#include "Utilities/Image/BImage.h"
#include "ICCManager/CGammaLut.h"
#include "Pipe/Zizevadi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace {

// 16-byte aligned storage with an optional offset of one element to defeat the alignment.
template <class T> struct Buffer
{
    // The vector owns the memory and p points into it, so a copied Buffer would still point at the
    // first one's storage.
    std::vector<T> storage;
    T* p;
    // The 16 spare elements cover the shift: rounding up skips at most 15 bytes and the offset one
    // element more, so n elements from p fit. The vector zeroes them.
    Buffer(size_t n, bool aligned) : storage(n + 16)
    {
        uintptr_t a = (reinterpret_cast<uintptr_t>(storage.data()) + 15) & ~uintptr_t(15);
        p = reinterpret_cast<T*>(a) + (aligned ? 0 : 1);
    }
};

} // namespace

TEST(Zizevadi, ToFloatIsTheSameOnEveryPath)
{
    // 21 is two blocks of 8 and 5 over, so a path that works in blocks also has a remainder to
    // convert.
    const size_t n = 21;
    for (bool aligned : {true, false}) {
        Buffer<unsigned short> src(n, aligned);
        Buffer<float> dst(n, aligned);
        // The largest product, 20 * 3001 = 60020, still fits 16 bits.
        for (size_t i = 0; i < n; ++i)
            src.p[i] = uint16_t(i == 0 ? 0 : i == 1 ? 65535 : i * 3001);
        Zizevadi::convert_16UToF(dst.p, src.p, 65535.0f, n);
        EXPECT_EQ(dst.p[0], 0.0f);
        EXPECT_EQ(dst.p[1], 1.0f);
        // The comparison is exact, so the expected value multiplies by the reciprocal too; a
        // division could differ in the last bit.
        const float r = 1.0f / 65535.0f;
        for (size_t i = 0; i < n; ++i)
            EXPECT_EQ(dst.p[i], float(src.p[i]) * r) << i << " aligned " << aligned;
    }
}

TEST(Zizevadi, ToSixteenBitsRoundsHalvesByPath)
{
    struct Case
    {
        float value, scale;
        // Blocks round halves to even (2.5 gives 2, 0.5 gives 0), the scalar path rounds them up
        // (3 and 1). Both clamp to 0..65535 and turn NaN into 0.
        unsigned short block, scalar; // inside a block of 8 on aligned buffers; elsewhere
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {-0.1f, 65535.0f, 0, 0}, {1.5f, 65535.0f, 65535, 65535}, {2.5f, 1.0f, 2, 3},
        {3.5f, 1.0f, 4, 4},      {0.5f, 1.0f, 0, 1},            {nan, 1.0f, 0, 0},
        {1.0f, 65535.0f, 65535, 65535}, {70000.0f, 1.0f, 65535, 65535},
    };
    for (const Case& c : cases) {
        // 13 samples make one block of 8 and a scalar tail of 5, so one call shows both roundings.
        Buffer<float> src(13, true);
        Buffer<unsigned short> dst(13, true);
        for (int i = 0; i < 13; ++i)
            src.p[i] = c.value;
        Zizevadi::convert_FTo16U(dst.p, src.p, c.scale, 13);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(dst.p[i], c.block) << c.value << " at " << i;
        for (int i = 8; i < 13; ++i)
            EXPECT_EQ(dst.p[i], c.scalar) << c.value << " at " << i;
        Buffer<float> usrc(13, false);
        Buffer<unsigned short> udst(13, false);
        for (int i = 0; i < 13; ++i)
            usrc.p[i] = c.value;
        Zizevadi::convert_FTo16U(udst.p, usrc.p, c.scale, 13);
        for (int i = 0; i < 13; ++i)
            EXPECT_EQ(udst.p[i], c.scalar) << "unaligned " << c.value;
    }
    Buffer<float> src(8, true);
    Buffer<unsigned short> dst(8, true);
    // A marker that a call with a count of zero must leave untouched.
    dst.p[0] = 4242;
    Zizevadi::convert_FTo16U(dst.p, src.p, 1.0f, 0);
    EXPECT_EQ(dst.p[0], 4242);
}

TEST(Zizevadi, ApplyExposureCoversTheWholeBuffer)
{
    struct Case
    {
        double ev;
        uint16_t in, out;
    };
    // The factor is 2^ev: 40000 doubled clamps to 65535, 3 halved is 1.5 and gives 2, 65535 halved
    // is 32767.5 and gives 32768.
    const Case cases[] = {{0, 12345, 12345}, {1, 40000, 65535}, {1, 100, 200}, {-1, 3, 2}, {-1, 65535, 32768}};
    for (const Case& c : cases) {
        BImage img(1, 10, 5, 3, 2, true, 4);
        img.clear(c.in, c.in, c.in);
        Zizevadi::applyExposure(&img, c.ev);
        for (int ch = 0; ch < 3; ++ch) {
            EXPECT_EQ(img.data16[size_t(ch) * img.planeWords()], c.out) << c.ev << " " << c.in;
            // Row 12, column 17 is the last sample of the padded plane: 10 + 2 * 4 = 18 columns, 5
            // + 2 * 4 = 13 rows.
            EXPECT_EQ(img.data16[size_t(ch) * img.planeWords() + size_t(12) * img.rowWords() + 17], c.out);
        }
    }
}

TEST(Zizevadi, SRgbTablesAreSharedAndInvert)
{
    CGammaLut* seen[4] = {};
    std::vector<std::thread> threads;
    // Each thread writes only its own slot, and the slots are read after the joins.
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i] { seen[i] = Zizevadi::sRgbLut(); });
    for (auto& t : threads)
        t.join();
    for (CGammaLut* p : seen)
        EXPECT_EQ(p, seen[0]);
    CGammaLut* lut = Zizevadi::sRgbLut();
    ASSERT_NE(lut->m_lut, nullptr);
    ASSERT_NE(lut->m_inverseLut, nullptr);
    EXPECT_EQ(lut->m_lut[0], 0);
    EXPECT_EQ(lut->m_lut[65535], 65535);
    // mid grey of sRGB is about 21.4 % linear
    EXPECT_NEAR(lut->m_lut[32768] / 65535.0, 0.2140, 0.002);
    // The round trip can't be exact: near black the sRGB slope is 1/12.92, so about 13
    // neighbouring inputs share one linear value.
    for (int v = 0; v < 65536; v += 97)
        EXPECT_NEAR(lut->m_inverseLut[lut->m_lut[v]], v, 40) << v;
}

// The sRGB tables are made once: callers read them outside any lock, so a later call must not
// remake (free and build again) the tables an earlier caller still holds.
TEST(Zizevadi, LaterCallsKeepTheSRgbTablesHandedOut)
{
    CGammaLut* lut = Zizevadi::sRgbLut();
    // The object's address could stay the same while its arrays are replaced, so the array
    // addresses are kept and compared as well.
    const uint16_t* toLinear = lut->m_lut;
    const uint16_t* toEncoded = lut->m_inverseLut;
    ASSERT_NE(toLinear, nullptr);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Zizevadi::sRgbLut(), lut);
        EXPECT_EQ(lut->m_lut, toLinear);
        EXPECT_EQ(lut->m_inverseLut, toEncoded);
    }
}

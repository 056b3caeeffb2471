// The older analysis and apply routines, at 8 and 16 bits: the levels, limits and constants the
// correction depends on, and the guards against flat images.
#include "Asset/LumivantClassic.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>
#include <vector>

using namespace lvclassic;

// Every block the program allocates carries a tail of known bytes, checked when it is freed: a
// write past a table's end shows as a damaged tail, and the program fails at its end.
namespace {
// A block is laid out as 16 bytes of head, the caller's bytes and 64 bytes of tail. The head needs
// only room for the size, but a full 16 keeps the caller's pointer on the 16-byte alignment that
// malloc gives on common 64-bit platforms.
constexpr std::size_t kHead = 16, kTail = 64;
// Atomic because blocks may be freed on several threads at once.
std::atomic<int> g_damagedTails{0};

// The environment's TearDown runs once, after the last test, so the count covers blocks freed by
// then. GoogleTest owns the object after it is registered, and nothing here may delete it.
class TailCheck : public ::testing::Environment
{
public:
    void TearDown() override { EXPECT_EQ(g_damagedTails.load(), 0) << "blocks written past their end"; }
};
::testing::Environment* const g_tailCheck = ::testing::AddGlobalTestEnvironment(new TailCheck);
} // namespace

// This replaces the allocator for the whole program, vectors included, but not direct malloc
// calls. For 100 bytes it takes 180 from malloc, stores the 100 in the head, and fills bytes 116
// to 179 with the tail pattern.
void* operator new(std::size_t n)
{
    auto* p = static_cast<unsigned char*>(std::malloc(kHead + n + kTail));
    if (!p)
        throw std::bad_alloc();
    std::memcpy(p, &n, sizeof n);
    std::memset(p + kHead + n, 0xA5, kTail);
    return p + kHead;
}
// Steps back over the head to find the size and the start of the malloc block, so it may be given
// only pointers that came from the operator above, or null. A damaged block counts once, however
// many of its tail bytes have changed.
void operator delete(void* q) noexcept
{
    if (!q)
        return;
    auto* p = static_cast<unsigned char*>(q) - kHead;
    std::size_t n = 0;
    std::memcpy(&n, p, sizeof n);
    for (std::size_t i = 0; i < kTail; ++i)
        if (p[kHead + n + i] != 0xA5) {
            ++g_damagedTails;
            break;
        }
    std::free(p);
}
// The size the compiler passes is ignored, since the head already holds it.
void operator delete(void* q, std::size_t) noexcept { operator delete(q); }

namespace {

// An interleaved image: channel 0 at offset 2, as the copy routines store it.
template <typename T> struct Blob {
    std::vector<T> pixels;
    LUMIVANTIMAGEBLOB blob{};
    Blob(int w, int h)
        : pixels(size_t(w) * h * 3)
    {
        blob.pData = pixels.data();
        blob.iFormat = sizeof(T) == 2 ? 1 : 0;
        blob.iWidth = w;
        blob.iHeight = h;
        // The stride is in bytes, not samples: a 40-pixel row takes 120 bytes at 8 bits and 240 at
        // 16.
        blob.iStride = w * 3 * int(sizeof(T));
    }
    void set(int x, int y, int c0, int c1, int c2)
    {
        T* p = pixels.data() + (size_t(y) * blob.iWidth + x) * 3;
        p[2] = T(c0);
        p[1] = T(c1);
        p[0] = T(c2);
    }
};

// Three separate planes, filled with zeros so that a test can tell whether anything was written.
// As with the blob, the pointers lead into the object's own vectors and would not follow a copy.
template <typename T> struct Planes {
    std::vector<T> p[3];
    LumivantImageTransfer t{};
    Planes(int w, int h)
    {
        for (auto& v : p)
            v.assign(size_t(w) * h, 0);
        t.iFormat = sizeof(T) == 2 ? 1 : 0;
        t.iWidth = w;
        t.iHeight = h;
        t.iStride = w * int(sizeof(T));
        t.iColumnStep = int(sizeof(T));
        t.pRed = reinterpret_cast<uint8_t*>(p[0].data());
        t.pGreen = reinterpret_cast<uint8_t*>(p[1].data());
        t.pBlue = reinterpret_cast<uint8_t*>(p[2].data());
    }
};

// A record whose levels make the stretch the identity: no black, top at the working maximum.
LVIMAGEPARAM identityRecord(bool sixteen)
{
    LVIMAGEPARAM r{};
    // The working maximum at 16 bits is 65280, which is 255 times 256, and not 65535. All five
    // passes get it, so the stretch stays an identity whichever pass an apply uses.
    for (int p = 0; p < 5; ++p)
        r.iTopClip[p] = sixteen ? 65280 : 255;
    for (int m = 0; m < 4; ++m)
        for (int k = 0; k < 3; ++k)
            r.tint_corr_1a[m][k] = 1.0f;
    return r;
}

// Picks the 8- or 16-bit routine by the sample type and fills in the settings the tests don't
// vary. Levels have to be scaled with the depth: 12 becomes 12 x 256 = 3072. Both routines return
// 1 for success and 0 for failure. Without a strength pointer a local 50 is used, and whatever is
// written to it is dropped.
template <typename T>
int apply(Planes<T>& out, Blob<T>& in, LVIMAGEPARAM& r, int tintOn, float tintScale, int contrastOn, int sharpenOn,
          BIASCURVE bias, int autoStrength = 0, int ceiling = 100, int* strength = nullptr, int skinOn = 0)
{
    int local = 50;
    return sizeof(T) == 1
               ? ApplyImageBlobParamOrig8(&out.t, &in.blob, &r, 0, 0, 1.0f, 1.0f, tintOn, 0, tintScale, 0, 0, 12,
                                          autoStrength, 1, ceiling, strength ? strength : &local, contrastOn, 0.95f,
                                          sharpenOn, 1.0f, skinOn, kSkinTone0, 1.0f, 0, kDcfMode0, 0, 18, bias,
                                          1.0f, nullptr, nullptr)
               : ApplyImageBlobParamOrig16(&out.t, &in.blob, &r, 0, 0, 1.0f, 1.0f, tintOn, 0, tintScale, 0, 0, 3072,
                                           autoStrength, 1, ceiling, strength ? strength : &local, contrastOn, 0.95f,
                                           sharpenOn, 1.0f, skinOn, kSkinTone0, 1.0f, 0, kDcfMode0, 0, 18, bias,
                                           1.0f, nullptr, nullptr);
}

// Both limits are included in the range. The fixed seed makes a build draw the same image at every
// run, so a failure can be repeated.
template <typename T> void fillNoise(Blob<T>& b, int lo, int hi, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> d(lo, hi);
    for (int y = 0; y < b.blob.iHeight; ++y)
        for (int x = 0; x < b.blob.iWidth; ++x)
            b.set(x, y, d(gen), d(gen), d(gen));
}

template <typename T> class Classic : public ::testing::Test
{
};
using Depths = ::testing::Types<uint8_t, uint16_t>;
// Each typed test runs once per sample type. Most scale their levels by 256 for 16 bits, so one
// set of expectations serves both depths.
TYPED_TEST_SUITE(Classic, Depths);

TEST(ClassicStretch, ThousandthsAreTruncatedAndLimited)
{
    // The input is a level times 1000. The fraction is cut off, not rounded, so 254999 gives 254;
    // then the result is held between 0 and 255, or 65280 at 16 bits. A small negative such as
    // -999 ends at 0 as well.
    struct Case {
        int64_t t;
        bool sixteen;
        int64_t expected;
    } cases[] = {
        {255999, false, 255}, {256000, false, 255}, {255998, false, 255}, {254999, false, 254},
        {-999, false, 0},     {-1000, false, 0},    {1999, false, 1},     {999, false, 0},
        {65280999, true, 65280}, {65281000, true, 65280}, {65279999, true, 65279}, {-999, true, 0},
        {-1000, true, 0},     {300000, true, 300},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Stretch(c.t, c.sixteen), c.expected) << c.t << (c.sixteen ? " at 16 bits" : " at 8 bits");
}

TEST(ClassicContrast, HistogramBinsOfMapValues)
{
    // Inside the limits the bin is the value cut towards zero, plus half, minus 1: 1274.5 gives
    // 1274 + 1275 - 1 = 2548, and 0.7 and -0.7 share bin 1274. A value at or beyond a limit goes
    // to the end bin, 0 or twice half, so 5000 can't index past the table.
    struct Case {
        float value;
        int half;
        int bin;
    } cases[] = {
        {1275.0f, 1275, 2550},   {-1275.0f, 1275, 0},        {0.7f, 1275, 1274},       {-0.7f, 1275, 1274},
        {1274.5f, 1275, 2548},   {-1274.5f, 1275, 0},        {5000.0f, 1275, 2550},    {326400.0f, 326400, 652800},
        {-326400.0f, 326400, 0}, {0.7f, 326400, 326399},     {10.0f, 326400, 326409},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ContrastBin(c.value, c.half), c.bin) << c.value;
}

TEST(ClassicTint, CompressionBringsTheLargestChannelToTheTop)
{
    // While the largest channel falls from 300 to 255, the smaller ones rise from 100 to about
    // 144. The pixel moves towards grey instead of having its top cut off, and equal channels stay
    // equal.
    int64_t s[3] = {300, 100, 100};
    compressTint(s, 256, 255);
    EXPECT_EQ(s[0], 255);
    EXPECT_GE(s[1], 144);
    EXPECT_LE(s[1], 145);
    EXPECT_EQ(s[1], s[2]);
    // The threshold is 256, so a largest channel of 255 is left alone.
    int64_t under[3] = {255, 10, 0};
    compressTint(under, 256, 255);
    EXPECT_EQ(under[0], 255) << "below the threshold nothing moves";
    EXPECT_EQ(under[1], 10);
    // At 16 bits the order of the channels must survive: 1000 stays below 30000 after the
    // compression.
    int64_t wide[3] = {70000, 1000, 30000};
    compressTint(wide, 65536, 65535);
    EXPECT_EQ(wide[0], 65535);
    EXPECT_LT(wide[1], wide[2]);
}

// The skin-tone bias on one pixel, worked by hand from its curves: a pixel whose first channel is
// below 0.8 of its largest takes the second curve's gain alone (so curve 2's halving changes
// nothing there); one whose first channel is the largest takes the first curve's mix and the second
// curve's shift, each at half weight with curve 2; the work plane sets the brightness.
TEST(ClassicBias, FirstChannelDecidesBetweenGainAndShift)
{
    // Runs the routine on an image of a single pixel, with one work value beside it, and returns
    // the three channels it leaves.
    auto bias = [](int c0, int c1, int c2, float work, BIASCURVE curve) {
        uint8_t p[3] = {uint8_t(c0), uint8_t(c1), uint8_t(c2)};
        Bias8S(&p[0], &p[1], &p[2], &work, 1, 1, 1, 1, curve, 1.0f);
        return std::vector<int>{p[0], p[1], p[2]};
    };
    auto limit = [](float v) { return int(std::max(0.0f, std::min(std::floor(v), 255.0f))); };
    float T1[256], T2[256], T3[256];
    voskCurve(1, T1, 1.0f);
    voskCurve(2, T2, 1.0f);
    voskCurve(3, T3, 1.0f);

    // First channel 100 of 200: the gain of the second table at 200, at the work plane's 200.
    const int dull[3] = {100, 200, 50};
    for (BIASCURVE curve : {kBias1, kBias2, kBias3}) {
        // Curves 1 and 2 read the same second table; curve 3 has its own.
        const float* second = curve == kBias3 ? T3 : T2;
        std::vector<int> expected;
        for (int k = 0; k < 3; ++k)
            expected.push_back(limit(float(dull[k]) * second[200] / (200.0f / 255.0f)));
        EXPECT_EQ(bias(dull[0], dull[1], dull[2], 200.0f, curve), expected) << "curve " << int(curve);
    }

    // First channel the largest: mixed through the first table, then shifted by the second.
    const int warm[3] = {200, 150, 100};
    for (BIASCURVE curve : {kBias1, kBias2}) {
        const float weight = curve == kBias2 ? 0.5f : 1.0f;
        const float g = T1[200];
        float s[3];
        for (int k = 0; k < 3; ++k) {
            // The mix draws each channel towards the largest, 200. If g were 0.5, 150 would become
            // 75 + 100 = 175 and 100 would become 150. Each part is floored on its own before the
            // sum, and flooring the sum instead could give one level more.
            const int n = (int(std::floor(warm[k] * g)) + int(std::floor((1.0f - g) * 200.0f))) & 0xFF;
            s[k] = std::floor(float(n) * weight + float(warm[k]) * (1.0f - weight));
        }
        const int m2 = int(std::max(s[0], std::max(s[1], s[2])));
        const float f = float(m2) / 255.0f;
        // The table holds fractions of 1, so the distance from the straight line is multiplied by
        // 255 to get a shift in levels. It is read at the largest channel after the mix, not at
        // the original one.
        const float shift = (T2[m2] - f) * 255.0f;
        // The work plane's 100 against the pixel's largest 200 halves the result.
        const float r = 100.0f / 200.0f;
        std::vector<int> expected;
        for (int k = 0; k < 3; ++k)
            expected.push_back(limit(((s[k] + shift) * weight + s[k] * T2[m2] / f * (1.0f - weight)) * r));
        // Curve 2 joins half of the shift with half of the gain; at curve 1's full weight the gain
        // term drops out.
        EXPECT_EQ(bias(warm[0], warm[1], warm[2], 100.0f, curve), expected) << "curve " << int(curve);
    }
    EXPECT_NE(bias(200, 150, 100, 100.0f, kBias1), bias(200, 150, 100, 100.0f, kBias2));

    // A black work plane leaves black.
    EXPECT_EQ(bias(120, 90, 60, 0.0f, kBias1), std::vector<int>({0, 0, 0}));
}

TEST(ClassicKernel, SharpeningOperatorAndBorderNorm)
{
    for (float s : {0.0f, 0.5f, 1.0f, 2.0f}) {
        float op[3], bn[2] = {0, 0};
        BuildFullOper(s, 3, op, bn);
        // The three weights add up to 1, so a flat area keeps its level. At a border one neighbour
        // is missing and the rest add up to 1 + s/4, which the norm divides out. For strength 2
        // the weights are -0.5, 2 and -0.5, and the border norm is 1/1.5.
        EXPECT_FLOAT_EQ(op[0], -0.25f * s);
        EXPECT_FLOAT_EQ(op[1], 1.0f + 0.5f * s);
        EXPECT_FLOAT_EQ(op[2], -0.25f * s);
        EXPECT_FLOAT_EQ(bn[0], 1.0f / (1.0f + 0.25f * s));
    }
}

TYPED_TEST(Classic, SharpeningWithStrengthZeroKeepsThePlane)
{
    const bool sixteen = sizeof(TypeParam) == 2;
    std::mt19937 gen(7);
    std::uniform_real_distribution<float> d(0.0f, sixteen ? 65280.0f : 255.0f);
    std::vector<float> plane(23 * 17);
    // Whole levels and a kernel of 0, 1, 0 leave no rounding error, so the planes can be compared
    // for exact equality.
    for (float& v : plane)
        v = std::floor(d(gen));
    std::vector<float> copy = plane;
    if (sixteen)
        Sharpen16S(plane.data(), 23, 17, 0.0f);
    else
        Sharpen8S(plane.data(), 23, 17, 0.0f);
    EXPECT_EQ(plane, copy);
    // A strong sharpening of an edge overshoots and is limited to the working range.
    std::vector<float> edge(8 * 8);
    const float top = sixteen ? 65280.0f : 255.0f;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            edge[y * 8 + x] = x < 4 ? 0.0f : top;
    if (sixteen)
        Sharpen16S(edge.data(), 8, 8, 4.0f);
    else
        Sharpen8S(edge.data(), 8, 8, 4.0f);
    for (float v : edge) {
        EXPECT_GE(v, 0.0f);
        EXPECT_LE(v, top);
    }
    // Strength 4 gives weights of -1, 3 and -1. At 8 bits column 3 works out as 0 - 255 = -255 and
    // is raised to 0, while column 4 gives 3 x 255 - 255 = 510 and is held at 255.
    EXPECT_EQ(edge[3], 0.0f);
    EXPECT_EQ(edge[4], top);
}

TEST(ClassicSmoothing, NormalisedAtTheBordersAndAnIdentityWithoutDecay)
{
    const int w = 9, h = 5;
    const float a = 0.6f;
    // Entry k is one over the sum of the first k + 1 powers of the decay: 1, 1/1.6, 1/1.96 and so
    // on for 0.6. It makes up for the neighbours missing near a border. Nine entries cover the
    // longer side of the plane.
    std::vector<float> c(9);
    float sum = 0, power = 1;
    for (int k = 0; k < 9; ++k) {
        sum += power;
        power *= a;
        c[k] = 1.0f / sum;
    }
    std::vector<float> flat(w * h, 40.0f);
    L1NormFilter(flat.data(), w, h, c.data(), a);
    for (float v : flat)
        EXPECT_NEAR(v, 40.0f, 0.01f) << "a flat plane stays flat";
    // With a decay of 0 the sum never grows beyond 1, so every norm is 1 and the result must be
    // exact.
    std::vector<float> one(9, 1.0f);
    std::vector<float> plane(w * h);
    for (int i = 0; i < w * h; ++i)
        plane[i] = float(i % 7);
    std::vector<float> copy = plane;
    L1NormFilter(plane.data(), w, h, one.data(), 0.0f);
    EXPECT_EQ(plane, copy);
}

TEST(ClassicContrast, MapLookupInterpolatesAndClampsAtTheEdges)
{
    // The position in the map is pixel plus offset, divided by the scale: scale 4, offset 2 and
    // column 0 give 0.5, halfway between 0 and 1. At 0.5 both ways all four cells average to 1.5.
    // Positions beyond the map, such as offset 5 or pixel 9,9, take the nearest edge cell.
    const float map[] = {0, 1, 2, 3}; // 2 x 2
    struct Case {
        float scale;
        int ox, oy, column, row;
        float expected;
    } cases[] = {
        {1, 0, 0, 0, 0, 0.0f}, {1, 0, 0, 1, 0, 1.0f}, {1, 0, 0, 0, 1, 2.0f}, {2, 0, 0, 1, 0, 0.5f},
        {2, 0, 0, 1, 1, 1.5f}, {1, 0, 0, 9, 9, 3.0f}, {1, 5, 0, 0, 0, 1.0f}, {4, 2, 0, 0, 0, 0.5f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(GetContrastRatio(map, c.scale, 2, 2, c.ox, c.oy, c.column, c.row), c.expected)
            << c.scale << " " << c.column << "," << c.row;
}

} // namespace

// The engine's host buffer suite, as engine/Core.h declares it: that header's image types would
// meet this program's own of the same names.
struct LmvBufferProcs {
    int16_t (*allocateProc)(int32_t size, int64_t* id);
    void* (*lockProc)(int64_t id, bool moveHigh);
    void (*unlockProc)(int64_t id);
    void (*freeProc)(int64_t id);
};
struct LmvFilterRecord {
    LmvBufferProcs* bufferProcs;
};
// The record is passed as an untyped pointer, so the compiler can't notice a mismatch: the order
// and types of the fields above have to agree with the engine's.
void SetFilterRecord(void* record);

namespace {
namespace refusing {
// Host buffers that are refused while `refused` is set, as when memory is short.
std::atomic<bool> refused{false};
// The id is the address of the block itself, so locking only converts it back. A refusal and a
// failed malloc both return -108, and a refusal leaves the id untouched.
int16_t allocate(int32_t size, int64_t* id)
{
    if (refused.load())
        return -108;
    *id = reinterpret_cast<int64_t>(std::malloc(size_t(size)));
    return *id ? 0 : -108;
}
void* lock(int64_t id, bool) { return reinterpret_cast<void*>(id); }
void unlock(int64_t) {}
void release(int64_t id) { std::free(reinterpret_cast<void*>(id)); }
} // namespace refusing

// A 16-bit correction whose bias or skin stage cannot have its tables has failed: it says so and
// does not come back as done with the stage left out.
TEST(ClassicMemory, ARefusedBiasOrSkinTableFailsTheSixteenBitCorrection)
{
    LmvBufferProcs procs{refusing::allocate, refusing::lock, refusing::unlock, refusing::release};
    LmvFilterRecord record{&procs};
    SetFilterRecord(&record);
    // Declared after the record and the procedures, so it is destroyed before them: the engine
    // lets go of the record while that still exists, even when the test leaves early.
    struct Restore {
        ~Restore()
        {
            refusing::refused = false;
            SetFilterRecord(nullptr);
        }
    } restore;
    const struct {
        const char* name;
        BIASCURVE bias;
        int skinOn;
    } cases[] = {{"bias curve 1", BIASCURVE(1), 0}, {"bias curve 3", BIASCURVE(3), 0}, {"skin", kBiasNone, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Blob<uint16_t> b(16, 12);
        fillNoise(b, 0, 65000, 7);
        LVIMAGEPARAM r = identityRecord(true);
        // The first run has its buffers granted and must return 1. Without it, a 0 from the second
        // could have some cause other than the refusal.
        Planes<uint16_t> done(16, 12);
        EXPECT_EQ(apply(done, b, r, 0, 1.0f, 0, 0, c.bias, 0, 100, nullptr, c.skinOn), 1);
        Planes<uint16_t> out(16, 12);
        refusing::refused = true;
        EXPECT_EQ(apply(out, b, r, 0, 1.0f, 0, 0, c.bias, 0, 100, nullptr, c.skinOn), 0);
        refusing::refused = false;
    }
}

TYPED_TEST(Classic, BlackLevelIsFoundAndTheImageComesBackUnchanged)
{
    const int unit = sizeof(TypeParam) == 2 ? 256 : 1;
    Blob<TypeParam> b(40, 30);
    fillNoise(b, 12 * unit, 200 * unit, 3);
    // Noise need not hit its lowest value, so one pixel is put exactly at the black level that is
    // expected: 12, or 3072 at 16 bits.
    b.set(5, 5, 12 * unit, 12 * unit, 12 * unit);
    const std::vector<TypeParam> before = b.pixels;
    LVIMAGEPARAM r{};
    ASSERT_EQ(sizeof(TypeParam) == 2 ? CalcImageBlobParamOrig16(&b.blob, &r) : CalcImageBlobParamOrig8(&b.blob, &r),
              1);
    EXPECT_EQ(r.blackLevel, 12 * unit);
    EXPECT_EQ(b.pixels, before);
    EXPECT_EQ(r.mapWidth, 40);
    EXPECT_EQ(r.mapHeight, 30);
}

TYPED_TEST(Classic, NeutralImageNeedsNoTintAndAllPassesAgree)
{
    const int unit = sizeof(TypeParam) == 2 ? 256 : 1;
    Blob<TypeParam> b(64, 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            // Equal channels between 20 and 219 make the image neutral, and the tint factors come
            // out as exactly 1. With no tint to apply, passes 1 to 4 have to measure just what
            // pass 0 does.
            const int v = (20 + (x * 3 + y * 2) % 200) * unit;
            b.set(x, y, v, v, v);
        }
    LVIMAGEPARAM r{};
    ASSERT_EQ(sizeof(TypeParam) == 2 ? CalcImageBlobParamOrig16(&b.blob, &r) : CalcImageBlobParamOrig8(&b.blob, &r),
              1);
    for (int m = 0; m < 4; ++m) {
        EXPECT_EQ(r.bNeedTintCorrectionArray[m], 0) << m;
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(r.tint_corr_1a[m][k], 1.0f);
    }
    for (int p = 1; p < 5; ++p) {
        EXPECT_EQ(std::memcmp(r.iTCC[p], r.iTCC[0], sizeof(r.iTCC[0])), 0) << p;
        EXPECT_EQ(r.iTopClip[p], r.iTopClip[0]);
        for (int row = 0; row < 3; ++row)
            EXPECT_EQ(r.iRecommendedStrength[row][p], r.iRecommendedStrength[row][0]);
    }
}

TYPED_TEST(Classic, ThousandPixelsHaveStepThreeAndKeep999)
{
    const int unit = sizeof(TypeParam) == 2 ? 256 : 1;
    Blob<TypeParam> b(100, 10);
    for (int i = 0; i < 1000; ++i)
        b.set(i % 100, i / 100, 100 * unit, 100 * unit, 100 * unit);
    // This pixel is the only one that reaches 200, so the clip moves down to 150, where it and the
    // next pixel make two. Its other two channels are the only samples at 10.
    b.set(0, 0, 200 * unit, 10 * unit, 10 * unit); // one pixel alone at the top
    b.set(1, 0, 150 * unit, 150 * unit, 150 * unit);
    LVIMAGEPARAM r{};
    const int ok = sizeof(TypeParam) == 2 ? DeepCalcImageParam16(&b.blob, &r, 6, nullptr, nullptr)
                                          : DeepCalcImageParam8(&b.blob, &r, 6, nullptr, nullptr);
    ASSERT_EQ(ok, 1);
    // At least two pixels have their largest channel at or above the clip: 150, not 200.
    EXPECT_EQ(r.iTopClip[0], 150 * unit);
    // Two samples at 10 lie below the first percentile step of 3 samples: it is the next level.
    EXPECT_EQ(r.iTCC[0][0], 100 * unit);
    Blob<TypeParam> three(100, 10);
    for (int i = 0; i < 1000; ++i)
        three.set(i % 100, i / 100, 100 * unit, 100 * unit, 100 * unit);
    // Here one pixel gives three samples at 10 and the next gives a fourth, one more than the step
    // of 3, so the first percentile now lands on 10.
    three.set(0, 0, 10 * unit, 10 * unit, 10 * unit);
    three.set(1, 0, 10 * unit, 100 * unit, 100 * unit);
    ASSERT_EQ(sizeof(TypeParam) == 2 ? DeepCalcImageParam16(&three.blob, &r, 6, nullptr, nullptr)
                                     : DeepCalcImageParam8(&three.blob, &r, 6, nullptr, nullptr),
              1);
    EXPECT_EQ(r.iTCC[0][0], 10 * unit) << "four samples at 10 exceed the step of 3";
}

TYPED_TEST(Classic, BrightImageGetsNoNegativeStrength)
{
    const int unit = sizeof(TypeParam) == 2 ? 256 : 1;
    Blob<TypeParam> b(32, 32);
    fillNoise(b, 215 * unit, 240 * unit, 9);
    LVIMAGEPARAM r{};
    ASSERT_EQ(sizeof(TypeParam) == 2 ? DeepCalcImageParam16(&b.blob, &r, 6, nullptr, nullptr)
                                     : DeepCalcImageParam8(&b.blob, &r, 6, nullptr, nullptr),
              1);
    // The image already lies between 215 and 240, so a strength that only brightens is held at 0
    // for each target.
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(r.iRecommendedStrength[row][0], 0) << row;
    // A dark image gets a positive strength for every target.
    Blob<TypeParam> dark(32, 32);
    fillNoise(dark, 20 * unit, 60 * unit, 10);
    ASSERT_EQ(sizeof(TypeParam) == 2 ? DeepCalcImageParam16(&dark.blob, &r, 6, nullptr, nullptr)
                                     : DeepCalcImageParam8(&dark.blob, &r, 6, nullptr, nullptr),
              1);
    EXPECT_GT(r.iRecommendedStrength[0][0], 0);
    // The rows belong to different targets, and the last asks for at least as much strength as the
    // first.
    EXPECT_LE(r.iRecommendedStrength[0][0], r.iRecommendedStrength[2][0]);
}

TYPED_TEST(Classic, CancelledDeepAnalysisReturnsZero)
{
    Blob<TypeParam> b(8, 8);
    LVIMAGEPARAM r{};
    // A callback that returns non-zero stops the analysis, so the pixels, all zero here, don't
    // matter.
    auto cancel = [](int, int, void*) { return 1; };
    EXPECT_EQ(sizeof(TypeParam) == 2 ? DeepCalcImageParam16(&b.blob, &r, 6, cancel, nullptr)
                                     : DeepCalcImageParam8(&b.blob, &r, 6, cancel, nullptr),
              0);
}

// A transfer larger than any memory could hold fails the apply and writes nothing.
TYPED_TEST(Classic, ATransferTooLargeForMemoryFails)
{
    const bool sixteen = sizeof(TypeParam) == 2;
    Blob<TypeParam> b(4, 4);
    fillNoise(b, 0, sixteen ? 60000 : 230, 3);
    LVIMAGEPARAM r = identityRecord(sixteen);
    Planes<TypeParam> out(4, 4);
    // Only the stated size grows; the planes still hold 16 samples each. The routine must
    // therefore give up before it writes its first pixel.
    out.t.iWidth = out.t.iHeight = 40000000; // 1.6e15 working values: beyond any address space
    EXPECT_EQ(apply(out, b, r, 0, 1.0f, 0, 0, kBiasNone), 0);
    for (int k = 0; k < 3; ++k)
        for (TypeParam v : out.p[k])
            EXPECT_EQ(v, 0);
}

// Each of the five passes is measured on its own: untinted passes after a tinted one measure
// what the first pass measures, and the tinted pass measures something else.
TYPED_TEST(Classic, EachPassIsMeasuredOnItsOwn)
{
    const int unit = sizeof(TypeParam) == 2 ? 256 : 1;
    Blob<TypeParam> b(40, 30);
    fillNoise(b, 10 * unit, 90 * unit, 12);
    LVIMAGEPARAM r{};
    // Entry m of the tint arrays belongs to pass m + 1; pass 0 is measured without a tint.
    r.bNeedTintCorrectionArray[0] = 1; // pass 1
    r.tint_corr_1a[0][0] = 2.5f;
    r.tint_corr_1a[0][1] = 1.0f;
    r.tint_corr_1a[0][2] = 0.4f;
    ASSERT_EQ(sizeof(TypeParam) == 2 ? DeepCalcImageParam16(&b.blob, &r, 6, nullptr, nullptr)
                                     : DeepCalcImageParam8(&b.blob, &r, 6, nullptr, nullptr),
              1);
    // Gathers seven numbers of one pass, the clip, the first three percentiles and the three
    // strengths, so that passes can be compared as a whole.
    auto measure = [&r](int p) {
        std::vector<int> m{r.iTopClip[p]};
        for (int j = 0; j < 3; ++j)
            m.push_back(r.iTCC[p][j]);
        for (int row = 0; row < 3; ++row)
            m.push_back(r.iRecommendedStrength[row][p]);
        return m;
    };
    EXPECT_GT(r.iRecommendedStrength[0][0], 0) << "a dark image: the strengths have something to say";
    EXPECT_NE(measure(1), measure(0)) << "the tint changes the measure";
    // The pixels have to be taken afresh for each pass. Working on from the tinted values of pass
    // 1 would show here as a difference.
    for (int p = 2; p < 5; ++p)
        EXPECT_EQ(measure(p), measure(0)) << "pass " << p;
}

// Every tinted pass is measured with its own tint: a pass of four tinted ones measures what the
// same tint measures as the only one.
TYPED_TEST(Classic, EachTintedPassUsesItsOwnTint)
{
    const int unit = sizeof(TypeParam) == 2 ? 256 : 1;
    Blob<TypeParam> b(40, 30);
    fillNoise(b, 10 * unit, 90 * unit, 12);
    const float tints[4][3] = {{2.5f, 1.0f, 0.4f}, {0.5f, 1.0f, 1.8f}, {1.0f, 2.2f, 0.6f}, {1.6f, 0.3f, 1.0f}};
    auto run = [&](LVIMAGEPARAM& r) {
        return sizeof(TypeParam) == 2 ? DeepCalcImageParam16(&b.blob, &r, 6, nullptr, nullptr)
                                      : DeepCalcImageParam8(&b.blob, &r, 6, nullptr, nullptr);
    };
    auto measure = [](const LVIMAGEPARAM& r, int p) {
        std::vector<int> m{r.iTopClip[p]};
        for (int j = 0; j < 3; ++j)
            m.push_back(r.iTCC[p][j]);
        for (int row = 0; row < 3; ++row)
            m.push_back(r.iRecommendedStrength[row][p]);
        return m;
    };
    LVIMAGEPARAM all{};
    for (int m = 0; m < 4; ++m) {
        all.bNeedTintCorrectionArray[m] = 1;
        for (int k = 0; k < 3; ++k)
            all.tint_corr_1a[m][k] = tints[m][k];
    }
    ASSERT_EQ(run(all), 1);
    for (int m = 0; m < 4; ++m) {
        LVIMAGEPARAM one{};
        one.bNeedTintCorrectionArray[0] = 1;
        for (int k = 0; k < 3; ++k)
            one.tint_corr_1a[0][k] = tints[m][k];
        ASSERT_EQ(run(one), 1);
        // The record with one tint always measures it in pass 1, whatever its place among the
        // four. A tint piled on top of the one before would agree for the first pass alone.
        EXPECT_EQ(measure(all, m + 1), measure(one, 1)) << "pass " << m + 1;
    }
}

TYPED_TEST(Classic, BiasCurveFourLeavesTheStretchedPlanes)
{
    const bool sixteen = sizeof(TypeParam) == 2;
    Blob<TypeParam> b(24, 16);
    fillNoise(b, 0, sixteen ? 65280 : 255, 21);
    LVIMAGEPARAM r = identityRecord(sixteen);
    // The record is marked as having its map, with limits around the map's 3. Contrast and
    // sharpening are both switched on, so the equality below shows that curve 4 lets neither of
    // them alter the planes.
    r.contrastReady = 1;
    r.contrastLow = -10;
    r.contrastHigh = 10;
    std::vector<float> map(24 * 16, 3.0f);
    r.contrastMap = map.data();
    r.mapWidth = 24;
    r.mapHeight = 16;
    Planes<TypeParam> out(24, 16);
    ASSERT_EQ(apply(out, b, r, 0, 1.0f, 1, 1, BIASCURVE(4)), 1);
    // The map belongs to the vector in this test, so the record gives up its pointer.
    r.contrastMap = nullptr;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x) {
            const TypeParam* px = b.pixels.data() + (y * 24 + x) * 3;
            // The identity stretch: every plane holds its channel.
            EXPECT_EQ(out.p[0][y * 24 + x], px[2]);
            EXPECT_EQ(out.p[1][y * 24 + x], px[1]);
            EXPECT_EQ(out.p[2][y * 24 + x], px[0]);
        }
}

TYPED_TEST(Classic, TintScaleZeroMakesTheTintPassTheUntintedOne)
{
    const bool sixteen = sizeof(TypeParam) == 2;
    Blob<TypeParam> b(20, 20);
    fillNoise(b, 0, sixteen ? 60000 : 230, 5);
    LVIMAGEPARAM r = identityRecord(sixteen);
    r.bNeedTintCorrectionArray[0] = 1;
    r.tint_corr_1a[0][0] = 1.4f;
    r.tint_corr_1a[0][2] = 0.7f;
    // Clip 0 is the working maximum and clip 1 less than half of it. An apply that dropped the
    // tint but kept the tinted pass's levels would come out brighter than the plain one.
    r.iTopClip[1] = sixteen ? 30000 : 120; // a tinted level that must not be used either
    Planes<TypeParam> tinted(20, 20), plain(20, 20), full(20, 20);
    ASSERT_EQ(apply(tinted, b, r, 1, 0.0f, 0, 0, kBiasNone), 1);
    ASSERT_EQ(apply(plain, b, r, 0, 1.0f, 0, 0, kBiasNone), 1);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(tinted.p[k], plain.p[k]) << k;
    ASSERT_EQ(apply(full, b, r, 1, 1.0f, 0, 0, kBiasNone), 1);
    EXPECT_NE(full.p[0], plain.p[0]) << "with the full scale the tint does change the image";
}

TYPED_TEST(Classic, AutomaticStrengthIsHeldAtTheCeiling)
{
    const bool sixteen = sizeof(TypeParam) == 2;
    Blob<TypeParam> b(8, 8);
    LVIMAGEPARAM r = identityRecord(sixteen);
    for (int p = 0; p < 5; ++p)
        r.iRecommendedStrength[1][p] = 90;
    Planes<TypeParam> out(8, 8);
    // The strength goes in and comes out through the same variable. It is set to 7 before each
    // call to show whether the routine wrote to it.
    int strength = 7;
    ASSERT_EQ(apply(out, b, r, 0, 1.0f, 0, 0, kBiasNone, 1, 65, &strength), 1);
    EXPECT_EQ(strength, 65);
    strength = 7;
    ASSERT_EQ(apply(out, b, r, 0, 1.0f, 0, 0, kBiasNone, 1, 100, &strength), 1);
    EXPECT_EQ(strength, 90);
    strength = 7;
    ASSERT_EQ(apply(out, b, r, 0, 1.0f, 0, 0, kBiasNone, 0, 65, &strength), 1);
    EXPECT_EQ(strength, 7) << "written only with the automatic strength on";
}

TYPED_TEST(Classic, FlatImageWithNoRangeAndEqualLimitsStaysFinite)
{
    const bool sixteen = sizeof(TypeParam) == 2;
    Blob<TypeParam> b(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            b.set(x, y, 77, 77, 77);
    // With everything zero, black level and clip coincide and the stretch would divide by nothing.
    // The record also has no contrast map yet, so the apply builds one itself.
    LVIMAGEPARAM r{};
    for (int p = 0; p < 5; ++p)
        r.iTopClip[p] = 0; // T - J = 0
    Planes<TypeParam> out(16, 16);
    ASSERT_EQ(apply(out, b, r, 0, 1.0f, 1, 0, kBiasNone), 1);
    EXPECT_EQ(r.contrastReady, 1);
    EXPECT_EQ(r.contrastLow, r.contrastHigh + 2) << "a flat map's limits cross: no contrast weight";
    const int top = sixteen ? 65280 : 255;
    for (int k = 0; k < 3; ++k)
        for (TypeParam v : out.p[k])
            EXPECT_LE(int(v), top);
    // The map that the apply made stays with the record, which is a local here, so the test frees
    // it with free().
    free(r.contrastMap);
}

TYPED_TEST(Classic, WholeAnalysisBuildsTheContrastMap)
{
    const bool sixteen = sizeof(TypeParam) == 2;
    const int unit = sixteen ? 256 : 1;
    Blob<TypeParam> b(64, 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 64; ++x)
            b.set(x, y, (30 + x * 3) * unit, (40 + y * 4) * unit, (60 + (x + y) % 50) * unit);
    const std::vector<TypeParam> before = b.pixels;
    // This entry point chooses the depth from the blob's format and returns a record that the
    // caller must hand to FreeImageParam. The pixels must come back as they were.
    LVIMAGEPARAM* r = CalcImageBlobParam(&b.blob, nullptr, nullptr);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->contrastReady, 1);
    EXPECT_NE(r->contrastMap, nullptr);
    EXPECT_EQ(r->mapWidth, 64);
    EXPECT_EQ(r->mapHeight, 40);
    EXPECT_LE(r->contrastLow, r->contrastHigh + 2);
    EXPECT_EQ(b.pixels, before);
    FreeImageParam(r);

    // A cancelled correction pass gives no record; an unknown format an unmeasured one.
    auto cancel = [](int, int, void*) { return 1; };
    EXPECT_EQ(CalcImageBlobParam(&b.blob, cancel, nullptr), nullptr);
    // A format of 7 matches neither depth. The result is then a record and not null, so a caller
    // has to look at contrastReady before using the measurements.
    b.blob.iFormat = 7;
    LVIMAGEPARAM* raw = CalcImageBlobParam(&b.blob, nullptr, nullptr);
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(raw->contrastReady, 0);
    EXPECT_EQ(raw->mapWidth, 0);
    FreeImageParam(raw);
}

TYPED_TEST(Classic, RegionVariantMatchesTheWholeImageAtTheSamePixels)
{
    const bool sixteen = sizeof(TypeParam) == 2;
    Blob<TypeParam> b(32, 24);
    fillNoise(b, 10, sixteen ? 50000 : 200, 13);
    LVIMAGEPARAM* r = CalcImageBlobParam(&b.blob, nullptr, nullptr);
    ASSERT_NE(r, nullptr);
    Planes<TypeParam> whole(32, 24), part(10, 8);
    // Strength is passed by pointer, so each call has its own variable, and both start from the
    // same 40.
    int s1 = 40, s2 = 40;
    ASSERT_EQ(ApplyImageBlobParam(&whole.t, &b.blob, r, 0, 0, 1.0f, 1.0f, 0, 0, 1.0f, 0, 0, 0, 1, 100, &s1, 1, 0.5f,
                                  kContrastMode1, 12, kBiasNone, 1.0f, 0, 1.0f, 0, kSkinTone0, 1.0f, 0, kDcfMode0, 0,
                                  nullptr, nullptr),
              0);
    // The region begins at column 12, row 9 and is 10 x 8, the size of the target planes. This
    // variant returns 1 for success, whereas the whole-image call above returns 0.
    ASSERT_EQ(ApplyImageBlobParamLocal(&part.t, &b.blob, r, 0, 0, 0.0f, 12, 9, 0, 0, 0, 0, 1.0f, 0, 0, 0, 1, 100, &s2,
                                       1, 0.5f, kContrastMode1, 12, kBiasNone, 1.0f, 0, 1.0f, 0, kSkinTone0, 1.0f, 0,
                                       kDcfMode0, 0, nullptr, nullptr),
              1);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x)
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(part.p[k][y * 10 + x], whole.p[k][(y + 9) * 32 + x + 12]) << x << "," << y;
    // A region reaching past the blob is refused.
    EXPECT_EQ(ApplyImageBlobParamLocal(&part.t, &b.blob, r, 0, 0, 0.0f, 25, 0, 0, 0, 0, 0, 1.0f, 0, 0, 0, 1, 100, &s2,
                                       1, 0.5f, kContrastMode1, 12, kBiasNone, 1.0f, 0, 1.0f, 0, kSkinTone0, 1.0f, 0,
                                       kDcfMode0, 0, nullptr, nullptr),
              0);
    FreeImageParam(r);
}

} // namespace

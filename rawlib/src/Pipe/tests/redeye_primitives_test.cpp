// The red-eye renderer's mask primitives: the blur's rounding terms, seed fill, hole removal,
// circles, k-means, the minimal standard generator and the 37-normal extent.
#include "Pipe/CExtent3D.h"
#include "Pipe/CKMeans.h"
#include "Pipe/CMask08.h"
#include "Pipe/CRandomMinStd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

// Array allocations carry a guard of bytes 1 after their end: a routine that reads past a mask's
// last row finds pixels of value 1 there (the value the hole search counts), so the over-read
// shows as a wrong mask instead of depending on what the heap happens to hold.
namespace {
constexpr std::size_t kGuard = 512;
}
void* operator new[](std::size_t n)
{
    if (auto* p = static_cast<unsigned char*>(std::malloc(n + kGuard))) {
        std::memset(p + n, 1, kGuard);
        return p;
    }
    throw std::bad_alloc();
}
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

// A mask from rows of digits (or '#' for 255).
CMask08 maskOf(const std::vector<std::string>& rows)
{
    CMask08 m(int(rows.at(0).size()), int(rows.size()));
    for (int y = 0; y < m.getYSize(); ++y)
        for (int x = 0; x < m.getXSize(); ++x) {
            const char ch = rows[size_t(y)][size_t(x)];
            m.setValue(x, y, ch == '#' ? 255 : (unsigned char)(ch - '0'));
        }
    return m;
}

std::vector<int> valuesOf(const CMask08& m)
{
    std::vector<int> v;
    for (int y = 0; y < m.getYSize(); ++y)
        for (int x = 0; x < m.getXSize(); ++x)
            v.push_back(m.getValue(x, y));
    return v;
}

TEST(Mask08, BlurRoundsRowsAndColumnsDifferently)
{
    struct Case
    {
        int w, h, weight;
        std::vector<int> in, out;
    };
    const Case cases[] = {
        {3, 1, 2, {0, 1, 0}, {0, 1, 0}},             // rows round with + 2
        {1, 3, 2, {0, 1, 0}, {0, 0, 0}},             // columns with + 1
        {4, 1, 1, {10, 20, 30, 40}, {13, 20, 30, 37}},
        {4, 1, 0, {10, 20, 30, 40}, {13, 20, 30, 37}}, // weight 0 acts as 1
        {4, 1, -3, {10, 20, 30, 40}, {13, 20, 30, 37}},
        {1, 1, 2, {77}, {77}},
        {5, 5, 2,
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         {0, 0, 0, 0, 0, 0, 16, 32, 16, 0, 0, 32, 64, 32, 0, 0, 16, 32, 16, 0, 0, 0, 0, 0, 0}},
        // Every sum reads the values from before the pass, edges repeating their own value.
        {3, 1, 2, {200, 0, 100}, {150, 75, 75}},
    };
    for (const Case& c : cases) {
        CMask08 m(c.w, c.h);
        for (int i = 0; i < c.w * c.h; ++i)
            m.setValue(i % c.w, i / c.w, (unsigned char)c.in[size_t(i)]);
        m.blur(c.weight);
        EXPECT_EQ(valuesOf(m), c.out) << c.w << "x" << c.h << " weight " << c.weight;
    }
}

TEST(Mask08, AccessClampsAndConditionalWritesStayInside)
{
    CMask08 m(3, 2, 7, 10, 20);
    m.setValue(-5, 9, 1); // nearest edge pixel (0, 1)
    EXPECT_EQ(m.getValue(0, 1), 1);
    EXPECT_EQ(m(99, -1), 7);
    EXPECT_FALSE(m.setValueConditional(3, 0, 9));
    EXPECT_TRUE(m.setValueConditional(2, 0, 9));
    EXPECT_EQ(m.getValue(2, 0), 9);
    EXPECT_EQ(m.xMaskToImage(1), 11);
    EXPECT_EQ(m.yImageToMask(21), 1);
    CMask08 copy(m);
    m.setValue(0, 0, 0);
    EXPECT_EQ(copy.getValue(0, 0), 7);
    copy = copy;
    EXPECT_EQ(copy.getValue(2, 0), 9);
}

TEST(Mask08, DilateErodeAndScroll)
{
    CMask08 m = maskOf({"00000", "00300", "00000"});
    m.dilate();
    EXPECT_EQ(valuesOf(m), valuesOf(maskOf({"03330", "03330", "03330"})));
    m.erode();
    // Edges repeat: the rows above and below count as the border rows themselves.
    EXPECT_EQ(valuesOf(m), valuesOf(maskOf({"00300", "00300", "00300"})));
    CMask08 s = maskOf({"1", "2", "3"});
    s.ScrollUp();
    EXPECT_EQ(valuesOf(s), (std::vector<int>{2, 3, 3}));
    s.ScrollDown();
    EXPECT_EQ(valuesOf(s), (std::vector<int>{2, 2, 3}));
}

TEST(Mask08, SeedFillsTheFourConnectedRegion)
{
    CMask08 m(5, 4, 0);
    m.setValue(2, 1, 5);
    EXPECT_EQ(m.seed(0, 0, 9, 1), 19);
    EXPECT_EQ(m.getValue(2, 1), 1);
    EXPECT_EQ(m.getValue(4, 3), 9);

    CMask08 same(4, 3, 2);
    EXPECT_EQ(same.seed(1, 1, 6, 6), 12);
    EXPECT_EQ(valuesOf(same), std::vector<int>(12, 6));

    // Diagonal neighbours are not connected; the seed's own row is filled first.
    CMask08 d = maskOf({"1000", "0100", "1110"});
    EXPECT_EQ(d.seed(0, 0, 8, 0), 1);
    CMask08 r = maskOf({"1101", "0101", "1111"});
    EXPECT_EQ(r.seed(0, 0, 8, 0), 9);
    EXPECT_EQ(valuesOf(r), valuesOf(maskOf({"8808", "0808", "8888"})));

    // A point outside fills nothing.
    CMask08 out(3, 3, 4);
    EXPECT_EQ(out.seed(-1, 1, 9, 2), 0);
    EXPECT_EQ(valuesOf(out), std::vector<int>(9, 2));
}

TEST(Mask08, SeedStackOfAHundredLeavesARaggedRegionPartlyUnfilled)
{
    // A comb: every tooth is a run the fill has to come back for.
    CMask08 comb(401, 3, 0);
    for (int x = 0; x < 401; ++x)
        comb.setValue(x, 0, 1);
    for (int x = 0; x < 401; x += 2)
        comb.setValue(x, 1, 1), comb.setValue(x, 2, 1);
    const int filled = comb.seed(0, 0, 9, 0);
    EXPECT_GT(filled, 401);
    EXPECT_LT(filled, 401 + 2 * 201) << "segments past the hundredth are dropped";
}

TEST(Mask08, RemoveHolesFillsEnclosedGapsOnly)
{
    struct Case
    {
        std::vector<std::string> in, out;
    };
    const Case cases[] = {
        // A closed ring, with an island inside: all filled.
        {{"0000000", "0#####0", "0#000#0", "0#0#0#0", "0#000#0", "0#####0", "0000000"},
         {"0000000", "0#####0", "0#####0", "0#####0", "0#####0", "0#####0", "0000000"}},
        // A one-pixel gap to the outside: unchanged.
        {{"0000000", "0##0##0", "0#000#0", "0#000#0", "0#####0", "0000000"},
         {"0000000", "0##0##0", "0#000#0", "0#000#0", "0#####0", "0000000"}},
        // The value's box covers the mask: a gap open to the border is filled too.
        {{"#####", "#000#", "#000#", "##0##"}, {"#####", "#####", "#####", "#####"}},
        // No value pixel: unchanged.
        {{"0000", "0110", "0000"}, {"0000", "0110", "0000"}},
    };
    for (const Case& c : cases) {
        CMask08 m = maskOf(c.in);
        m.removeHoles(255);
        EXPECT_EQ(valuesOf(m), valuesOf(maskOf(c.out))) << c.in[1];
    }
}

TEST(Mask08, ExtentOfNonZeroPixels)
{
    int x0, y0, x1, y1;
    CMask08 zero(6, 4, 0);
    EXPECT_EQ(zero.getExtent(x0, y0, x1, y1), 0);
    EXPECT_EQ(std::vector<int>({x0, y0, x1, y1}), std::vector<int>({6, 4, -1, -1}));
    CMask08 m = maskOf({"000000", "003000", "000040", "000000"});
    EXPECT_EQ(m.getExtent(x0, y0, x1, y1), 7);
    EXPECT_EQ(std::vector<int>({x0, y0, x1, y1}), std::vector<int>({2, 1, 4, 2}));
}

TEST(Mask08, CirclesPlotTheMidpointPixels)
{
    struct Case
    {
        int r;
        bool filled;
        int pixels;
    };
    const Case cases[] = {{0, false, 1}, {0, true, 1}, {1, false, 4}, {1, true, 5},
                          {3, false, 16}, {3, true, 37}, {5, false, 28}};
    for (const Case& c : cases) {
        CMask08 m(21, 21, 0);
        m.Circle(10, 10, c.r, 1, c.filled);
        int n = 0;
        for (int v : valuesOf(m))
            n += v;
        EXPECT_EQ(n, c.pixels) << "radius " << c.r << (c.filled ? " disc" : " outline");
    }
    CMask08 plus(3, 3, 0);
    plus.Circle(1, 1, 1, 1, true);
    EXPECT_EQ(valuesOf(plus), valuesOf(maskOf({"010", "111", "010"})));
    CMask08 edge(4, 4, 0);
    edge.Circle(0, 0, 3, 1, true); // pixels outside are skipped
    EXPECT_EQ(edge.getValue(3, 0), 1);
    EXPECT_EQ(edge.getValue(3, 3), 0);
}

TEST(RandomMinStd, ParkMillerSequence)
{
    struct Case
    {
        long seed, state;
    };
    for (const Case& c : {Case{0, 1}, Case{-5, 1}, Case{2147483647, 2147483646}, Case{42, 42}}) {
        CRandomMinStd r(c.seed);
        EXPECT_EQ(r.GetSeed(), c.state) << c.seed;
    }
    CRandomMinStd r(1);
    EXPECT_EQ(r.Get(), 16807);
    EXPECT_EQ(r.Get(), 282475249);
    EXPECT_EQ(r.Get(), 1622650073);
    // The 10000th value from 1 (Park and Miller's check).
    CRandomMinStd check(1);
    long v = 0;
    for (int i = 0; i < 10000; ++i)
        v = check.Get();
    EXPECT_EQ(v, 1043618065);
    // 2147483646 * 16807 mod (2^31 - 1) is the largest wrap through Schrage's correction.
    CRandomMinStd top(2147483646);
    EXPECT_EQ(top.Get(), 2147466840);
    EXPECT_EQ(r.Seed(2147483647), 2147483646);
}

TEST(RandomMinStd, RangesFollowTheModulus)
{
    CRandomMinStd a(1), b(1);
    EXPECT_EQ(a.Get(10L), b.Get() % 11);
    EXPECT_EQ(a.Get(0L), b.Get() % 2);
    EXPECT_EQ(a.Get(-7L), b.Get() % 2);
    EXPECT_EQ(a.Get(5L, 8L), 5 + b.Get() % 4);
    EXPECT_EQ(a.Get(9L, 9L), 9 + b.Get() % 2);
    EXPECT_DOUBLE_EQ(a.Get(3.0), b.Get() / 2147483647.0 * 3.0);
    const long s = b.Get();
    EXPECT_DOUBLE_EQ(a.Get(-2.0, 6.0), -2.0 + s / 2147483647.0 * 8.0);
}

TEST(KMeans, TwoClustersConvergeAndTiesGoToTheLowerMean)
{
    CKMeans k(6, 2, 1);
    const double v[] = {0, 1, 2, 10, 11, 12};
    k.addNewVectors(6, v);
    const double m[] = {0, 12};
    k.addNewMeans(2, m);
    k.runKMeans(0.001);
    double mean = -1;
    k.getMean(0, &mean);
    EXPECT_DOUBLE_EQ(mean, 1);
    k.getMean(1, &mean);
    EXPECT_DOUBLE_EQ(mean, 11);
    EXPECT_EQ(k.getMeanID(2), 0);
    EXPECT_EQ(k.getMeanID(3), 1);
    EXPECT_EQ(k.getNUsedMeans(), 2);
    EXPECT_EQ(k.getMeanID(6), -1);

    CKMeans tie(1, 3, 1);
    const double at[] = {5};
    const double means[] = {3, 100, 7};
    tie.addNewVector(at);
    tie.addNewMeans(3, means);
    tie.assignMeansToVectors();
    EXPECT_EQ(tie.getMeanID(0), 0) << "equidistant from means 0 and 2";
    EXPECT_EQ(tie.computeNewMeans(), 2.0);
}

// A vector added after the last assignment has no mean yet: the next means leave it out, and
// only its own assignment makes it count.
TEST(KMeans, AVectorWithoutAMeanYetCountsForNoMean)
{
    CKMeans k(4, 2, 2);
    const double v[] = {0, 0, 2, 2, 10, 10};
    k.addNewVectors(3, v);
    const double m[] = {0, 0, 10, 10};
    k.addNewMeans(2, m);
    k.assignMeansToVectors();
    const double late[] = {100, 100};
    k.addNewVector(late);
    EXPECT_EQ(k.getMeanID(3), -1);
    EXPECT_DOUBLE_EQ(k.computeNewMeans(), 1.0);
    double out[2];
    k.getMean(0, out);
    EXPECT_DOUBLE_EQ(out[0], 1);
    EXPECT_DOUBLE_EQ(out[1], 1);
    k.getMean(1, out);
    EXPECT_DOUBLE_EQ(out[0], 10) << "the late vector is no member yet";
    k.assignMeansToVectors();
    EXPECT_EQ(k.getMeanID(3), 1);
    EXPECT_DOUBLE_EQ(k.computeNewMeans(), 45.0);
    k.getMean(1, out);
    EXPECT_DOUBLE_EQ(out[1], 55);
}

TEST(KMeans, CapacitiesCountsAndCopies)
{
    CKMeans k(2, 1, 2);
    EXPECT_EQ(k.getMeanID(0), -1) << "before the first run";
    const double v[] = {1, 2, 3, 4, 5, 6};
    k.addNewVectors(3, v); // the third is beyond the capacity
    EXPECT_EQ(k.getNVectorsActual(), 2);
    EXPECT_NE(k.getVectorPtr(1), nullptr);
    EXPECT_EQ(k.getVectorPtr(2), nullptr);
    EXPECT_NE(k.getMeanPtr(0), nullptr);
    double out[2] = {-1, -1};
    k.getMean(0, out); // no mean yet: untouched
    EXPECT_EQ(out[0], -1);
    k.getVector(1, out);
    EXPECT_EQ(out[1], 4);
    CKMeans c(k);
    k.runKMeans(0.001);
    EXPECT_EQ(c.getNMeansActual(), 0);
    EXPECT_EQ(k.getNMeansActual(), 1);
    k.getMean(0, out);
    EXPECT_DOUBLE_EQ(out[0], 2);
    EXPECT_DOUBLE_EQ(out[1], 3);
    c = k;
    c.getMean(0, out);
    EXPECT_DOUBLE_EQ(out[0], 2);
    EXPECT_EQ(c.generatorState(), k.generatorState());

    CKMeans none(3, 0, 1);
    none.addNewVectors(3, v);
    none.runKMeans(0.001);
    EXPECT_EQ(none.getNUsedMeans(), 0) << "no mean capacity: the run does nothing";
    EXPECT_EQ(none.getMeanID(0), -1);
}

TEST(KMeans, MissingMeansComeFromTheGeneratorWithinTheRange)
{
    CKMeans k(4, 2, 2);
    const double v[] = {0, 10, 4, 10, 0, 30, 4, 30};
    k.addNewVectors(4, v);
    EXPECT_EQ(k.generatorState(), 4 + 2 + 2);
    k.generateMissingMeans();
    CRandomMinStd r(8);
    double m[2];
    k.getMean(0, m);
    EXPECT_DOUBLE_EQ(m[0], r.Get(0.0, 4.0));
    EXPECT_DOUBLE_EQ(m[1], r.Get(10.0, 30.0));
    k.getMean(1, m);
    EXPECT_DOUBLE_EQ(m[0], r.Get(0.0, 4.0));
    EXPECT_DOUBLE_EQ(m[1], r.Get(10.0, 30.0));
    EXPECT_EQ(k.generatorState(), r.GetSeed()) << "the state carries over";
}

TEST(KMeans, StopsAfterFiftyRoundsAtMost)
{
    // Means that keep moving: a threshold no change can go below.
    CKMeans k(3, 2, 1);
    const double v[] = {0, 1, 5};
    k.addNewVectors(3, v);
    const double m[] = {0, 5};
    k.addNewMeans(2, m);
    k.runKMeans(-1);
    double a, b;
    k.getMean(0, &a);
    k.getMean(1, &b);
    EXPECT_DOUBLE_EQ(a, 0.5);
    EXPECT_DOUBLE_EQ(b, 5);
}

CExtent3D boxOf(double w, double h, double d)
{
    CExtent3D e;
    for (int i = 0; i < 8; ++i)
        e.AddNewPoint(i & 1 ? w : 0, i & 2 ? h : 0, i & 4 ? d : 0);
    return e;
}

TEST(Extent3D, VolumesOfBoxes)
{
    struct Case
    {
        double w, h, d;
        int n;
        double volume;
    };
    for (const Case& c : {Case{1, 1, 1, 1, 1}, Case{1, 1, 1, 7, 1}, Case{2, 1, 1, 1, 2}, Case{2, 1, 1, 9, 2},
                          Case{1, 3, 1, 4, 3}, Case{1, 1, 5, 4, 5}, Case{1, 1, 1, 0, 0}, Case{1, 1, 1, -2, 0}})
        EXPECT_NEAR(boxOf(c.w, c.h, c.d).EstimateVolume(c.n), c.volume, 1e-9) << c.w << c.h << c.d << " n " << c.n;
    // A tetrahedron: the diagonal normals cut the box down to a sixth.
    CExtent3D t;
    t.AddNewPoint(0, 0, 0);
    t.AddNewPoint(1, 0, 0);
    t.AddNewPoint(0, 1, 0);
    t.AddNewPoint(0, 0, 1);
    const double v = t.EstimateVolume(64);
    EXPECT_GT(v, 1.0 / 6 * 0.9);
    EXPECT_LT(v, 1.0 / 6 * 1.6);
}

// The rays run along the longest axis, a tie going to the earlier axis: a cloud whose y and z
// extents tie estimates as the same cloud with y a hair longer does, not as with z a hair longer
// (the two directions sample a lopsided cloud differently on a coarse grid).
TEST(Extent3D, ATieOfLongestAxesCastsAlongTheEarlierOne)
{
    auto cloud = [](double growY, double growZ, double growX) {
        CExtent3D e;
        e.AddNewPoint(0, 0, 0);
        e.AddNewPoint(1, 2, 0.3);
        e.AddNewPoint(0.2, 0.1, 2);
        e.AddNewPoint(0.9, 1.7, 1.9);
        e.AddNewPoint(0.5, 2 + growY, 1.2);
        e.AddNewPoint(0.4, 0.6, 2 + growZ);
        e.AddNewPoint(2 + growX, 1.1, 1.1);
        return e;
    };
    const double hair = 1e-9;
    for (int n : {3, 4, 5}) {
        SCOPED_TRACE(n);
        // y and z tie at 2, x shorter: along y.
        const double tied = cloud(0, 0, -1).EstimateVolume(n);
        const double alongY = cloud(hair, 0, -1).EstimateVolume(n), alongZ = cloud(0, hair, -1).EstimateVolume(n);
        ASSERT_GT(std::abs(alongY - alongZ), 1e-4) << "the directions must sample the cloud differently";
        EXPECT_NEAR(tied, alongY, 1e-6);
        // all three tie: along x.
        const double all = cloud(0, 0, 0).EstimateVolume(n);
        const double alongX = cloud(0, 0, hair).EstimateVolume(n), alongY3 = cloud(hair, 0, 0).EstimateVolume(n);
        ASSERT_GT(std::abs(alongX - alongY3), 1e-4);
        EXPECT_NEAR(all, alongX, 1e-6);
    }
}

TEST(Extent3D, InsideDistanceAndThickness)
{
    CExtent3D e = boxOf(2, 1, 1);
    EXPECT_TRUE(e.IsPointInside(1, 0.5, 0.5));
    EXPECT_FALSE(e.IsPointInside(2.1, 0.5, 0.5));
    EXPECT_NEAR(e.MeasureDistance(1, 0.5, 0.5), -0.5, 1e-12) << "smallest margin, negated";
    EXPECT_NEAR(e.MeasureDistance(5, 0.5, 0.5), 3, 1e-12) << "the x overshoot";
    EXPECT_DOUBLE_EQ(e.GetThickness(22), 2);
    EXPECT_DOUBLE_EQ(e.GetThickness(23), 1);
    EXPECT_DOUBLE_EQ(e.GetThickness(-4), e.GetThickness(0));
    EXPECT_DOUBLE_EQ(e.GetThickness(99), e.GetThickness(36));
    int index = -7;
    double value = 0;
    e.GetMaximumThickness(index, value);
    EXPECT_DOUBLE_EQ(value, e.GetMaximumThickness());
    e.GetMinimumThickness(index, value);
    EXPECT_EQ(index, 23) << "the first of the equal thinnest (y before z)";
    EXPECT_DOUBLE_EQ(value, 1);
    e.Expand(0.5);
    EXPECT_DOUBLE_EQ(e.GetThickness(24), 2);

    CExtent3D empty;
    EXPECT_DOUBLE_EQ(empty.GetThickness(5), -2e20);
    index = 11;
    empty.GetMaximumThickness(index, value);
    EXPECT_EQ(index, 11);
    EXPECT_EQ(value, -1e20);
    EXPECT_FALSE(empty.IsPointInside(0, 0, 0));
}

TEST(Extent3D, NormalTableAndAccessors)
{
    CExtent3D e;
    EXPECT_EQ(e.GetNormalCount(), 37);
    for (int i = 0; i < 37; ++i) {
        double x, y, z;
        ASSERT_TRUE(e.GetNormal(i, x, y, z));
        EXPECT_NEAR(x * x + y * y + z * z, 1.0, 1e-12) << "normal " << i;
    }
    double x, y, z;
    e.GetNormal(13, x, y, z);
    EXPECT_EQ(x, -0.9341723589627158);
    EXPECT_EQ(z, 0.35682208977309);
    e.GetNormal(32, x, y, z);
    EXPECT_EQ(x, -0.5);
    EXPECT_EQ(y, -0.8090169943749475);
    e.GetNormal(36, x, y, z);
    EXPECT_EQ(y, -0.5);
    EXPECT_FALSE(e.GetNormal(37, x, y, z));
    EXPECT_FALSE(e.SetNormalMinMax(-1, 0, 1));
    EXPECT_TRUE(e.SetNormalMinMax(3, -2, 4));
    double lo, hi;
    EXPECT_TRUE(e.GetNormalMinMax(3, lo, hi));
    EXPECT_EQ(lo, -2);
    EXPECT_EQ(hi, 4);
    e.Reset();
    e.GetNormalMinMax(3, lo, hi);
    EXPECT_EQ(lo, 1e20);
}

} // namespace

// A mask without rows or without columns is an empty mask, not a failed allocation: it has its
// sizes, no pixel to write and an empty extent, and every operation leaves it so. Only a negative
// size fails, with the standard out-of-memory exception.
TEST(Mask08, AZeroSizeIsAnEmptyMaskAndOnlyANegativeOneFails)
{
    struct Size { int w, h; };
    for (const Size s : {Size{0, 0}, Size{4, 0}, Size{0, 3}}) {
        SCOPED_TRACE(testing::Message() << s.w << "x" << s.h);
        std::unique_ptr<CMask08> made;
        ASSERT_NO_THROW(made.reset(new CMask08(s.w, s.h, 9, 3, 4)));
        CMask08& m = *made;
        EXPECT_EQ(m.getXSize(), s.w);
        EXPECT_EQ(m.getYSize(), s.h);
        EXPECT_FALSE(m.setValueConditional(0, 0, 5));
        // A clamped access finds no pixel to reach: it lands nowhere in the mask.
        m.setValue(1, 1, 5);
        m(2, 0) = 6;
        m.blur(2);
        m.dilate();
        m.erode();
        m.removeHoles(1);
        m.Circle(1, 1, 3, 7, true);
        m.ScrollUp();
        m.ScrollDown();
        EXPECT_EQ(m.seed(0, 0, 8, 1), 0);
        const CMask08 copied(m);
        CMask08 assigned(2, 2, 1);
        assigned = m;
        for (const CMask08* e : {static_cast<const CMask08*>(&m), &copied, static_cast<const CMask08*>(&assigned)}) {
            EXPECT_EQ(e->getXSize(), s.w);
            EXPECT_EQ(e->getYSize(), s.h);
            int box[4] = {};
            EXPECT_EQ(e->getExtent(box[0], box[1], box[2], box[3]), 0);
            EXPECT_EQ(std::vector<int>(box, box + 4), (std::vector<int>{s.w, s.h, -1, -1}));
        }
    }
    for (const Size s : {Size{-1, 3}, Size{3, -1}, Size{-1, 0}})
        EXPECT_THROW((void)CMask08(s.w, s.h), std::bad_alloc) << s.w << "x" << s.h;
}

// The extent is closed: the points it was made from lie inside it, on its faces and corners, and
// a point a little beyond any face, low side or high, does not.
TEST(Extent3D, ThePointsItWasMadeFromLieInsideIt)
{
    const CExtent3D box = boxOf(2, 1, 3);
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(box.IsPointInside(i & 1 ? 2 : 0, i & 2 ? 1 : 0, i & 4 ? 3 : 0)) << "corner " << i;
    EXPECT_TRUE(box.IsPointInside(0, 0.5, 1.5)) << "on the low x face";
    EXPECT_TRUE(box.IsPointInside(2, 0.5, 1.5)) << "on the high x face";
    const struct
    {
        double x, y, z;
    } outside[] = {{-0.01, 0.5, 1.5}, {2.01, 0.5, 1.5}, {1, -0.01, 1.5}, {1, 1.01, 1.5}, {1, 0.5, -0.01}, {1, 0.5, 3.01}};
    for (const auto& p : outside)
        EXPECT_FALSE(box.IsPointInside(p.x, p.y, p.z)) << p.x << ", " << p.y << ", " << p.z;

    CExtent3D cloud;
    const double points[][3] = {{0.1, 0.7, 0.3}, {1.3, 0.2, 0.9}, {0.4, 1.9, 1.1}, {0.8, 0.5, 2.2}};
    for (const auto& p : points)
        cloud.AddNewPoint(p[0], p[1], p[2]);
    for (const auto& p : points)
        EXPECT_TRUE(cloud.IsPointInside(p[0], p[1], p[2])) << p[0] << ", " << p[1] << ", " << p[2];
    CExtent3D one;
    one.AddNewPoint(0.3, 0.6, 0.9);
    EXPECT_TRUE(one.IsPointInside(0.3, 0.6, 0.9)) << "an extent of one point holds it";
    EXPECT_FALSE(one.IsPointInside(0.3, 0.6, 0.91));
}

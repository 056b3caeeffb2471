// The curve and root helpers, mask images, image tiles and the shape geometry: centroids,
// handles, edge hulls, offset polygons, crossings, nearest points and mip copies.
#include "Regions/BezierRegion.h"
#include "Regions/CurveHelpers.h"
#include "Regions/PolygonRegion.h"
#include "Regions/QImageTile.h"
#include "Regions/RegionMaskUtilities.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

#include "../../../testsupport/OffscreenTestMain.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Corner i starts edge i, so edge 0 is y = 0, edge 1 is x = 100, edge 2 is y = 100 and edge 3
// closes the outline from (0, 100) back to (0, 0). Later expectations rely on this numbering.
QList<QPoint> square() { return {QPoint(0, 0), QPoint(100, 0), QPoint(100, 100), QPoint(0, 100)}; }

// A finished polygon (editing mode) over the points.
CPolygonRegion* polygon(const QList<QPoint>& pts, int feather = 2)
{
    // The caller owns the returned region; the tests put it straight into a unique_ptr.
    auto* p = new CPolygonRegion(pts);
    p->setFeatherRadius(feather);
    p->setInputMode(CShapeRegion::EditingShape);
    p->setDirty(true);
    return p;
}

TEST(CurveHelpers, NearestPointOnCurve)
{
    struct Case {
        Point2 v[4];
        Point2 p;
        Point2 expected;
    } cases[] = {
        // equidistant from both ends with nothing closer: the start wins
        {{{0, 0}, {0, 10}, {10, 10}, {10, 0}}, {5, -100}, {0, 0}},
        // straight segment: the foot of the perpendicular
        {{{0, 0}, {1, 0}, {2, 0}, {3, 0}}, {1.5, 1}, {1.5, 0}},
        // beyond the end on the extension: the end point
        {{{0, 0}, {1, 0}, {2, 0}, {3, 0}}, {10, 0}, {3, 0}},
    };
    for (Case& c : cases) {
        const Point2 r = NearestPointOnCurve(c.p, c.v);
        EXPECT_NEAR(r.x, c.expected.x, 1e-6);
        EXPECT_NEAR(r.y, c.expected.y, 1e-6);
    }
    // a point on a curved segment is its own nearest point
    Point2 v[4] = {{0, 0}, {0, 100}, {100, 100}, {100, 0}};
    // With these control points B(0.5) = (P0 + 3 P1 + 3 P2 + P3) / 8, so x = (300 + 100) / 8 = 50
    // and y = (300 + 300) / 8 = 75.
    const Point2 onCurve{50, 75}; // B(0.5)
    const Point2 r = NearestPointOnCurve(onCurve, v);
    EXPECT_NEAR(r.x, 50, 1e-3);
    EXPECT_NEAR(r.y, 75, 1e-3);
}

TEST(CurveHelpers, ClosedFormSolvers)
{
    double s[4];
    // Coefficients run from the constant term upward: {-1, 0, 1} is x^2 - 1. The order of the
    // roots is checked too, larger first.
    double q1[3] = {-1, 0, 1};
    ASSERT_EQ(SolveQuadric(q1, s), 2);
    EXPECT_DOUBLE_EQ(s[0], 1);
    EXPECT_DOUBLE_EQ(s[1], -1);
    // x^2 + 2x + 1 has the double root -1, which is reported once and not twice.
    double q2[3] = {1, 2, 1};
    ASSERT_EQ(SolveQuadric(q2, s), 1);
    EXPECT_DOUBLE_EQ(s[0], -1);
    // x^2 + 1 has no real root, so the count is 0 and s holds nothing worth reading.
    double q3[3] = {1, 0, 1};
    EXPECT_EQ(SolveQuadric(q3, s), 0);

    // x^3 - 6x^2 + 11x - 6 = (x-1)(x-2)(x-3), and the roots are expected in descending order.
    double cubic[4] = {-6, 11, -6, 1};
    ASSERT_EQ(SolveCubic(cubic, s), 3);
    EXPECT_NEAR(s[0], 3, 1e-9);
    EXPECT_NEAR(s[1], 2, 1e-9);
    EXPECT_NEAR(s[2], 1, 1e-9);
    double single[4] = {-8, 0, 0, 1}; // x^3 = 8
    ASSERT_EQ(SolveCubic(single, s), 1);
    EXPECT_NEAR(s[0], 2, 1e-9);

    // (x-1)(x-2)(x-3)(x-4) = x^4 - 10x^3 + 35x^2 - 50x + 24
    double quartic[5] = {24, -50, 35, -10, 1};
    const int n = SolveQuartic(quartic, s);
    // A fatal assertion, because the sort and the loop below read four entries of s whatever n is.
    // The sort makes the check independent of the order in which the quartic solver delivers its
    // roots.
    ASSERT_EQ(n, 4);
    std::sort(s, s + 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(s[i], i + 1, 1e-6);

    double r[2];
    // Here the highest power comes first, the reverse of the solvers above. With a = 0 the
    // equation is 2x - 4 = 0, so there is one root, 2, and no division by a may take place.
    ASSERT_EQ(quadraticRoots(0, 2, -4, r), 1);
    EXPECT_DOUBLE_EQ(r[0], 2);
}

// Its positive root is sqrt(2). The function is -2 at 0 and 2 at 2, so the interval given to
// findroot brackets a sign change.
double fSquareMinus2(double x) { return x * x - 2; }
double dSquare(double x) { return 2 * x; }
// A constant and its derivative: together they give the root finders a function without a root and
// without a slope.
double flat(double) { return 1; }
double zero(double) { return 0; }

TEST(CurveHelpers, IterativeRootFinders)
{
    EXPECT_DOUBLE_EQ(NewtonRaphson(flat, zero, 3.0), 2.0); // f' = 0 moves one unit left
    EXPECT_DOUBLE_EQ(RegulaFalsi(flat, 1, 5), 3.0);        // equal values: the middle
    // The derivative is 0 at the left end of the interval, so a plain Newton step from there has
    // no slope to divide by.
    EXPECT_NEAR(findroot(fSquareMinus2, dSquare, 0.0, 2.0, 1e-12), std::sqrt(2.0), 1e-9);
    Vector2 a{3, 4};
    EXPECT_DOUBLE_EQ(V2Length(&a), 5);
    Vector3 x{1, 0, 0}, y{0, 1, 0}, z{};
    V3Cross(&x, &y, &z);
    EXPECT_DOUBLE_EQ(z.z, 1);
}

// Points are row vectors: [x y 1] times the matrix, divided by the third coordinate; a product
// of matrices acts as its factors one after the other, left first.
TEST(CurveHelpers, MatricesActOnRowVectorsAndCompose)
{
    const struct {
        const char* what;
        Matrix3 m;
        Point2 out; // of (2, 7)
    } cases[] = {
        {"translation", {{{1, 0, 0}, {0, 1, 0}, {5, -3, 1}}}, {7, 4}},
        {"scale", {{{2, 0, 0}, {0, 3, 0}, {0, 0, 1}}}, {4, 21}},
        {"quarter turn", {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}}, {-7, 2}},
        {"projective", {{{1, 0, 1}, {0, 1, 0}, {0, 0, 1}}}, {2.0 / 3, 7.0 / 3}},
        {"zero weight", {{{1, 0, 0}, {0, 1, 0}, {1, 1, 0}}}, {3, 8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Point2 p{2, 7};
        // The function takes a non-const pointer, so the const table entry is copied. The point is
        // changed in place and its own address is returned, which is what lets calls be nested.
        // For "projective" the third coordinate is 2 + 0 + 1 = 3, giving (2/3, 7/3); for "zero
        // weight" it is 0, and the sums 2 + 1 and 7 + 1 stay undivided.
        Matrix3 m = c.m;
        EXPECT_EQ(V2MulPointByMatrix(&p, &m), &p);
        EXPECT_DOUBLE_EQ(p.x, c.out.x);
        EXPECT_DOUBLE_EQ(p.y, c.out.y);
    }
    // Both matrices have entries in the third column, so each step below divides by a weight other
    // than 1 and the composition is tested for projective maps as well as affine ones.
    Matrix3 a{{{1.5, -0.5, 0.25}, {2, 3, -0.125}, {-4, 6, 2}}};
    Matrix3 b{{{0.5, 2, 0.0625}, {-1, 0.75, 0.5}, {3, -2, 1.5}}};
    // The product fills its nine entries and writes nothing after them.
    struct {
        Matrix3 m;
        // These doubles directly follow the matrix in memory, so a product that wrote a tenth
        // entry would change the first of them.
        double after[3];
    } product;
    for (double& d : product.after)
        d = 12345.0;
    Matrix3& ab = product.m;
    EXPECT_EQ(V2MatMul(&a, &b, &ab), &ab);
    for (double d : product.after)
        EXPECT_EQ(d, 12345.0);
    Point2 stepwise{1.25, -2.5};
    Point2 once = stepwise;
    // The inner call moves the point by a and returns its address, which the outer call then moves
    // by b. Each call divides by its own weight, while the product divides once at the end; the
    // two agree up to rounding, hence the tolerance.
    V2MulPointByMatrix(V2MulPointByMatrix(&stepwise, &a), &b);
    V2MulPointByMatrix(&once, &ab);
    EXPECT_NEAR(once.x, stepwise.x, 1e-12);
    EXPECT_NEAR(once.y, stepwise.y, 1e-12);

    Point3 q{2, 7, -1};
    // The translation sits in the last row, as row vectors require: (2 + 5, 7 - 3, -1 + 4) = (7,
    // 4, 3).
    Matrix4 t{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {5, -3, 4, 1}}};
    EXPECT_EQ(V3MulPointByMatrix(&q, &t), &q);
    EXPECT_DOUBLE_EQ(q.x, 7);
    EXPECT_DOUBLE_EQ(q.y, 4);
    EXPECT_DOUBLE_EQ(q.z, 3);
    Matrix4 c{{{1.5, -0.5, 0.25, 0.125}, {2, 3, -0.125, 0}, {-4, 6, 2, 0.25}, {1, -2, 0.5, 1}}};
    Matrix4 d{{{0.5, 2, 0.0625, 0}, {-1, 0.75, 0.5, 0.125}, {3, -2, 1.5, 0}, {0.25, 1, -1, 2}}};
    struct {
        Matrix4 m;
        // The same guard as for the 3x3 product, here behind sixteen entries.
        double after[4];
    } product4;
    for (double& v : product4.after)
        v = 12345.0;
    Matrix4& cd = product4.m;
    EXPECT_EQ(V3MatMul(&c, &d, &cd), &cd);
    for (double v : product4.after)
        EXPECT_EQ(v, 12345.0);
    Point3 step3{1.25, -2.5, 0.75};
    Point3 once3 = step3;
    V3MulPointByMatrix(V3MulPointByMatrix(&step3, &c), &d);
    V3MulPointByMatrix(&once3, &cd);
    EXPECT_NEAR(once3.x, step3.x, 1e-12);
    EXPECT_NEAR(once3.y, step3.y, 1e-12);
    EXPECT_NEAR(once3.z, step3.z, 1e-12);
}

TEST(MaskUtilities, TileKeysAndImages)
{
    // The column takes the upper 16 bits and the row the lower 16: 3 * 65536 + 5 = 196613.
    EXPECT_EQ(QImageTile::keyForXY(3, 5), 196613);
    EXPECT_EQ(QImageTile::keyForXY(-1, -1), -1);
    std::unique_ptr<QImageTile> t(QImageTile::createTile(196613));
    // A tile covers 256 pixels each way, so column 3 starts at 768 and row 5 at 1280. QRect built
    // from two points includes both, hence 1023 and 1535.
    EXPECT_EQ(t->rect, QRect(QPoint(768, 1280), QPoint(1023, 1535)));
    // The image is one pixel larger in each direction than the 256 pixel rectangle, and it starts
    // out cleared.
    EXPECT_EQ(t->image->size(), QSize(257, 257));
    EXPECT_EQ(t->image->pixel(0, 0), 0u);
    // Both halves of the key must be read back as signed 16 bit values: read as unsigned, they
    // would give column and row 65535 instead of -1.
    std::unique_ptr<QImageTile> n(QImageTile::createTile(-1));
    EXPECT_EQ(n->rect, QRect(QPoint(-256, -256), QPoint(-1, -1)));
    EXPECT_EQ(n->column, -1);
    EXPECT_EQ(n->row, -1);
}

TEST(MaskUtilities, SeventeenPixelRowTakesEveryColumnFromItsOwnBit)
{
    QImage mono(17, 1, QImage::Format_Mono);
    // A QImage made from a size has uninitialised pixels, so the bits not set below need clearing
    // first.
    mono.fill(0);
    // Format_Mono stores the leftmost pixel in the highest bit. Seventeen columns need three
    // bytes, and the last byte contributes one column, the case that goes wrong if the width is
    // divided by 8 and rounded down.
    uchar* line = mono.scanLine(0);
    line[0] = 0x81; // columns 0 and 7
    line[1] = 0x40; // column 9
    line[2] = 0x80; // column 16
    const Utilities::Array2D<char> m = RegionMaskUtilities::createMaskForImage(QRect(0, 0, 17, 1), mono);
    ASSERT_EQ(m.columns(), 17u);
    for (int c = 0; c < 17; ++c)
        EXPECT_EQ(int(m.at(c, 0)), (c == 0 || c == 7 || c == 9 || c == 16) ? 1 : 0) << c;
    // One zero dimension is enough to make the array empty.
    EXPECT_TRUE(Utilities::Array2D<char>(0, 5, 0).isEmpty());
    // The smallest rectangle must still produce an image of its own size.
    const QImage one = RegionMaskUtilities::createCircularMaskImage(QRect(0, 0, 1, 1));
    EXPECT_EQ(one.size(), QSize(1, 1));
    const QImage disc = RegionMaskUtilities::createCircularMaskImage(QRect(0, 0, 21, 21));
    const auto dm = RegionMaskUtilities::createMaskForImage(QRect(0, 0, 21, 21), disc);
    // The centre pixel belongs to the disc; the corner is about 14 pixels from it, outside a
    // circle that fits into 21 pixels.
    EXPECT_EQ(int(dm.at(10, 10)), 1);
    EXPECT_EQ(int(dm.at(0, 0)), 0);
}

TEST(MaskUtilities, ARectangleLargerThanTheImageReadsOnlyTheImage)
{
    QImage mono(12, 9, QImage::Format_Mono);
    mono.fill(1);
    // The mask has the size of the rectangle, and cells without an image pixel are 0. Columns 12
    // to 15 would still fall into the second byte of a row, so the limit has to be the image width
    // in pixels and not its whole bytes.
    const auto m = RegionMaskUtilities::createMaskForImage(QRect(0, 0, 20, 15), mono);
    ASSERT_EQ(m.columns(), 20u);
    ASSERT_EQ(m.rows(), 15u);
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(int(m.at(x, y)), (x < 12 && y < 9) ? 1 : 0) << x << "," << y;
}

TEST(ShapeGeometry, CentroidsAndOrientation)
{
    QPointF c;
    double area = 0;
    // The return value is a status: 1 for no points, 2 for points enclosing no area, 0 for
    // success. The area pointer may be null.
    EXPECT_EQ(CShapeRegion::polyCentroid({}, c, nullptr), 1);
    EXPECT_EQ(CShapeRegion::polyCentroid({QPoint(0, 0), QPoint(1, 1), QPoint(2, 2)}, c, nullptr), 2);
    // Two points enclose no area either, but they succeed with the middle of their segment.
    ASSERT_EQ(CShapeRegion::polyCentroid(square().mid(0, 2), c, nullptr), 0);
    EXPECT_EQ(c, QPointF(50, 0));
    ASSERT_EQ(CShapeRegion::polyCentroid({QPoint(0, 0), QPoint(2, 0), QPoint(2, 2), QPoint(0, 2)}, c, &area), 0);
    EXPECT_EQ(c, QPointF(1, 1));
    EXPECT_DOUBLE_EQ(area, 4);
    // coordinates whose products pass 32 bits keep their centroid
    const QList<QPoint> big = {QPoint(0, 0), QPoint(60000, 0), QPoint(60000, 60000), QPoint(0, 60000)};
    // 60000 * 60000 is 3.6e9, above the 2147483647 that a signed 32 bit integer can hold.
    ASSERT_EQ(CShapeRegion::polyCentroid(big, c, &area), 0);
    EXPECT_EQ(c, QPointF(30000, 30000));
    QList<QPoint> reversed = square();
    std::reverse(reversed.begin(), reversed.end());
    // Only the change under reversal is checked, not which of the two orders counts as clockwise.
    EXPECT_NE(CShapeRegion::isClockwise(square()), CShapeRegion::isClockwise(reversed));
}

TEST(ShapeGeometry, ScalingKeepsTheCentroidAndAFailedCentroidChangesNothing)
{
    std::unique_ptr<CPolygonRegion> p(polygon({QPoint(0, 0), QPoint(100, 0), QPoint(100, 100), QPoint(0, 100)}));
    // The centroid is (50, 50), so a coordinate q becomes 50 + 2 * (q - 50): 0 goes to -50 and 100
    // to 150.
    p->scale(2.0);
    EXPECT_EQ(p->points(), (QList<QPoint>{QPoint(-50, -50), QPoint(150, -50), QPoint(150, 150), QPoint(-50, 150)}));
    // collinear: no centroid, nothing changes
    const QList<QPoint> line = {QPoint(0, 0), QPoint(10, 10), QPoint(20, 20)};
    std::unique_ptr<CPolygonRegion> flat(polygon(line));
    flat->scale(3.0);
    EXPECT_EQ(flat->points(), line);
    // a triangle whose scaled copy collapses onto a line: the second centroid fails
    const QList<QPoint> thin = {QPoint(0, 0), QPoint(1, 0), QPoint(0, 1)};
    std::unique_ptr<CPolygonRegion> tiny(polygon(thin));
    tiny->scale(0.1);
    EXPECT_EQ(tiny->points(), thin);
}

TEST(ShapeGeometry, LineTests)
{
    // One end of a segment counts and the other does not. A row through the vertex where two edges
    // continue in the same direction therefore meets the outline once, not twice.
    EXPECT_TRUE(CShapeRegion::linesIntersectY(QPoint(0, 0), QPoint(0, 10), 10));
    EXPECT_FALSE(CShapeRegion::linesIntersectY(QPoint(0, 0), QPoint(0, 10), 0));
    // Both line points coincide, so there is no direction to project on and that point itself is
    // the answer.
    EXPECT_EQ(CShapeRegion::nearestPointToLine(QPointF(3, 4), QPointF(3, 4), QPointF(9, 9)), QPointF(3, 4));
    EXPECT_EQ(CShapeRegion::nearestPointToLine(QPointF(0, 0), QPointF(10, 0), QPointF(4, 7)), QPointF(4, 0));
    EXPECT_EQ(CShapeRegion::findXIntersect(QPoint(0, 0), QPoint(10, 10), 5), 5);
    EXPECT_TRUE(CShapeRegion::linesIntersect(QPoint(0, 0), QPoint(10, 10), QPoint(0, 10), QPoint(10, 0)));
    EXPECT_FALSE(CShapeRegion::linesIntersect(QPoint(0, 0), QPoint(10, 0), QPoint(0, 5), QPoint(10, 5)));
}

TEST(ShapeGeometry, PointPickingAndTextForm)
{
    std::unique_ptr<CPolygonRegion> p(polygon(square()));
    // The pick area is a box and not a circle: (11, 11) is about 15.6 away and still hits, while
    // (12, 0) is nearer but misses because one axis is past the limit.
    EXPECT_EQ(p->findPointIndex(QPoint(11, 11)), 0);
    EXPECT_EQ(p->findPointIndex(QPoint(12, 0)), -1);
    EXPECT_EQ(CShapeRegion::pointListToString({QPoint(10, 20), QPoint(30, 40), QPoint(50, 60)}),
              QStringLiteral("10 20; 30 40; 50 60"));
    const QList<QPoint> two = {QPoint(1, 2), QPoint(3, 4)};
    // The writer puts a space after the semicolon; the reader accepts the list with or without it.
    EXPECT_EQ(CShapeRegion::pointListFromString(QStringLiteral("1 2;3 4")), two);
    EXPECT_EQ(CShapeRegion::pointListFromString(QStringLiteral("1 2; 3 4")), two);
    EXPECT_TRUE(CShapeRegion::pointListFromString(QString()).isEmpty());
    // a point equal to the last one is not added twice
    p->addPoint(QPoint(0, 100), -1);
    EXPECT_EQ(p->points().size(), 4);
}

TEST(ShapeGeometry, MipCopiesRoundHalvesUpAndKeepFeatherAtTwo)
{
    std::unique_ptr<CPolygonRegion> p(polygon({QPoint(5, 7), QPoint(-5, -7)}, 10));
    p->setPos(QPoint(10, 3));
    std::unique_ptr<CShapeRegion> m2(p->createMipShape(2));
    // Level 2 divides by 4: 5/4 = 1.25 gives 1, 7/4 = 1.75 gives 2, and the negative point gives
    // -1 and -2. In the position, 10/4 = 2.5 rounds up to 3.
    EXPECT_EQ(m2->points(), (QList<QPoint>{QPoint(1, 2), QPoint(-1, -2)}));
    EXPECT_EQ(m2->getPos(), QPoint(3, 1));
    EXPECT_EQ(m2->getFeatherRadius(), 2);
    EXPECT_EQ(m2->mipLevel(), 2);
    std::unique_ptr<CShapeRegion> m3(p->createMipShape(3));
    // 10/8 would drop below 2, so the lower limit of the feather radius applies.
    EXPECT_EQ(m3->getFeatherRadius(), 2);
    // Level -1 copies the points unscaled and keeps -1 as its level.
    std::unique_ptr<CShapeRegion> full(p->createMipShape(-1));
    EXPECT_EQ(full->points(), p->points());
    EXPECT_EQ(full->mipLevel(), -1);
    // Level 0 is the region itself. Unlike the results of createMipShape, which the caller must
    // delete, pointers from getMipShape are not the caller's to free.
    EXPECT_EQ(p->getMipShape(0), p.get());
    EXPECT_EQ(p->getMipShape(2), p->getMipShape(2)); // kept
}

// A render copies the stored region while a settings change rewrites it: each copy is the whole of
// one state or the whole of the other.
TEST(ShapeGeometry, ACopyOfARegionBeingRewrittenIsNeverHalfOfEach)
{
    // The two states differ in points, point count, position and feather, so a mixture of them
    // matches neither.
    std::unique_ptr<CPolygonRegion> small(polygon({QPoint(0, 0), QPoint(10, 0), QPoint(0, 10)}, 5));
    small->setPos(QPoint(10, 10));
    std::unique_ptr<CPolygonRegion> large(polygon(square() + QList<QPoint>{QPoint(-5, 50), QPoint(-9, 20)}, 9));
    large->setPos(QPoint(20, 20));
    std::unique_ptr<CPolygonRegion> stored(polygon(small->points(), 5));
    // The helper sets no position, so this update completes the small state before the threads
    // start. Without it, copies taken before the first write could match neither state.
    stored->update(*small);
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::thread writer([&] {
        for (int i = 0; !stop; ++i)
            stored->update(i % 2 ? *small : *large);
    });
    for (int i = 0; i < 20000; ++i) {
        // The copy belongs to the caller and is examined after duplicate has returned, so the
        // comparisons need no protection from the writer.
        std::unique_ptr<SettingsRegion> copy(stored->duplicate());
        auto* c = static_cast<CPolygonRegion*>(copy.get());
        const bool isSmall = c->points() == small->points() && c->getPos() == small->getPos() &&
                             c->getFeatherRadius() == 5;
        const bool isLarge = c->points() == large->points() && c->getPos() == large->getPos() &&
                             c->getFeatherRadius() == 9;
        // Counting instead of asserting keeps the loop from returning early: destroying a
        // std::thread that has not been joined ends the program.
        if (!isSmall && !isLarge)
            ++torn;
    }
    // The flag must be set before the join, since the writer loops until it sees it.
    stop = true;
    writer.join();
    EXPECT_EQ(torn.load(), 0);
}

TEST(ShapeGeometry, CacheStringFollowsPointsAndFeatherButNotPosition)
{
    std::unique_ptr<CPolygonRegion> p(polygon(square(), 10));
    const QString before = p->createCacheString();
    EXPECT_TRUE(before.startsWith(QStringLiteral("MIP = 0; {")));
    EXPECT_TRUE(before.endsWith(QStringLiteral("feather = 10; inverted = false; 0, 0; 100, 0; 100, 100; 0, 100; ")))
        << before.toStdString();
    p->setPos(QPoint(500, 500));
    // The position is left out of the string, so moving a region does not change its key.
    EXPECT_EQ(p->createCacheString(), before);
    p->setFeatherRadius(11);
    EXPECT_NE(p->createCacheString(), before);
    EXPECT_FALSE(p->hasFeather() == false);
    // The radius is held at 2 from below, and a radius of 2 counts as having no feather.
    p->setFeatherRadius(1);
    EXPECT_EQ(p->getFeatherRadius(), 2);
    EXPECT_FALSE(p->hasFeather());
    p->setFeatherRadius(500);
    // The radius is set before the mode, so the limit of 400 has to hold for a value that was
    // already stored.
    p->setCompositionMode(ICloneRegion::Blemish);
    EXPECT_EQ(p->getFeatherRadius(), 400);
}

// Tiles rendering at once ask the same region for its outline before anything has built it:
// every thread sees the one outline a single thread builds (and the sanitized run sees no race).
TEST(ShapeGeometry, ThreadsAskingAFreshShapeAtOnceSeeTheOutlineOfOneThread)
{
    // The answers to three queries that depend on the outline, compared exactly.
    struct Seen {
        QRectF bounds, hit;
        bool inside = false;
        bool operator==(const Seen& o) const { return bounds == o.bounds && hit == o.hit && inside == o.inside; }
    };
    auto ask = [](CShapeRegion& r) {
        Seen s;
        s.bounds = r.boundingRect();
        s.hit = r.shape().boundingRect();
        s.inside = r.contains(QPointF(50, 50));
        return s;
    };
    const QList<QPoint> outline{QPoint(0, 0), QPoint(100, 10), QPoint(120, 90), QPoint(10, 110)};
    auto make = [&](bool curved) -> std::unique_ptr<CShapeRegion> {
        // Both branches fit one pointer type because CBezierRegion derives from CPolygonRegion.
        std::unique_ptr<CPolygonRegion> r(curved ? new CBezierRegion : new CPolygonRegion);
        for (const QPoint& p : outline)
            r->addPoint(p, -1);
        r->setFeatherRadius(12);
        r->setInputMode(CShapeRegion::EditingShape);
        // The region is handed out dirty and unqueried, so the building is left to the first
        // query, in whichever thread makes it.
        r->setDirty(true);
        return r;
    };
    for (bool curved : {false, true}) {
        const std::unique_ptr<CShapeRegion> alone = make(curved);
        const Seen reference = ask(*alone);
        // Makes sure the reference describes a real outline; otherwise empty answers from every
        // thread would compare equal and prove nothing.
        ASSERT_TRUE(reference.inside);
        for (int round = 0; round < 20; ++round) {
            // The race exists only until the outline is built, so each round needs a fresh region.
            const std::unique_ptr<CShapeRegion> shared = make(curved);
            constexpr int kThreads = 8;
            // Sized in advance so that each thread writes its own element: no reallocation and no
            // lock is needed.
            std::vector<Seen> seen(kThreads);
            std::atomic<int> ready{0};
            std::vector<std::thread> threads;
            for (int t = 0; t < kThreads; ++t)
                threads.emplace_back([&, t] {
                    // A spinning barrier: no thread asks before all eight have arrived, which
                    // makes their first queries overlap. The index t is captured by value because
                    // the loop variable moves on.
                    ++ready;
                    while (ready.load() < kThreads) {
                    }
                    seen[size_t(t)] = ask(*shared);
                });
            // The joins come before the answers are read and before shared is destroyed at the end
            // of the round.
            for (std::thread& t : threads)
                t.join();
            for (const Seen& s : seen)
                EXPECT_TRUE(s == reference) << (curved ? "bezier" : "polygon") << ", round " << round;
        }
    }
}

TEST(PolygonGeometry, HullsOffsetsAndDistances)
{
    std::unique_ptr<CPolygonRegion> p(polygon(square(), 10));
    // The hulls are read straight from the region, so the shape is built explicitly first.
    p->buildShape();
    const QList<CPolygonRegion*> hulls = p->scaledPolygons();
    ASSERT_EQ(hulls.size(), 4);
    // One hull per edge. With feather 10 the hull of edge 0 reaches 15 to either side and 15
    // beyond each end, which makes a hexagon around the segment from (0, 0) to (100, 0).
    EXPECT_EQ(hulls[0]->points(), (QList<QPoint>{QPoint(0, -15), QPoint(-15, 0), QPoint(0, 15), QPoint(100, 15),
                                                QPoint(115, 0), QPoint(100, -15)}));
    QList<QPoint> out;
    p->createScaledPolygon(square(), out, 10, false);
    // The corner moves 10 along its diagonal, not 10 on each axis: 10 / sqrt(2) = 7.07, cut to 7.
    EXPECT_EQ(out.first(), QPoint(-7, -7));
    QList<QPoint> reversed = square();
    std::reverse(reversed.begin(), reversed.end());
    p->createScaledPolygon(reversed, out, 10, false);
    // Outward stays outward when the points run the other way. Corner (0, 0) is now last in the
    // input and so last in the output.
    EXPECT_EQ(out.last(), QPoint(-7, -7));
    p->createScaledPolygon(square(), out, -10, false);
    // A negative distance moves inward: 100 - 7.07 = 92.93 is cut to 92. The exact list also shows
    // that out is replaced on each call, not extended.
    EXPECT_EQ(out, (QList<QPoint>{QPoint(7, 7), QPoint(92, 7), QPoint(92, 92), QPoint(7, 92)}));
    p->createScaledPolygon(square(), out, 10, true);
    // With the last argument true a corner yields three points: 10 out from the closing edge, 10
    // along the diagonal and 10 out from edge 0, which approximates a round corner.
    EXPECT_EQ(out.mid(0, 3), (QList<QPoint>{QPoint(-10, 0), QPoint(-7, -7), QPoint(0, -10)}));

    // feather weights: inside, at r/2 outside, at r outside
    EXPECT_DOUBLE_EQ(p->featheredDist(QPointF(50, 50)), 1.0);
    // Half the radius gives 0.5625, which is (1 - 0.5 * 0.5) squared.
    EXPECT_DOUBLE_EQ(p->featheredDist(QPointF(50, -5)), 0.5625);
    EXPECT_DOUBLE_EQ(p->featheredDist(QPointF(50, -10)), 0.0);
    QList<CPolygonRegion*> top = {hulls[0]};
    // The same point measured against the hull of edge 0 gets 0.75 cubed instead of 0.75 squared,
    // so the two functions are not interchangeable.
    EXPECT_DOUBLE_EQ(p->featheredDistForPolys(top, 50, -5), 0.421875);

    // equal distance to the closing edge and edge 0: the closing edge is reported
    int segment = -1;
    p->distSquared(QPointF(-3, -3), &segment);
    EXPECT_EQ(segment, 3);

    // rows through vertices: one crossing where the outline passes, none for a horizontal edge
    QList<int> xs;
    p->findIntersectionsForSegment(0, 1, 0, xs);
    EXPECT_TRUE(xs.isEmpty());
    p->findIntersectionsForSegment(1, 2, 50, xs);
    // The call appends to xs: the right edge and the closing edge add one crossing each. The
    // closing edge is named by its indices 3 and 0.
    p->findIntersectionsForSegment(3, 0, 50, xs);
    EXPECT_EQ(xs.size(), 2);

    std::unique_ptr<CPolygonRegion> empty(new CPolygonRegion);
    EXPECT_FALSE(empty->contains(QPointF(0, 0)));
    segment = -1;
    EXPECT_EQ(empty->distSquared(QPointF(5, 5), &segment), 0.0) << "no outline, no distance";
    EXPECT_EQ(segment, -1);
    // Without points the base rectangle is still not empty but a 6 by 6 box around the origin.
    EXPECT_EQ(empty->baseBoundingRect(), QRectF(-3, -3, 6, 6));
    empty->addPoint(QPoint(0, 0), -1);
    // This region was never switched to EditingShape, and its bounding rectangle exceeds the base
    // rectangle by 1000 on each side.
    EXPECT_EQ(empty->boundingRect(), empty->baseBoundingRect().adjusted(-1000, -1000, 1000, 1000));
}

TEST(BezierGeometry, ScalingMovesTheHandlesWithThePoints)
{
    CBezierRegion b;
    for (const QPoint& p : square())
        b.addPoint(p, -1);
    const QList<CBezierRegion::Handles> before = b.controlPoints();
    // doubled about the centroid (50, 50): every point and handle q goes to 2q - (50, 50)
    b.scale(2.0);
    EXPECT_EQ(b.points(), (QList<QPoint>{QPoint(-50, -50), QPoint(150, -50), QPoint(150, 150), QPoint(-50, 150)}));
    ASSERT_EQ(b.controlPoints().size(), before.size());
    for (int i = 0; i < before.size(); ++i) {
        // For example, the handle (18, -18) of the first corner goes to (-14, -86).
        EXPECT_EQ(b.controlPoints()[i].first, 2 * before[i].first - QPoint(50, 50)) << i;
        EXPECT_EQ(b.controlPoints()[i].second, 2 * before[i].second - QPoint(50, 50)) << i;
    }
}

// The crossings of a row with a segment are where the segment's own curve passes that row:
// found here by walking the curve in small steps and looking for sign changes.
TEST(BezierGeometry, RowCrossingsLieOnTheSegmentsCurve)
{
    CBezierRegion b;
    for (const QPoint& p : {QPoint(0, 0), QPoint(120, 10), QPoint(90, 110), QPoint(-10, 80)})
        b.addPoint(p, -1);
    const QList<QPoint> pts = b.points();
    const QList<CBezierRegion::Handles> handles = b.controlPoints();
    ASSERT_EQ(handles.size(), pts.size());
    const int n = pts.size();
    int crossings = 0;
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        // A segment is shaped by the second handle of its start point and the first handle of its
        // end point.
        const QPointF v[4] = {pts[i], handles[i].second, handles[j].first, pts[j]};
        auto at = [&](double t) {
            const double m = 1 - t;
            return m * m * m * v[0] + 3 * m * m * t * v[1] + 3 * m * t * t * v[2] + t * t * t * v[3];
        };
        // The rows extend past the points' own range of 0 to 110, because the curve can bulge
        // beyond its points.
        for (int y = -30; y <= 140; y += 3) {
            // The small shift keeps samples off the row itself. At row 0 the curve starts exactly
            // on the row at (0, 0); the product below would be 0 and the strict test could miss
            // the crossing.
            const double row = y + 1e-6;
            QList<int> expected;
            const int steps = 20000;
            QPointF last = at(0);
            for (int s = 1; s <= steps; ++s) {
                const QPointF p = at(double(s) / steps);
                if ((last.y() - row) * (p.y() - row) < 0) {
                    // Linear interpolation between two neighbouring samples, which is accurate
                    // enough at 20000 steps for a comparison that allows a difference of 1.
                    const double f = (row - last.y()) / (p.y() - last.y());
                    expected.append(int(last.x() + f * (p.x() - last.x()) + 0.5));
                }
                last = p;
            }
            QList<int> xs;
            b.findIntersectionsForSegment(i, j, y, xs);
            // The two methods need not find crossings in the same order, so both lists are sorted
            // before they are compared by index.
            std::sort(xs.begin(), xs.end());
            std::sort(expected.begin(), expected.end());
            ASSERT_EQ(xs.size(), expected.size()) << "segment " << i << " row " << y;
            for (int k = 0; k < xs.size(); ++k)
                EXPECT_NEAR(xs[k], expected[k], 1) << "segment " << i << " row " << y;
            crossings += xs.size();
        }
    }
    // If no row met the curve, the comparisons above would all pass on empty lists.
    EXPECT_GT(crossings, 60) << "the rows do meet the outline";
}

TEST(BezierGeometry, HandlesOfTheSquareAndTheTwoPointLens)
{
    CBezierRegion b;
    for (const QPoint& p : square())
        b.addPoint(p, -1);
    using H = CBezierRegion::Handles;
    // A handle is a quarter of the edge length, 25, laid along the direction from the previous
    // point to the next. At a corner of the square that is 25 / sqrt(2) = 17.68 on each axis,
    // rounded to 18. The first handle faces the previous point, the second the next.
    EXPECT_EQ(b.controlPoints(), (QList<H>{H(QPoint(-18, 18), QPoint(18, -18)), H(QPoint(82, -18), QPoint(118, 18)),
                                          H(QPoint(118, 82), QPoint(82, 118)), H(QPoint(18, 118), QPoint(-18, 82))}));
    EXPECT_EQ(CBezierRegion::controlPointListToString(b.controlPoints()),
              QStringLiteral("-18 18, 18 -18; 82 -18, 118 18; 118 82, 82 118; 18 118, -18 82"));
    EXPECT_EQ(CBezierRegion::controlPointListFromString(CBezierRegion::controlPointListToString(b.controlPoints())),
              b.controlPoints());

    CBezierRegion lens;
    lens.addPoint(QPoint(0, 0), -1);
    lens.addPoint(QPoint(100, 0), -1);
    // With two points the previous and the next point are the same and give no direction, so the
    // handles stand at right angles to the line. The way out uses y = 25 and the way back y = -25,
    // which opens the lens.
    EXPECT_EQ(lens.controlPoints(), (QList<H>{H(QPoint(0, -25), QPoint(0, 25)), H(QPoint(100, 25), QPoint(100, -25))}));

    CBezierRegion line;
    for (const QPoint& p : {QPoint(0, 0), QPoint(100, 0), QPoint(200, 0), QPoint(100, 100)})
        line.addPoint(p, -1);
    // In the middle of a straight run the handles lie on the line, 25 to either side of the point.
    EXPECT_EQ(line.controlPoints()[1], H(QPoint(75, 0), QPoint(125, 0)));

    // mip 2 halves toward +infinity: 118/4 = 29.5 -> 30, 18/4 = 4.5 -> 5
    std::unique_ptr<CShapeRegion> m(b.createMipShape(2));
    EXPECT_EQ(static_cast<CBezierRegion*>(m.get())->controlPoints()[1].second, QPoint(30, 5));

    // The nearest point of a segment is on that segment's own curve: beside the right edge,
    // where the curve bulges out by three quarters of its handles' 18.
    const QPointF right = b.nearestPointToSegment(1, 2, QPointF(150, 50), 0);
    // At the middle of the segment x = (100 + 3 * 118 + 3 * 118 + 100) / 8 = 113.5.
    EXPECT_NEAR(right.x(), 113.5, 0.5);
    EXPECT_NEAR(right.y(), 50.0, 0.5);
    const QPointF bottom = b.nearestPointToSegment(2, 3, QPointF(50, 160), 0);
    EXPECT_NEAR(bottom.x(), 50.0, 0.5);
    EXPECT_NEAR(bottom.y(), 113.5, 0.5);

    // half the feather radius outside the curve
    b.setFeatherRadius(10);
    b.setInputMode(CShapeRegion::EditingShape);
    b.setDirty(true);
    // The centre lies inside the outline, where the weight is the full 1 whatever the feather
    // radius.
    EXPECT_DOUBLE_EQ(b.featheredDist(QPointF(50, 50)), 1.0);
}

} // namespace

LMV_OFFSCREEN_TEST_MAIN(QGuiApplication)

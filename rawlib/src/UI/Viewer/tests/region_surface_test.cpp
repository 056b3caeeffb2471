// The image item's region surface takes a new geometry unless each edge matches the old one to a
// relative 1e-12: rounding noise is no change, a real one (a mirrored edge included) is taken.
#include "UI/Viewer/ImageItem.h"

#include <gtest/gtest.h>

namespace {

// QRectF's own == is fuzzy: compare each coordinate exactly.
bool same(const QRectF& a, const QRectF& b)
{
    return a.x() == b.x() && a.y() == b.y() && a.width() == b.width() && a.height() == b.height();
}

std::string text(const QRectF& r)
{
    return QStringLiteral("%1 %2 %3 %4")
        .arg(r.x(), 0, 'g', 17)
        .arg(r.y(), 0, 'g', 17)
        .arg(r.width(), 0, 'g', 17)
        .arg(r.height(), 0, 'g', 17)
        .toStdString();
}

TEST(RegionSurface, AGeometryIsTakenUnlessEveryEdgeMatchesWithinItsRelativeTolerance)
{
    const QRectF start(40, 30, 4000, 3000);
    const double noise = 1e-13, change = 1e-11;
    struct Case {
        const char* name;
        QRectF next;
        bool taken;
    };
    const Case cases[] = {
        {"the same rect", start, false},
        {"x rounded", QRectF(40 * (1 + noise), 30, 4000, 3000), false},
        {"every edge rounded", QRectF(40 * (1 - noise), 30 * (1 + noise), 4000 * (1 + noise), 3000 * (1 - noise)), false},
        {"x changed by a little more than the tolerance", QRectF(40 * (1 + change), 30, 4000, 3000), true},
        {"y changed", QRectF(40, 31, 4000, 3000), true},
        {"width changed", QRectF(40, 30, 4000 * (1 - change), 3000), true},
        {"height changed", QRectF(40, 30, 4000, 2999), true},
        // Opposite values differ by twice their size, however close their magnitudes.
        {"x mirrored", QRectF(-40, 30, 4000, 3000), true},
        {"y mirrored", QRectF(40, -30, 4000, 3000), true},
        {"width mirrored", QRectF(40, 30, -4000, 3000), true},
        {"height mirrored", QRectF(40, 30, 4000, -3000), true},
        {"x to zero", QRectF(0, 30, 4000, 3000), true},
    };
    for (const Case& c : cases) {
        RegionSurfaceItem surface(nullptr);
        surface.setGeometry(start);
        ASSERT_TRUE(same(surface.boundingRect(), start));
        surface.setGeometry(c.next);
        const QRectF expected = c.taken ? c.next : start;
        EXPECT_TRUE(same(surface.boundingRect(), expected))
            << c.name << ": " << text(surface.boundingRect()) << " for " << text(expected);
    }
}

TEST(RegionSurface, FromZeroAnyOtherValueIsAChange)
{
    // A zero edge has no relative tolerance: the smallest size is taken, and an invalid size's -1
    // after a one-pixel image too.
    struct Case {
        QRectF from, to;
    };
    const Case cases[] = {
        {QRectF(0, 0, 0, 0), QRectF(0, 0, 1e-300, 0)},
        {QRectF(0, 0, 0, 0), QRectF(0, 0, 1, 1)},
        {QRectF(0, 0, 1, 1), QRectF(0, 0, -1, -1)},
        {QRectF(0, 0, 1, 1), QRectF(0, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        RegionSurfaceItem surface(nullptr);
        surface.setGeometry(c.from);
        surface.setGeometry(c.to);
        EXPECT_TRUE(same(surface.boundingRect(), c.to)) << text(c.from) << " to " << text(c.to);
    }
}

} // namespace

// The region images: the hard mask over the shape's rounded bounds, read by bit order; the
// feathered alpha's recursive blur and stretch against a one-thread reference of the same
// passes, its sample sizes, its passes, and a purged tile; the part of both images a photograph
// needs, against the whole images.
#include "../../Pipe/tests/FilterTestSupport.h"

#include "Regions/PolygonRegion.h"
#include "Asset/RegionAlphaImgAsset.h"
#include "Asset/RegionBlurPasses.h"
#include "Asset/RegionImagePart.h"
#include "Asset/RegionSourceImgAsset.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

using namespace filtertest;

namespace {
// A shape whose bounds and rendered mask the test chooses.
class TestShape : public CPolygonRegion
{
public:
    TestShape(const QRectF& bounds, const QImage& mask, int feather) : m_bounds(bounds), m_mask(mask)
    {
        for (const QPoint& p : {QPoint(0, 0), QPoint(10, 0), QPoint(10, 10)})
            addPoint(p, -1);
        setInputMode(CShapeRegion::EditingShape);
        setFeatherRadius(feather);
    }
    QRectF boundingRect() override { return m_bounds; }
    QImage createSourceAlphaImg() override { return m_mask; }
    CShapeRegion* createMipShape(int) const override
    {
        return new TestShape(m_bounds, m_mask, getFeatherRadius());
    }

private:
    QRectF m_bounds;
    QImage m_mask;
};

QImage monoMask(int w, int h, const std::function<bool(int, int)>& set)
{
    QImage img(w, h, QImage::Format_Mono);
    img.fill(0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (set(x, y))
                img.setPixel(x, y, 1);
    return img;
}

// The raw sample of a tiled one-channel image.
int rawSample(BaseTiledImageAsset* image, int x, int y)
{
    for (BaseTileAsset* base : image->tilesIn(QRect(x, y, 1, 1))) {
        auto* t = dynamic_cast<BImageTileAsset*>(base);
        BImage* img = t->image();
        const uint8_t* row = img->data8 + size_t(y - t->tileY) * size_t(img->rowBytes);
        return image->bytesPerChannel == 2 ? reinterpret_cast<const uint16_t*>(row)[x - t->tileX] : row[x - t->tileX];
    }
    return -1;
}

class RegionImages : public ::testing::Test
{
protected:
    void SetUp() override { ensureEnvironment(); }
};

TEST_F(RegionImages, SourceImageCoversTheRoundedBoundsAndReadsBitsMostSignificantFirst)
{
    auto set = [](int x, int y) { return (x * 7 + y) % 3 == 0; };
    TestShape shape(QRectF(0, 0, 300.5, 10.4), monoMask(301, 10, set), 0);
    AssetPtr<CRegionSourceImgAsset> src(new CRegionSourceImgAsset(&shape, BaseAssetPtr(), nullptr));
    AutoUser users;
    ASSERT_EQ(src->waitBlock(users), 0);
    EXPECT_TRUE(src->valid());
    EXPECT_EQ(src->width, 301);
    EXPECT_EQ(src->height, 10);
    ASSERT_EQ(src->tileCount(), 2);
    EXPECT_EQ(src->tileAt(1)->width, 45);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 301; ++x)
            ASSERT_EQ(rawSample(src.get(), x, y), set(x, y) ? 255 : 0) << x << "," << y;
}

TEST_F(RegionImages, SourceImageTakesIndexedBytesAsTheyAreAndAnEmptyPathAsZero)
{
    QImage indexed(70, 5, QImage::Format_Indexed8);
    indexed.setColorCount(256);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 70; ++x)
            indexed.scanLine(y)[x] = uchar((x * 3 + y) & 0xFF);
    TestShape a(QRectF(0, 0, 70, 5), indexed, 0);
    AssetPtr<CRegionSourceImgAsset> ia(new CRegionSourceImgAsset(&a, BaseAssetPtr(), nullptr));
    AutoUser users;
    ASSERT_EQ(ia->waitBlock(users), 0);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 70; ++x)
            ASSERT_EQ(rawSample(ia.get(), x, y), (x * 3 + y) & 0xFF);

    TestShape empty(QRectF(0, 0, 40, 20), QImage(), 0); // an empty path renders no pixels
    AssetPtr<CRegionSourceImgAsset> ie(new CRegionSourceImgAsset(&empty, BaseAssetPtr(), nullptr));
    ASSERT_EQ(ie->waitBlock(users), 0);
    EXPECT_TRUE(ie->valid());
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(rawSample(ie.get(), x, y), 0);
}

TEST_F(RegionImages, FeatherCoefficientsAndTheStretch)
{
    struct Case { int radius, eight, sixteen; };
    for (const Case c : {Case{0, 58965, 3685}, Case{10, 20867, 1304}, Case{100, 2889, 180}, Case{101, 2835, 177},
                         Case{500, 597, 37}}) {
        EXPECT_EQ(CRegionAlphaImgAsset::featherCoefficient(c.radius, false), c.eight) << c.radius;
        EXPECT_EQ(CRegionAlphaImgAsset::featherCoefficient(c.radius, true), c.sixteen) << c.radius;
    }
    // A blurred maximum of 240 over a minimum of 0: limit 228.
    EXPECT_EQ(int(240 * 0.95), 228);
    const int scale = CBlurColAsset::stretchScale(0, 228, 255);
    EXPECT_EQ(scale, 36648);
    struct Stretch { int in, out; };
    for (const Stretch s : {Stretch{0, 0}, Stretch{100, 111}, Stretch{228, 254}, Stretch{229, 255}, Stretch{240, 255}})
        EXPECT_EQ(CBlurColAsset::stretched(s.in, 0, scale, 255), s.out) << s.in;
    // 16-bit products exceed 32 bits: formed without overflow.
    const int wide = CBlurColAsset::stretchScale(100, 60000, 65535);
    EXPECT_EQ(CBlurColAsset::stretched(59000, 100, wide, 65535), int((int64_t(58900) * wide) >> 15));
    EXPECT_EQ(CBlurColAsset::stretched(50, 100, wide, 65535), 0);
}

// The passes on the whole image in one thread, as the row and column assets compute them.
std::vector<int> referenceAlpha(const std::vector<int>& mask, int W, int H, int radius, bool sixteen)
{
    const int a = CRegionAlphaImgAsset::featherCoefficient(radius, sixteen);
    std::vector<int> d(mask.size());
    for (int y = 0; y < H; ++y) {
        const int* s = &mask[size_t(y) * W];
        int* o = &d[size_t(y) * W];
        if (sixteen) {
            int st = s[0] * 256;
            o[0] = st;
            for (int x = 1; x < W; ++x)
                o[x] = st += ((s[x] * 256 - st) * a) >> 12;
            for (int x = W - 2; x >= 0; --x)
                o[x] = st += ((o[x] - st) * a) >> 12;
        } else {
            int st = s[0] * 128;
            o[0] = s[0];
            for (int x = 1; x < W; ++x) {
                st += ((s[x] * 128 - st) * a) >> 16;
                o[x] = st >> 7;
            }
            for (int x = W - 2; x >= 0; --x) {
                st += ((o[x] * 128 - st) * a) >> 16;
                o[x] = st >> 7;
            }
        }
    }
    int lo = INT_MAX, hi = INT_MIN;
    const int in = sixteen ? 1 : 128, shift = sixteen ? 12 : 16;
    for (int x = 0; x < W; ++x) {
        int st = d[size_t(x)] * in;
        auto step = [&](int y, bool track) {
            int& v = d[size_t(y) * W + x];
            st += ((v * in - st) * a) >> shift;
            v = sixteen ? st : st >> 7;
            if (track) {
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
        };
        for (int y = 1; y < H; ++y)
            step(y, false);
        for (int y = H - 2; y >= 0; --y)
            step(y, true);
    }
    const int limit = int(hi * 0.95), full = sixteen ? 65535 : 255;
    if (limit > lo) {
        const int scale = CBlurColAsset::stretchScale(lo, limit, full);
        for (int& v : d)
            v = CBlurColAsset::stretched(v, lo, scale, full);
    }
    return d;
}

struct Built
{
    AssetPtr<CRegionSourceImgAsset> source;
    AssetPtr<CRegionAlphaImgAsset> alpha;
};

Built build(CShapeRegion* shape)
{
    Built b;
    b.source = AssetPtr<CRegionSourceImgAsset>(new CRegionSourceImgAsset(shape, BaseAssetPtr(), nullptr));
    b.alpha = AssetPtr<CRegionAlphaImgAsset>(new CRegionAlphaImgAsset(shape, b.source, BaseAssetPtr(), nullptr));
    return b;
}

TEST_F(RegionImages, ParallelPassesEqualAOneThreadReference)
{
    // An ellipse over 3 x 3 tiles of 256 (the last row and column partial).
    const int W = 600, H = 530;
    auto set = [&](int x, int y) {
        const double dx = (x - 300) / 220.0, dy = (y - 260) / 180.0;
        return dx * dx + dy * dy < 1;
    };
    std::vector<int> mask(size_t(W) * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            mask[size_t(y) * W + x] = set(x, y) ? 255 : 0;
    for (int radius : {10, 150}) {
        SCOPED_TRACE(radius);
        TestShape shape(QRectF(0, 0, W, H), monoMask(W, H, set), radius);
        Built b = build(&shape);
        AutoUser users;
        ASSERT_EQ(b.alpha->waitBlock(users), 0);
        ASSERT_TRUE(b.alpha->valid());
        EXPECT_EQ(b.alpha->bytesPerChannel, radius > 100 ? 2 : 1);
        EXPECT_EQ(b.alpha->rowPassCount(), 3);
        EXPECT_EQ(b.alpha->columnPassCount(), 3);
        const std::vector<int> expected = referenceAlpha(mask, W, H, radius, radius > 100);
        int differing = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (rawSample(b.alpha.get(), x, y) != expected[size_t(y) * W + x] && differing++ < 5)
                    ADD_FAILURE() << x << "," << y << ": " << rawSample(b.alpha.get(), x, y) << " expected "
                                  << expected[size_t(y) * W + x];
        EXPECT_EQ(differing, 0);
        // The core reaches full opacity, far outside stays clear.
        EXPECT_EQ(rawSample(b.alpha.get(), 300, 260), radius > 100 ? 65535 : 255);
        EXPECT_EQ(rawSample(b.alpha.get(), 0, 0), 0);
    }
}

TEST_F(RegionImages, SampleSizeFollowsTheFeatherAcrossAnUpdate)
{
    const QImage m = monoMask(300, 40, [](int x, int) { return x > 100 && x < 200; });
    TestShape shape(QRectF(0, 0, 300, 40), m, 100);
    Built b = build(&shape);
    AutoUser users;
    ASSERT_EQ(b.alpha->waitBlock(users), 0);
    EXPECT_FALSE(b.alpha->is16Bit());
    EXPECT_EQ(b.alpha->bytesPerChannel, 1);
    // 300 wide: two column passes, one row pass.
    EXPECT_EQ(b.alpha->columnPassCount(), 2);
    EXPECT_EQ(b.alpha->rowPassCount(), 1);
    TestShape wider(QRectF(0, 0, 300, 40), m, 101);
    b.alpha->updateRegion(&wider);
    EXPECT_FALSE(b.alpha->valid());
    EXPECT_TRUE(b.alpha->is16Bit());
    ASSERT_EQ(b.alpha->waitBlock(users), 0);
    EXPECT_EQ(b.alpha->bytesPerChannel, 2);
    // The same region unchanged keeps the image valid.
    b.alpha->updateRegion(&wider);
    EXPECT_TRUE(b.alpha->valid());
}

TEST_F(RegionImages, APurgedTileRendersTheImageAgain)
{
    const int W = 520, H = 300;
    auto set = [](int x, int y) { return x > 50 && x < 470 && y > 40 && y < 260; };
    TestShape shape(QRectF(0, 0, W, H), monoMask(W, H, set), 20);
    Built b = build(&shape);
    AutoUser users;
    ASSERT_EQ(b.alpha->waitBlock(users), 0);
    const int before = rawSample(b.alpha.get(), 300, 100);
    b.alpha->tileAt(1)->purge();
    EXPECT_FALSE(b.alpha->valid());
    ASSERT_EQ(b.alpha->waitBlock(users), 0);
    EXPECT_TRUE(b.alpha->valid());
    EXPECT_EQ(rawSample(b.alpha.get(), 300, 100), before);
}

TEST_F(RegionImages, NoSpreadToStretchLeavesTheBlurredSamples)
{
    AutoUser users;
    // A uniform mask (all inside), and an image one pixel high.
    TestShape full(QRectF(0, 0, 60, 30), monoMask(60, 30, [](int, int) { return true; }), 10);
    Built a = build(&full);
    ASSERT_EQ(a.alpha->waitBlock(users), 0);
    EXPECT_EQ(rawSample(a.alpha.get(), 30, 15), 255);
    TestShape line(QRectF(0, 0, 80, 1), monoMask(80, 1, [](int x, int) { return x > 20 && x < 60; }), 10);
    Built b = build(&line);
    ASSERT_EQ(b.alpha->waitBlock(users), 0);
    std::vector<int> mask(80);
    for (int x = 0; x < 80; ++x)
        mask[size_t(x)] = x > 20 && x < 60 ? 255 : 0;
    const std::vector<int> expected = referenceAlpha(mask, 80, 1, 10, false);
    for (int x = 0; x < 80; ++x)
        ASSERT_EQ(rawSample(b.alpha.get(), x, 0), expected[size_t(x)]) << x;
}
// A square body and a thin arm from its right side: where only the arm's end is wanted, the
// arm alone blurs to less than the body's core.
CPolygonRegion* bodyAndArm(int body, int arm, int width, int feather)
{
    auto* r = new CPolygonRegion;
    const int m = body / 2;
    for (const QPoint& p : {QPoint(0, 0), QPoint(body, 0), QPoint(body, m - width / 2),
                            QPoint(body + arm, m - width / 2), QPoint(body + arm, m + width / 2),
                            QPoint(body, m + width / 2), QPoint(body, body), QPoint(0, body)})
        r->addPoint(p, -1);
    r->setFeatherRadius(feather);
    r->setInputMode(CShapeRegion::EditingShape);
    return r;
}

TEST_F(RegionImages, APartHoldsTheWholeImagesPixelsThereStretchedByTheWholeShapesRange)
{
    struct Case {
        int body, arm, width, feather;
        int tolerance; // in 16-bit units: a blur started at the part's edge may settle a level apart
    } cases[] = {
        {1000, 400, 6, 10, 512},  // the range from the whole shape at full size
        {1000, 400, 40, 150, 64}, // 16-bit samples
        {2600, 500, 6, 10, 512},  // a range from the shape drawn at half size
        // a diagonal bar whose blur never reaches full, drawn at half size: its range follows
        // the blur's width
        {0, 3000, 30, 20, 512},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        SCOPED_TRACE(c.feather);
        std::unique_ptr<CPolygonRegion> shape;
        if (c.body > 0) {
            shape.reset(bodyAndArm(c.body, c.arm, c.width, c.feather));
        } else {
            shape.reset(new CPolygonRegion);
            const int h = c.width / 2;
            for (const QPoint& p :
                 {QPoint(-h, h), QPoint(h, -h), QPoint(c.arm + h, c.arm - h), QPoint(c.arm - h, c.arm + h)})
                shape->addPoint(p, -1);
            shape->setFeatherRadius(c.feather);
            shape->setInputMode(CShapeRegion::EditingShape);
        }
        Built whole = build(shape.get());
        AutoUser users;
        ASSERT_EQ(whole.alpha->waitBlock(users), 0);
        const auto all = whole.alpha->data();
        ASSERT_TRUE(all);
        // 120 x 120 over the arm's end, and the blur's reach around it
        const int reach = regionBlurReach(c.feather), l = int(1.5 * c.feather) + 1;
        const QRect wanted = c.body > 0 ? QRect(l + c.body + c.arm - 100, l + c.body / 2 - 60, 120, 120)
                                        : QRect(l + c.arm - 60, l + c.arm - 60, 120, 120);
        RegionImagePart part;
        part.whole = false;
        part.rect = wanted.adjusted(-reach, -reach, reach, reach) & QRect(QPoint(0, 0), regionImageSize(shape.get()));
        Built cut;
        cut.source = AssetPtr<CRegionSourceImgAsset>(
            new CRegionSourceImgAsset(shape.get(), BaseAssetPtr(), nullptr, part));
        cut.alpha = AssetPtr<CRegionAlphaImgAsset>(
            new CRegionAlphaImgAsset(shape.get(), cut.source, BaseAssetPtr(), nullptr));
        ASSERT_EQ(cut.alpha->waitBlock(users), 0);
        const auto some = cut.alpha->data();
        ASSERT_TRUE(some);
        ASSERT_EQ(QRect(some->x, some->y, some->width, some->height), part.rect);
        for (int y = 0; y < part.rect.height(); ++y)
            for (int x = 0; x < part.rect.width(); ++x)
                ASSERT_EQ(rawSample(cut.source.get(), x, y), rawSample(whole.source.get(), part.rect.x() + x,
                                                                        part.rect.y() + y))
                    << x << "," << y;
        int worst = 0, peak = 0;
        for (int y = wanted.top(); y <= wanted.bottom(); ++y)
            for (int x = wanted.left(); x <= wanted.right(); ++x) {
                const int a = int(all->sample16(x, y)), b = int(some->sample16(x - some->x, y - some->y));
                worst = std::max(worst, std::abs(a - b));
                peak = std::max(peak, a);
            }
        EXPECT_LE(worst, c.tolerance);
        // an arm is not stretched to full: the body's core is
        const int full = c.feather > 100 ? 65535 : 65280;
        EXPECT_GT(peak, 0);
        if (c.body > 0) {
            EXPECT_LT(peak, full - 1024);
        }
    }
}

TEST_F(RegionImages, ThePartAPhotographNeeds)
{
    // A box of 100 x 60 at (10, 20), its image's pixel (0, 0) at (4, 14): the outline's corner less
    // 1.5 x feather; bounds grown by another pixel.
    std::unique_ptr<CPolygonRegion> small(bodyAndArm(60, 40, 10, 4));
    small->setPos(QPoint(10, 20));
    const QSize size = regionImageSize(small.get());
    EXPECT_EQ(size, QSize(100 + 14, 60 + 14));
    const int reach = regionBlurReach(4);
    EXPECT_GT(reach, 4);
    EXPECT_LT(reach, 20);
    // unknown photograph, bounds inside it, bounds past it that cost no more than it
    EXPECT_TRUE(regionImagePart(small.get(), QRect()).whole);
    EXPECT_TRUE(regionImagePart(small.get(), QRect(0, 0, 400, 300)).whole);
    EXPECT_TRUE(regionImagePart(small.get(), QRect(50, 50, 10, 10)).whole);

    // bounds far past the photograph: the photograph and its reach, in the image's pixels
    std::unique_ptr<CPolygonRegion> big(bodyAndArm(3000, 2000, 200, 4));
    big->setPos(QPoint(-1000, -2000));
    const QPoint origin = QPoint(-1000 - 6, -2000 - 6);
    struct Case {
        QRect photograph, part;
    } cases[] = {
        {QRect(0, 0, 200, 150), QRect(QPoint(0, 0) - origin, QSize(200, 150)).adjusted(-reach, -reach, reach, reach)},
        // at the image's corner: held to it
        {QRect(-1100, -2100, 200, 150), QRect(0, 0, 106 + reach, 56 + reach)},
        // missing the shape
        {QRect(-9000, 0, 200, 150), QRect()},
    };
    for (const Case& c : cases) {
        const RegionImagePart p = regionImagePart(big.get(), c.photograph);
        EXPECT_FALSE(p.whole) << c.photograph.x();
        EXPECT_EQ(p.rect, c.part) << c.photograph.x();
    }
    // a photograph as large as the bounds makes them whole again
    EXPECT_TRUE(regionImagePart(big.get(), QRect(-1000, -2000, 5000, 3000)).whole);
}
} // namespace

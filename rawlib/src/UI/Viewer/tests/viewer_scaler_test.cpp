// The view tile scaler over a rendered stack of 3 x 3 tiles: one to one it repeats the stack's
// samples for every rotation, it is zero outside the image, and minified it blends only samples of
// the image, across tile seams and corners and at the right and bottom edges, where stale pixels
// of the tiles' pads must never show.
#include "../../../Asset/tests/QtApp.h"
#include "../../../Pipe/tests/PipeTestFilters.h"

#include "UI/Viewer/ViewTile.h"
#include "UI/Viewer/ViewTileList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace pipetest;

namespace {

const QSize kSource(700, 600); // 3 x 3 stack tiles of 256; the last ones 188 wide and 88 high

struct ScalerFixture : ::testing::Test
{
    int savedW = TileSize::s_width, savedH = TileSize::s_height;
    AssetPtr<TileStack> stack;

    void SetUp() override
    {
        testApp();
        ensurePipeEnvironment();
        TileSize::s_width = TileSize::s_height = 256;
        auto* pipe = new ImagePipeline; // kept for the tiles that outlive the test
        pipe->addFilter(new SourceFilter(kSource), ImagePipeline::Last);
        pipe->addFilter(new SkippedFilter, ImagePipeline::Last);
        pipe->numberSteps();
        stack = AssetPtr<TileStack>(new TileStack(*pipe, nullptr, AssetPtr<VersionAsset>(), 0, true));
        AutoUser u;
        ASSERT_EQ(stack->waitBlock(u), 0);
        ASSERT_EQ(stack->size(), kSource);
        // Render every tile, then leave what a reused tile image may hold in its pads: values
        // no pixel of the image has.
        for (const AssetPtr<StackTile>& t : stack->tilesIn(QRect(QPoint(0, 0), kSource))) {
            AutoUser tu;
            ASSERT_EQ(t->waitBlock(tu), 0);
            BImage* img = t->image();
            const QSize a = t->activeSize();
            for (int c = 0; c < 3; ++c)
                for (int y = -img->padLines; y < img->height + img->padLines; ++y)
                    for (int x = -img->padWidth; x < img->width + img->padWidth; ++x)
                        if (x < 0 || y < 0 || x >= a.width() || y >= a.height())
                            img->row16(0)[size_t(c) * img->planeWords() + y * img->rowWords() + x] = 0xFFFF;
        }
    }
    void TearDown() override
    {
        TileSize::s_width = savedW;
        TileSize::s_height = savedH;
    }

    // The whole list image (output size, plus what its last tiles hold beyond it) as 16-bit
    // planes of the list's columns x rows tiles.
    struct ListImage
    {
        QSize output;
        int width = 0, height = 0;
        std::vector<uint16_t> v;
        uint16_t at(int x, int y, int c) const { return v[(size_t(c) * height + y) * width + x]; }
    };

    ListImage render(ViewTileList& list)
    {
        ListImage out;
        out.output = list.outputSize;
        out.width = list.columns * 256;
        out.height = list.rows * 256;
        out.v.assign(size_t(out.width) * out.height * 3, 0x5555);
        for (int r = 0; r < list.rows; ++r)
            for (int c = 0; c < list.columns; ++c) {
                std::unique_ptr<BImage> d(new BImage(1, 256, 256, 3, 2, true, 0));
                EXPECT_TRUE(ViewTile::scale(stack, list.transform, QPoint(c * 256, r * 256), 256, d));
                for (int p = 0; p < 3; ++p)
                    for (int y = 0; y < 256; ++y)
                        for (int x = 0; x < 256; ++x)
                            out.v[(size_t(p) * out.height + r * 256 + y) * out.width + c * 256 + x] =
                                d->row16(y)[size_t(p) * d->planeWords() + x];
            }
        return out;
    }
};

struct Turn
{
    int rotation;
    QSize listSize;
    // The source pixel shown at a list pixel.
    std::function<QPoint(int, int)> source;
};

TEST_F(ScalerFixture, OneToOneRepeatsTheStackForEveryRotationAndIsZeroOutside)
{
    const int a = kSource.width(), b = kSource.height();
    const Turn turns[] = {
        {0, QSize(a, b), [](int x, int y) { return QPoint(x, y); }},
        {1, QSize(b, a), [a](int x, int y) { return QPoint(a - 1 - y, x); }},
        {2, QSize(a, b), [a, b](int x, int y) { return QPoint(a - 1 - x, b - 1 - y); }},
        {3, QSize(b, a), [b](int x, int y) { return QPoint(y, b - 1 - x); }},
    };
    for (const Turn& t : turns) {
        SCOPED_TRACE(t.rotation);
        TMRequestor owner;
        ViewTileList list(owner);
        list.setSrcImage(stack);
        list.setOutputSize(kSource, 1.0, t.rotation);
        ASSERT_EQ(list.outputSize, t.listSize);
        const ListImage img = render(list);
        int wrong = 0, outsideNonZero = 0;
        for (int c = 0; c < 3; ++c)
            for (int y = 0; y < img.height; ++y)
                for (int x = 0; x < img.width; ++x) {
                    const uint16_t v = img.at(x, y, c);
                    if (x >= t.listSize.width() || y >= t.listSize.height()) {
                        outsideNonZero += v != 0;
                        continue;
                    }
                    const QPoint s = t.source(x, y);
                    if (v != sourceValue(s.x(), s.y(), c) && wrong++ < 3)
                        ADD_FAILURE() << "list pixel " << x << "," << y << " plane " << c << ": " << v
                                      << " for source " << s.x() << "," << s.y();
                }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(outsideNonZero, 0);
    }
}

// The n-th source position of a run (the rounding left at 0 is 0).
float nth(float start, float step, int n)
{
    const double p = double(start) + double(step) * n;
    return float(std::fabs(p) < 1e-3 ? 0.0 : p);
}

// The bilinear blend of the stack's samples with the scaler's 7-bit weights, the image's last
// column and row standing in for the samples beyond it.
uint16_t blended(float x, float y, int c, bool nearest)
{
    const int xi = int(x), yi = int(y);
    const int g = nearest ? 0 : int((x - float(xi)) * 128);
    const int f = nearest ? 0 : int((y - float(yi)) * 128);
    const int x1 = qMin(xi + 1, kSource.width() - 1), y1 = qMin(yi + 1, kSource.height() - 1);
    const unsigned top = unsigned(128 - g) * sourceValue(xi, yi, c) + unsigned(g) * sourceValue(x1, yi, c);
    const unsigned bottom = unsigned(128 - g) * sourceValue(xi, y1, c) + unsigned(g) * sourceValue(x1, y1, c);
    return uint16_t((unsigned(128 - f) * top + unsigned(f) * bottom) >> 14);
}

TEST_F(ScalerFixture, MinifiedBlendsOnlyImageSamplesAcrossSeamsCornersAndEdges)
{
    // 1.37 puts samples just before every tile seam and corner. Blending turns on when either
    // step exceeds 1, so an output minified along one axis and magnified a little along the
    // other reads past the image's last row (650 x 610) or last column (720 x 560).
    struct Case
    {
        int rotation;
        QSize output;
    };
    const Case cases[] = {{0, QSize(511, 438)}, {1, QSize(511, 438)}, {3, QSize(511, 438)}, {0, QSize(350, 300)},
                          {0, QSize(650, 610)}, {1, QSize(650, 610)}, {0, QSize(720, 560)}, {3, QSize(720, 560)}};
    int lastColumnChecked = 0, lastRowChecked = 0, cornersChecked = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << "rotation " << k.rotation << " output " << k.output.width());
        TMRequestor owner;
        ViewTileList list(owner);
        list.setSrcImage(stack);
        list.setOutputSize(k.output, double(kSource.width()) / k.output.width(), k.rotation);
        const ListImage img = render(list);
        const QTransform& m = list.transform;
        const QPointF o = m.map(QPointF(0, 0));
        const QPointF ax = m.map(QPointF(1, 0)) - o, by = m.map(QPointF(0, 1)) - o;
        const bool odd = k.rotation & 1;
        int wrong = 0;
        for (int ty = 0; ty < list.rows; ++ty)
            for (int tx = 0; tx < list.columns; ++tx) {
                const QPointF start = m.map(QPointF(tx * 256, ty * 256));
                // Runs walk source rows: list rows unturned, list columns when turned.
                const float along = float(odd ? by.x() : ax.x()), across = float(odd ? ax.y() : by.y());
                const bool nearest = !(along > 1.0f || across > 1.0f);
                for (int i = 0; i < 256; ++i) {
                    const float sy = nth(float(start.y()), across, i);
                    for (int s = 0; s < 256; ++s) {
                        const float sx = nth(float(start.x()), along, s);
                        const int lx = tx * 256 + (odd ? i : s), ly = ty * 256 + (odd ? s : i);
                        const bool inside = sx >= 0 && sx < kSource.width() && sy >= 0 && sy < kSource.height();
                        for (int c = 0; c < 3; ++c) {
                            const uint16_t want = inside ? blended(sx, sy, c, nearest) : 0;
                            const uint16_t got = img.at(lx, ly, c);
                            if (got != want && wrong++ < 3)
                                ADD_FAILURE() << "list pixel " << lx << "," << ly << " plane " << c << ": " << got
                                              << " expected " << want << " at source " << sx << "," << sy;
                        }
                        if (inside && !nearest) {
                            const bool fx = int((sx - float(int(sx))) * 128) > 0;
                            const bool fy = int((sy - float(int(sy))) * 128) > 0;
                            lastColumnChecked += int(sx) == kSource.width() - 1 && fx;
                            lastRowChecked += int(sy) == kSource.height() - 1 && fy;
                            cornersChecked += int(sx) % 256 == 255 && int(sy) % 256 == 255 && fx && fy;
                        }
                    }
                }
            }
        EXPECT_EQ(wrong, 0);
    }
    // Each tile's apron, two columns and two rows past its pixels, holds its neighbours' pixels
    // (at the image's right and bottom edges its last column and row again); the pads beyond it
    // keep what they held.
    int apronWrong = 0, beyond = 0;
    for (const AssetPtr<StackTile>& t : stack->tilesIn(QRect(QPoint(0, 0), kSource))) {
        BImage* tileImage = t->image();
        const QSize a = t->activeSize();
        for (int c = 0; c < 3; ++c)
            for (int y = -tileImage->padLines; y < tileImage->height + tileImage->padLines; ++y)
                for (int x = -tileImage->padWidth; x < tileImage->width + tileImage->padWidth; ++x) {
                    if (x >= 0 && y >= 0 && x < a.width() && y < a.height())
                        continue;
                    const uint16_t v =
                        tileImage->row16(0)[size_t(c) * tileImage->planeWords() + y * tileImage->rowWords() + x];
                    if (x >= 0 && y >= 0 && x < a.width() + 2 && y < a.height() + 2) {
                        const int gx = qMin(t->x() + x, kSource.width() - 1), gy = qMin(t->y() + y, kSource.height() - 1);
                        if (v != sourceValue(gx, gy, c) && apronWrong++ < 3)
                            ADD_FAILURE() << "apron of tile " << t->x() << "," << t->y() << " at " << x << "," << y
                                          << " plane " << c << ": " << v << " expected " << sourceValue(gx, gy, c);
                    } else {
                        beyond += v != 0xFFFF;
                    }
                }
    }
    EXPECT_EQ(apronWrong, 0);
    EXPECT_EQ(beyond, 0);
    // The cases put weight on the samples past the last column and row, and on the corner
    // sample past a tile's bottom-right.
    EXPECT_GT(lastColumnChecked, 0);
    EXPECT_GT(lastRowChecked, 0);
    EXPECT_GT(cornersChecked, 0);
}

TEST_F(ScalerFixture, ATileWithoutPixelsMakesTheScalerGiveUp)
{
    TMRequestor owner;
    ViewTileList list(owner);
    list.setSrcImage(stack);
    list.setOutputSize(QSize(350, 300), 2.0, 0);
    stack->tileAt(1, 0)->purge();
    std::unique_ptr<BImage> d(new BImage(1, 256, 256, 3, 2, true, 0));
    EXPECT_FALSE(ViewTile::scale(stack, list.transform, QPoint(0, 0), 256, d));
}

}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

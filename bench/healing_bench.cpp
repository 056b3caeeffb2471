// Healing: one 300 x 300 blemish healed by the healing-clone algorithm, and the feathered alpha
// image (feather 150, 16-bit) of a region covering a 24-megapixel image (6,000 x 4,000), its row
// and column passes on 4 workers; both in milliseconds.
#include <benchmark/benchmark.h>

#include "Utilities/Image/BImagePool.h"
#include "Pipe/HealingClone.h"
#include "Asset/MemoryManager.h"
#include "Regions/PolygonRegion.h"
#include "Asset/RegionAlphaImgAsset.h"
#include "Asset/RegionSourceImgAsset.h"
#include "Tasks/ResourceManager.h"

#include <QCoreApplication>
#include <QImage>

#include <atomic>
#include <cmath>

namespace {

// The setup sits in the initializer of a static, so it runs on the first call and later calls do
// nothing. The blemish benchmark does without it and calls the algorithm directly.
void environment()
{
    static bool done = [] {
        static int argc = 1;
        static char name[] = "healing-bench";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
        qputenv("CORES", "4");
        new ResourceManager(0, 0);
        MemoryManager::instance();
        BImagePool::instance();
        return true;
    }();
    (void)done;
}

void BM_Blemish300(benchmark::State& state)
{
    const int n = 302; // the region and its frame
    HealingClone::Image source(n, n), target(n, n);
    // One list per row; a row outside the disc keeps an empty one.
    std::vector<std::vector<HealingClone::Segment>> segments(n);
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            // The two ramps differ in level and direction. The largest value, 30000 + 10 x 301 =
            // 33010 in the target, still fits 16 bits.
            source.at(x, y) = HealingClone::Pixel{{uint16_t(20000 + 30 * x), uint16_t(15000 + 20 * y), 9000}};
            target.at(x, y) = HealingClone::Pixel{{uint16_t(30000 + 10 * y), uint16_t(12000 + 25 * x), 11000}};
        }
        // 150.5 is the middle of rows 0 to 301. Row 1 has dy = -149.5, so half is 12 and the
        // segment 139 to 163; row 150 gives half 149 and 2 to 300. The frame rows get nothing.
        const double dy = y - 150.5;
        if (y == 0 || y == n - 1 || std::fabs(dy) >= 150)
            continue;
        const int half = int(std::sqrt(150.0 * 150.0 - dy * dy));
        segments[size_t(y)].push_back({uint64_t(std::max(1, 151 - half)), uint64_t(std::min(n - 1, 151 + half))});
    }
    // Stays false, so the clone is not cut short.
    std::atomic<bool> cancel{false};
    for (auto _ : state) {
        // The clone writes into its target, so each iteration needs the unhealed picture again.
        // The copy is part of the time.
        HealingClone::Image t = target;
        HealingClone::clone(t, source, segments, 0.01, cancel, {0, 1});
        benchmark::DoNotOptimize(t.data());
    }
}
BENCHMARK(BM_Blemish300)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// A shape the size of the whole image whose mask is an ellipse.
class WholeImageShape : public CPolygonRegion
{
public:
    WholeImageShape(const QImage& mask, int feather) : m_mask(mask)
    {
        // A small triangle gives the polygon some points; the extent and the mask come from the
        // overrides below.
        for (const QPoint& p : {QPoint(0, 0), QPoint(10, 0), QPoint(10, 10)})
            addPoint(p, -1);
        setInputMode(CShapeRegion::EditingShape);
        setFeatherRadius(feather);
    }
    QRectF boundingRect() override { return QRectF(0, 0, m_mask.width(), m_mask.height()); }
    QImage createSourceAlphaImg() override { return m_mask; }
    // Ignores the level and returns a new full-size shape with the same mask and feather. QImage
    // shares its data, so the pixels are not copied.
    CShapeRegion* createMipShape(int) const override { return new WholeImageShape(m_mask, getFeatherRadius()); }

private:
    QImage m_mask;
};

void BM_AlphaImage24MP(benchmark::State& state)
{
    environment();
    QImage mask(6000, 4000, QImage::Format_Mono);
    mask.fill(0);
    for (int y = 0; y < 4000; ++y)
        for (int x = 0; x < 6000; ++x) {
            // The ellipse covers columns 501 to 5499 and rows 401 to 3599, which leaves margins
            // wider than the feather of 150 on all sides.
            const double dx = (x - 3000) / 2500.0, dy = (y - 2000) / 1600.0;
            if (dx * dx + dy * dy < 1)
                mask.setPixel(x, y, 1);
        }
    // The assets receive this shape's plain address, so it is declared outside the loop and
    // outlives those made inside.
    WholeImageShape shape(mask, 150);
    for (auto _ : state) {
        // New assets in each iteration, so that the alpha image is computed again and not taken
        // from the one before.
        AssetPtr<CRegionSourceImgAsset> source(new CRegionSourceImgAsset(&shape, BaseAssetPtr(), nullptr));
        AssetPtr<CRegionAlphaImgAsset> alpha(new CRegionAlphaImgAsset(&shape, source, BaseAssetPtr(), nullptr));
        // Declared after the assets, so it is destroyed before their pointers are released.
        AutoUser users;
        if (alpha->waitBlock(users) != 0)
            state.SkipWithError("the alpha image failed");
    }
}
BENCHMARK(BM_AlphaImage24MP)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace

BENCHMARK_MAIN();

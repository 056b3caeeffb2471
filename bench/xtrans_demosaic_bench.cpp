// The X-Trans demosaic on a 24-megapixel mosaic made at start, in the pipeline's 512 x 512 tiles
// with an output pad of 4, one thread (the pipe runs tiles side by side); the Bayer demosaic on
// the same samples beside it. Times per megapixel in the "s/MP" counter.
#include "BenchMain.h"

#include "cameras/BayerDemosaic.h"
#include "cameras/XtransDemosaic.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int kWidth = 6000, kHeight = 4000, kBorder = 8, kPad = 4, kTile = 512;
constexpr double kMegapixels = kWidth * double(kHeight) / 1e6;
// Colour code 1 fills 20 of the 36 cells, 0 and 2 eight each. The mosaic and the X-Trans run must
// use the same table, or samples would be read as the wrong colour.
const XtransDemosaic::Pattern kLayout = {{1, 1, 0, 1, 1, 2}, {1, 1, 2, 1, 1, 0}, {2, 0, 1, 0, 2, 1},
                                         {1, 1, 2, 1, 1, 0}, {1, 1, 0, 1, 1, 2}, {0, 2, 1, 2, 0, 1}};
// Samples from one row to the next, both borders included: 6,016.
const int kStride = kWidth + 2 * kBorder;

// Smooth shading, edges and fine texture, so that the gradients vary as in a photograph.
std::vector<uint16_t>& mosaic()
{
    static std::vector<uint16_t> m;
    return m;
}

// Fills the shared mosaic, borders included, so it has to run before any benchmark takes pointers
// into it.
bool makeMosaic()
{
    std::vector<uint16_t>& m = mosaic();
    m.resize(size_t(kStride) * size_t(kHeight + 2 * kBorder));
    for (int y = -kBorder; y < kHeight + kBorder; ++y)
        for (int x = -kBorder; x < kWidth + kBorder; ++x) {
            const double shade = 0.5 + 0.3 * std::sin(x / 400.0) * std::cos(y / 300.0);
            const double texture = 0.1 * std::sin(x * 0.7 + y * 0.3) * std::sin(y * 0.45);
            const double block = ((x / 97 + y / 61) & 1) ? 0.15 : 0.0;
            // In C++ the remainder of a negative number is negative, so 6 is added: x = -8 gives
            // -2, then 4.
            const int c = kLayout[((y % 6) + 6) % 6][((x % 6) + 6) % 6];
            // Shade, texture and block can reach 0.8 + 0.1 + 0.15 = 1.05, so the value is clamped
            // below before it is scaled to 16 bits.
            const double v = (shade + texture + block) * (c == 1 ? 1.0 : c == 0 ? 0.7 : 0.5);
            m[size_t(y + kBorder) * size_t(kStride) + size_t(x + kBorder)] =
                uint16_t(std::lround(std::min(1.0, std::max(0.0, v)) * 65535));
        }
    return true;
}

// Runs one demosaic over the whole image, 12 x 8 = 96 tiles per iteration, on the calling thread.
// Both benchmarks share it, so they differ only in the call they pass in.
template <class Run> void tiles(benchmark::State& state, Run run)
{
    std::vector<uint16_t> planes(size_t(kTile + 2 * kPad) * size_t(kTile + 2 * kPad) * 3);
    for (auto _ : state) {
        for (int ty = 0; ty < kHeight; ty += kTile)
            for (int tx = 0; tx < kWidth; tx += kTile) {
                // The last column is 6,000 - 5,632 = 368 wide and the last row 416 high.
                const int tw = std::min(kTile, kWidth - tx), th = std::min(kTile, kHeight - ty);
                // Points at the tile's first sample inside the full mosaic. Samples around the
                // tile are real neighbours, and at the image's edge the 8-sample border stands
                // there.
                BayerDemosaic::Mosaic in{&mosaic()[size_t(ty + kBorder) * size_t(kStride) + size_t(tx + kBorder)], 1,
                                         kStride, kBorder};
                // Three interleaved values per pixel in a 520 x 520 buffer. The origin is skipped
                // in by the pad, to index (4 x 520 + 4) x 3 = 6,252, so that pad pixels have
                // negative offsets.
                BayerDemosaic::Planes out{&planes[(size_t(kPad) * size_t(kTile + 2 * kPad) + size_t(kPad)) * 3], 3,
                                          (kTile + 2 * kPad) * 3, 1, kPad};
                if (!run(in, out, tw, th, tx, ty)) {
                    state.SkipWithError("the demosaic refused a tile");
                    // Stops at once, since a partly processed image would give a false rate.
                    return;
                }
                benchmark::DoNotOptimize(planes.data());
            }
    }
    // Megapixels per iteration over time, inverted: 5 iterations in 12 seconds are 120 megapixels,
    // or 0.1 s/MP.
    state.counters["s/MP"] = benchmark::Counter(kMegapixels, benchmark::Counter::kIsIterationInvariantRate |
                                                                  benchmark::Counter::kInvert);
}

void BM_XtransDemosaic(benchmark::State& state)
{
    tiles(state, [](const BayerDemosaic::Mosaic& in, const BayerDemosaic::Planes& out, int w, int h, int x, int y) {
        // The tile's position sets the phase of the 6 x 6 layout: 512 % 6 is 2, so the second tile
        // starts at pattern column 2.
        return XtransDemosaic::run(in, out, w, h, x, y, kLayout, 85);
    });
}

void BM_BayerDemosaicSameSamples(benchmark::State& state)
{
    tiles(state, [](const BayerDemosaic::Mosaic& in, const BayerDemosaic::Planes& out, int w, int h, int x, int y) {
        // The samples were coloured by the X-Trans layout, so only the time means anything here,
        // not the resulting picture.
        return BayerDemosaic::run(in, out, w, h, x, y, 0, 0, 85);
    });
}

BENCHMARK(BM_XtransDemosaic)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BayerDemosaicSameSamples)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // makeMosaic is handed over as the setup step instead of being called here.
    return runBenchmarks(argc, argv, "Demosaics a generated 24-megapixel X-Trans mosaic in pipeline tiles.",
                         makeMosaic);
}

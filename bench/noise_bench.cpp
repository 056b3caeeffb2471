// Noise analysis and removal on a 12-megapixel photograph (4,000 x 3,000, 8-bit RGB) with
// added Gaussian noise of sigma 8: the two detections of an analysis, and removal on one
// thread and on eight overlapping strips.
#include "BenchMain.h"

#include <cstdint>
#include <random>
#include <vector>

#include "LMVNoise.h"

namespace {

// A smooth synthetic scene with edges and texture, plus noise; the same at every run.
const std::vector<uint8_t>& noisyScene() {
    static const std::vector<uint8_t> pixels = [] {
        const int w = 4000, h = 3000;
        std::vector<uint8_t> px(size_t(w) * h * 3);
        std::mt19937 rng(8);
        std::normal_distribution<double> noise(0.0, 8.0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int block = ((x / 250) + (y / 250)) % 3;
                const double base[3] = {60.0 + 120.0 * x / w, 80.0 + 40.0 * block, 150.0 - 90.0 * y / h};
                for (int c = 0; c < 3; ++c) {
                    const double v = base[c] + ((x * (c + 3) + y * 5) % 97 < 3 ? 40.0 : 0.0) + noise(rng);
                    px[(size_t(y) * w + x) * 3 + c] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
                }
            }
        return px;
    }();
    return pixels;
}

void BM_NoiseAnalysis12MP(benchmark::State& state) {
    std::vector<uint8_t> px = noisyScene();
    LMVIMAGE image{4000, 3000, 12000, LMV_PF_RGB8, px.data()};
    for (auto _ : state) {
        LMVNBLOCK* block = PrecalcNoise(&image, -1, nullptr);
        benchmark::DoNotOptimize(block);
        ReleaseLMVNBLOCK(block);
    }
    state.SetItemsProcessed(state.iterations() * 12000000LL);
}
BENCHMARK(BM_NoiseAnalysis12MP)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_NoiseRemoval12MP(benchmark::State& state) {
    const std::vector<uint8_t>& scene = noisyScene();
    std::vector<uint8_t> px = scene;
    LMVIMAGE image{4000, 3000, 12000, LMV_PF_RGB8, px.data()};
    LMVNBLOCK* block = PrecalcNoise(&image, -1, nullptr);
    const int threads = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        px = scene;
        state.ResumeTiming();
        const int status = RemoveNoisePreset(&image, block, 4, 0, 0, threads);
        if (status != 0) state.SkipWithError("removal failed");
    }
    ReleaseLMVNBLOCK(block);
    state.SetItemsProcessed(state.iterations() * 12000000LL);
}
BENCHMARK(BM_NoiseRemoval12MP)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    return runBenchmarks(argc, argv,
                         "noise-bench: times the engine's noise analysis and removal on a generated 12-megapixel "
                         "picture.");
}

// Noise analysis and removal on a 12-megapixel photograph (4,000 x 3,000, 8-bit RGB) with
// added Gaussian noise of sigma 8: the two detections of an analysis, and removal on one
// thread and on eight overlapping strips. Removal of a 24-megapixel RGBA frame (6,000 x 4,000)
// as the main job runs it, on 4, 8 and 16 engine threads (as many strips filtered at once, the
// other work threads of LMV_THREADS or the machine helping with their rows), with the memory it
// takes beside the frame (peak resident set above the one before the call, in MiB and in frames)
// and the CPU seconds of all its threads per removal.
#include "BenchMain.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sys/resource.h>
#include <string>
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

// Resident set and its peak in KiB; the peak is reset first when `reset` (Linux: clear_refs 5).
long residentKiB(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, std::strlen(field), field) == 0) return std::atol(line.c_str() + std::strlen(field));
    return 0;
}
void resetPeak() {
    if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

// CPU seconds of every thread of the process so far.
double processCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void BM_NoiseRemoval24MPRGBA(benchmark::State& state) {
    const int w = 6000, h = 4000;
    const std::vector<uint8_t>& scene = noisyScene();  // 4,000 x 3,000 RGB, tiled
    std::vector<uint8_t> source(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* s = &scene[(size_t(y % 3000) * 4000 + x % 4000) * 3];
            uint8_t* d = &source[(size_t(y) * w + x) * 4];
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
            d[3] = 255;
        }
    std::vector<uint8_t> px = source;
    LMVIMAGE image{w, h, w * 4, LMV_PF_RGBA8, px.data()};
    LMVNBLOCK* block = PrecalcNoiseThreaded(&image, -1, nullptr, 4);
    const int threads = static_cast<int>(state.range(0));
    double peakMiB = 0, cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(px.data(), source.data(), px.size());
        const long before = residentKiB("VmRSS:");
        resetPeak();
        const double cpuBefore = processCpuSeconds();
        state.ResumeTiming();
        const int status = RemoveNoisePreset(&image, block, 4, 0, 0, threads);
        state.PauseTiming();
        cpu += processCpuSeconds() - cpuBefore;
        peakMiB = std::max(peakMiB, (residentKiB("VmHWM:") - before) / 1024.0);
        state.ResumeTiming();
        if (status != 0) state.SkipWithError("removal failed");
    }
    ReleaseLMVNBLOCK(block);
    state.counters["peakMiB"] = peakMiB;
    state.counters["cpuSeconds"] = cpu / std::max<double>(state.iterations(), 1);
    state.counters["frames"] = peakMiB * 1048576.0 / (double(w) * h * 4);
    state.SetItemsProcessed(state.iterations() * int64_t(w) * h);
}
BENCHMARK(BM_NoiseRemoval24MPRGBA)->Arg(4)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    return runBenchmarks(argc, argv,
                         "noise-bench: times the engine's noise analysis and removal on a generated 12-megapixel "
                         "picture.");
}

// Timings of LMV_Calc and LMV_Apply on generated images of 2, 12 and 24 megapixels, 8 and 16 bits,
// one and four engine threads, of the staged engine build that users load (the AVX2 build when the
// processor has AVX2). The "time_per_MP" counter is the wall time per megapixel in seconds (printed
// with an "s" after it: 0.0123s is 12.3 ms a megapixel).
#include "BenchMain.h"
#include "EngineLibrary.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "LMV.h"

namespace {

EngineLibrary g_lib;

// A smooth colour field with some texture, so the analysis sees a plausible photograph.
struct Generated {
    std::vector<uint8_t> bytes;
    LMVIMAGE image{};
};

const Generated& Image(int megapixels, bool sixteen)
{
    static std::map<std::pair<int, bool>, std::unique_ptr<Generated>> cache;
    auto& slot = cache[{megapixels, sixteen}];
    if (slot)
        return *slot;
    // 3:2 pictures: 2 MP 1732 x 1155, 12 MP 4243 x 2829, 24 MP 6000 x 4000.
    const int w = megapixels == 2 ? 1732 : megapixels == 12 ? 4243 : 6000;
    const int h = w * 2 / 3;
    slot = std::make_unique<Generated>();
    const int bpp = sixteen ? 6 : 3;
    const int stride = w * bpp;
    slot->bytes.resize(size_t(stride) * size_t(h));
    for (int y = 0; y < h; ++y) {
        uint8_t* row = slot->bytes.data() + size_t(y) * stride;
        for (int x = 0; x < w; ++x) {
            const unsigned r = unsigned(x * 200 / w + ((x * 7 + y * 3) & 15));
            const unsigned g = unsigned(y * 180 / h + ((x ^ y) & 31));
            const unsigned b = unsigned((x + y) * 120 / (w + h) + 40);
            const unsigned v[3] = {r, g, b};
            for (int c = 0; c < 3; ++c) {
                if (sixteen) {
                    const uint16_t s = uint16_t(v[c] * 257);
                    memcpy(row + size_t(x) * 6 + 2 * c, &s, 2);
                } else {
                    row[size_t(x) * 3 + c] = uint8_t(v[c]);
                }
            }
        }
    }
    slot->image = {w, h, stride, sixteen ? LMV_PF_RGB16 : LMV_PF_RGB8, slot->bytes.data()};
    return *slot;
}

void SetCounters(benchmark::State& state, const LMVIMAGE& img)
{
    const double mp = double(img.width) * img.height / 1e6;
    // The inverted rate of megapixels per second: seconds per megapixel.
    state.counters["time_per_MP"] =
        benchmark::Counter(mp, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["MP"] = mp;
}

void BM_Calc(benchmark::State& state)
{
    const Generated& g = Image(int(state.range(0)), state.range(1) == 16);
    LMVIMAGE img = g.image;
    LMVENGINE* engine = g_lib.CreateEngine();
    g_lib.SetSingleThreadedEngine(engine, state.range(2) == 1);
    for (auto _ : state) {
        LMVPROFILE* p = g_lib.Calc(&img, nullptr, engine, 0x83, -1, nullptr, nullptr, nullptr, 0);
        benchmark::DoNotOptimize(p);
        g_lib.ReleaseProfile(p);
    }
    g_lib.DestroyEngine(engine);
    SetCounters(state, img);
}

// LMV_Calc on one engine thread and on four, alternately in every iteration, so that both see
// the same load of the machine: the counters are each one's seconds and the speed-up of four.
void BM_CalcThreads(benchmark::State& state)
{
    const Generated& g = Image(int(state.range(0)), false);
    LMVIMAGE img = g.image;
    LMVENGINE* engines[2] = {g_lib.CreateEngine(), g_lib.CreateEngine()};
    g_lib.SetSingleThreadedEngine(engines[0], true);
    g_lib.SetSingleThreadedEngine(engines[1], false);
    double seconds[2] = {0, 0};
    for (auto _ : state) {
        for (int k = 0; k < 2; ++k) {
            const auto t = std::chrono::steady_clock::now();
            LMVPROFILE* p = g_lib.Calc(&img, nullptr, engines[k], 0x83, -1, nullptr, nullptr, nullptr, 0);
            seconds[k] += std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
            benchmark::DoNotOptimize(p);
            g_lib.ReleaseProfile(p);
        }
    }
    for (LMVENGINE* e : engines)
        g_lib.DestroyEngine(e);
    const double n = double(state.iterations());
    state.counters["calc_1_thread_s"] = seconds[0] / n;
    state.counters["calc_4_threads_s"] = seconds[1] / n;
    state.counters["speedup"] = seconds[1] > 0 ? seconds[0] / seconds[1] : 0;
}

double ProcessCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The core analysis alone (statistics pass, tint, deep analysis), without the noise analysis.
void BM_CalcCore(benchmark::State& state)
{
    const Generated& g = Image(int(state.range(0)), state.range(1) == 16);
    LMVIMAGE img = g.image;
    LMVENGINE* engine = g_lib.CreateEngine();
    g_lib.SetSingleThreadedEngine(engine, state.range(2) == 1);
    for (auto _ : state) {
        LMVPROFILE* p = g_lib.Calc(&img, nullptr, engine, 0x81, -1, nullptr, nullptr, nullptr, 0);
        benchmark::DoNotOptimize(p);
        g_lib.ReleaseProfile(p);
    }
    g_lib.DestroyEngine(engine);
    SetCounters(state, img);
}

// The apply of preset 7, and (fidelity 1) with the standard fidelity model and light diffusion on.
void RunApply(benchmark::State& state, bool fidelity)
{
    const Generated& g = Image(int(state.range(0)), state.range(1) == 16);
    std::vector<uint8_t> work(g.bytes);
    LMVIMAGE img = g.image;
    img.data = work.data();
    LMVENGINE* engine = g_lib.CreateEngine();
    g_lib.SetSingleThreadedEngine(engine, state.range(2) == 1);
    LMVPROFILE* p = g_lib.Calc(&img, nullptr, engine, 0x83, -1, nullptr, nullptr, nullptr, 0);
    LMVPARAM param;
    g_lib.SetParam(&param, 7);
    if (fidelity) {
        param.core.bDCF = 1;
        param.core.eDCFMode = DCF_STANDARD;
        param.core.bLightDiffusion = 1;
    }
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        memcpy(work.data(), g.bytes.data(), work.size());
        state.ResumeTiming();
        const double before = ProcessCpuSeconds();
        benchmark::DoNotOptimize(g_lib.Apply(&img, engine, p, &param, nullptr, 100, nullptr));
        cpu += ProcessCpuSeconds() - before;
    }
    g_lib.ReleaseProfile(p);
    g_lib.DestroyEngine(engine);
    SetCounters(state, img);
    // CPU seconds of all threads per apply: steadier than the wall time on a busy machine.
    state.counters["cpu_s"] = state.iterations() ? cpu / double(state.iterations()) : 0;
}

void BM_Apply(benchmark::State& state) { RunApply(state, false); }
void BM_ApplyFidelity(benchmark::State& state) { RunApply(state, true); }
// LMV_Apply of an 8-bit image with one built-in preset (the bias curves of presets 2 to 6, the
// pass-through or brighter preference of 7 and 8) on four threads.
void BM_ApplyPreset8(benchmark::State& state)
{
    const Generated& g = Image(int(state.range(0)), false);
    std::vector<uint8_t> work(g.bytes);
    LMVIMAGE img = g.image;
    img.data = work.data();
    LMVENGINE* engine = g_lib.CreateEngine();
    LMVPROFILE* p = g_lib.Calc(&img, nullptr, engine, 0x83, -1, nullptr, nullptr, nullptr, 0);
    LMVPARAM param;
    g_lib.SetParam(&param, int(state.range(1)));
    for (auto _ : state) {
        state.PauseTiming();
        memcpy(work.data(), g.bytes.data(), work.size());
        state.ResumeTiming();
        benchmark::DoNotOptimize(g_lib.Apply(&img, engine, p, &param, nullptr, 100, nullptr));
    }
    g_lib.ReleaseProfile(p);
    g_lib.DestroyEngine(engine);
    SetCounters(state, img);
}

void Sizes(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"MP", "bits", "threads"});
    for (int mp : {2, 12, 24})
        for (int bits : {8, 16})
            for (int threads : {1, 4})
                b->Args({mp, bits, threads});
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

}  // namespace

BENCHMARK(BM_Calc)->Apply(Sizes);
BENCHMARK(BM_CalcCore)->Apply(Sizes);
BENCHMARK(BM_CalcThreads)->ArgName("MP")->Arg(12)->Arg(24)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Apply)->Apply(Sizes);
BENCHMARK(BM_ApplyFidelity)->Apply(Sizes);
BENCHMARK(BM_ApplyPreset8)
    ->ArgNames({"MP", "preset"})
    ->ArgsProduct({{12, 24}, {2, 4, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
namespace {

bool loadEngine()
{
    std::string error;
    // LMV_BENCH_ENGINE_DIR times another staged build (a copy kept from before a change) with the same program.
    const char* dir = std::getenv("LMV_BENCH_ENGINE_DIR");
    if (!g_lib.load(error, dir && *dir ? dir : LMV_STAGE_LIB_DIR)) {
        std::fprintf(stderr, "lmv-bench: %s\n", error.c_str());
        return false;
    }
    benchmark::AddCustomContext("engine", g_lib.path + (g_lib.avx2 ? " (AVX2 build)" : " (plain x86-64 build)"));
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    return runBenchmarks(argc, argv,
                         "lmv-bench: times the analysis (LMV_Calc) and the correction (LMV_Apply) of the staged engine "
                         "build that users load; time_per_MP is the wall time per megapixel in seconds (0.0123s is "
                         "12.3 ms a megapixel).",
                         loadEngine);
}

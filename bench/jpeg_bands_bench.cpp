// The JPEG codec on a noisy 24-megapixel frame: coded and decoded in one piece against the bands
// side by side that large frames take (the same bytes and pixels either way). Run with
// --benchmark_repetitions=N --benchmark_enable_random_interleaving=true for interleaved rounds.
#include "BenchMain.h"
#include "BenchPhoto.h"

#include "BufferPool.h"
#include "Codecs.h"
#include "ImageIO.h"

#include <cstdio>
#include <ctime>
#include <string>
#include <unistd.h>

namespace io = lmv::imageio;

namespace {

std::string g_photo;
io::Image g_frame;

// The processor time of all the process's threads, in milliseconds: the bands' cost beside
// their wall time.
double processMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

bool prepare()
{
    g_photo = "/tmp/jpeg-bands-bench-" + std::to_string(getpid()) + ".jpg";
    std::string error;
    if (!benchphoto::makeJpeg(std::string(LMV_TESTDATA_DIR) + "/photos/chelsea.png", g_photo, 6000, 4000, 92, error,
                              8)) {
        std::fprintf(stderr, "jpeg-bands-bench: %s\n", error.c_str());
        return false;
    }
    io::SourceInfo info;
    if (!io::detail::readJpegInBands(g_photo, g_frame, info, error, true, 1)) {
        std::fprintf(stderr, "jpeg-bands-bench: %s\n", error.c_str());
        return false;
    }
    return true;
}

// range(0): bands, 0 for as many as the codec takes for this frame.
void Encode(benchmark::State& state)
{
    const int bands = state.range(0) ? int(state.range(0)) : io::detail::jpegBandsFor(g_frame);
    io::WriteOptions options;
    const double cpu = processMs();
    for (auto _ : state) {
        io::PixelBuffer out;
        std::string error;
        if (!io::detail::writeJpegInBands(g_frame, options, bands, out, error))
            state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bands"] = bands;
    state.counters["cpu_ms"] = (processMs() - cpu) / double(state.iterations());
}

// range(0): bands, 0 for as many as the reader takes for this frame; `fresh`: each decode into
// pages fresh from the system, as a process's first photograph is.
void decode(benchmark::State& state, bool fresh)
{
    const double cpu = processMs();
    for (auto _ : state) {
        if (fresh) {
            state.PauseTiming();
            LmvBufferDrop();
            state.ResumeTiming();
        }
        io::Image image;
        io::SourceInfo info;
        std::string error;
        if (!io::detail::readJpegInBands(g_photo, image, info, error, true, int(state.range(0))))
            state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(image.pixels.data());
    }
    state.counters["cpu_ms"] = (processMs() - cpu) / double(state.iterations());
}

void Decode(benchmark::State& state) { decode(state, false); }
void DecodeFresh(benchmark::State& state) { decode(state, true); }

BENCHMARK(Encode)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Decode)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DecodeFresh)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    const int status = runBenchmarks(argc, argv, "Times the JPEG codec in one piece and in bands.", prepare);
    if (!g_photo.empty())
        std::remove(g_photo.c_str());
    return status;
}

// A whole correction through the platform object, as the applications make it, of a generated
// 24-megapixel JPEG (6,000 x 4,000, quality 92): load, analysis, preview render and full-size
// JPEG save, each timed, and the peak memory of the run. Every run is a fresh child process, so
// the peak (its maximum resident set) belongs to that one correction. Beside it, the floor: the
// same file decoded and encoded again by the image layer alone.
#include "BenchMain.h"
#include "BenchPhoto.h"

#include "ImageIO.h"
#include "LMVParamsDefaults.h"
#include "LMVPlatform.h"
#include "LMVRecords.h"

#include <QCoreApplication>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kWidth = 6000, kHeight = 4000;
std::string g_dir;  // the generated photograph and the outputs

std::string input() { return g_dir + "/photo24.jpg"; }

double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Phases {
    double load = 0, analyse = 0, preview = 0, save = 0;
    int ok = 0;
};

// In the child: one correction, each phase timed.
Phases correctOnce()
{
    Phases p;
    int argc = 1;
    char name[] = "platform-bench";
    char* argv[] = {name, nullptr};
    // With an application object on this thread the analysis runs on the platform's own queue,
    // as in the applications, and is timed apart from the load.
    QCoreApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});  // the platform's log
    ILMVPlatform* platform =
        LmvPlatformCreate("platform-bench", LMV_STAGE_LIB_DIR, g_dir.c_str(), "", false, false);
    if (!platform)
        return p;
    double t = now();
    float scaling = 0;
    if (platform->LoadImageFromPath(input().c_str(), nullptr, 1200, &scaling, nullptr, nullptr, nullptr) !=
        LMVSTATUS_OK) {
        platform->Release();
        return p;
    }
    p.load = now() - t;
    t = now();
    std::string fingerprint;
    platform->GetImageFingerprint(fingerprint);  // waits for the analysis
    p.analyse = now() - t;

    DefaultCorrectionStack correction;
    LMVDetector detector{};
    t = now();
    platform->ApplyCorrection(&correction.stack, &detector, false);
    p.preview = now() - t;

    LMVSaveSettings save{};
    save.fJpegQuality = 0.92f;
    const std::string output = g_dir + "/corrected.jpg";
    t = now();
    const int saved = platform->ProcessImageFromPath(input().c_str(), output.c_str(),
                                                     &correction.stack, false, &save, &correction.crop,
                                                     true, "", nullptr, nullptr, nullptr, 1, 1, nullptr, nullptr,
                                                     nullptr);
    p.save = now() - t;
    p.ok = saved == LMVSTATUS_OK;
    platform->Release();
    return p;
}

// Runs `work` in a child process; its result comes back through a pipe, its peak memory from
// the kernel's account of the child.
template <typename Work>
bool inChild(Work work, Phases& phases, long& peakKiB)
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const Phases p = work();
        const bool written = write(fds[1], &p, sizeof p) == ssize_t(sizeof p);
        _exit(written ? 0 : 1);
    }
    close(fds[1]);
    const bool read_ = pid > 0 && read(fds[0], &phases, sizeof phases) == ssize_t(sizeof phases);
    close(fds[0]);
    int status = 0;
    rusage usage{};
    if (pid > 0)
        wait4(pid, &status, 0, &usage);
    peakKiB = usage.ru_maxrss;
    return read_ && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

const double kDecodedRgbaMiB = double(kWidth) * kHeight * 4 / (1024.0 * 1024.0);

void BM_PlatformCorrection(benchmark::State& state)
{
    Phases sum;
    long peak = 0;
    for (auto _ : state) {
        Phases p;
        long kib = 0;
        const double t = now();
        if (!inChild(correctOnce, p, kib) || !p.ok) {
            state.SkipWithError("the correction failed");
            return;
        }
        state.SetIterationTime(now() - t);
        sum.load += p.load;
        sum.analyse += p.analyse;
        sum.preview += p.preview;
        sum.save += p.save;
        peak = std::max(peak, kib);
    }
    const double n = double(state.iterations());
    state.counters["load_s"] = sum.load / n;
    state.counters["analyse_s"] = sum.analyse / n;
    state.counters["preview_s"] = sum.preview / n;
    state.counters["save_s"] = sum.save / n;
    state.counters["peak_MiB"] = double(peak) / 1024.0;
    state.counters["peak_per_rgba"] = double(peak) / 1024.0 / kDecodedRgbaMiB;
}

// The floor: decode and encode the same file (quality 92) with the image layer alone.
void BM_DecodeEncodeFloor(benchmark::State& state)
{
    long peak = 0;
    for (auto _ : state) {
        Phases p;
        long kib = 0;
        const double t = now();
        const bool ok = inChild(
            [] {
                Phases r;
                namespace io = lmv::imageio;
                io::Image image;
                std::string error;
                io::WriteOptions options;
                options.jpegQuality = 92;
                r.ok = io::readImage(input(), image, error) &&
                       io::writeImage(g_dir + "/floor.jpg", image, io::FileType::Jpeg, options, error);
                return r;
            },
            p, kib);
        if (!ok || !p.ok) {
            state.SkipWithError("the decode or encode failed");
            return;
        }
        state.SetIterationTime(now() - t);
        peak = std::max(peak, kib);
    }
    state.counters["peak_MiB"] = double(peak) / 1024.0;
}

BENCHMARK(BM_DecodeEncodeFloor)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_PlatformCorrection)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void removeDir()
{
    if (!g_dir.empty()) {
        for (const char* f : {"/photo24.jpg", "/corrected.jpg", "/floor.jpg"})
            std::remove((g_dir + f).c_str());
        rmdir(g_dir.c_str());
    }
}

bool prepare()
{
    char tmpl[] = "/tmp/platform-bench-XXXXXX";
    if (!mkdtemp(tmpl)) {
        std::perror("platform-bench: mkdtemp");
        return false;
    }
    g_dir = tmpl;
    std::atexit(removeDir);
    std::string error;
    if (!benchphoto::makeJpeg(std::string(LMV_TESTDATA_DIR) + "/photos/coffee.png", input(), kWidth, kHeight, 92,
                              error)) {
        std::fprintf(stderr, "platform-bench: %s\n", error.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    return runBenchmarks(argc, argv,
                         "platform-bench: a whole correction of a generated 24-megapixel JPEG through the platform "
                         "object (load, analysis, preview, full-size save, peak memory in a child process per "
                         "run), beside the decode and encode of the same file.",
                         prepare);
}

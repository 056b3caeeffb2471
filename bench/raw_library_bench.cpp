// The staged raw library through its exported functions, as the suite drives it: opening a
// 24-megapixel DNG (written at start by the test generator) into a handle, and preparing and
// delivering its final image in 16 bits. Times per megapixel in the "s/MP" counter.
#include "BenchMain.h"

#include "../rawlib/testsupport/DngFixture.h"

#include "../rawlib/src/api/DorrinApi.h"

#include <QDir>
#include <QTemporaryDir>

#include <dlfcn.h>

#include <cstdlib>
#include <vector>

namespace {

// Loads a shared library at run time and times it through function pointers looked up by name.
// prepare redirects the user folders into a temporary directory, writes the DNG, loads the library
// and initialises it; the benchmarks rely on all of that having succeeded. open and close bracket
// each successful iteration, with nothing in between for BM_OpenDng and with preparing, measuring
// and delivering the image for the other.
constexpr int kWidth = 6000, kHeight = 4000;
constexpr double kMegapixels = kWidth * double(kHeight) / 1e6;

QTemporaryDir* folder()
{
    static QTemporaryDir dir;
    return &dir;
}

QString dngPath() { return folder()->filePath(QStringLiteral("photos/big.dng")); }

// Loaded on the first call and kept for the life of the process; a failed load stays null, which
// prepare tests. RTLD_LOCAL keeps the symbols out of global lookup, so they are reached through
// this handle.
void* library()
{
    static void* handle = dlopen(LMV_STAGE_LIB_DIR "/libdorrinsdk.so", RTLD_LAZY | RTLD_LOCAL);
    return handle;
}

// F has to match the exported function's signature exactly, since the compiler cannot check a
// pointer that comes from dlsym.
template <typename F>
F fn(const char* name)
{
    return reinterpret_cast<F>(dlsym(library(), name));
}

bool prepare()
{
    for (const char* sub : {"home", "config", "data", "cache", "photos", "raw"})
        QDir(folder()->path()).mkpath(QString::fromLatin1(sub));
    const QByteArray root = folder()->path().toUtf8();
    // These are set before library() is first called further down, so code that runs while the
    // library loads or initialises already sees the temporary folders.
    setenv("HOME", (root + "/home").constData(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/config").constData(), 1);
    setenv("XDG_DATA_HOME", (root + "/data").constData(), 1);
    setenv("XDG_CACHE_HOME", (root + "/cache").constData(), 1);
    DngFixture::Options o;
    o.photo = QImage(QStringLiteral(LMV_TESTDATA_DIR "/photos/coffee.png")).scaled(kWidth, kHeight);
    o.width = kWidth;
    o.height = kHeight;
    // Without margins and with a crop equal to the full size, all 24,000,000 samples belong to the
    // visible image.
    o.marginLeft = o.marginTop = o.marginRight = o.marginBottom = 0;
    o.cropX = o.cropY = 0;
    o.cropWidth = kWidth;
    o.cropHeight = kHeight;
    o.model = QStringLiteral("X2");
    o.preview = false;
    o.xmp = QByteArray("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                       "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"/></x:xmpmeta>");
    DngFixture::Result r;
    // The write is tested first, so the library is not even loaded when the DNG could not be
    // written.
    if (!DngFixture::write(dngPath(), o, r) || !library())
        return false;
    const std::wstring support = QStringLiteral(LMV_STAGE_LIB_DIR "/supportfiles").toStdWString();
    const std::wstring user = (folder()->path() + QStringLiteral("/raw")).toStdWString();
    // The library's own success flag becomes the result of prepare. The same folder serves as
    // second and third argument.
    return fn<bool (*)(const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*)>("dorrinInitLibraryExW")(
        support.c_str(), user.c_str(), user.c_str(), nullptr);
}

// The wide string is a temporary that lives until the call returns. The handle is null on failure
// and otherwise has to go to close.
DorrinImageHandle* open()
{
    return fn<DorrinImageHandle* (*)(const wchar_t*)>("dorrinOpenFileW")(dngPath().toStdWString().c_str());
}

void close(DorrinImageHandle* h) { fn<void (*)(DorrinImageHandle*)>("dorrinCloseFile")(h); }

void BM_OpenDng(benchmark::State& state)
{
    for (auto _ : state) {
        DorrinImageHandle* h = open();
        if (!h) {
            state.SkipWithError("the DNG did not open");
            return;
        }
        close(h);
    }
    state.counters["s/MP"] = benchmark::Counter(kMegapixels, benchmark::Counter::kIsIterationInvariantRate |
                                                                 benchmark::Counter::kInvert);
}
BENCHMARK(BM_OpenDng)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each iteration opens the file afresh, so every tile is rendered, then copied out.
void BM_OpenAndDeliverFinal(benchmark::State& state)
{
    // Six bytes per pixel, 144,000,000 in all, reserved outside the loop. The resize inside does
    // not allocate again as long as the reported size is no larger.
    std::vector<unsigned char> buffer(size_t(kWidth) * kHeight * 6);
    for (auto _ : state) {
        DorrinImageHandle* h = open();
        if (!h || !fn<bool (*)(DorrinImageHandle*)>("dorrinPrepareFinalImage")(h)) {
            state.SkipWithError("the DNG did not develop");
            return;
        }
        const int w = fn<int32_t (*)(DorrinImageHandle*)>("dorrinGetImageWidth")(h);
        const int ht = fn<int32_t (*)(DorrinImageHandle*)>("dorrinGetImageHeight")(h);
        buffer.resize(size_t(w) * size_t(ht) * 6);
        // Describes interleaved 16-bit pixels: rows w * 6 bytes apart, pixels 6 apart, and
        // channels starting at bytes 0, 2 and 4. With w = 6000, pixel 2 of row 1 starts at 36,012
        // and its other channels at 36,014 and 36,016.
        DorrinRowTransfer t{w * 6, 6, 0, ht, buffer.data(), buffer.data() + 2, buffer.data() + 4, 16};
        if (!fn<bool (*)(DorrinImageHandle*, const DorrinRowTransfer*)>("dorrinDeliverImage")(h, &t)) {
            state.SkipWithError("the delivery failed");
            return;
        }
        benchmark::DoNotOptimize(buffer.data());
        close(h);
    }
    // Seconds per megapixel: 3 iterations in 3.6 s are 72 MP at 20 MP/s, reported as 0.05.
    state.counters["s/MP"] = benchmark::Counter(kMegapixels, benchmark::Counter::kIsIterationInvariantRate |
                                                                 benchmark::Counter::kInvert);
}
// A fixed count replaces the benchmark library's own choice of how often to repeat.
BENCHMARK(BM_OpenAndDeliverFinal)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarks(argc, argv,
                         "Opening a 24-megapixel DNG through the staged raw library and delivering its final image.",
                         prepare);
}

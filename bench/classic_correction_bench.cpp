// The raw library's noise removal and older correction, per megapixel: a noise profile measured
// and removed through the library's noise binding on a 12-megapixel noisy image (the buffer the
// noise step hands the library), and the older statistics and correction on 24 megapixels.
#include "BenchMain.h"

#include "Asset/AutoNoiseProfileAsset.h"
#include "Globals/Globals.h"
#include "Asset/LumivantClassic.h"
#include "Asset/NoiseLibrary.h"

#include <QCoreApplication>

#include <cmath>
#include <random>
#include <vector>

namespace {

// Smooth waves with a different pattern per channel, plus normal noise with a deviation of 2,048,
// which is 8 steps of an 8-bit scale. The fixed seed repeats the same image for each run of the
// program.
std::vector<LmvNPixel> noisyImage(int w, int h)
{
    std::vector<LmvNPixel> px(size_t(w) * h);
    std::mt19937 gen(3);
    std::normal_distribution<float> n(0.0f, 8.0f * 256);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The clamp must come before the cast, because converting a float outside the range of
            // uint16_t is undefined.
            auto v = [&](float base) { return uint16_t(std::max(0.0f, std::min(65535.0f, base + n(gen)))); };
            // A braced list is evaluated from left to right, so the random draws go to the
            // channels in a fixed order. Without noise the values stay between 17,000 and 42,000,
            // so clipping is very rare.
            px[size_t(y) * w + x] = LmvNPixel{v(30000 + 12000 * std::sin(x * 0.004f)), v(28000 + 9000 * std::cos(y * 0.003f)),
                                              v(25000 + 8000 * std::sin((x + y) * 0.002f))};
        }
    return px;
}

void NoiseMeasureAndRemove12MP(benchmark::State& state)
{
    const int w = 4000, h = 3000;
    const std::vector<LmvNPixel> source = noisyImage(w, h);
    for (auto _ : state) {
        state.PauseTiming();
        // The filter is given this one image buffer to work on, so each run starts from a fresh
        // noisy copy. The 72 MB copy is made while the clock is stopped.
        std::vector<LmvNPixel> image = source;
        state.ResumeTiming();
        LMVNParams params{};
        params.iISO = -1;
        NoiseLibraryEntries::setDefaults()(&params, 0);
        LMVNProfile profile{};
        // Rows are 6 * w = 24,000 bytes long, three 16-bit channels per pixel. The profile filled
        // here is the one filterImage takes below, so measuring must come first.
        NoiseLibraryEntries::measureProfile()(&params, reinterpret_cast<unsigned char*>(image.data()), kNoiseFlags16,
                                              w, h, 6 * w, nullptr, nullptr, &profile);
        // Set after setDefaults, so that the defaults cannot replace these two values.
        params.iStrength = 60;
        params.iDetail = 10;
        NoiseLibraryEntries::filterImage()(&params, 0, reinterpret_cast<unsigned char*>(image.data()), kNoiseFlags16,
                                           w, h, w * h * 3 / 1e6, 6 * w, nullptr, nullptr, &profile);
    }
    // The inverted rate is time divided by amount: 2 iterations in 6 seconds give 6 / (2 x 12) =
    // 0.25 s per megapixel. The 12.0 must follow w and h.
    state.counters["s_per_MP"] = benchmark::Counter(double(state.iterations()) * 12.0,
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void StatisticsAndCorrection24MP(benchmark::State& state)
{
    const int w = 6000, h = 4000;
    const std::vector<LmvNPixel> source = noisyImage(w, h);
    // The older interface gets its samples interleaved with blue first and red last, so the
    // channels are reordered once, outside the timing.
    std::vector<uint16_t> interleaved(size_t(w) * h * 3);
    for (size_t i = 0; i < source.size(); ++i) {
        interleaved[3 * i + 2] = source[i].red;
        interleaved[3 * i + 1] = source[i].green;
        interleaved[3 * i] = source[i].blue;
    }
    lvclassic::LUMIVANTIMAGEBLOB blob{interleaved.data(), 1, h, w, w * 6};
    std::vector<uint16_t> planes[3];
    for (auto& p : planes)
        p.resize(size_t(w) * h);
    // The transfer holds raw pointers into the planes, so these must be sized before and not
    // resized afterwards. A row takes w * 2 bytes here, against w * 6 in the interleaved input.
    lvclassic::LumivantImageTransfer out{1, w, h, w * 2, 2, reinterpret_cast<uint8_t*>(planes[0].data()),
                                         reinterpret_cast<uint8_t*>(planes[1].data()),
                                         reinterpret_cast<uint8_t*>(planes[2].data())};
    for (auto _ : state) {
        // The statistics are computed anew in each run, handed to the correction and freed after
        // it, so both stages are timed together.
        lvclassic::LVIMAGEPARAM* r = lvclassic::CalcImageBlobParam(&blob, nullptr, nullptr);
        int strength = 0;
        lvclassic::ApplyImageBlobParam(&out, &blob, r, 0, 0, 1.0f, 1.0f, 1, 3, 1.0f, 1, 5, 1, 1, 65, &strength, 1,
                                       0.95f, lvclassic::kContrastMode1, 12, lvclassic::kBiasNone, 1.0f, 1, 0.5f, 0,
                                       lvclassic::kSkinTone0, 0.75f, 0, lvclassic::kDcfMode0, 0, nullptr, nullptr);
        lvclassic::FreeImageParam(r);
    }
    state.counters["s_per_MP"] = benchmark::Counter(double(state.iterations()) * 24.0,
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(NoiseMeasureAndRemove12MP)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(StatisticsAndCorrection24MP)->Unit(benchmark::kMillisecond)->Iterations(2);

// Sets up the application and globals that the library code runs with, creating each just if
// absent. The application is never deleted and holds on to argc and argv, hence the statics.
bool prepare()
{
    static int argc = 1;
    static char name[] = "classic-correction-bench";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
    if (!globals)
        globals = new Globals;
    // The benchmark calls the binding's function pointers without checking them, so a missing
    // library has to be reported here.
    return NoiseLibraryEntries::handle() != nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarks(argc, argv, "Noise removal through the binding and the older correction, per megapixel.",
                         prepare);
}

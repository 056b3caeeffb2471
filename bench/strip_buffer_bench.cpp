// A 24-megapixel 16-bit sensor image (6,000 x 4,000 samples) written and read row by row
// through the strip-buffered cursor (seekSpan, the plain row pointer, available) and through
// one plain array, in MB/s.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Utilities/Image/BufferedPointer.h"

namespace {

constexpr int kWidth = 6000, kHeight = 4000;
// One pass over the image is 6,000 x 4,000 x 2 = 48,000,000 bytes.
constexpr int64_t kBytes = int64_t(kWidth) * kHeight * 2;

void BM_StripBufferRows(benchmark::State& state)
{
    TBufferedPointer<unsigned short> samples;
    // The second argument is the row length, which lets seekSpan(y) below address whole rows by
    // their number.
    samples.allocate((unsigned long)kWidth * kHeight, kWidth);
    MemoryBufferPtrImpl<unsigned short> cursor(samples);
    uint64_t sum = 0;
    for (auto _ : state) {
        for (int y = 0; y < kHeight; ++y) {
            cursor.seekSpan((unsigned long)y);
            unsigned short* row = cursor;
            // row is a bare pointer, so row[x] is valid up to kWidth - 1 only while the whole row
            // lies in one strip.
            if (cursor.available() < kWidth)
                state.SkipWithError("a row straddles two strips");
            for (int x = 0; x < kWidth; ++x)
                row[x] = uint16_t(x + y);
        }
        // One pass adds up to 119,976,000,000, far past 32 bits, hence the 64-bit sum.
        for (int y = 0; y < kHeight; ++y) {
            cursor.seekSpan((unsigned long)y);
            const unsigned short* row = cursor;
            for (int x = 0; x < kWidth; ++x)
                sum += row[x];
        }
    }
    // Using the sum keeps the compiler from dropping the read loop as dead code.
    benchmark::DoNotOptimize(sum);
    // Times 2 because each iteration both writes and reads the image, 96,000,000 bytes in all.
    state.SetBytesProcessed(state.iterations() * kBytes * 2);
}
BENCHMARK(BM_StripBufferRows)->Unit(benchmark::kMillisecond);

void BM_PlainArrayRows(benchmark::State& state)
{
    // The vector zeroes its elements here, so that first touch of the memory stays out of the
    // timed loop.
    std::vector<unsigned short> samples(size_t(kWidth) * kHeight);
    uint64_t sum = 0;
    for (auto _ : state) {
        for (int y = 0; y < kHeight; ++y) {
            unsigned short* row = samples.data() + size_t(y) * kWidth;
            for (int x = 0; x < kWidth; ++x)
                row[x] = uint16_t(x + y);
        }
        for (int y = 0; y < kHeight; ++y) {
            const unsigned short* row = samples.data() + size_t(y) * kWidth;
            for (int x = 0; x < kWidth; ++x)
                sum += row[x];
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetBytesProcessed(state.iterations() * kBytes * 2);
}
BENCHMARK(BM_PlainArrayRows)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

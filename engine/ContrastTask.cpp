// Splitting the 16-bit smoothing over threads: rows in horizontal bands, then (after every band is
// joined) columns in vertical bands whose widths are multiples of four. Each thread writes only its
// own band, so no lock is needed.
#include "ContrastTask.h"

#include <pthread.h>

#include <cstdlib>

#include "Contrast.h"
#include "SimpleThread.h"
#include "WorkPool.h"

namespace {

struct L1NormBand {
    pthread_t thread;
    int index;
    int16_t* plane;
    int width;  // columns of the band (vertical) or of the plane (horizontal)
    int rows;
    const uint16_t* table;
    float a;
    int first;  // first row (horizontal) or first column (vertical)
    int stride;
};

void* HorizontalBand(void* p)
{
    auto* b = static_cast<L1NormBand*>(p);
    L1NormFilter16H(b->plane, b->width, b->rows, b->table, b->a, b->first, b->stride);
    return nullptr;
}

void* VerticalBand(void* p)
{
    auto* b = static_cast<L1NormBand*>(p);
    L1NormFilter16V(b->plane, b->width, b->rows, b->table, b->a, b->first, b->stride);
    return nullptr;
}

// Runs every band, the first on the calling thread; a band whose thread cannot be had runs there
// too, so the smoothing never depends on how many threads could be had.
void RunBands(L1NormBand* bands, int n, void* (*work)(void*))
{
    LmvWorkJobs(n, [&](int i) { work(&bands[i]); });
}

// Bands of at least this many rows or columns: shorter ones cost more to hand out than they take.
constexpr int kLeastBand = 32;
constexpr int kMostBands = 64;

}  // namespace

void L1NormTask::DoL1NormTasks(void* plane, int width, int height, int stride, const void* table, float a,
                               int dataType, int maxThreads)
{
    DoL1NormTasksOn(plane, width, height, stride, table, a, dataType, maxThreads, WorkerThread::NumCores());
}

void L1NormTask::DoL1NormTasksOn(void* plane, int width, int height, int stride, const void* table, float a,
                                 int dataType, int maxThreads, int cores)
{
    // Every row, then every column, is smoothed alone: the bands change no value, so a caller with
    // threads to spare gives as many as the machine has.
    int n = cores;
    if (n > maxThreads) n = maxThreads;
    if (n > kMostBands) n = kMostBands;
    if (n > height / kLeastBand) n = height / kLeastBand;
    if (n > width / kLeastBand) n = width / kLeastBand;
    if (n < 1) n = 1;
    const auto* q15 = static_cast<const uint16_t*>(table);

    // Without room for the band records the plane is smoothed in one piece: the same values.
    auto* bands = n > 1 && height >= 256 && width >= 256 && dataType == kSigned16
                      ? static_cast<L1NormBand*>(calloc((size_t)n, sizeof(L1NormBand)))
                      : nullptr;
    if (bands) {
        auto* p16 = static_cast<int16_t*>(plane);
        const int rowsPer = height / n;
        for (int i = 0; i < n; ++i) {
            bands[i] = L1NormBand{pthread_t(), i, p16, width, i == n - 1 ? height - (n - 1) * rowsPer : rowsPer,
                                  q15, a, i * rowsPer, stride};
        }
        RunBands(bands, n, HorizontalBand);

        int c = ((width / n + 3) / 4) * 4;
        if ((n - 1) * c >= width)
            c = width / n;
        for (int i = 0; i < n; ++i) {
            bands[i] = L1NormBand{pthread_t(), i, p16, i == n - 1 ? width - (n - 1) * c : c, height, q15, a, i * c,
                                  stride};
        }
        RunBands(bands, n, VerticalBand);
        free(bands);
        return;
    }

    switch (dataType) {
    case kUnsigned8:
        L1NormFilter88(static_cast<uint8_t*>(plane), width, height, q15, a);
        break;
    case kSigned8:
        if (width >= 2) L1NormFilter8HSigned(static_cast<int8_t*>(plane), width, height, q15, a, 0, stride);
        L1NormFilter8VSigned(static_cast<int8_t*>(plane), width, height, q15, a, 0, stride);
        break;
    case kSigned16:
        L1NormFilter16H(static_cast<int16_t*>(plane), width, height, q15, a, 0, stride);
        L1NormFilter16V(static_cast<int16_t*>(plane), width, height, q15, a, 0, stride);
        break;
    default:
        L1NormFilterF(static_cast<float*>(plane), width, height, static_cast<const float*>(table), a);
        break;
    }
}

void L1NormHTask::Run()
{
    switch (dataType) {
    case L1NormTask::kUnsigned8:
        L1NormFilter8H(static_cast<uint8_t*>(plane), width, rows, table, a, firstRow, stride);
        break;
    case L1NormTask::kSigned8:
        L1NormFilter8HSigned(static_cast<int8_t*>(plane), width, rows, table, a, firstRow, stride);
        break;
    case L1NormTask::kSigned16:
        L1NormFilter16H(static_cast<int16_t*>(plane), width, rows, table, a, firstRow, stride);
        break;
    default:
        break;
    }
}

void L1NormVTask::Run()
{
    switch (dataType) {
    case L1NormTask::kUnsigned8:
        L1NormFilter8V(static_cast<uint8_t*>(plane), width, rows, table, a, firstColumn, stride);
        break;
    case L1NormTask::kSigned8:
        L1NormFilter8VSigned(static_cast<int8_t*>(plane), width, rows, table, a, firstColumn, stride);
        break;
    case L1NormTask::kSigned16:
        L1NormFilter16V(static_cast<int16_t*>(plane), width, rows, table, a, firstColumn, stride);
        break;
    default:
        break;
    }
}

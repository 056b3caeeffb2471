// Running the local-contrast smoothing over up to four threads.
#pragma once

#include <cstdint>

#include "LMV.h"
#include "WorkerThread.h"

class LMV_API L1NormTask {
public:
    enum DataType { kUnsigned8 = 0, kSigned8 = 1, kSigned16 = 2, kFloat = 3 };

    // Smooths the plane in place, rows then columns. `table` is Q15 (uint16_t) for the integer
    // types and float for kFloat. 16-bit planes of at least 256 x 256 are split over up to
    // min(4, cores, maxThreads) threads; everything else runs on the calling thread.
    static void DoL1NormTasks(void* plane, int width, int height, int stride, const void* table, float a,
                              int dataType, int maxThreads);
    // The same with the thread count given (tests): `cores` stands in for the processor count.
    static void DoL1NormTasksOn(void* plane, int width, int height, int stride, const void* table, float a,
                                int dataType, int maxThreads, int cores);
};

// Band tasks for worker-thread objects (8-bit and 16-bit band passes; the float type does nothing).
class LMV_API L1NormHTask : public ThreadTask {
public:
    void Run() override;
    void* plane = nullptr;
    const uint16_t* table = nullptr;
    int width = 0, rows = 0, stride = 0;
    float a = 0.0f;
    int dataType = 0;
    int firstRow = 0;
};

class LMV_API L1NormVTask : public ThreadTask {
public:
    void Run() override;
    void* plane = nullptr;
    const uint16_t* table = nullptr;
    int width = 0, rows = 0, stride = 0;
    float a = 0.0f;
    int dataType = 0;
    int firstColumn = 0;
};

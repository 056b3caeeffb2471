// How many threads a full-frame step of the engine may use when it runs threaded: the machine's
// cores, or LMV_THREADS (1 to 256) to hold the count. Read each time: a test may change it.
#pragma once

#include <cstdlib>
#include <thread>

inline int LmvWorkThreads()
{
    if (const char* text = std::getenv("LMV_THREADS")) {
        char* end = nullptr;
        const long n = std::strtol(text, &end, 10);
        if (end != text && *end == '\0' && n >= 1 && n <= 256)
            return static_cast<int>(n);
    }
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : static_cast<int>(cores > 256 ? 256 : cores);
}

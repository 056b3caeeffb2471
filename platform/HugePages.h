// Large working buffers that are allocated for one step and written whole: advised onto huge
// pages, they fault once per 2 MiB instead of once per 4 KiB. Only the whole pages inside the
// buffer are advised; the kernel may still decline, which changes nothing but the speed.
#pragma once

#include <cstddef>
#include <cstdint>

#include <sys/mman.h>

inline void adviseHugePages(void* buffer, size_t bytes)
{
    constexpr size_t kWorthIt = size_t(8) << 20;
    constexpr uintptr_t kPage = 4096;
    if (!buffer || bytes < kWorthIt)
        return;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(buffer) + kPage - 1) & ~(kPage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(buffer) + bytes) & ~(kPage - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

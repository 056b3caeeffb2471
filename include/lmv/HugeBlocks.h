// Frame-sized blocks straight from the kernel, in 2 MB-aligned runs that the pool can cut and move
// in whole huge pages. They are not advised for huge pages: on a machine whose free memory has
// been handed back to its host, a fresh huge page costs some five times the clearing of its small
// pages (a 24 MP frame 190-330 ms on one thread against 40-50 ms), and a process that starts
// after another used much memory meets exactly that; the system's own setting still applies.
// Smaller blocks go to operator new. The two sides decide by the size alone, so a block is always
// freed the way it was made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include <sys/mman.h>

namespace lmv {

constexpr std::size_t kHugePage = std::size_t(2) << 20;
constexpr std::size_t kMappedBlockFrom = 4 * kHugePage;

inline std::size_t mappedBlockLength(std::size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }

// Throws std::bad_alloc when the memory is not there.
inline void* allocateBlock(std::size_t bytes)
{
    if (bytes < kMappedBlockFrom)
        return ::operator new(bytes);
    const std::size_t length = mappedBlockLength(bytes);
    if (length < bytes || length + kHugePage < length)
        throw std::bad_alloc();
    // One huge page more than asked, its ends cut off so that the block starts on a huge page.
    void* mapped = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    char* base = static_cast<char*>(mapped);
    char* start = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(base) + kHugePage - 1) & ~(kHugePage - 1));
    if (start > base)
        munmap(base, std::size_t(start - base));
    const std::size_t tail = std::size_t(base + length + kHugePage - (start + length));
    if (tail)
        munmap(start + length, tail);
    return start;
}

inline void releaseBlock(void* p, std::size_t bytes) noexcept
{
    if (!p)
        return;
    if (bytes < kMappedBlockFrom)
        ::operator delete(p);
    else
        munmap(p, mappedBlockLength(bytes));
}

}  // namespace lmv

// Frame-sized blocks straight from the kernel, in 2 MB-aligned runs that may be backed by huge
// pages: a 24 MP frame in small pages takes some 18,000 page faults on first touch, a cost that
// shows beside the decode itself. Smaller blocks go to operator new. The two sides decide by the
// size alone, so a block is always freed the way it was made.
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
    // Advice only: where huge pages are off or none is free, the block has small pages.
    madvise(start, length, MADV_HUGEPAGE);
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

// For a block that came from elsewhere (malloc, a library) and is written whole soon after: only
// the whole small pages inside it are advised, and the kernel may still decline.
inline void adviseHugePages(void* block, std::size_t bytes)
{
    constexpr std::uintptr_t kSmallPage = 4096;
    if (!block || bytes < kMappedBlockFrom)
        return;
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(block) + kSmallPage - 1) & ~(kSmallPage - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(block) + bytes) & ~(kSmallPage - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

}  // namespace lmv

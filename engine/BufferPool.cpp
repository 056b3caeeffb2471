#include "BufferPool.h"

#include "lmv/HugeBlocks.h"

#include <sys/mman.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>
#include <new>
#include <vector>

namespace {

// Smaller blocks come from the allocator's own free lists. Large blocks are mappings of whole
// huge-page lengths, so that kept ones can be cut and moved together; a block of kept pages takes
// no page fault at all.
constexpr size_t kSmallest = size_t(8) << 20;
static_assert(kSmallest >= lmv::kMappedBlockFrom, "every kept block is a mapped one");
constexpr size_t kPage = lmv::kHugePage;

// The steps of a photograph take blocks of several sizes (the decoded frame, the analysis's YUV
// copy, the noise strips' scratch, the sharpening's blurred copy), and the next photograph the
// same again. The pages given back are kept, whatever the size of the block they were: a request
// takes kept pages first (a piece of a larger kept block, or smaller blocks moved together by the
// kernel into one range, their contents never copied), and only what they lack is fresh memory
// that the kernel clears. While blocks are out, up to twice the largest block of this run of
// requests (or of the one before) is kept. A run ends when every block is back (between
// photographs): then what is kept is cut to twice the largest block of the smaller of the last
// two runs, so that one large photograph among smaller ones leaves no more behind than the next
// of them uses, and a batch of one size keeps all its pages.
constexpr size_t kKeptLargest = 2;

// The C library's heap: blocks below kHeapMappedFrom come from it, and up to kHeapKeptFree of its
// free memory stays resident (at its top, and between small photographs).
constexpr size_t kHeapMappedFrom = lmv::kMappedBlockFrom;
constexpr size_t kHeapKeptFree = size_t(64) << 20;

struct Piece {
    char* at;
    size_t length;  // whole huge pages
};

struct Pool {
    std::mutex lock;
    std::map<void*, size_t> sizes;  // every block handed out, by its capacity
    std::vector<Piece> kept;        // the free pages, the ones given back longest ago first
    size_t keptBytes = 0;
    size_t current = 0;   // the largest block handed out since every block was last back
    size_t previous = 0;  // the same of the run before (0: none)
    bool sinceTrim = false;  // a block handed out since the heap was last trimmed
};

// Marks a block of `capacity` handed out, a new run starting when none was out.
void handOut(Pool& p, void* block, size_t capacity)
{
    if (p.sizes.empty() && p.current) {
        p.previous = p.current;
        p.current = 0;
    }
    p.sizes[block] = capacity;
    p.current = std::max(p.current, capacity);
    p.sinceTrim = true;
}

// What may stay kept now.
size_t keptLimit(const Pool& p)
{
    const size_t before = p.previous ? p.previous : p.current;
    return kKeptLargest * (p.sizes.empty() ? std::min(p.current, before) : std::max(p.current, before));
}

Pool& pool()
{
    static Pool* p = new Pool;  // never destroyed: workers may give blocks back at exit
    return *p;
}

std::atomic<bool>& keepHeap()
{
    static std::atomic<bool> keep{false};
    return keep;
}

// Moves `length` bytes of kept pages from `from` to `to` (both huge-page aligned): the kernel
// moves the pages, their contents are not copied. False when it would not.
bool movePages(char* from, size_t length, char* to)
{
    return mremap(from, length, length, MREMAP_MAYMOVE | MREMAP_FIXED, to) != MAP_FAILED;
}

}  // namespace

void* LmvBufferTake(size_t bytes)
{
    if (bytes < kSmallest)
        return std::malloc(bytes ? bytes : 1);
    Pool& p = pool();
    // The block's capacity is all of its mapping: a frame a few rows or columns larger than the
    // last one still fits it.
    const size_t capacity = lmv::mappedBlockLength(bytes);
    if (capacity < bytes)
        return nullptr;
    std::unique_lock<std::mutex> guard(p.lock);
    // A kept piece large enough: the smallest one, its rest kept.
    auto best = p.kept.end();
    for (auto it = p.kept.begin(); it != p.kept.end(); ++it)
        if (it->length >= capacity && (best == p.kept.end() || it->length < best->length))
            best = it;
    if (best != p.kept.end()) {
        char* block = best->at;
        if (best->length > capacity) {
            best->at += capacity;
            best->length -= capacity;
        } else {
            p.kept.erase(best);
        }
        p.keptBytes -= capacity;
        handOut(p, block, capacity);
        return block;
    }
    // A fresh range, as much of it as there are kept pages made of them.
    char* block = nullptr;
    guard.unlock();
    try {
        block = static_cast<char*>(lmv::allocateBlock(capacity));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    guard.lock();
    size_t filled = 0;
    while (filled < capacity && !p.kept.empty()) {
        Piece& piece = p.kept.back();  // the ones given back last are likelier still in the caches
        const size_t n = std::min(piece.length, capacity - filled);
        if (!movePages(piece.at, n, block + filled))
            break;  // the rest stays fresh: the block is whole either way
        filled += n;
        p.keptBytes -= n;
        if (n == piece.length) {
            p.kept.pop_back();
        } else {
            piece.at += n;
            piece.length -= n;
        }
    }
    handOut(p, block, capacity);
    return block;
}

void LmvBufferGive(void* block, size_t bytes)
{
    if (!block)
        return;
    if (bytes < kSmallest) {
        std::free(block);
        return;
    }
    Pool& p = pool();
    std::vector<Piece> dropped;
    {
        std::lock_guard<std::mutex> guard(p.lock);
        const auto known = p.sizes.find(block);
        if (known == p.sizes.end()) {
            // Not one of this pool's: freed the way a block of that size is made.
            dropped.push_back({static_cast<char*>(block), lmv::mappedBlockLength(bytes)});
        } else {
            p.kept.push_back({static_cast<char*>(block), known->second});
            p.keptBytes += known->second;
            p.sizes.erase(known);
            // Beyond the limit the oldest pages go back to the kernel, a piece at a time.
            const size_t limit = keptLimit(p);
            while (p.keptBytes > limit && !p.kept.empty()) {
                Piece& oldest = p.kept.front();
                const size_t over = (p.keptBytes - limit + kPage - 1) / kPage * kPage;
                if (over < oldest.length) {
                    dropped.push_back({oldest.at + oldest.length - over, over});
                    oldest.length -= over;
                    p.keptBytes -= over;
                } else {
                    dropped.push_back(oldest);
                    p.keptBytes -= oldest.length;
                    p.kept.erase(p.kept.begin());
                }
            }
        }
    }
    for (const Piece& d : dropped)
        munmap(d.at, d.length);
}

void LmvBufferDrop()
{
    Pool& p = pool();
    std::vector<Piece> all;
    {
        std::lock_guard<std::mutex> guard(p.lock);
        all.swap(p.kept);
        p.keptBytes = 0;
        p.previous = 0;
        p.current = 0;
        for (const auto& s : p.sizes)
            p.current = std::max(p.current, s.second);
    }
    for (const Piece& d : all)
        munmap(d.at, d.length);
}

// Threads that come and go would each get an arena of their own (up to eight a core), and what an
// arena's threads free stays in it for that arena alone: the face detection's and the analysis's
// full-size planes of each photograph then lay freed in the arenas of several threads at once, and
// a session held some 80 MiB more at its peak than a photograph needs. One arena for all threads
// reuses what any of them freed; the frame-sized blocks come from the pool, the engine's threads
// allocate little else. It holds for the arenas made after it.
// The allocator's own thresholds move with what it sees: a block above the mapping threshold is a
// mapping of its own, fresh pages every time, until one such is freed and the threshold rises to
// it; and a free that leaves more than twice that threshold at the heap's top hands it back. A
// small photograph's planes and copies (a few MiB each) were fresh pages in every step of every
// photograph: a 1 MP request took some 5,600 page faults, a tenth of its processor time. Fixed,
// every block below the pool's size is the heap's and every larger one a mapping of its own, as
// the pool's are (the heap then holds no frame of a large photograph between its steps).
void LmvTuneAllocator()
{
#ifdef __GLIBC__
    static std::once_flag once;
    std::call_once(once, [] {
        mallopt(M_ARENA_MAX, 1);
        mallopt(M_MMAP_THRESHOLD, int(kHeapMappedFrom));
        mallopt(M_TRIM_THRESHOLD, int(kHeapKeptFree));
    });
#endif
}

// The one arena's free pages stay resident after a photograph: its steps take and free small
// blocks by the thousand (rows, bands, tables), and a block still in use above them keeps the
// allocator from returning any: in a session, 50 to 90 MiB after a few photographs of 24 MP.
// What a small photograph leaves free (its save said so, and none of its blocks was the pool's),
// up to the heap's own trim threshold, is what the next one takes again: kept, those pages cost
// the next photograph no fault and no clearing. After a larger one they would only add to the
// peak of the next, whose frames come from the pool.
void LmvKeepHeapForNext() { keepHeap().store(true); }

void LmvTrimAllocator()
{
#ifdef __GLIBC__
    const bool keep = keepHeap().exchange(false);
    bool large;
    {
        Pool& p = pool();
        std::lock_guard<std::mutex> guard(p.lock);
        large = p.sinceTrim;
        p.sinceTrim = false;
    }
    if (!keep || large || mallinfo2().fordblks > kHeapKeptFree)
        malloc_trim(0);
#endif
}

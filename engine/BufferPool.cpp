#include "BufferPool.h"

#include "lmv/HugeBlocks.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <new>
#include <vector>

namespace {

// Smaller blocks come from the allocator's own free lists; two blocks cover the frame-sized
// steps that follow one another (the noise strips, then the sharpening's blurred copy). Kept
// blocks are mapped on huge pages where the kernel has them: a frame is then some fifty page
// faults when it is first touched instead of twenty thousand.
constexpr size_t kSmallest = size_t(8) << 20;
constexpr size_t kKept = 2;
static_assert(kSmallest >= lmv::kMappedBlockFrom, "every kept block is a mapped one");

struct Pool {
    std::mutex lock;
    std::map<void*, size_t> sizes;  // every block handed out or kept, by its capacity
    std::vector<void*> kept;        // the free ones, oldest first
};

Pool& pool()
{
    static Pool* p = new Pool;  // never destroyed: workers may give blocks back at exit
    return *p;
}

}  // namespace

void* LmvBufferTake(size_t bytes)
{
    if (bytes < kSmallest)
        return std::malloc(bytes ? bytes : 1);
    Pool& p = pool();
    std::vector<std::pair<void*, size_t>> unfit;
    {
        std::lock_guard<std::mutex> guard(p.lock);
        for (auto it = p.kept.begin(); it != p.kept.end(); ++it) {
            const size_t capacity = p.sizes[*it];
            if (capacity >= bytes && capacity - bytes <= bytes / 8) {
                void* block = *it;
                p.kept.erase(it);
                return block;
            }
        }
        // None fits: the steps of a photograph take their blocks one after another, so the kept
        // ones of another size would only lie idle beside the new block. They go first.
        for (void* b : p.kept) {
            unfit.emplace_back(b, p.sizes[b]);
            p.sizes.erase(b);
        }
        p.kept.clear();
    }
    for (const auto& b : unfit)
        lmv::releaseBlock(b.first, b.second);
    void* block = nullptr;
    try {
        block = lmv::allocateBlock(bytes);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    std::lock_guard<std::mutex> guard(p.lock);
    p.sizes[block] = bytes;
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
    void* dropped = nullptr;
    size_t droppedBytes = 0;
    {
        std::lock_guard<std::mutex> guard(p.lock);
        p.kept.push_back(block);
        if (p.kept.size() > kKept) {
            dropped = p.kept.front();
            p.kept.erase(p.kept.begin());
            droppedBytes = p.sizes[dropped];
            p.sizes.erase(dropped);
        }
    }
    lmv::releaseBlock(dropped, droppedBytes);
}

void LmvBufferDrop()
{
    Pool& p = pool();
    std::vector<std::pair<void*, size_t>> all;
    {
        std::lock_guard<std::mutex> guard(p.lock);
        for (void* b : p.kept) {
            all.emplace_back(b, p.sizes[b]);
            p.sizes.erase(b);
        }
        p.kept.clear();
    }
    for (const auto& b : all)
        lmv::releaseBlock(b.first, b.second);
}

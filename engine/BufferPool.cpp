#include "BufferPool.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>

namespace {

// Smaller blocks come from the allocator's own free lists; two blocks cover the frame-sized
// steps that follow one another (the noise strips, then the sharpening's blurred copy).
constexpr size_t kSmallest = size_t(8) << 20;
constexpr size_t kKept = 2;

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
    }
    void* block = std::malloc(bytes);
    if (block) {
        std::lock_guard<std::mutex> guard(p.lock);
        p.sizes[block] = bytes;
    }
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
    {
        std::lock_guard<std::mutex> guard(p.lock);
        p.kept.push_back(block);
        if (p.kept.size() > kKept) {
            dropped = p.kept.front();
            p.kept.erase(p.kept.begin());
            p.sizes.erase(dropped);
        }
    }
    std::free(dropped);
}

void LmvBufferDrop()
{
    Pool& p = pool();
    std::vector<void*> all;
    {
        std::lock_guard<std::mutex> guard(p.lock);
        all.swap(p.kept);
        for (void* b : all)
            p.sizes.erase(b);
    }
    for (void* b : all)
        std::free(b);
}

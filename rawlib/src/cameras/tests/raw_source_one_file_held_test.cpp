// A raw source holds the bytes of one file at a time: opening the next lets the last one go
// before it takes memory for the new one, so that reading a large file after another never needs
// room for both.

#include "cameras/LibRawSource.h"
#include "Utilities/Image/BufferedPointer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)

namespace {
// Bytes held in arrays from new[], and the most held since the mark was last set.
std::atomic<long long> g_held{0};
std::atomic<long long> g_most{0};
constexpr size_t kHead = 16; // the block's size, before it, keeping new[]'s alignment

void* take(size_t size)
{
    char* p = static_cast<char*>(std::malloc(size + kHead));
    if (!p)
        return nullptr;
    *reinterpret_cast<size_t*>(p) = size;
    const long long now = g_held += (long long)size;
    long long most = g_most.load();
    while (now > most && !g_most.compare_exchange_weak(most, now)) {
    }
    return p + kHead;
}

void give(void* block)
{
    if (!block)
        return;
    char* p = static_cast<char*>(block) - kHead;
    g_held -= (long long)*reinterpret_cast<size_t*>(p);
    std::free(p);
}
} // namespace

void* operator new[](size_t size)
{
    if (void* p = take(size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return take(size); }
void operator delete[](void* p) noexcept { give(p); }
void operator delete[](void* p, size_t) noexcept { give(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { give(p); }

namespace {

std::unique_ptr<IMemoryBufferPtr<unsigned char>> bufferOf(size_t size, unsigned char fill)
{
    std::vector<unsigned char> bytes(size, fill);
    std::unique_ptr<IMemoryBufferPtr<unsigned char>> b(createNewUint8Buffer());
    b->allocate((unsigned long)size, -1);
    b->seek(0);
    b->copy(bytes.data(), (unsigned long)size);
    b->seek(0);
    return b;
}

} // namespace

TEST(RawSourceOneFileHeld, OpeningABufferLetsTheLastFilesBytesGoFirst)
{
    const size_t size = size_t(16) << 20;
    // Bytes no raw format takes: the source refuses them, but holds them until the next open.
    std::unique_ptr<IMemoryBufferPtr<unsigned char>> first = bufferOf(size, 0x5a), second = bufferOf(size, 0xa5);
    LibRawSource source;
    EXPECT_FALSE(source.openBuffer(*first));
    const long long before = g_held.load();
    g_most = before;
    EXPECT_FALSE(source.openBuffer(*second));
    const long long most = g_most.load(), after = g_held.load();
    EXPECT_LT(most - before, (long long)size / 2) << "both files were held at once";
    EXPECT_LT(after - before, (long long)size / 2) << "the last file's bytes are still held";
}

#endif

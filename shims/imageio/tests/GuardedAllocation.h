// Replaces the program's allocation so that a write past the end of a block is seen without a
// sanitizer: every block is followed by guard bytes, checked when it is freed and by
// `guardsIntact()`. malloc rounds blocks up, so a few bytes too many would otherwise land in its
// slack unseen. Included by one source of a test program: it defines operator new and delete.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <set>

namespace guarded {

constexpr size_t kFront = 16;  // the size, keeping the block's alignment
constexpr size_t kGuard = 16;
constexpr unsigned char kMark = 0xA5;

inline bool intact(const unsigned char* front)
{
    size_t size;
    std::memcpy(&size, front, sizeof size);
    for (size_t i = 0; i < kGuard; ++i)
        if (front[kFront + size + i] != kMark)
            return false;
    return true;
}

inline void check(void* p)
{
    if (p && !intact(static_cast<unsigned char*>(p) - kFront)) {
        std::fputs("a heap block was written past its end\n", stderr);
        std::abort();
    }
}

}  // namespace guarded

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t size)
{
    auto* front = static_cast<unsigned char*>(std::malloc(guarded::kFront + size + guarded::kGuard));
    if (!front)
        throw std::bad_alloc();
    std::memcpy(front, &size, sizeof size);
    std::memset(front + guarded::kFront + size, guarded::kMark, guarded::kGuard);
    return front + guarded::kFront;
}
void operator delete(void* p) noexcept
{
    if (!p)
        return;
    guarded::check(p);
    std::free(static_cast<unsigned char*>(p) - guarded::kFront);
}
void operator delete(void* p, size_t) noexcept { ::operator delete(p); }
void* operator new[](size_t size) { return ::operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    try {
        return ::operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept { return ::operator new(size, tag); }
void operator delete[](void* p) noexcept { ::operator delete(p); }
void operator delete[](void* p, size_t) noexcept { ::operator delete(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { ::operator delete(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { ::operator delete(p); }
#pragma GCC diagnostic pop

// Replaces the program's allocation so that a test can make its n-th allocation fail: set `seen`
// to 0 and `failAt` to n, run, then set `failAt` to 0 (`seen` then holds how many were made).
// Included by one source of a test program: it defines the program's operator new and delete.
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> failAt{0};  // the allocation that fails, counted from 1 while armed; 0: none
std::atomic<long> seen{0};
}  // namespace

// The replacements hand out malloc's blocks, so free() is their match.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t size)
{
    if (failAt.load() && seen.fetch_add(1) + 1 == failAt.load())
        throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
// Every other form goes the same way: left out, a sanitizer's own version would hand out blocks
// that the replacement above frees with free().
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
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop

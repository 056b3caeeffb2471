#pragma once
// A system that refuses new threads, as a busy one does (pthread_create failing with EAGAIN, which
// std::thread turns into std::system_error), for the tests of code that must then do the work in
// the caller or fail with a clear error. The program's own pthread_create is the one every thread
// start of the process calls: include this in one file of a test program only.
//
// Not in sanitizer builds, whose runtime defines pthread_create (nothing is refused there): the
// tests skip themselves where kThreadsCanBeRefused is false.

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr bool kThreadsCanBeRefused = false;
#else
constexpr bool kThreadsCanBeRefused = true;
#endif

namespace {
// Threads that may still start; below 0, any number.
std::atomic<int> g_threadsLeft{-1};
// Thread starts refused so far.
std::atomic<int> g_refused{0};

// While it lives, `started` more threads start and every one after them is refused.
struct RefusedThreadsAfter
{
    explicit RefusedThreadsAfter(int started) { g_threadsLeft = started; }
    ~RefusedThreadsAfter() { g_threadsLeft = -1; }
    RefusedThreadsAfter(const RefusedThreadsAfter&) = delete;
    RefusedThreadsAfter& operator=(const RefusedThreadsAfter&) = delete;
};

// While it lives, every new thread is refused.
struct RefusedThreads : RefusedThreadsAfter
{
    RefusedThreads() : RefusedThreadsAfter(0) {}
};
} // namespace

#if !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
// Exported whatever the program's default visibility, so that the C++ runtime's thread starts
// (from its own library) reach it.
extern "C" __attribute__((visibility("default"))) int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*work)(void*), void* arg)
{
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const Create real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    for (int left = g_threadsLeft.load(); left >= 0;) {
        if (left == 0 || !real) {
            ++g_refused;
            return EAGAIN;
        }
        if (g_threadsLeft.compare_exchange_weak(left, left - 1))
            break;
    }
    return real ? real(thread, attributes, work, arg) : EAGAIN;
}
#endif

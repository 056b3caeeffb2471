// Threads refused as a system out of them refuses them. While a RefusedThreads lives, every new
// thread of the process fails to start (EAGAIN) and the work pool's idle threads are held busy,
// so each piece handed out finds no thread. A program includes this once: it defines
// pthread_create in front of the C library's. Not in sanitizer builds, whose runtime defines it
// (kThreadsCanBeRefused is false there and a RefusedThreads refuses nothing).
#pragma once

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "../WorkPool.h"

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr bool kThreadsCanBeRefused = false;
#else
constexpr bool kThreadsCanBeRefused = true;
#endif

namespace refusedthreads {
inline std::atomic<bool> refusing{false};
}

#if !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*work)(void*), void* arg)
{
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const Create real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    if (refusedthreads::refusing.load() || !real)
        return EAGAIN;
    return real(thread, attributes, work, arg);
}
#endif

class RefusedThreads {
public:
    RefusedThreads()
    {
        if (!kThreadsCanBeRefused)
            return;
        refusedthreads::refusing.store(true);
        // Every idle kept thread is taken by a holder (none can be made now).
        while (LmvWorkIdleThreads() > 0) {
            void* t = LmvWorkStart(&RefusedThreads::hold, this);
            if (!t)
                break;
            held_.push_back(t);
        }
    }
    RefusedThreads(const RefusedThreads&) = delete;
    RefusedThreads& operator=(const RefusedThreads&) = delete;
    ~RefusedThreads()
    {
        refusedthreads::refusing.store(false);
        {
            std::lock_guard<std::mutex> guard(lock_);
            released_ = true;
        }
        release_.notify_all();
        for (void* t : held_)
            LmvWorkWait(t);
    }

private:
    static void* hold(void* self)
    {
        auto* r = static_cast<RefusedThreads*>(self);
        std::unique_lock<std::mutex> guard(r->lock_);
        r->release_.wait(guard, [r] { return r->released_; });
        return nullptr;
    }
    std::mutex lock_;
    std::condition_variable release_;
    bool released_ = false;
    std::vector<void*> held_;
};

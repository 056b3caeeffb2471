// Threads refused as a system out of them refuses them, for code that runs on the work pool:
// while a RefusedPoolThreads lives, every new thread of the process fails to start (the shared
// hook of RefusedThreads.h) and the pool's idle kept threads are held busy, so each piece handed
// out finds no thread. A program includes this once. In sanitizer builds kThreadsCanBeRefused is
// false and a RefusedPoolThreads refuses nothing.
#pragma once

#include "../../rawlib/testsupport/RefusedThreads.h"

#include <condition_variable>
#include <mutex>
#include <vector>

#include "../WorkPool.h"

namespace {  // it holds the anonymous RefusedThreads
class RefusedPoolThreads {
public:
    RefusedPoolThreads()
    {
        if (!kThreadsCanBeRefused)
            return;
        // Every idle kept thread is taken by a holder (none can be made now).
        while (LmvWorkIdleThreads() > 0) {
            void* t = LmvWorkStart(&RefusedPoolThreads::hold, this);
            if (!t)
                break;
            held_.push_back(t);
        }
    }
    RefusedPoolThreads(const RefusedPoolThreads&) = delete;
    RefusedPoolThreads& operator=(const RefusedPoolThreads&) = delete;
    ~RefusedPoolThreads()
    {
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
        auto* r = static_cast<RefusedPoolThreads*>(self);
        std::unique_lock<std::mutex> guard(r->lock_);
        r->release_.wait(guard, [r] { return r->released_; });
        return nullptr;
    }
    RefusedThreads refused_;
    std::mutex lock_;
    std::condition_variable release_;
    bool released_ = false;
    std::vector<void*> held_;
};
}  // namespace

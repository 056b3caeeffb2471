// Threads for the pieces of a step, kept for the next step instead of started for each: in a
// large process a thread's start costs some 60 us on the starting thread, and a photograph's
// steps start a couple of hundred of them one after another.
#pragma once

// Seen outside the engine library: a program that has the pool too (the platform layer's)
// exports it, and the engine's calls then bind to the program's, one pool for the process.
#define LMV_WORK_POOL_API __attribute__((visibility("default")))

extern "C" {

// Runs work(arg) on a thread of its own at once: a kept idle thread, or a new one. Gives the
// ticket LmvWorkWait takes, or null when no thread could be had (work has not run).
LMV_WORK_POOL_API void* LmvWorkStart(void* (*work)(void*), void* arg);

// Waits until the work of a ticket of LmvWorkStart has returned; the ticket is then gone.
LMV_WORK_POOL_API void LmvWorkWait(void* ticket);

// From now on a thread whose work has ended waits for the next instead of ending. Only a
// program calls it: a library that may be unloaded must leave no thread waiting in its code.
LMV_WORK_POOL_API void LmvWorkKeepThreads();

// The threads waiting for work now (for tests).
LMV_WORK_POOL_API int LmvWorkIdleThreads();

// The pieces of work handed to a thread since the process started (for tests: unlike the threads
// started, which a busy machine's timing decides, it is what the steps ask for).
LMV_WORK_POOL_API long LmvWorkHandedOut();
}

#include <cstddef>
#include <new>
#include <utility>
#include <vector>

// Runs job(0) .. job(count - 1): job 0 on the calling thread, each other on a thread of its own;
// one whose thread cannot be had (or all, when the list of pieces cannot be had) runs on the
// calling thread. All have returned on return.
template <typename Job>
void LmvWorkJobs(int count, const Job& job)
{
    struct Piece {
        const Job* job;
        int index;
        static void* run(void* p)
        {
            auto* piece = static_cast<Piece*>(p);
            (*piece->job)(piece->index);
            return nullptr;
        }
    };
    // The started pieces are waited for on every way out: they read the pieces and the job.
    struct Started {
        std::vector<void*> tickets;
        ~Started()
        {
            for (void* t : tickets)
                LmvWorkWait(t);
        }
    };
    if (count <= 0)
        return;
    std::vector<Piece> pieces;
    Started started;
    try {
        pieces.reserve(std::size_t(count));
        started.tickets.reserve(std::size_t(count));
    } catch (const std::bad_alloc&) {
        // No room to hand pieces out: all of them on the calling thread.
        for (int i = 0; i < count; ++i)
            job(i);
        return;
    }
    for (int i = 1; i < count; ++i) {
        pieces.push_back(Piece{&job, i});
        if (void* t = LmvWorkStart(&Piece::run, &pieces.back()))
            started.tickets.push_back(t);
        else
            job(i);
    }
    job(0);
}

#include "LmvWorkThreads.h"

// How many bands a step whose every row is its own cuts [0, height) into: one a work thread,
// none shorter than minRows rows, at least one.
inline int LmvWorkBands(int height, int minRows)
{
    const int most = minRows > 0 ? height / minRows : height;
    const int threads = LmvWorkThreads();
    return most < 1 ? 1 : (most < threads ? most : threads);
}

// Rows [y0, y1) of band i of `bands` over `height` rows.
inline int LmvBandStart(int height, int bands, int i) { return int((long long)height * i / bands); }

// rows(y0, y1) over LmvWorkBands(height, minRows) bands of [0, height), the first on the calling
// thread: for a step whose bytes do not depend on where the rows are cut.
template <typename Rows>
void LmvWorkRows(int height, int minRows, const Rows& rows)
{
    if (height <= 0)
        return;
    const int bands = LmvWorkBands(height, minRows);
    LmvWorkJobs(bands, [&](int i) { rows(LmvBandStart(height, bands, i), LmvBandStart(height, bands, i + 1)); });
}

// Work handed to a kept work thread beside the caller's own, waited for by wait() or on every way
// out; started() is false when no thread could be had (the work has not run: the caller does it).
template <typename Work>
class LmvWorkAside {
public:
    explicit LmvWorkAside(Work work) : work_(std::move(work)), ticket_(LmvWorkStart(&LmvWorkAside::run, this)) {}
    ~LmvWorkAside() { wait(); }
    LmvWorkAside(const LmvWorkAside&) = delete;
    LmvWorkAside& operator=(const LmvWorkAside&) = delete;
    bool started() const { return ticket_ != nullptr || waited_; }
    void wait()
    {
        if (!ticket_)
            return;
        LmvWorkWait(ticket_);
        ticket_ = nullptr;
        waited_ = true;
    }

private:
    static void* run(void* self)
    {
        static_cast<LmvWorkAside*>(self)->work_();
        return nullptr;
    }
    Work work_;
    void* ticket_;
    bool waited_ = false;
};

/*
 * Runs single pieces of work on other threads: a start gives a ticket, and the wait blocks until
 * that piece has returned and then frees the ticket, so each ticket must be waited for exactly
 * once. Before the keep flag is set, a piece gets a new thread that is joined through its ticket.
 * Afterwards pieces go to detached threads that put themselves back on a shared idle list and
 * signal the ticket instead. The pool's lock guards that list, and each kept thread has a lock of
 * its own for its one-piece slot.
 */
#include "WorkPool.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace {

struct Ticket {
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
    std::thread own;  // a thread that is not kept: joined by the waiter
};

// Notifying under the lock keeps the ticket alive: the waiter cannot see done and delete it until
// the guard is released.
void finish(Ticket* t)
{
    std::lock_guard<std::mutex> guard(t->lock);
    t->done = true;
    t->ended.notify_one();
}

struct Kept;

// Never destroyed: kept threads may still wait on it while the process exits.
struct Pool {
    std::mutex lock;
    std::vector<Kept*> idle;  // room for every kept thread: a return to it cannot fail
    size_t made = 0;
    std::atomic<bool> keep{false};
    std::atomic<long> handedOut{0};
};

Pool& pool()
{
    static Pool* p = new Pool;
    return *p;
}

struct Kept {
    std::mutex lock;
    std::condition_variable given;
    void* (*work)(void*) = nullptr;
    void* arg = nullptr;
    Ticket* ticket = nullptr;

    void run()
    {
        for (;;) {
            void* (*w)(void*);
            void* a;
            Ticket* t;
            {
                std::unique_lock<std::mutex> guard(lock);
                // The condition also covers a piece stored before a new thread gets here, when the
                // notification finds nobody waiting.
                given.wait(guard, [this] { return ticket != nullptr; });
                // Local copies are needed because, once back on the idle list, this thread can be
                // given its next piece before finish has run for the current one.
                w = work;
                a = arg;
                t = ticket;
                ticket = nullptr;
            }
            w(a);
            // Idle again before the waiter hears: a start that follows the wait finds it.
            {
                Pool& p = pool();
                std::lock_guard<std::mutex> guard(p.lock);
                p.idle.push_back(this);
            }
            finish(t);
        }
    }
};

void* startKept(void* (*work)(void*), void* arg)
{
    Pool& p = pool();
    Kept* k = nullptr;
    {
        std::lock_guard<std::mutex> guard(p.lock);
        if (!p.idle.empty()) {
            k = p.idle.back();
            p.idle.pop_back();
        }
    }
    Ticket* t = new (std::nothrow) Ticket;
    if (!t) {
        if (k) {
            // An idle thread already taken goes back to the list, or it would wait forever without
            // being found again.
            std::lock_guard<std::mutex> guard(p.lock);
            p.idle.push_back(k);
        }
        return nullptr;
    }
    if (!k) {
        k = new (std::nothrow) Kept;
        if (!k) {
            delete t;
            return nullptr;
        }
        try {
            {
                std::lock_guard<std::mutex> guard(p.lock);
                // Room is reserved before the thread exists, so its later push_back needs no
                // allocation: with 3 threads made, space for 4 is secured first.
                p.idle.reserve(p.made + 1);
                ++p.made;
            }
            try {
                std::thread(&Kept::run, k).detach();
            } catch (...) {
                std::lock_guard<std::mutex> guard(p.lock);
                --p.made;
                throw;
            }
        } catch (...) {
            delete k;
            delete t;
            return nullptr;
        }
    }
    {
        std::lock_guard<std::mutex> guard(k->lock);
        k->work = work;
        k->arg = arg;
        k->ticket = t;
        k->given.notify_one();
    }
    return t;
}

}  // namespace

extern "C" {

void* LmvWorkStart(void* (*work)(void*), void* arg)
{
    if (!work)
        return nullptr;
    if (pool().keep.load(std::memory_order_acquire)) {
        void* kept = startKept(work, arg);
        if (kept)
            pool().handedOut.fetch_add(1, std::memory_order_relaxed);
        return kept;
    }
    Ticket* t = new (std::nothrow) Ticket;
    if (!t)
        return nullptr;
    try {
        t->own = std::thread([t, work, arg] {
            work(arg);
            finish(t);
        });
    } catch (...) {
        delete t;
        return nullptr;
    }
    pool().handedOut.fetch_add(1, std::memory_order_relaxed);
    return t;
}

void LmvWorkWait(void* ticket)
{
    auto* t = static_cast<Ticket*>(ticket);
    if (!t)
        return;
    // Only a ticket with its own thread is joinable. Joining, rather than waiting for done,
    // ensures that thread has left finish before the ticket is deleted.
    if (t->own.joinable()) {
        t->own.join();
    } else {
        std::unique_lock<std::mutex> guard(t->lock);
        t->ended.wait(guard, [t] { return t->done; });
    }
    delete t;
}

void LmvWorkKeepThreads() { pool().keep.store(true, std::memory_order_release); }

long LmvWorkHandedOut() { return pool().handedOut.load(std::memory_order_relaxed); }

int LmvWorkIdleThreads()
{
    Pool& p = pool();
    std::lock_guard<std::mutex> guard(p.lock);
    return int(p.idle.size());
}
}

/*
 * Hands pieces of work to the pool and waits for them, keeping each ticket in the caller's thread
 * slot between launchWorker and joinWorker.
 */
#include "SimpleThread.h"

#include "WorkPool.h"

#include <cstring>

// A slot holds the pool's ticket of its piece; a null one marks a piece never started.
static_assert(sizeof(pthread_t) >= sizeof(void*), "a thread slot holds a ticket");

namespace {

// memcpy reads the ticket's bytes without treating the pthread_t as a pointer.
void* ticketIn(const void* slot)
{
    void* t = nullptr;
    std::memcpy(&t, slot, sizeof t);
    return t;
}

}  // namespace

int launchWorker(void* (*worker)(void*), void* record, void* thread, bool threaded)
{
    if (!threaded) {
        // The worker's return value is dropped; results travel through the record.
        worker(record);
        return 0;
    }
    auto* slot = static_cast<pthread_t*>(thread);
    *slot = pthread_t();
    void* ticket = LmvWorkStart(worker, record);
    if (!ticket)
        return -2;
    std::memcpy(slot, &ticket, sizeof ticket);
    return 0;
}

void joinWorker(void* thread)
{
    auto* slot = static_cast<pthread_t*>(thread);
    if (void* ticket = ticketIn(slot))
        LmvWorkWait(ticket);
    *slot = pthread_t();
}

int joinAllWorkers(void* threads, int* status, int count, bool threaded)
{
    if (!threaded)
        return 0;
    auto* handles = static_cast<pthread_t*>(threads);
    bool missing = false;
    for (int i = 0; i < count; ++i) {
        if (!ticketIn(&handles[i])) {
            missing = true;
            continue;
        }
        // Every started piece is joined before any status is read, so none is still running then.
        // A worker's own status outranks the -2.
        joinWorker(&handles[i]);
    }
    for (int i = 0; i < count; ++i) {
        if (status[i] != 0)
            return status[i];
    }
    return missing ? -2 : 0;
}

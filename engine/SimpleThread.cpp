#include "SimpleThread.h"

int launchWorker(void* (*worker)(void*), void* record, void* thread, bool threaded)
{
    if (!threaded) {
        worker(record);
        return 0;
    }
    auto* slot = static_cast<pthread_t*>(thread);
    if (pthread_create(slot, nullptr, worker, record) != 0) {
        // A null handle marks the piece as never started, so it is never joined.
        *slot = pthread_t();
        return -2;
    }
    return 0;
}

int joinAllWorkers(void* threads, int* status, int count, bool threaded)
{
    if (!threaded)
        return 0;
    auto* handles = static_cast<pthread_t*>(threads);
    bool missing = false;
    for (int i = 0; i < count; ++i) {
        if (handles[i] == pthread_t()) {
            missing = true;
            continue;
        }
        pthread_join(handles[i], nullptr);
    }
    for (int i = 0; i < count; ++i) {
        if (status[i] != 0)
            return status[i];
    }
    return missing ? -2 : 0;
}

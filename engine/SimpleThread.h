// Starting and collecting the workers of a pass split into pieces: each piece on a thread of the
// work pool (WorkPool.h), or one after another on the calling thread when the pass has a single
// piece. A piece's slot is a pthread_t's room, holding the pool's ticket of the piece.
#pragma once

#include <pthread.h>

#include "LMV.h"

// Runs worker(record) inline when threaded is false (returns 0). Otherwise starts it on a thread,
// stores its handle in *thread and returns 0; when no thread can be had, stores a null handle
// (the piece has not run) and returns -2.
LMV_API int launchWorker(void* (*worker)(void*), void* record, void* thread, bool threaded);

// Waits for the piece of one handle of launchWorker (a null handle: at once) and nulls it.
LMV_API void joinWorker(void* thread);

// Threaded: joins every started thread among the first count handles, in index order, and returns
// the first non-zero status in index order; when every status is 0 but a piece was never started,
// returns -2. Unthreaded: returns 0 at once.
LMV_API int joinAllWorkers(void* threads, int* status, int count, bool threaded);

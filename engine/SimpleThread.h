// Starting and collecting the workers of a pass split into pieces: each piece on a POSIX thread,
// or one after another on the calling thread when the pass has a single piece.
#pragma once

#include <pthread.h>

#include "LMV.h"

// Runs worker(record) inline when threaded is false (returns 0). Otherwise starts a thread, stores
// its handle in *thread and returns 0; when the thread cannot be started, stores a null handle
// (the piece has not run) and returns -2.
LMV_API int launchWorker(void* (*worker)(void*), void* record, void* thread, bool threaded);

// Threaded: joins every started thread among the first count handles, in index order, and returns
// the first non-zero status in index order; when every status is 0 but a piece was never started,
// returns -2. Unthreaded: returns 0 at once.
LMV_API int joinAllWorkers(void* threads, int* status, int count, bool threaded);

#pragma once
// The one order in which the raw library ends, for its programs and for its host: the scheduler's
// tasks are waited for and the scheduler stopped, then the cached assets let go, then the
// catalogue closed (this station's locks removed), then the worker pools and the globals deleted.
// Each later step relies on the earlier ones: a worker still running would read a closed
// catalogue or a deleted pool.

namespace LibraryShutdown {

// Runs the order once; later calls do nothing. `waitMs` bounds each wait for running work.
// False when some worker could not be stopped in time (its pools are then left alone).
bool run(int waitMs = 10000);

// True once run() has begun.
bool started();

// The first step alone, for a host that may start the library again: waits for the running tasks
// and lets the cached assets go; the scheduler stays ready. False when tasks still ran after `ms`.
bool quiesce(int ms = 10000);

} // namespace LibraryShutdown

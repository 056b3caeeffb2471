// The threads of one photograph's full-frame steps in the platform: the machine's cores, or
// LMV_THREADS (1 to 256) to hold the count. Rows split into bands give the same bytes on any
// count, so the count is never part of a result.
#pragma once

#include <functional>

#include "ColorProfiles.h"

namespace lmvplatform {

int workThreads();

// Runs job(0) .. job(count - 1), each on a thread of its own but job 0 on the calling thread;
// all joined on return.
void inJobs(int count, const std::function<void(int)>& job);

// The number of jobs for a frame of `height` rows: at most workThreads(), none shorter than
// minRows rows (at least one job).
int jobsFor(int height, int minRows);

// Runs rows(y0, y1) over bands of [0, height), at most workThreads() of them and none shorter
// than minRows (the last may be), the first band on the calling thread; all joined on return.
void inRowBands(int height, int minRows, const std::function<void(int, int)>& rows);

// These threads as the image layer's colour conversions take them.
lmv::imageio::ParallelJobs imageJobs();

}  // namespace lmvplatform

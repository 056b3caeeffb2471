/*
 * Sizes and runs the parallel work of a frame: the thread count caps the number of jobs, and both
 * the row bands and the image layer's conversions go through inJobs, which hands them to
 * LmvWorkJobs.
 */
#include "WorkThreads.h"

#include "LmvWorkThreads.h"
#include "WorkPool.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>
#include <thread>
#include <vector>

namespace lmvplatform {

int workThreads()
{
    // The engine's rule, so that LMV_THREADS holds both the same way.
    return LmvWorkThreads();
}

void inJobs(int count, const std::function<void(int)>& job) { LmvWorkJobs(count, job); }

int jobsFor(int height, int minRows) { return std::max(1, std::min(workThreads(), height / std::max(1, minRows))); }

void inRowBands(int height, int minRows, const std::function<void(int, int)>& rows)
{
    if (height <= 0)
        return;
    const int bands = jobsFor(height, minRows);
    // Neighbouring bands share a bound, so no row is missed or done twice: 10 rows in 3 bands give
    // 0-3, 3-6 and 6-10.
    inJobs(bands, [&](int i) { rows(int((long long)height * i / bands), int((long long)height * (i + 1) / bands)); });
}

lmv::imageio::ParallelJobs imageJobs()
{
    lmv::imageio::ParallelJobs jobs;
    jobs.threads = workThreads();
    jobs.run = [](int count, const std::function<void(int)>& job) { inJobs(count, job); };
    return jobs;
}

}  // namespace lmvplatform

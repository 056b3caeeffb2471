// Helpers for the save tasks' tests.
#pragma once

#include "Executor.h"
#include "SaveFilesTask.h"

#include <QFuture>
#include <QList>
#include <QSemaphore>
#include <QThreadPool>

namespace savetest {

// Starts and stops `task` while every thread of the saves' pool is held, so that no closure of
// the save starts before stop(); returns once the pool's threads are free again.
inline void startAndStopBeforeThePoolRuns(SaveFilesTask& task)
{
    QSemaphore hold(0), held(0);
    QThreadPool* pool = SaveFilesTask::savePool();
    const int threads = pool->maxThreadCount();
    QList<QFuture<void>> blockers;
    for (int i = 0; i < threads; ++i)
        blockers << Executor::run<void>(pool, 1000, CancellationToken(), [&] {
            held.release();
            hold.acquire();
        });
    held.acquire(threads);
    task.start();
    task.stop();
    hold.release(threads);
    for (auto& f : blockers)
        f.waitForFinished();
}

}  // namespace savetest

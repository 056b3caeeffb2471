// Quiescing with no time to wait answers at once whether the work is quiet: it does not wait for a
// running task, not even for one poll. The program sees every sleep of the test's thread (the
// library polls with sleeps) and lets the running task end during the first one, so a quiesce
// that slept would find the work quiet.
#include "../../Asset/tests/TestAssets.h"
#include "../../Tasks/tests/TestTasks.h"

#include "Asset/MemoryManager.h"
#include "Globals/LibraryShutdown.h"
#include "Tasks/ResourceManager.h"

#include <QSemaphore>

#include <gtest/gtest.h>

#include <atomic>

#include <dlfcn.h>
#include <pthread.h>
#include <time.h>

namespace {
std::atomic<bool> s_armed{false};
pthread_t s_watched;
QSemaphore* s_release = nullptr;

int realNanosleep(const struct timespec* req, struct timespec* rem)
{
    using Fn = int (*)(const struct timespec*, struct timespec*);
    static const Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "nanosleep"));
    return real(req, rem);
}
} // namespace

// Every sleep of the program (Qt's included) passes here. The first sleep of the watched thread
// once armed lets the running task go and returns only when no task is active.
extern "C" int nanosleep(const struct timespec* req, struct timespec* rem)
{
    if (pthread_equal(pthread_self(), s_watched) && s_armed.exchange(false)) {
        s_release->release();
        const struct timespec ms = {0, 1000000};
        while (TmTask::activeCount() != 0)
            realNanosleep(&ms, nullptr);
    }
    return realNanosleep(req, rem);
}

TEST(Quiesce, WithNoTimeToWaitItAnswersAtOnce)
{
    ensureResources(2);
    MemoryManager::instance();
    QSemaphore started, release;
    FnTask running(ResourceManager::cpu(), QStringLiteral("running"), [&](FnTask&) {
        started.release();
        release.acquire();
    });
    running.start();
    started.acquire(1);  // the task runs
    ASSERT_NE(TmTask::activeCount(), 0);

    s_release = &release;
    s_watched = pthread_self();
    s_armed = true;
    const bool quiet = LibraryShutdown::quiesce(0);
    const bool slept = !s_armed.exchange(false);
    if (!slept)
        release.release();
    EXPECT_FALSE(quiet) << "a task was still running";
    EXPECT_FALSE(slept) << "it waited";
    EXPECT_TRUE(LibraryShutdown::quiesce(10000)) << "with time to wait, the task's end is seen";
}

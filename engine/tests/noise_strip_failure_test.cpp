// Removal whose filter runs out of memory: the failure is reported and the image is untouched.
// This program replaces the global allocator so that large requests can be made to fail.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "LMVNoise.h"
#include "nr.h"
#include "noise_photo.h"

// The replacement pairs malloc with free throughout, which the compiler cannot see.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
std::atomic<size_t> failFrom{0};  // 0: allocations never fail
std::atomic<long> largeLeft{0};   // large allocations that still succeed before they fail
}

bool lmvRefuseAllocation(size_t size)
{
    const size_t limit = failFrom.load();
    return limit && size >= limit && largeLeft.fetch_sub(1) <= 0;
}

#include "../../include/lmv/ReplacedAllocation.h"

// Threads started by the process, counted in front of the C library's pthread_create. Not in
// sanitizer builds, whose runtime defines it (the count is not checked there).
namespace {
std::atomic<int> threadsStarted{0};
constexpr int kThreadsNoted = 4096;
std::atomic<int> threadsEnded{0};
std::atomic<int> threadEnds[kThreadsNoted];
}
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr bool kThreadsCounted = false;
#else
constexpr bool kThreadsCounted = true;
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*work)(void*), void* arg) {
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const Create real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    // Each thread's work is wrapped to note when it ends: the n-th thread started ends as the
    // threadEnds[n]-th (0 while it runs).
    struct Wrapped {
        void* (*work)(void*);
        void* arg;
        int index;
        static void* run(void* p) {
            Wrapped w = *static_cast<Wrapped*>(p);
            delete static_cast<Wrapped*>(p);
            void* out = w.work(w.arg);
            if (w.index < kThreadsNoted) threadEnds[w.index] = ++threadsEnded;
            return out;
        }
    };
    const int index = threadsStarted.load();
    auto* wrapped = new (std::nothrow) Wrapped{work, arg, index};
    if (!wrapped) return EAGAIN;
    const int r = real ? real(thread, attributes, &Wrapped::run, wrapped) : EAGAIN;
    if (r == 0)
        ++threadsStarted;
    else
        delete wrapped;
    return r;
}
#endif

using namespace noisetest;

namespace {

// Allocations of `from` bytes or more fail once `granted` of them have succeeded.
struct FailLargeAllocations {
    explicit FailLargeAllocations(size_t from, long granted = 0) {
        largeLeft = granted;
        failFrom = from;
    }
    ~FailLargeAllocations() { failFrom = 0; }
};

TEST(NoiseRemovalFailure, FailedStripsAreReportedAndNothingIsWritten) {
    const Rgb8 clean = loadPhoto("astronaut.png");
    ASSERT_EQ(clean.width, 512);
    Rgb8 noisy = withNoise(clean, 8.0);
    LMVIMAGE v{noisy.width, noisy.height, noisy.stride(), LMV_PF_RGB8, noisy.pixels.data()};
    LMVNBLOCK* block = PrecalcNoise(&v, -1, nullptr);
    ASSERT_EQ(block->sensitiveStatus, 0);
    const std::vector<uint8_t> before = noisy.pixels;
    {
        FailLargeAllocations fail(16 * 1024);
        EXPECT_EQ(RemoveNoisePreset(&v, block, 4, 0, 0, 8), 5);  // four strips
        EXPECT_EQ(RemoveNoisePreset(&v, block, 4, 0, 0, 1), 5);  // one pass
    }
    EXPECT_EQ(noisy.pixels, before);

    LMVNParams params{-1, 5, 60, 10, nullptr};
    {
        FailLargeAllocations fail(16 * 1024);
        EXPECT_EQ(NoiseFilterMT(&params, 0, noisy.pixels.data(), 1, 512, 512, noisy.stride(),
                                nullptr, nullptr, block->sensitiveProfile), 3);
    }
    // Without the fault the same calls succeed.
    EXPECT_EQ(RemoveNoisePreset(&v, block, 4, 0, 0, 8), 0);
    EXPECT_NE(noisy.pixels, before);
    ReleaseLMVNBLOCK(block);
}

// Strips write straight into the image: whichever large allocation of a removal fails first, the
// removal had it before writing a row, so it reports the failure and leaves every pixel.
TEST(NoiseRemovalFailure, AFailureAtAnyAllocationLeavesTheImage) {
    const Rgb8 clean = loadPhoto("astronaut.png");
    ASSERT_EQ(clean.width, 512);
    Rgb8 noisy = withNoise(clean, 8.0);
    LMVIMAGE v{noisy.width, noisy.height, noisy.stride(), LMV_PF_RGB8, noisy.pixels.data()};
    LMVNBLOCK* block = PrecalcNoise(&v, -1, nullptr);
    ASSERT_EQ(block->sensitiveStatus, 0);
    const std::vector<uint8_t> before = noisy.pixels;
    // Work threads beyond the strips, whatever the machine: helpers and their scratch fail too.
    setenv("LMV_THREADS", "16", 1);
    ASSERT_EQ(RemoveNoisePreset(&v, block, 4, 0, 0, 8), 0);
    const std::vector<uint8_t> removed = noisy.pixels;
    bool done = false;
    for (long granted = 0; granted < 200 && !done; ++granted) {
        noisy.pixels = before;
        int status;
        {
            FailLargeAllocations fail(16 * 1024, granted);
            status = RemoveNoisePreset(&v, block, 4, 0, 0, 8);
        }
        if (status == 0) {
            EXPECT_EQ(noisy.pixels, removed);
            done = true;
            continue;
        }
        EXPECT_EQ(status, 5) << granted;
        EXPECT_EQ(noisy.pixels, before) << "after " << granted << " large allocations";
    }
    unsetenv("LMV_THREADS");
    EXPECT_TRUE(done);
    ReleaseLMVNBLOCK(block);
}

// The work threads beyond the strips filtered at once help with their rows: every work thread but
// the caller's is started (this small photograph's four strips all at once on eight threads: three
// for the strips and four helpers), and the bytes are those of the same removal with no helpers.
TEST(NoiseRemovalHelpers, ThreadsBeyondTheStripsAreStartedAndChangeNoByte) {
    const Rgb8 clean = loadPhoto("astronaut.png");
    Rgb8 noisy = withNoise(clean, 8.0);
    LMVIMAGE v{noisy.width, noisy.height, noisy.stride(), LMV_PF_RGB8, noisy.pixels.data()};
    LMVNBLOCK* block = PrecalcNoise(&v, -1, nullptr);
    ASSERT_EQ(block->sensitiveStatus, 0);
    const std::vector<uint8_t> before = noisy.pixels;
    struct Case {
        const char* threads;
        int started;
    };
    std::vector<uint8_t> first;
    for (const Case& c : {Case{"2", 1}, Case{"8", 7}, Case{"3", 2}}) {
        SCOPED_TRACE(c.threads);
        setenv("LMV_THREADS", c.threads, 1);
        noisy.pixels = before;
        const int was = threadsStarted.load();
        ASSERT_EQ(RemoveNoisePreset(&v, block, 4, 0, 0, 2), 0);
        if (kThreadsCounted) {
            EXPECT_EQ(threadsStarted.load() - was, c.started);
        }
        if (first.empty())
            first = noisy.pixels;
        else
            EXPECT_TRUE(noisy.pixels == first);
    }
    unsetenv("LMV_THREADS");
    EXPECT_NE(first, before);
    ReleaseLMVNBLOCK(block);
}

TEST(NoiseRemovalFailure, WorkerReportsItsFilterStatus) {
    std::vector<uint8_t> px(64 * 64 * 3, 100);
    LMVNProfile profile;
    GetProfileParams(0, &profile);
    LMVNParams bad{-1, 0, 101, 10, nullptr};
    NoiseStripJob job{&bad, 0, px.data(), 1, 64, 64, 64 * 3, &profile, -1};
    ApplyFilterThread(&job);
    EXPECT_EQ(job.result, 3);
    LMVNParams good{-1, 0, 60, 10, nullptr};
    job.params = &good;
    ApplyFilterThread(&job);
    EXPECT_EQ(job.result, 0);
}

}  // namespace

namespace {

// Helpers wait for row work for as long as the strips are filtered: on eight threads, with the
// strips filtered at once as the rule gives them, the helpers (started first) all end after every
// strip's own thread.
TEST(NoiseRemovalHelpers, HelpersServeUntilTheStripsAreDone) {
    if (!kThreadsCounted) GTEST_SKIP() << "thread starts are not counted in sanitizer builds";
    const Rgb8 clean = loadPhoto("astronaut.png");
    Rgb8 noisy = withNoise(clean, 8.0);
    LMVIMAGE v{noisy.width, noisy.height, noisy.stride(), LMV_PF_RGB8, noisy.pixels.data()};
    LMVNBLOCK* block = PrecalcNoise(&v, -1, nullptr);
    ASSERT_EQ(block->sensitiveStatus, 0);
    const std::vector<NoiseStrip> strips = PlanNoiseStrips(noisy.height, noisy.stride(), 4, nullptr);
    const int atOnce = NoiseStripsAtOnce(strips, noisy.width, noisy.stride(), 2, 8);
    ASSERT_GT(atOnce, 1);
    ASSERT_LT(atOnce, 8);
    const int helpers = 8 - atOnce;
    setenv("LMV_THREADS", "8", 1);
    const int first = threadsStarted.load();
    ASSERT_EQ(RemoveNoisePreset(&v, block, 4, 0, 0, 2), 0);
    unsetenv("LMV_THREADS");
    const int started = threadsStarted.load() - first;
    ASSERT_EQ(started, helpers + atOnce - 1);
    ASSERT_LT(first + started, kThreadsNoted);
    for (int s = first + helpers; s < first + started; ++s) {
        const int stripEnded = threadEnds[s].load();
        ASSERT_GT(stripEnded, 0);
        for (int h = first; h < first + helpers; ++h) {
            SCOPED_TRACE(std::to_string(h - first) + " after strip thread " + std::to_string(s - first - helpers));
            EXPECT_GT(threadEnds[h].load(), stripEnded);
        }
    }
    ReleaseLMVNBLOCK(block);
}

}  // namespace

// The appearance model fills its power tables on a few threads as the pipe is built. On a system
// that refuses new threads (all of them, or all after the first few) the builder fills the
// tables no thread took: each look-up gives what it gives with every thread started.

#include "Pipe/CIECAM02Filter.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <memory>

// Not in sanitizer builds, whose runtime defines pthread_create (nothing is refused there).
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr bool kThreadsCanBeRefused = false;
#else
constexpr bool kThreadsCanBeRefused = true;
#endif

namespace {
// Threads that may still start; below 0, any number.
std::atomic<int> g_threadsLeft{-1};
std::atomic<int> g_refused{0};

struct RefusedThreadsAfter
{
    explicit RefusedThreadsAfter(int started) { g_threadsLeft = started; }
    ~RefusedThreadsAfter() { g_threadsLeft = -1; }
};
} // namespace

#if !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*work)(void*), void* arg)
{
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const Create real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    for (int left = g_threadsLeft.load(); left >= 0;) {
        if (left == 0 || !real) {
            ++g_refused;
            return EAGAIN;
        }
        if (g_threadsLeft.compare_exchange_weak(left, left - 1))
            break;
    }
    return real ? real(thread, attributes, work, arg) : EAGAIN;
}
#endif

TEST(AppearanceTablesRefusedThreads, TheBuilderFillsTheTablesNoThreadTook)
{
    if (!kThreadsCanBeRefused)
        GTEST_SKIP() << "the sanitizer's runtime starts the threads";
    const CIECAM02Filter threaded;
    using Lookup = double (CIECAM02Filter::*)(double) const;
    const struct
    {
        const char* name;
        Lookup lookup;
        double top; // the table's range of arguments
    } tables[] = {
        {"pow 0.42", &CIECAM02Filter::pow042, 0.25},     {"pow 1/0.42", &CIECAM02Filter::powInv042, 0.25},
        {"pow cz", &CIECAM02Filter::powCz, 1.0},         {"pow J 1/cz", &CIECAM02Filter::powJInvCz, 100.0},
        {"pow 0.9", &CIECAM02Filter::pow09, 1000.0},     {"pow 1/0.9", &CIECAM02Filter::powInv09, 1000.0},
    };
    for (int started : {0, 1, 3}) {
        SCOPED_TRACE(testing::Message() << started << " threads started, the others refused");
        const int refusedBefore = g_refused.load();
        std::unique_ptr<CIECAM02Filter> alone;
        {
            RefusedThreadsAfter refusing(started);
            ASSERT_NO_THROW(alone.reset(new CIECAM02Filter));
        }
        EXPECT_GT(g_refused.load(), refusedBefore) << "the model asked for no more threads";
        for (const auto& t : tables)
            for (int k = 1; k < 64; ++k) {
                const double x = t.top * k / 64.0;
                ASSERT_EQ(((*alone).*t.lookup)(x), (threaded.*t.lookup)(x)) << t.name << " at " << x;
            }
    }
}

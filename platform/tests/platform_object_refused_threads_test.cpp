// The platform object on a system that refuses new threads: a load and a correction still work
// in the caller, and a full-size request that no worker would run is refused, not left queued.
#include "PlatformObjectFixture.h"

#include "RefusedThreads.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

using namespace fixture;

namespace {

class RefusedThreadsPlatform : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!kThreadsCanBeRefused)
            GTEST_SKIP() << "the sanitizer's runtime owns pthread_create: no thread can be refused";
        ASSERT_TRUE(m_dir.isValid());
    }
    std::string picture() { return writePicture(m_dir, "picture.png", 240, 160); }

    LibraryFolder m_libs;
    QTemporaryDir m_dir;
};

int load(LMVPlatformImpl* p, const std::string& path)
{
    float s = 0;
    return p->LoadImageFromPath(path.c_str(), nullptr, 120, &s, nullptr, nullptr, nullptr);
}

// Counts the reports of full-size corrections.
struct Reports {
    std::mutex m;
    std::condition_variable cv;
    int calls = 0;
    int finished = 0;
    static bool callback(int step, int total, void* self)
    {
        auto* r = static_cast<Reports*>(self);
        std::lock_guard<std::mutex> lock(r->m);
        ++r->calls;
        if (step >= total)
            ++r->finished;
        r->cv.notify_all();
        return false;
    }
};

}  // namespace

TEST_F(RefusedThreadsPlatform, LoadsAndCorrectsInTheCaller)
{
    const std::string path = picture();
    Owned p{create(m_libs.path())};
    RefusedThreads refused;
    ASSERT_EQ(load(p.p, path), LMVSTATUS_OK);
    Request r = Request::corrective();
    LMVDetector d{};
    EXPECT_EQ(p->ApplyCorrection(&r.stack, &d, true), LMVSTATUS_OK);
    LMVImageTransfer full{};
    EXPECT_EQ(p->GetImage(&full, false, true), LMVSTATUS_OK);
    EXPECT_GT(g_refused.load(), 0);
}

TEST_F(RefusedThreadsPlatform, AFullSizeRequestNoWorkerWouldRunFailsAndTheNextOneRuns)
{
    const std::string path = picture();
    Owned p{create(m_libs.path())};
    ASSERT_EQ(load(p.p, path), LMVSTATUS_OK);
    Request r = Request::corrective();
    Reports reports;
    {
        RefusedThreads refused;
        EXPECT_EQ(p->ApplyCorrectionFullAsync(&r.stack, &Reports::callback, &reports), LMVSTATUS_FAIL);
        EXPECT_GT(g_refused.load(), 0);
    }
    {
        std::lock_guard<std::mutex> lock(reports.m);
        EXPECT_EQ(reports.calls, 0) << "a refused request reported progress";
    }
    ASSERT_EQ(p->ApplyCorrectionFullAsync(&r.stack, &Reports::callback, &reports), LMVSTATUS_OK);
    std::unique_lock<std::mutex> lock(reports.m);
    // A request that never finishes is ended by the test's own time limit.
    reports.cv.wait(lock, [&] { return reports.finished > 0; });
}

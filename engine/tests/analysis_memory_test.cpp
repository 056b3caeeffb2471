// The analysis when memory runs out: an allocation refused anywhere in it either fails the call or
// leaves its measurement whole, never a success with histograms left uncounted.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "Apply.h"
#include "Apply16.h"
#include "BufferSet.h"
#include "Calculate.h"
#include "Core.h"
#include "DeepCalc.h"
#include "analysis_pictures.h"

namespace {
// Allocations on the thread that armed the count fail from the `refuseAt`-th one on.
thread_local bool armed = false;
thread_local long made = 0;
long refuseAt = 0;
}  // namespace

bool lmvRefuseAllocation(size_t) { return armed && ++made >= refuseAt; }

#include "../../include/lmv/ReplacedAllocation.h"

namespace {

using analysistest::analyse;
using analysistest::Blob;
using analysistest::Record;

// With threads lent for the tinted count and without: every allocation of the calling thread is
// refused in turn, until a call makes no more than those before the refusal.
TEST(DeepAnalysisMemory, ARefusedAllocationFailsTheCallOrChangesNothing) {
    Blob b(240, 160);
    auto clean = analysistest::tinted();
    ASSERT_EQ(1, DeepCalcImageParam8(&b.blob, clean.get(), 1, 6, nullptr, nullptr));
    for (int lend : {0, 3}) {
        LaterThreads later;
        later.count = lend;
        if (lend) later.freeWithin = [](int) { return true; };
        int refusals = 0;
        for (refuseAt = 1;; ++refuseAt) {
            SCOPED_TRACE(testing::Message() << lend << " lent, allocation " << refuseAt << " refused");
            auto p = analysistest::tinted();
            int result = -1;
            made = 0;
            armed = true;
            try {
                result = DeepCalcImageParam8Lent(&b.blob, p.get(), 1, later, 6);
            } catch (const std::bad_alloc&) {
                result = 0;  // failed: told by the exception
            }
            armed = false;
            const bool refused = made >= refuseAt;
            if (!refused) {
                ASSERT_EQ(1, result);
                break;
            }
            ++refusals;
            if (result == 0) continue;
            ASSERT_EQ(1, result);
            analysistest::expectSameDeepLevels(*clean, *p);
        }
        EXPECT_GT(refusals, 0) << "the analysis allocates on the calling thread";
    }
}

// The whole analysis, on one thread and on several: the caller's image is left as it was, and the
// record of a call that succeeds after a refusal is the record of a call that met none.
TEST(AnalysisMemory, ARefusedAllocationFailsTheAnalysisOrChangesNothing) {
    Blob b(240, 160);
    auto analyse = [&](int threads) {
        return CalcImageBlobParam(&b.blob, 0x80, 1, nullptr, nullptr, threads);
    };
    const std::vector<uint8_t> original = b.data;
    for (int threads : {1, 4}) {
        void* r = analyse(threads);
        ASSERT_GT(uintptr_t(r), 3u);
        Record clean(static_cast<LVIMAGEPARAM*>(r));
        int refusals = 0;
        for (refuseAt = 1;; ++refuseAt) {
            SCOPED_TRACE(testing::Message() << threads << " threads, allocation " << refuseAt << " refused");
            void* got = nullptr;
            made = 0;
            armed = true;
            try {
                got = analyse(threads);
            } catch (const std::bad_alloc&) {
                got = nullptr;  // failed: told by the exception
            }
            armed = false;
            const bool refused = made >= refuseAt;
            // The analysis shifts the caller's samples while it measures: they are put back on
            // every way out.
            ASSERT_TRUE(b.data == original) << "the caller's image was left changed";
            if (uintptr_t(got) <= 3u) {
                ASSERT_TRUE(refused) << "failed with no allocation refused";
                ASSERT_NE(uintptr_t(got), 2u) << "a refusal is no verdict on the histogram";
                ASSERT_NE(uintptr_t(got), 3u) << "a refusal is no verdict on clip art";
                ++refusals;
                continue;
            }
            Record p(static_cast<LVIMAGEPARAM*>(got));
            analysistest::expectSameRecord(*clean, *p);
            EXPECT_EQ(clean->bContrastMapReady, p->bContrastMapReady);
            EXPECT_EQ(clean->lContrastLow, p->lContrastLow);
            EXPECT_EQ(clean->lContrastHigh, p->lContrastHigh);
            if (!refused) break;
            ++refusals;
        }
        EXPECT_GT(refusals, 0) << "the analysis allocates on the calling thread";
    }
}

// The 16-bit analysis, which measures the record it is given: the same rule.
TEST(AnalysisMemory, ARefusedAllocationFailsTheSixteenBitAnalysisOrChangesNothing) {
    const int w = 160, h = 120;
    std::vector<uint16_t> data = analysistest::picture16(w, h);
    const std::vector<uint16_t> original = data;
    LUMIVANTIMAGEBLOB blob{data.data(), 1, h, w, w * 6};
    for (int threads : {1, 4}) {
        auto clean = std::make_unique<LVIMAGEPARAM>();
        ASSERT_EQ(1, CalcImageBlobParamOrig16(&blob, clean.get(), threads));
        int refusals = 0;
        for (refuseAt = 1;; ++refuseAt) {
            SCOPED_TRACE(testing::Message() << threads << " threads, allocation " << refuseAt << " refused");
            auto p = std::make_unique<LVIMAGEPARAM>();
            int result = -1;
            made = 0;
            armed = true;
            try {
                result = CalcImageBlobParamOrig16(&blob, p.get(), threads);
            } catch (const std::bad_alloc&) {
                result = 0;  // failed: told by the exception
            }
            armed = false;
            const bool refused = made >= refuseAt;
            ASSERT_TRUE(data == original) << "the caller's image was left changed";
            if (result == 0 || result == -1) {  // failed; -1: out of memory for the band buffers
                ASSERT_TRUE(refused) << "failed with no allocation refused";
                ++refusals;
                continue;
            }
            ASSERT_EQ(1, result);
            EXPECT_EQ(0, memcmp(clean.get(), p.get(), offsetof(LVIMAGEPARAM, iFAEFaceStrength)));
            if (!refused) break;
            ++refusals;
        }
        EXPECT_GT(refusals, 0) << "the analysis allocates on the calling thread";
    }
}

// Refuses the first allocation of `correct`, then the second, and so on until a run refuses none:
// each run fails or gives `clean`'s pixels.
template <class Pixels, class Correct>
void refuseEachAllocation(const Pixels& source, const Pixels& clean, Correct correct, const testing::Message& trace,
                          const char* otherPixels)
{
    int refusals = 0;
    for (refuseAt = 1;; ++refuseAt) {
        SCOPED_TRACE(testing::Message(trace) << "allocation " << refuseAt << " refused");
        Pixels rgb = source;
        int result = -1;
        made = 0;
        armed = true;
        try {
            result = correct(rgb);
        } catch (const std::bad_alloc&) {
            result = 0;  // failed: told by the exception
        }
        armed = false;
        const bool refused = made >= refuseAt;
        if (result == 0) {
            ASSERT_TRUE(refused) << "failed with no allocation refused";
            ++refusals;
            continue;
        }
        ASSERT_EQ(1, result);
        ASSERT_TRUE(rgb == clean) << otherPixels;
        if (!refused) break;
        ++refusals;
    }
    EXPECT_GT(refusals, 0) << "the kernel allocates on the calling thread";
}

// The 8-bit kernel after the analysis, on one thread and on several: a refusal fails the call or
// changes no byte of the corrected picture.
TEST(AnalysisMemory, ARefusedAllocationFailsTheCorrectionOrChangesNothing) {
    Blob b(240, 160);
    const int w = b.blob.iWidth, h = b.blob.iHeight;
    Record record;
    ASSERT_NO_FATAL_FAILURE(analyse(b, record));
    const std::vector<uint8_t> source = analysistest::rgbSamples<uint8_t>(b.data, w, h, b.blob.iStride, 1);
    auto correct = [&](std::vector<uint8_t>& rgb, int threads) {
        return analysistest::correct8(rgb, w, h, record.get(), threads);
    };
    for (int threads : {1, 4}) {
        std::vector<uint8_t> clean = source;
        ASSERT_EQ(1, correct(clean, threads));
        ASSERT_NE(clean, source);
        ASSERT_NO_FATAL_FAILURE(refuseEachAllocation(
            source, clean, [&](std::vector<uint8_t>& rgb) { return correct(rgb, threads); },
            testing::Message() << threads << " threads, ", "a success with other bytes"));
    }
}

// The 16-bit kernel: the same rule.
TEST(AnalysisMemory, ARefusedAllocationFailsTheSixteenBitCorrectionOrChangesNothing) {
    Blob b(240, 160);
    const int w = b.blob.iWidth, h = b.blob.iHeight;
    Record record;
    ASSERT_NO_FATAL_FAILURE(analyse(b, record));
    const std::vector<uint16_t> source = analysistest::rgbSamples<uint16_t>(b.data, w, h, b.blob.iStride, 257);
    auto correct = [&](std::vector<uint16_t>& rgb) { return analysistest::correct16(rgb, w, h, record.get()); };
    std::vector<uint16_t> clean = source;
    ASSERT_EQ(1, correct(clean));
    ASSERT_NE(clean, source);
    refuseEachAllocation(source, clean, correct, testing::Message(), "a success with other samples");
}

}  // namespace

namespace {

// Host buffer procedures that keep every block they hand out until it is given back.
struct KeepingHost {
    static std::mutex& lock()
    {
        static std::mutex m;
        return m;
    }
    static std::map<int64_t, std::vector<unsigned char>>& blocks()
    {
        static std::map<int64_t, std::vector<unsigned char>> b;
        return b;
    }
    static int64_t next;
    static int16_t Allocate(int32_t size, int64_t* id)
    {
        std::lock_guard<std::mutex> guard(lock());
        *id = next++;
        blocks()[*id].resize(size_t(size));
        return 0;
    }
    static void* Lock(int64_t id, bool)
    {
        std::lock_guard<std::mutex> guard(lock());
        return blocks()[id].data();
    }
    static void Unlock(int64_t) {}
    static void Free(int64_t id)
    {
        std::lock_guard<std::mutex> guard(lock());
        blocks().erase(id);
    }
    static size_t held()
    {
        std::lock_guard<std::mutex> guard(lock());
        return blocks().size();
    }
};
int64_t KeepingHost::next = 1;

// The engine's buffers come from the keeping host while one of these lives.
struct KeptByTheHost {
    LmvBufferProcs procs{KeepingHost::Allocate, KeepingHost::Lock, KeepingHost::Unlock, KeepingHost::Free};
    LmvFilterRecord record{&procs};
    KeptByTheHost() { SetFilterRecord(&record); }
    ~KeptByTheHost() { SetFilterRecord(nullptr); }
    KeptByTheHost(const KeptByTheHost&) = delete;
    KeptByTheHost& operator=(const KeptByTheHost&) = delete;
};

struct Stopped {};

// The analysis runs the correction once for its contrast map, with the caller's progress: when the
// progress throws at any of the correction's stages the exception reaches the caller, and every
// buffer the analysis took is given back, as after a run that ends.
TEST(AnalysisMemory, AProgressThatThrowsLeavesNoBufferOfTheAnalysisTaken) {
    Blob b(240, 160);
    KeptByTheHost host;
    struct Progress {
        int throwAt;  // 0: never
        int highest;
    };
    const auto progress = [](int stage, int, void* data) -> int {
        auto* at = static_cast<Progress*>(data);
        at->highest = std::max(at->highest, stage);
        if (stage == at->throwAt) throw Stopped();
        return 0;
    };
    for (int threads : {1, 4})
        for (int stage = 0; stage <= 6; ++stage) {
            SCOPED_TRACE(testing::Message() << threads << " threads, thrown at stage " << stage);
            Progress at{stage, 0};
            bool thrown = false;
            try {
                void* r = CalcImageBlobParam(&b.blob, 0x80, 1, progress, &at, threads);
                ASSERT_GT(uintptr_t(r), 3u);
                Record p(static_cast<LVIMAGEPARAM*>(r));
                EXPECT_TRUE(p->bContrastMapReady);
                EXPECT_GT(KeepingHost::held(), 0u) << "the record's map is the host's";
            } catch (const Stopped&) {
                thrown = true;
            }
            EXPECT_EQ(stage != 0, thrown);
            EXPECT_EQ(stage == 0 ? 6 : stage, at.highest);
            EXPECT_EQ(0u, KeepingHost::held()) << "buffers left taken";
        }
}

}  // namespace

namespace {

// A host's buffers start 12 bytes into its blocks: the analysis's 64-bit and double working
// buffers still lie on their own alignment, and go back to the host as the others do.
TEST(AnalysisMemory, WideBuffersFromTheHostLieOnTheirOwnAlignment) {
    KeptByTheHost host;
    {
        BufferSet buffers;
        for (size_t count : {1, 3, 256}) {
            SCOPED_TRACE(count);
            uint8_t* narrow = buffers.take<uint8_t>(count);  // moves the next block's start along
            int64_t* wide = buffers.take<int64_t>(count);
            double* real = buffers.take<double>(count);
            float* single = buffers.take<float>(count);
            ASSERT_TRUE(narrow && wide && real && single);
            EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(wide) % alignof(int64_t));
            EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(real) % alignof(double));
            EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(single) % alignof(float));
            for (size_t i = 0; i < count; ++i) {  // the whole count is the caller's
                wide[i] = int64_t(i);
                real[i] = double(i);
            }
        }
        EXPECT_EQ(12u, KeepingHost::held());
    }
    EXPECT_EQ(0u, KeepingHost::held()) << "every block goes back";
}

}  // namespace

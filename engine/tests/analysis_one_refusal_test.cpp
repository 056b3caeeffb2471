// The analysis when one allocation alone is refused and the ones after it are granted: each buffer
// is checked on its own, so the call fails or measures as if nothing was refused; a refusal taken for
// a buffer that was had would let the call work on a missing one.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <vector>

#include "Apply.h"
#include "Apply16.h"
#include "Calculate.h"
#include "Core.h"
#include "DeepCalc.h"
#include "analysis_pictures.h"

namespace {
// The `refuseAt`-th allocation of the thread that armed the count fails; the others are made.
thread_local bool armed = false;
thread_local long made = 0;
long refuseAt = 0;
}  // namespace

bool lmvRefuseAllocation(size_t) { return armed && ++made == refuseAt; }

#include "../../include/lmv/ReplacedAllocation.h"

namespace {

using analysistest::picture;
using analysistest::Record;

// Refuses the first allocation of `call` alone, then the second alone, and so on until a run makes
// fewer than the one refused; `check` judges each run (made >= refuseAt: one was refused).
void refuseEachAlone(const std::function<void()>& call, const std::function<void(bool refused)>& check)
{
    int refusals = 0;
    for (refuseAt = 1;; ++refuseAt) {
        SCOPED_TRACE(testing::Message() << "allocation " << refuseAt << " refused alone");
        made = 0;
        armed = true;
        call();
        armed = false;
        const bool refused = made >= refuseAt;
        check(refused);
        if (testing::Test::HasFatalFailure() || !refused)
            break;
        ++refusals;
    }
    EXPECT_GT(refusals, 0) << "the call allocates on the calling thread";
}

// refuseEachAlone for a call that gives 1 or fails with 0 (or the refusal thrown): `prepare` makes
// its input first, with nothing refused (what it makes is the test's, not the call's); a failure
// needs a refusal, and `same` judges each success.
void refuseEachAloneInACall(const std::function<void()>& prepare, const std::function<int()>& call,
                            const std::function<void()>& same)
{
    int result = -1;
    refuseEachAlone(
        [&] {
            armed = false;
            prepare();
            armed = true;
            try {
                result = call();
            } catch (const std::bad_alloc&) {
                result = 0;
            }
        },
        [&](bool refused) {
            if (result == 0) {
                ASSERT_TRUE(refused) << "failed with no allocation refused";
                return;
            }
            ASSERT_EQ(1, result);
            same();
        });
}

// Refuses each allocation of `correct` alone, each run on a fresh copy of `source`: the call fails,
// or gives the pixels of `clean`, the run that met no refusal.
// A 240 x 160 picture analysed for the corrections, and its samples as a correction takes them.
template <class Sample>
struct Analysed {
    analysistest::Blob b{240, 160};
    const int w = b.blob.iWidth, h = b.blob.iHeight;
    Record record;
    std::vector<Sample> source;
    // Each level of the samples is times `scale`.
    void analyse(int scale)
    {
        ASSERT_NO_FATAL_FAILURE(analysistest::analyse(b, record));
        source = analysistest::rgbSamples<Sample>(b.data, w, h, b.blob.iStride, scale);
    }
};

template <class Pixels, class Correct>
void refuseEachAloneInACorrection(const Pixels& source, const Pixels& clean, Correct correct, const char* otherPixels)
{
    Pixels rgb;
    refuseEachAloneInACall([&] { rgb = source; }, [&] { return correct(rgb); },
                           [&] { ASSERT_TRUE(rgb == clean) << otherPixels; });
}

TEST(AnalysisOneRefusal, EightBitAnalysisFailsOrGivesTheRecordOfNoRefusal)
{
    const int w = 240, h = 160;
    int stride = 0;
    std::vector<uint8_t> data = picture(w, h, stride);
    const std::vector<uint8_t> original = data;
    LUMIVANTIMAGEBLOB blob{data.data(), 0, h, w, stride};
    for (int threads : {1, 4}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        void* r = CalcImageBlobParam(&blob, 0x80, 1, nullptr, nullptr, threads);
        ASSERT_GT(uintptr_t(r), 3u);
        const Record clean(static_cast<LVIMAGEPARAM*>(r));
        void* got = nullptr;
        refuseEachAlone(
            [&] {
                try {
                    got = CalcImageBlobParam(&blob, 0x80, 1, nullptr, nullptr, threads);
                } catch (const std::bad_alloc&) {
                    got = nullptr;
                }
            },
            [&](bool refused) {
                ASSERT_TRUE(data == original) << "the caller's image was left changed";
                if (uintptr_t(got) <= 3u) {
                    ASSERT_TRUE(refused) << "failed with no allocation refused";
                    ASSERT_NE(uintptr_t(got), 2u) << "a refusal is no verdict on the histogram";
                    ASSERT_NE(uintptr_t(got), 3u) << "a refusal is no verdict on clip art";
                    return;
                }
                const Record p(static_cast<LVIMAGEPARAM*>(got));
                analysistest::expectSameRecord(*clean, *p);
            });
    }
}

TEST(AnalysisOneRefusal, SixteenBitAnalysisFailsOrGivesTheRecordOfNoRefusal)
{
    const int w = 160, h = 120;
    std::vector<uint16_t> data = analysistest::picture16(w, h);
    const std::vector<uint16_t> original = data;
    LUMIVANTIMAGEBLOB blob{data.data(), 1, h, w, w * 6};
    for (int threads : {1, 4}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        auto clean = std::make_unique<LVIMAGEPARAM>();
        ASSERT_EQ(1, CalcImageBlobParamOrig16(&blob, clean.get(), threads));
        std::unique_ptr<LVIMAGEPARAM> p;
        int result = -1;
        refuseEachAlone(
            [&] {
                armed = false;  // the record is the test's, not the call's
                p = std::make_unique<LVIMAGEPARAM>();
                armed = true;
                try {
                    result = CalcImageBlobParamOrig16(&blob, p.get(), threads);
                } catch (const std::bad_alloc&) {
                    result = 0;
                }
            },
            [&](bool refused) {
                ASSERT_TRUE(data == original) << "the caller's image was left changed";
                if (result == 0 || result == -1) {
                    ASSERT_TRUE(refused) << "failed with no allocation refused";
                    return;
                }
                ASSERT_EQ(1, result);
                EXPECT_EQ(0, memcmp(clean.get(), p.get(), offsetof(LVIMAGEPARAM, iFAEFaceStrength)));
            });
    }
}

// The tinted counts of the deep analysis, with threads lent and without.
TEST(AnalysisOneRefusal, DeepAnalysisFailsOrGivesTheLevelsOfNoRefusal)
{
    const int w = 240, h = 160;
    int stride = 0;
    std::vector<uint8_t> data = picture(w, h, stride);
    LUMIVANTIMAGEBLOB blob{data.data(), 0, h, w, stride};
    const auto tinted = [] {
        auto p = std::make_unique<LVIMAGEPARAM>();
        analysistest::setTints(*p);
        return p;
    };
    const auto clean = tinted();
    ASSERT_EQ(1, DeepCalcImageParam8(&blob, clean.get(), 1, 6, nullptr, nullptr));
    for (int lend : {0, 3}) {
        SCOPED_TRACE(testing::Message() << lend << " lent");
        LaterThreads later;
        later.count = lend;
        if (lend)
            later.freeWithin = [](int) { return true; };
        std::unique_ptr<LVIMAGEPARAM> p;
        refuseEachAloneInACall([&] { p = tinted(); }, [&] { return DeepCalcImageParam8Lent(&blob, p.get(), 1, later, 6); },
                               [&] { analysistest::expectSameDeepLevels(*clean, *p); });
    }
}

// The 8-bit correction after the analysis: a refusal fails it or changes no byte of the result.
TEST(AnalysisOneRefusal, EightBitCorrectionFailsOrGivesThePixelsOfNoRefusal)
{
    Analysed<uint8_t> a;
    ASSERT_NO_FATAL_FAILURE(a.analyse(1));
    const std::vector<uint8_t>& source = a.source;
    const auto correct = [&](std::vector<uint8_t>& rgb, int threads) {
        return analysistest::correct8(rgb, a.w, a.h, a.record.get(), threads);
    };
    for (int threads : {1, 4}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        std::vector<uint8_t> clean = source;
        ASSERT_EQ(1, correct(clean, threads));
        ASSERT_NE(clean, source);
        refuseEachAloneInACorrection(
            source, clean, [&](std::vector<uint8_t>& rgb) { return correct(rgb, threads); }, "a success with other bytes");
    }
}

// The 16-bit correction: the same rule.
TEST(AnalysisOneRefusal, SixteenBitCorrectionFailsOrGivesTheSamplesOfNoRefusal)
{
    Analysed<uint16_t> a;
    ASSERT_NO_FATAL_FAILURE(a.analyse(257));
    const std::vector<uint16_t>& source = a.source;
    const auto correct = [&](std::vector<uint16_t>& rgb) {
        return analysistest::correct16(rgb, a.w, a.h, a.record.get());
    };
    std::vector<uint16_t> clean = source;
    ASSERT_EQ(1, correct(clean));
    ASSERT_NE(clean, source);
    refuseEachAloneInACorrection(source, clean, correct, "a success with other samples");
}

}  // namespace

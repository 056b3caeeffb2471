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

namespace {
// The `refuseAt`-th allocation of the thread that armed the count fails; the others are made.
thread_local bool armed = false;
thread_local long made = 0;
long refuseAt = 0;
}  // namespace

bool lmvRefuseAllocation(size_t) { return armed && ++made == refuseAt; }

#include "../../include/lmv/ReplacedAllocation.h"

namespace {

struct RecordDeleter {
    void operator()(LVIMAGEPARAM* p) const { FreeImageParam(p); }
};
using Record = std::unique_ptr<LVIMAGEPARAM, RecordDeleter>;

// A BGR picture of `w` x `h` with rows padded to four bytes and every level in use.
std::vector<uint8_t> picture(int w, int h, int& stride)
{
    stride = (w * 24 + 31) / 32 * 4;
    std::vector<uint8_t> data(size_t(stride) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &data[size_t(y) * stride + x * 3];
            p[0] = uint8_t((x * 7 + y) % 220 + 10);
            p[1] = uint8_t((y * 3 + x / 5) % 200 + 20);
            p[2] = uint8_t(((x ^ y) >> 2) % 240 + 5);
        }
    return data;
}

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
                EXPECT_EQ(0, memcmp(clean.get(), p.get(), offsetof(LVIMAGEPARAM, iFAEFaceStrength)));
                EXPECT_EQ(0, memcmp(&clean->dBrightShare, &p->dBrightShare, 90 * sizeof(double)));
                EXPECT_EQ(clean->bNarrowHistogram, p->bNarrowHistogram);
                EXPECT_EQ(clean->whitePoint, p->whitePoint);
                EXPECT_EQ(clean->blackPoint, p->blackPoint);
            });
    }
}

TEST(AnalysisOneRefusal, SixteenBitAnalysisFailsOrGivesTheRecordOfNoRefusal)
{
    const int w = 160, h = 120;
    std::vector<uint16_t> data(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint16_t* p = &data[(size_t(y) * w + x) * 3];
            p[0] = uint16_t(((x * 7 + y) % 220 + 10) * 240);
            p[1] = uint16_t(((y * 3 + x / 5) % 200 + 20) * 250);
            p[2] = uint16_t((((x ^ y) >> 2) % 240 + 5) * 260);
        }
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
        const float gains[4][3] = {{1.2f, 1.0f, 0.8f}, {0.9f, 1.0f, 1.1f}, {1.05f, 0.95f, 1.0f}, {0.8f, 1.1f, 1.3f}};
        for (int m = 0; m < 4; ++m) {
            p->bTintFound[m] = 1;
            for (int c = 0; c < 3; ++c)
                p->fTintGain[m][c] = gains[m][c];
        }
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
        int result = -1;
        refuseEachAlone(
            [&] {
                armed = false;  // the record is the test's, not the call's
                p = tinted();
                armed = true;
                try {
                    result = DeepCalcImageParam8Lent(&blob, p.get(), 1, later, 6);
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
                EXPECT_EQ(0, memcmp(clean->iPercentileLevel, p->iPercentileLevel, sizeof clean->iPercentileLevel));
                EXPECT_EQ(0, memcmp(clean->iWhiteLevel, p->iWhiteLevel, sizeof clean->iWhiteLevel));
                EXPECT_EQ(0, memcmp(clean->iExposureStrength, p->iExposureStrength, sizeof clean->iExposureStrength));
                EXPECT_EQ(0, memcmp(clean->iExposureStrengthDark, p->iExposureStrengthDark,
                                    sizeof clean->iExposureStrengthDark));
            });
    }
}

// The 8-bit correction after the analysis: a refusal fails it or changes no byte of the result.
TEST(AnalysisOneRefusal, EightBitCorrectionFailsOrGivesThePixelsOfNoRefusal)
{
    const int w = 240, h = 160;
    int stride = 0;
    std::vector<uint8_t> data = picture(w, h, stride);
    LUMIVANTIMAGEBLOB blob{data.data(), 0, h, w, stride};
    void* r = CalcImageBlobParam(&blob, 0x80, 1, nullptr, nullptr, 1);
    ASSERT_GT(uintptr_t(r), 3u);
    const Record record(static_cast<LVIMAGEPARAM*>(r));
    std::vector<uint8_t> source(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < 3; ++k)
                source[(size_t(y) * w + x) * 3 + k] = data[size_t(y) * stride + x * 3 + (2 - k)];
    const auto correct = [&](std::vector<uint8_t>& rgb, int threads) {
        LumivantImageTransfer v{0, w, h, w * 3, 3, &rgb[0], &rgb[1], &rgb[2]};
        int strength = 100;
        return ApplyImageUnifiedParam8(&v, nullptr, record.get(), 0, 0, 1.0f, 1, 1, 1, 1.0f, 1, 2, 12, 0, 1, 100,
                                       &strength, 1, 0.5f, 1, 1.0f, 1, 0, 1.0f, 1, 0, 0.5f, 1, 0.5f, 2, 0, 1.0f, 0,
                                       0, 1, threads, nullptr, nullptr);
    };
    for (int threads : {1, 4}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        std::vector<uint8_t> clean = source;
        ASSERT_EQ(1, correct(clean, threads));
        ASSERT_NE(clean, source);
        std::vector<uint8_t> rgb;
        int result = -1;
        refuseEachAlone(
            [&] {
                armed = false;  // the copy is the test's, not the call's
                rgb = source;
                armed = true;
                try {
                    result = correct(rgb, threads);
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
                ASSERT_TRUE(rgb == clean) << "a success with other bytes";
            });
    }
}

// The 16-bit correction: the same rule.
TEST(AnalysisOneRefusal, SixteenBitCorrectionFailsOrGivesTheSamplesOfNoRefusal)
{
    const int w = 240, h = 160;
    int stride = 0;
    std::vector<uint8_t> data = picture(w, h, stride);
    LUMIVANTIMAGEBLOB blob{data.data(), 0, h, w, stride};
    void* r = CalcImageBlobParam(&blob, 0x80, 1, nullptr, nullptr, 1);
    ASSERT_GT(uintptr_t(r), 3u);
    const Record record(static_cast<LVIMAGEPARAM*>(r));
    std::vector<uint16_t> source(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < 3; ++k)
                source[(size_t(y) * w + x) * 3 + k] = uint16_t(data[size_t(y) * stride + x * 3 + (2 - k)] * 257);
    const auto correct = [&](std::vector<uint16_t>& rgb) {
        LumivantImageTransfer v{1, w, h, w * 6, 6, reinterpret_cast<uint8_t*>(&rgb[0]),
                                reinterpret_cast<uint8_t*>(&rgb[1]), reinterpret_cast<uint8_t*>(&rgb[2])};
        int strength = 100;
        return ApplyImageUnifiedParam16(&v, nullptr, record.get(), 0, 0, 1.0f, 1, 1, 1, 1.0f, 1, 2, 12, 0, 1, 100,
                                        &strength, 1, 0.5f, 1, 1.0f, 1, 0, 1.0f, 1, 0, 0.5f, 1, 0.5f, 2, 0, 1.0f, 0,
                                        0, 1, nullptr, nullptr);
    };
    std::vector<uint16_t> clean = source;
    ASSERT_EQ(1, correct(clean));
    ASSERT_NE(clean, source);
    std::vector<uint16_t> rgb;
    int result = -1;
    refuseEachAlone(
        [&] {
            armed = false;  // the copy is the test's, not the call's
            rgb = source;
            armed = true;
            try {
                result = correct(rgb);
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
            ASSERT_TRUE(rgb == clean) << "a success with other samples";
        });
}

}  // namespace

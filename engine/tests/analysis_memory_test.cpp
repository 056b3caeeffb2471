// The analysis when memory runs out: an allocation refused anywhere in it either fails the call or
// leaves its measurement whole, never a success with histograms left uncounted.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "Apply.h"
#include "Apply16.h"
#include "Calculate.h"
#include "Core.h"
#include "DeepCalc.h"

namespace {
// Allocations on the thread that armed the count fail from the `refuseAt`-th one on.
thread_local bool armed = false;
thread_local long made = 0;
long refuseAt = 0;
}  // namespace

bool lmvRefuseAllocation(size_t) { return armed && ++made >= refuseAt; }

#include "../../include/lmv/ReplacedAllocation.h"

namespace {

struct Blob {
    std::vector<uint8_t> data;
    LUMIVANTIMAGEBLOB blob{};
    Blob(int w, int h) {
        const int stride = (w * 24 + 31) / 32 * 4;
        data.assign(size_t(stride) * h, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t* p = &data[size_t(y) * stride + x * 3];
                p[0] = uint8_t((x * 7 + y) % 220 + 10);
                p[1] = uint8_t((y * 3 + x / 5) % 200 + 20);
                p[2] = uint8_t(((x ^ y) >> 2) % 240 + 5);
            }
        blob = {data.data(), 0, h, w, stride};
    }
};

std::unique_ptr<LVIMAGEPARAM> tintedRecord() {
    auto p = std::make_unique<LVIMAGEPARAM>();
    const float gains[4][3] = {{1.2f, 1.0f, 0.8f}, {0.9f, 1.0f, 1.1f}, {1.05f, 0.95f, 1.0f}, {0.8f, 1.1f, 1.3f}};
    for (int m = 0; m < 4; ++m) {
        p->bTintFound[m] = 1;
        for (int c = 0; c < 3; ++c) p->fTintGain[m][c] = gains[m][c];
    }
    return p;
}

// With threads lent for the tinted count and without: every allocation of the calling thread is
// refused in turn, until a call makes no more than those before the refusal.
TEST(DeepAnalysisMemory, ARefusedAllocationFailsTheCallOrChangesNothing) {
    Blob b(240, 160);
    auto clean = tintedRecord();
    ASSERT_EQ(1, DeepCalcImageParam8(&b.blob, clean.get(), 1, 6, nullptr, nullptr));
    for (int lend : {0, 3}) {
        LaterThreads later;
        later.count = lend;
        if (lend) later.freeWithin = [](int) { return true; };
        int refusals = 0;
        for (refuseAt = 1;; ++refuseAt) {
            SCOPED_TRACE(testing::Message() << lend << " lent, allocation " << refuseAt << " refused");
            auto p = tintedRecord();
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
            EXPECT_EQ(0, memcmp(clean->iPercentileLevel, p->iPercentileLevel, sizeof clean->iPercentileLevel));
            EXPECT_EQ(0, memcmp(clean->iWhiteLevel, p->iWhiteLevel, sizeof clean->iWhiteLevel));
            EXPECT_EQ(0, memcmp(clean->iExposureStrength, p->iExposureStrength, sizeof clean->iExposureStrength));
            EXPECT_EQ(0, memcmp(clean->iExposureStrengthDark, p->iExposureStrengthDark,
                                sizeof clean->iExposureStrengthDark));
        }
        EXPECT_GT(refusals, 0) << "the analysis allocates on the calling thread";
    }
}

// The whole analysis, on one thread and on several: the caller's image is left as it was, and the
// record of a call that succeeds after a refusal is the record of a call that met none.
TEST(AnalysisMemory, ARefusedAllocationFailsTheAnalysisOrChangesNothing) {
    Blob b(240, 160);
    struct RecordDeleter {
        void operator()(LVIMAGEPARAM* p) const { FreeImageParam(p); }
    };
    using Record = std::unique_ptr<LVIMAGEPARAM, RecordDeleter>;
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
            // Everything from the tint verdicts to the dark strengths, and the clip-art descriptors.
            EXPECT_EQ(0, memcmp(clean.get(), p.get(), offsetof(LVIMAGEPARAM, iFAEFaceStrength)));
            EXPECT_EQ(0, memcmp(&clean->dBrightShare, &p->dBrightShare, 90 * sizeof(double)));
            EXPECT_EQ(clean->bNarrowHistogram, p->bNarrowHistogram);
            EXPECT_EQ(clean->whitePoint, p->whitePoint);
            EXPECT_EQ(clean->blackPoint, p->blackPoint);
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

// The analysis of `b`, for the kernels to apply.
struct AnalysisDeleter {
    void operator()(LVIMAGEPARAM* p) const { FreeImageParam(p); }
};
void analyse(Blob& b, std::unique_ptr<LVIMAGEPARAM, AnalysisDeleter>& record)
{
    void* r = CalcImageBlobParam(&b.blob, 0x80, 1, nullptr, nullptr, 1);
    ASSERT_GT(uintptr_t(r), 3u);
    record.reset(static_cast<LVIMAGEPARAM*>(r));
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
    std::unique_ptr<LVIMAGEPARAM, AnalysisDeleter> record;
    ASSERT_NO_FATAL_FAILURE(analyse(b, record));
    std::vector<uint8_t> source(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < 3; ++k)
                source[(size_t(y) * w + x) * 3 + k] = b.data[size_t(y) * b.blob.iStride + x * 3 + (2 - k)];
    auto correct = [&](std::vector<uint8_t>& rgb, int threads) {
        LumivantImageTransfer v{0, w, h, w * 3, 3, &rgb[0], &rgb[1], &rgb[2]};
        int strength = 100;
        return ApplyImageUnifiedParam8(&v, nullptr, record.get(), 0, 0, 1.0f, 1, 1, 1, 1.0f, 1, 2, 12, 0, 1, 100,
                                       &strength, 1, 0.5f, 1, 1.0f, 1, 0, 1.0f, 1, 0, 0.5f, 1, 0.5f, 2, 0, 1.0f, 0,
                                       0, 1, threads, nullptr, nullptr);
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
    std::unique_ptr<LVIMAGEPARAM, AnalysisDeleter> record;
    ASSERT_NO_FATAL_FAILURE(analyse(b, record));
    std::vector<uint16_t> source(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < 3; ++k)
                source[(size_t(y) * w + x) * 3 + k] = uint16_t(b.data[size_t(y) * b.blob.iStride + x * 3 + (2 - k)] * 257);
    auto correct = [&](std::vector<uint16_t>& rgb) {
        LumivantImageTransfer v{1, w, h, w * 6, 6, reinterpret_cast<uint8_t*>(&rgb[0]), reinterpret_cast<uint8_t*>(&rgb[1]),
                                reinterpret_cast<uint8_t*>(&rgb[2])};
        int strength = 100;
        return ApplyImageUnifiedParam16(&v, nullptr, record.get(), 0, 0, 1.0f, 1, 1, 1, 1.0f, 1, 2, 12, 0, 1, 100,
                                        &strength, 1, 0.5f, 1, 1.0f, 1, 0, 1.0f, 1, 0, 0.5f, 1, 0.5f, 2, 0, 1.0f, 0,
                                        0, 1, nullptr, nullptr);
    };
    std::vector<uint16_t> clean = source;
    ASSERT_EQ(1, correct(clean));
    ASSERT_NE(clean, source);
    refuseEachAllocation(source, clean, correct, testing::Message(), "a success with other samples");
}

}  // namespace

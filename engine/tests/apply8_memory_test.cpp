// An 8- or 16-bit correction whose memory runs out part way through says that it failed; one that
// does without what it was refused gives the whole result. This program replaces the global allocator, and hands
// the engine host buffers, so that requests can be made to fail.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <vector>

#include "Apply.h"
#include "Apply16.h"
#include "Calculate.h"
#include "Core.h"
#include "LmvDrivers.h"
#include "VibDrCVX.h"
#include "apply_test_support.h"
#include "calc_test_photo.h"

// The replacement pairs malloc with free throughout, which the compiler cannot see.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
std::atomic<bool> failing{false};  // while set, requests fail once `left` more have been granted
std::atomic<bool> onlyOne{false};  // and then only that one, the later ones granted again
std::atomic<long> left{0};
std::atomic<long> asked{0};  // requests made while failing was set

bool refuse()
{
    if (!failing.load())
        return false;
    ++asked;
    const long was = left.fetch_sub(1);
    return onlyOne.load() ? was == 0 : was <= 0;
}
}  // namespace

bool lmvRefuseAllocation(size_t) { return refuse(); }

#include "../../include/lmv/ReplacedAllocation.h"

namespace {

using calctest::Rgb8;

// Host buffer procedures that refuse as the allocator above does.
struct Host : applytest::HostBlocks {
    static int16_t Allocate(int32_t size, int64_t* id)
    {
        if (refuse())
            return -108;
        *id = next++;
        const bool was = failing.exchange(false);  // the fake's own storage never fails
        blocks()[*id].resize(size_t(size));
        failing = was;
        return 0;
    }
    static void Free(int64_t id)
    {
        const bool was = failing.exchange(false);
        blocks().erase(id);
        failing = was;
    }
};

using applytest::analyse;
using applytest::Record;

// Four bytes a pixel, rows padded with a marker.
std::vector<uint8_t> pixels(const Rgb8& img, int stride)
{
    std::vector<uint8_t> bytes((size_t)stride * img.height, 0xAB);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            for (int c = 0; c < 3; ++c)
                bytes[(size_t)y * stride + x * 4 + c] = img.rgb[((size_t)y * img.width + x) * 3 + c];
    return bytes;
}

struct Settings {
    const char* name;
    int tint, percentile, contrast, sharpen, biasMode;
    bool progress;  // a progress callback: the stages run one after another over the whole plane
    bool ownMap;    // on a record without a map, as a tile: the call smooths a map of its own
};

int correct(std::vector<uint8_t>& bytes, const Rgb8& img, int stride, LVIMAGEPARAM* p, const Settings& s)
{
    LumivantImageTransfer v{0, img.width, img.height, stride, 4, &bytes[0], &bytes[1], &bytes[2]};
    auto never = [](int, int, void*) { return 0; };
    int strength = 60;
    return ApplyImageUnifiedParam8(&v, nullptr, p, 0, s.ownMap ? 1 : 0, 1.0f, 1, s.tint, 3, 1.0f, 1, s.percentile, 12, 0, 2, 100,
                                   &strength, s.contrast, 0.87f, s.sharpen, 1.0f, 1, 0, 1.0f, 0, 0, 1.0f, 0, 1.0f, 18,
                                   s.biasMode, 1.0f, 50, 0, 1, 1, s.progress ? +never : nullptr, nullptr);
}

// The same photograph at 16 bits (each sample times 257), four samples a pixel, rows padded.
std::vector<uint8_t> pixels16(const Rgb8& img, int stride)
{
    std::vector<uint8_t> bytes((size_t)stride * img.height, 0xAB);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            for (int c = 0; c < 3; ++c) {
                const int v = img.rgb[((size_t)y * img.width + x) * 3 + c] * 257;
                uint8_t* at = &bytes[(size_t)y * stride + x * 8 + c * 2];
                at[0] = uint8_t(v & 0xFF);
                at[1] = uint8_t(v >> 8);
            }
    return bytes;
}

int correct16(std::vector<uint8_t>& bytes, const Rgb8& img, int stride, LVIMAGEPARAM* p, const Settings& s)
{
    LumivantImageTransfer v{1, img.width, img.height, stride, 8, &bytes[0], &bytes[2], &bytes[4]};
    auto never = [](int, int, void*) { return 0; };
    int strength = 60;
    return ApplyImageUnifiedParam16(&v, nullptr, p, 0, s.ownMap ? 1 : 0, 1.0f, 1, s.tint, 3, 1.0f, 1, s.percentile,
                                    12, 0, 2, 100, &strength, s.contrast, 0.87f, s.sharpen, 1.0f, 1, 0, 1.0f, 0, 0,
                                    1.0f, 0, 1.0f, 18, s.biasMode, 1.0f, 50, 0, 1, s.progress ? +never : nullptr,
                                    nullptr);
}

// Whichever request fails (alone, or with every one after it), on the heap or among the host's
// buffers: the correction reports 0, or, having done without it, 1 with the bytes of a
// correction that was refused nothing.
void failures(bool hostBuffers, bool sixteen, bool alone)
{
    SCOPED_TRACE(alone ? "one request refused" : "every request from one on refused");
    onlyOne = alone;
    const Rgb8 photo = calctest::photo("chelsea.png");
    ASSERT_GT(photo.width, 0);
    Record p = analyse(photo);
    ASSERT_TRUE(p && p->bContrastMapReady);
    Record bare = analyse(photo);
    ASSERT_TRUE(bare);
    DeallocBuffer(bare->pContrastMap);
    bare->pContrastMap = nullptr;
    bare->bContrastMapReady = 0;
    const int stride = sixteen ? photo.width * 8 + 6 : photo.width * 4 + 3;
    const auto image = sixteen ? pixels16 : pixels;
    const auto run = sixteen ? correct16 : correct;
    LmvBufferProcs procs{Host::Allocate, Host::Lock, Host::Unlock, Host::Free};
    LmvFilterRecord record{&procs};
    if (hostBuffers)
        SetFilterRecord(&record);
    struct Restore {
        ~Restore()
        {
            failing = false;
            onlyOne = false;
            SetFilterRecord(nullptr);
        }
    } restore;
    const Settings table[] = {
        {"map blended, strip by strip", 0, 0, 1, 1, 3, false, false},
        {"map blended, tinted, percentile", 1, 2, 1, 1, 3, false, false},
        {"map blended, bias mode four", 1, 0, 1, 0, 4, false, false},
        {"map blended, whole plane", 1, 2, 1, 1, 3, true, false},
        {"no contrast", 1, 2, 0, 0, 3, false, false},
        {"no contrast, whole plane", 0, 0, 0, 0, 3, true, false},
        {"a map of its own", 1, 2, 1, 1, 3, false, true},
        {"a map of its own, whole plane", 0, 0, 1, 1, 2, true, true},
    };
    for (const Settings& s : table) {
        SCOPED_TRACE(s.name);
        const std::vector<uint8_t> before = image(photo, stride);
        std::vector<uint8_t> whole = before;
        asked = 0;
        left = 1L << 40;
        failing = true;
        const int full = run(whole, photo, stride, s.ownMap ? bare.get() : p.get(), s);
        failing = false;
        ASSERT_EQ(full, 1);
        ASSERT_NE(whole, before);
        const long requests = asked.load();
        ASSERT_GT(requests, 0) << "nothing to refuse";
        bool succeeded = false;
        for (long granted = 0; granted <= requests && (alone || !succeeded); ++granted) {
            std::vector<uint8_t> bytes = before;
            left = granted;
            failing = true;
            int status = -1;
            try {
                status = run(bytes, photo, stride, s.ownMap ? bare.get() : p.get(), s);
            } catch (const std::bad_alloc&) {
                failing = false;
                ADD_FAILURE() << "the refusal after " << granted << " requests left the correction as an exception";
                continue;
            }
            failing = false;
            if (status == 1) {
                EXPECT_EQ(bytes, whole) << "a success after " << granted << " requests is a part correction";
                succeeded = true;
            } else {
                EXPECT_EQ(status, 0) << "after " << granted << " requests";
            }
        }
        EXPECT_TRUE(succeeded);
    }
    EXPECT_EQ(bare->bContrastMapReady, 0) << "a tile's own map is kept in the record";
}

void everyFailure(bool hostBuffers, bool sixteen)
{
    failures(hostBuffers, sixteen, false);
    failures(hostBuffers, sixteen, true);
}

TEST(Apply8Memory, ARefusedRequestOnTheHeapIsAFailureNeverAPartCorrection) { everyFailure(false, false); }

TEST(Apply8Memory, ARefusedHostBufferIsAFailureNeverAPartCorrection) { everyFailure(true, false); }

TEST(Apply16Memory, ARefusedRequestOnTheHeapIsAFailureNeverAPartCorrection) { everyFailure(false, true); }

TEST(Apply16Memory, ARefusedHostBufferIsAFailureNeverAPartCorrection) { everyFailure(true, true); }

}  // namespace

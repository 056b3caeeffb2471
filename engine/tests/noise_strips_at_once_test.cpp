// Noise removal on all the work threads: how many strips are filtered at once (as many as the
// engine's threads, more while their working planes fit 64 MiB together, never more than the
// strips or the threads), and the same bytes whatever the number of work threads.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "LMVNoise.h"
#include "nr.h"
#include "noise_photo.h"

namespace {

using noisetest::Rgb8;

constexpr size_t kBound = size_t(64) << 20;

// The strips RemoveNoisePreset cuts an image of `height` rows into with a threaded engine.
std::vector<NoiseStrip> stripsOf(int height, int stride)
{
    return PlanNoiseStrips(height, stride, std::min(8, height / 128), nullptr);
}

size_t planesOf(const std::vector<NoiseStrip>& strips, int width, int stride)
{
    size_t most = 0;
    for (const NoiseStrip& s : strips)
        most = std::max(most, NoiseFilterScratchBytes(width, s.own + s.extra, stride, true));
    return most;
}

// The rule over the photograph sizes of the benchmarks and a few counts of threads: within the
// bound (or at the engine's count), and no strip left waiting that would have fitted.
TEST(NoiseStripsAtOnce, AsManyAsFitTheBound)
{
    const struct {
        int width, height, threadCount, threads, expected;  // -1: every strip
    } cases[] = {
        {1224, 816, 4, 15, -1},  {1732, 1155, 4, 15, -1}, {3000, 2000, 4, 15, -1}, {4240, 2832, 4, 15, -1},
        {6000, 4000, 4, 15, 4},  {8500, 5650, 4, 15, 4},  {6000, 4000, 4, 64, 4},  {1732, 1155, 4, 3, 3},
        {1732, 1155, 1, 15, -1}, {6000, 4000, 1, 15, 4},  {8500, 5650, 1, 15, 2},  {3000, 2000, 4, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + ", engine " +
                     std::to_string(c.threadCount) + ", threads " + std::to_string(c.threads));
        const int stride = c.width * 4;
        const std::vector<NoiseStrip> strips = stripsOf(c.height, stride);
        ASSERT_GT(strips.size(), 1u);
        const int n = NoiseStripsAtOnce(strips, c.width, stride, c.threadCount, c.threads);
        EXPECT_EQ(n, c.expected < 0 ? int(strips.size()) : c.expected);
        const size_t each = planesOf(strips, c.width, stride);
        if (n > c.threadCount) {
            EXPECT_LE(size_t(n) * each, kBound);
        }
        if (n < int(strips.size()) && n < c.threads) {
            EXPECT_GT(size_t(n + 1) * each, kBound);
        }
    }
}

class NoiseOnWorkThreads : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* held = std::getenv("LMV_THREADS");
        had_ = held != nullptr;
        if (held)
            kept_ = held;
        // Astronaut three times one above the other, with grain: nine strips, more than the
        // engine's four at once.
        const Rgb8 face = noisetest::loadPhoto("astronaut.png");
        ASSERT_EQ(face.width, 512);
        Rgb8 tall = face;
        tall.height = 3 * face.height;
        for (int i = 1; i < 3; ++i)
            tall.pixels.insert(tall.pixels.end(), face.pixels.begin(), face.pixels.end());
        noisy_ = noisetest::withNoise(tall, 8.0);
        LMVIMAGE v = view(noisy_);
        block_ = PrecalcNoise(&v, -1, nullptr);
        ASSERT_NE(block_, nullptr);
        ASSERT_EQ(block_->sensitiveStatus, 0);
    }
    void TearDown() override
    {
        ReleaseLMVNBLOCK(block_);
        if (had_)
            setenv("LMV_THREADS", kept_.c_str(), 1);
        else
            unsetenv("LMV_THREADS");
    }
    static LMVIMAGE view(Rgb8& img) { return LMVIMAGE{img.width, img.height, img.stride(), LMV_PF_RGB8, img.pixels.data()}; }
    std::vector<uint8_t> removedOn(const char* threads, int preset)
    {
        setenv("LMV_THREADS", threads, 1);
        Rgb8 out = noisy_;
        LMVIMAGE v = view(out);
        EXPECT_EQ(RemoveNoisePreset(&v, block_, preset, 0, 0, 4), 0);
        return out.pixels;
    }
    Rgb8 noisy_;
    LMVNBLOCK* block_ = nullptr;
    bool had_ = false;
    std::string kept_;
};

// One work thread (one strip at a time, no helper), the engine's four, and more than the strips:
// the strips and the helpers' bands change no byte.
TEST_F(NoiseOnWorkThreads, TheSameBytesOnAnyNumberOfThreads)
{
    ASSERT_GT(stripsOf(noisy_.height, noisy_.stride()).size(), 4u);
    for (int preset : {0, 4}) {
        SCOPED_TRACE(preset);
        const std::vector<uint8_t> one = removedOn("1", preset);
        EXPECT_NE(one, noisy_.pixels);
        for (const char* threads : {"2", "4", "7", "16"}) {
            SCOPED_TRACE(threads);
            EXPECT_EQ(removedOn(threads, preset), one);
        }
    }
}

}  // namespace

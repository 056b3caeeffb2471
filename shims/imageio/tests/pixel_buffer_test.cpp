// Frame-sized pixel buffers come from their own mapping and start on a huge page, with the
// system's own page setting (no advice of ours: fresh huge pages can cost more than they spare);
// small ones come from the heap. Both keep their bytes through growth and copies.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "ImageIO.h"

namespace {

using lmv::imageio::Image;
using lmv::imageio::PixelBuffer;

std::string hugePageMode()
{
    std::ifstream in("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string line;
    std::getline(in, line);
    const size_t open = line.find('['), close = line.find(']');
    return open == std::string::npos || close == std::string::npos ? "" : line.substr(open + 1, close - open - 1);
}

// The "THPeligible" line of the mapping that holds `p`, or -1 when the kernel does not say.
int hugePageEligible(const void* p)
{
    std::ifstream maps("/proc/self/smaps");
    const auto at = reinterpret_cast<uintptr_t>(p);
    std::string line;
    bool inside = false;
    while (std::getline(maps, line)) {
        unsigned long lo = 0, hi = 0;
        char dash = 0;
        std::istringstream head(line);
        if (head >> std::hex >> lo >> dash >> hi && dash == '-' && line.find(':') > line.find(' ')) {
            inside = at >= lo && at < hi;
            continue;
        }
        if (inside && line.rfind("THPeligible:", 0) == 0)
            return std::stoi(line.substr(12));
    }
    return -1;
}

void fill(PixelBuffer& b, uint8_t seed)
{
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = uint8_t(i * 31 + seed);
}

bool holds(const PixelBuffer& b, size_t n, uint8_t seed)
{
    for (size_t i = 0; i < n; ++i)
        if (b[i] != uint8_t(i * 31 + seed))
            return false;
    return true;
}

TEST(PixelBuffer, AFrameStartsOnAHugePageAndTakesTheSystemsPageSetting)
{
    Image frame;
    ASSERT_TRUE(frame.allocate(6000, 4000, 4, 8));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(frame.pixels.data()) % lmv::kHugePage, 0u);
    const std::string mode = hugePageMode();
    if (mode != "madvise")
        GTEST_SKIP() << "huge pages are '" << mode << "' here, whatever a program advises";
    const int eligible = hugePageEligible(frame.pixels.data());
    if (eligible < 0)
        GTEST_SKIP() << "the kernel does not report huge-page eligibility";
    EXPECT_EQ(eligible, 0);
}

TEST(PixelBuffer, BuffersKeepTheirBytesThroughGrowthCopiesAndMovesAcrossTheThreshold)
{
    const size_t threshold = lmv::kMappedBlockFrom;
    const struct {
        size_t from, to;
    } cases[] = {{1000, 5000}, {threshold - 1, threshold + 1}, {threshold, 3 * threshold + 7}, {threshold + 3, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        PixelBuffer b(c.from);
        fill(b, 7);
        PixelBuffer copy = b;
        EXPECT_TRUE(holds(copy, c.from, 7));
        b.resize(c.to);
        EXPECT_TRUE(holds(b, std::min(c.from, c.to), 7));
        b.shrink_to_fit();
        EXPECT_TRUE(holds(b, std::min(c.from, c.to), 7));
        PixelBuffer moved = std::move(copy);
        EXPECT_TRUE(holds(moved, c.from, 7));
        fill(moved, 9);
        EXPECT_TRUE(holds(moved, c.from, 9));
    }
}

TEST(PixelBuffer, AZeroFilledFrameIsZero)
{
    Image frame;
    ASSERT_TRUE(frame.allocate(3000, 2000, 3, 16, Image::Fill::Zero));
    for (size_t i = 0; i < frame.pixels.size(); i += 4093)
        ASSERT_EQ(frame.pixels[i], 0) << i;
    EXPECT_EQ(frame.pixels.back(), 0);
}

}  // namespace

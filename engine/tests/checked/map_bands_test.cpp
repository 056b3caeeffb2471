// The 8-bit kernel's local-contrast map built with the thread checker (the kernel's source alone;
// the rest of the engine as usual): its bands are worked on threads at once, and a band that
// writes past its last row touches the next band's first row, a race whose values a plain build
// cannot tell apart. The map of any number of bands is the map of one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "Apply.h"
#include "Calculate.h"
#include "LMV.h"

namespace {

struct RecordDeleter {
    void operator()(LVIMAGEPARAM* p) const { FreeImageParam(p); }
};
using Record = std::unique_ptr<LVIMAGEPARAM, RecordDeleter>;

// The stored map of one kernel call with local contrast on `workers` threads.
std::vector<int16_t> storedMap(int W, int H, int workers)
{
    std::vector<uint8_t> px((size_t)W * H * 3);
    unsigned seed = 7u + (unsigned)W;
    for (uint8_t& s : px) {
        seed = seed * 1103515245u + 12345u;
        s = (uint8_t)(seed >> 24);
    }
    auto* raw = static_cast<LVIMAGEPARAM*>(calloc(1, sizeof(LVIMAGEPARAM)));
    Record p(raw);
    p->iWidth = W;
    p->iHeight = H;
    p->iWidthAligned = (W + 3) / 4 * 4;
    LumivantImageTransfer v{0, W, H, W * 3, 3, &px[0], &px[1], &px[2]};
    int strength = 50;
    EXPECT_EQ(1, ApplyImageUnifiedParam8(&v, nullptr, p.get(), 0, 0, 1.0f, 1, 0, 1, 1.0f, 0, 0, 12, 0, 1, 100,
                                         &strength, 1, 0.5f, 0, 1.0f, 0, 0, 1.0f, 0, 0, 1.0f, 0, 1.0f, 2, 4, 1.0f,
                                         0, 0, 0, workers, nullptr, nullptr));
    if (!p->pContrastMap)
        return {};
    const auto* map = static_cast<const int16_t*>(p->pContrastMap);
    return std::vector<int16_t>(map, map + (size_t)H * p->iWidthAligned);
}

TEST(MapBandsChecked, AnyNumberOfBandsGivesTheMapOfOne)
{
    // Rows padded and rows that follow one another with none (a width of a multiple of four).
    for (const int W : {24, 26})
        for (const int workers : {2, 3, 4}) {
            SCOPED_TRACE(testing::Message() << "width " << W << ", " << workers << " bands");
            const int H = 13;
            const std::vector<int16_t> one = storedMap(W, H, 1);
            ASSERT_FALSE(one.empty());
            EXPECT_TRUE(storedMap(W, H, workers) == one);
        }
}

}  // namespace

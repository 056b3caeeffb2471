// Rows split into bands: every row of the frame in exactly one band, no band empty, and a frame
// without rows hands out no band at all (a caller's band code never sees an empty range).
#include "TestFolders.h"
#include "WorkThreads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

TEST(RowBands, EveryRowInOneBandAndNoBandEmpty)
{
    const struct {
        int height, minRows;
    } cases[] = {{0, 1}, {0, 64}, {-1, 1}, {-300, 64}, {1, 1}, {1, 64}, {63, 64}, {64, 64}, {65, 64},
                 {1000, 1}, {1000, 256}, {4097, 64}, {7, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "height " << c.height << ", at least " << c.minRows << " rows");
        std::mutex lock;
        std::vector<std::pair<int, int>> bands;
        lmvplatform::inRowBands(c.height, c.minRows, [&](int y0, int y1) {
            std::lock_guard<std::mutex> hold(lock);
            bands.emplace_back(y0, y1);
        });
        if (c.height <= 0) {
            EXPECT_TRUE(bands.empty()) << bands.size() << " bands, the first [" << bands.front().first << ", "
                                       << bands.front().second << ")";
            continue;
        }
        std::sort(bands.begin(), bands.end());
        ASSERT_FALSE(bands.empty());
        EXPECT_LE(int(bands.size()), lmvplatform::workThreads());
        EXPECT_EQ(int(bands.size()), lmvplatform::jobsFor(c.height, c.minRows));
        int next = 0;
        for (const auto& [y0, y1] : bands) {
            EXPECT_EQ(y0, next);
            EXPECT_LT(y0, y1);
            next = y1;
        }
        EXPECT_EQ(next, c.height);
    }
}

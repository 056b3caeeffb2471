// The healing's reachable tolerance follows the largest of the ratios' three channels, and
// nothing else: not the memory that lies past the array's last ratio, whatever it holds.
#include "Pipe/HealingClone.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

using Ratio = Utilities::Math::Vector<double, 3ul>;

// The array's block comes from a block of the same size class freed just before with `junk` in
// every byte past the array's samples (as a freed block is handed out again): an array of an even
// number of ratios leaves eight bytes of its block past the last ratio.
Utilities::Array2D<Ratio> arrayOverJunk(unsigned long columns, unsigned long rows, double fill, double junk)
{
    const size_t bytes = size_t(columns) * rows * sizeof(Ratio);
    void* previous = std::malloc(bytes + sizeof(double));
    if (previous) {
        for (size_t at = 0; at + sizeof(double) <= bytes + sizeof(double); at += sizeof(double))
            std::memcpy(static_cast<char*>(previous) + at, &junk, sizeof(double));
        std::free(previous);
    }
    return Utilities::Array2D<Ratio>(columns, rows, Ratio{{fill, fill, fill}});
}

TEST(HealingTolerance, ReadsOnlyTheArraysOwnRatios)
{
    const double ulp = HealingClone::kRoundingSteps * std::numeric_limits<double>::epsilon();
    const struct
    {
        const char* what;
        unsigned long columns, rows;
        double junk;
    } cases[] = {
        {"5 x 4, a huge value past the end", 5, 4, 1e300},
        {"2 x 1, a large negative one", 2, 1, -1e12},
        {"8 x 8, infinity", 8, 8, std::numeric_limits<double>::infinity()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Utilities::Array2D<Ratio> ratios = arrayOverJunk(c.columns, c.rows, 0.5, c.junk);
        // The largest in the last ratio's last channel, where a read one channel too far goes next.
        ratios.at(c.columns - 1, c.rows - 1)[2] = 2.0;
        EXPECT_DOUBLE_EQ(HealingClone::reachableEpsilon(ratios, 1.5), ulp * 2.0 / 0.5);
    }
}

} // namespace

#pragma once
// Heals a region with pixels taken from elsewhere: the ratio of destination to source on the
// frame around the region is spread over its interior (Laplace's equation, solved by successive
// over-relaxation), and the source is multiplied by it. Knows nothing of tiles or regions.

#include "Utilities/Array2D.h"
#include "Utilities/MathVector.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace HealingClone {

using Pixel = Utilities::Math::Vector<unsigned short, 3ul>;
using Image = Utilities::Array2D<Pixel>;

// Interior columns begin <= x < end of one row.
struct Segment
{
    uint64_t begin;
    uint64_t end;
};

// Identifies the computation in logs; the algorithm reads nothing from it.
struct TaskInfo
{
    int32_t level;
    int32_t regionId;
};

// What an epsilon that cannot end the sweeps (zero, negative, not a number) is replaced by.
constexpr double kDefaultEpsilon = 0.01;

// A tolerance below what the sweeps can reach in double precision is raised to it: the smallest
// change they settle on, in units in the last place of the largest ratio.
constexpr double kRoundingSteps = 64;

// The smallest tolerance that sweeps over `ratios` with the factor `omega` are sure to reach.
double reachableEpsilon(const Utilities::Array2D<Utilities::Math::Vector<double, 3ul>>& ratios, double omega);

// The over-relaxation factor for arrays of `pixels` pixels.
double relaxationFactor(double pixels, double epsilon);

// `target` holds the destination (region and frame) and receives the result, or becomes empty
// when `cancel` is seen set before a sweep. One segment list per row; the first and last rows
// have none and every run lies within columns 1 .. width - 2.
void clone(Utilities::Array2D<Utilities::Math::Vector<unsigned short, 3ul>>& target,
           const Utilities::Array2D<Utilities::Math::Vector<unsigned short, 3ul>>& source,
           const std::vector<std::vector<Segment>>& segments, double epsilon, const std::atomic<bool>& cancel,
           const TaskInfo& info);

} // namespace HealingClone

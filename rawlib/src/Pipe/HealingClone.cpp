#include "Pipe/HealingClone.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <limits>

namespace HealingClone {
namespace {
using Ratio = Utilities::Math::Vector<double, 3ul>;

const std::vector<Segment> kNoRuns;

const std::vector<Segment>& runsOf(const std::vector<std::vector<Segment>>& segments, size_t y)
{
    return y < segments.size() ? segments[y] : kNoRuns;
}
} // namespace

double relaxationFactor(double pixels, double epsilon)
{
    const bool fine = epsilon < 0.01;
    double t = (epsilon - 0.01) / (fine ? -0.008 : 0.04);
    t = std::min(t, 1.0);
    const double K = (1 - t) * 345 + t * (fine ? 210 : 935);
    const double omega = 2 - 1 / std::pow(pixels / K, 0.45);
    return std::max(omega, 1.2);
}

double reachableEpsilon(const Utilities::Array2D<Utilities::Math::Vector<double, 3ul>>& ratios, double omega)
{
    // The sweeps settle where the changes are rounding noise: a few units in the last place of
    // the largest ratio, more as omega nears 2. The solution never exceeds the largest starting
    // value, so a tolerance well above that noise is always reached.
    double largest = 0;
    for (size_t y = 0; y < ratios.height(); ++y) {
        const Ratio* row = ratios.rowData(y);
        for (size_t x = 0; x < ratios.width(); ++x)
            for (int c = 0; c < 3; ++c)
                largest = std::max(largest, std::fabs(row[x][c]));
    }
    return kRoundingSteps * std::numeric_limits<double>::epsilon() * largest / std::max(2 - omega, 1e-3);
}

void clone(Image& target, const Image& source, const std::vector<std::vector<Segment>>& segments, double epsilon,
           const std::atomic<bool>& cancel, const TaskInfo& info)
{
    // No sweep could ever satisfy the stop test with such a tolerance.
    if (!(epsilon > 0)) {
        qWarning() << "HealingClone::clone - unusable epsilon" << epsilon << "for region" << info.regionId
                   << "at level" << info.level << ", using" << kDefaultEpsilon;
        epsilon = kDefaultEpsilon;
    }
    const size_t W = target.width(), H = target.height();
    if (source.width() != W || source.height() != H) {
        qWarning() << "HealingClone::clone - source and target differ in size for region" << info.regionId;
        target.clear();
        return;
    }

    // 1. The ratio on the frame; each interior pixel starts from the nearest frame ratio below it.
    Utilities::Array2D<Ratio> work(W, H, Ratio{{0, 0, 0}});
    for (size_t yy = H; yy-- > 0;) {
        const std::vector<Segment>& runs = runsOf(segments, yy);
        size_t r = 0;
        for (size_t x = 0; x < W; ++x) {
            while (r < runs.size() && runs[r].end <= x)
                ++r;
            const bool inside = r < runs.size() && runs[r].begin <= x && x < runs[r].end;
            Ratio& out = work.at(x, yy);
            if (inside && yy + 1 < H) {
                out = work.at(x, yy + 1);
                continue;
            }
            const Pixel& t = target.at(x, yy);
            const Pixel& s = source.at(x, yy);
            for (int c = 0; c < 3; ++c)
                out[c] = s[c] != 0 ? double(t[c]) / double(s[c]) : double(t[c]);
        }
    }

    // 2. The mean of the nearest frame values below, above, left and right.
    if (H >= 2) {
        std::vector<Ratio> above(W, Ratio{{0, 0, 0}});
        for (size_t y = 0; y + 1 < H; ++y) {
            Ratio* row = work.rowData(y);
            size_t from = 0;
            for (const Segment& s : runsOf(segments, y)) {
                for (size_t x = from; x < s.begin; ++x)
                    above[x] = row[x];
                const Ratio left = row[s.begin - 1], right = row[s.end];
                for (size_t x = s.begin; x < s.end; ++x)
                    for (int c = 0; c < 3; ++c)
                        row[x][c] = (row[x][c] + above[x][c] + left[c] + right[c]) / 4;
                from = s.end;
            }
            for (size_t x = from; x < W; ++x)
                above[x] = row[x];
        }
    }

    // 3. The over-relaxation factor grows with the pixel count.
    const double omega = relaxationFactor(double(W) * double(H), epsilon);
    epsilon = std::max(epsilon, reachableEpsilon(work, omega));

    // 4. Gauss-Seidel sweeps over the interior until the largest change is small.
    for (;;) {
        if (cancel.load()) {
            work.clear();
            target.clear();
            return;
        }
        double maxDelta = 0;
        for (size_t y = 1; y + 1 < H; ++y) {
            Ratio* row = work.rowData(y);
            const Ratio* up = work.rowData(y - 1);
            const Ratio* down = work.rowData(y + 1);
            for (const Segment& s : runsOf(segments, y))
                for (size_t x = s.begin; x < s.end; ++x)
                    for (int c = 0; c < 3; ++c) {
                        const double old = row[x][c];
                        const double v =
                            (1 - omega) * old + (omega / 4) * (row[x - 1][c] + row[x + 1][c] + up[x][c] + down[x][c]);
                        row[x][c] = v;
                        maxDelta = std::max(maxDelta, std::fabs(v - old));
                    }
        }
        if (maxDelta < epsilon * omega)
            break;
    }

    // 5. The source times the ratio, rounded and held to 16 bits.
    for (size_t y = 0; y < H; ++y)
        for (size_t x = 0; x < W; ++x) {
            Pixel& t = target.at(x, y);
            const Pixel& s = source.at(x, y);
            const Ratio& r = work.at(x, y);
            for (int c = 0; c < 3; ++c) {
                const double v = std::round(double(s[c]) * r[c]);
                t[c] = v < 1 ? 0 : (v > 65535 ? 65535 : static_cast<unsigned short>(v));
            }
        }
}

} // namespace HealingClone

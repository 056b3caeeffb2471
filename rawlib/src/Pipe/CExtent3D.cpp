/*
 * Bounds a set of points by the lowest and highest projection on a fixed set of directions, which
 * fits tighter than a plain box. Reset empties the ranges, AddNewPoint widens them, and the
 * queries for containment, distance, thickness and volume work from those ranges alone, as the
 * points themselves are not kept.
 */
#include "Pipe/CExtent3D.h"

#include <algorithm>

namespace {
constexpr double a = 0.7071067811865475, b = 0.5773502691896258, c = 0.35682208977309, d = 0.9341723589627158,
                 e = 0.85065080835204, f = 0.5257311121191336, g = 0.8090169943749475, h = 0.3090169943749474;
constexpr int kX = 22, kY = 23, kZ = 24; // the axes among the normals
} // namespace

// All vectors have unit length, so differences between projections are real distances. Opposite
// directions are left out because each range already has both ends. The order matters: kX, kY and
// kZ index into this table.
const double CExtent3D::m_adNormals[kNormals][3] = {
    {a, a, 0},      {-a, a, 0},      {a, 0, a},      {-a, 0, a},     {0, a, a},       {0, -a, a},
    {b, b, b},      {b, -b, b},      {-b, b, b},     {-b, -b, b},    {c, d, 0},       {-c, d, 0},
    {d, 0, c},      {-d, 0, c},      {0, c, d},      {0, -c, d},     {e, f, 0},       {-e, f, 0},
    {f, 0, e},      {-f, 0, e},      {0, e, f},      {0, -e, f},     {1, 0, 0},       {0, 1, 0},
    {0, 0, 1},      {g, h, 0.5},     {g, -h, 0.5},   {-g, h, 0.5},   {-g, -h, 0.5},   {0.5, g, h},
    {0.5, -g, h},   {-0.5, g, h},    {-0.5, -g, h},  {h, 0.5, g},    {h, -0.5, g},    {-h, 0.5, g},
    {-h, -0.5, g},
};

// The ranges start inverted, so the first point sets both ends, and until then no point counts as
// inside.
void CExtent3D::Reset()
{
    std::fill(m_min, m_min + kNormals, 1e20);
    std::fill(m_max, m_max + kNormals, -1e20);
}

// Ranges only grow. A NaN projection loses both comparisons and changes nothing.
void CExtent3D::AddNewPoint(double x, double y, double z)
{
    for (int i = 0; i < kNormals; ++i) {
        const double p = project(i, x, y, z);
        m_min[i] = std::min(m_min[i], p);
        m_max[i] = std::max(m_max[i], p);
    }
}

bool CExtent3D::IsPointInside(double x, double y, double z) const
{
    for (int i = 0; i < kNormals; ++i) {
        const double p = project(i, x, y, z);
        // Both ends are inclusive. The negated form also rejects NaN, for which every comparison
        // is false.
        if (!(m_min[i] <= p && p <= m_max[i]))
            return false;
    }
    return true;
}

// Gives the largest signed excess over all ranges: negative inside, zero on a face, positive
// outside. For a range of 0 to 1, a projection of 1.5 contributes 0.5 and one of 0.25 contributes
// -0.25. Beyond an edge or corner the true distance can be larger.
double CExtent3D::MeasureDistance(double x, double y, double z) const
{
    double best = -1e20;
    for (int i = 0; i < kNormals; ++i) {
        const double p = project(i, x, y, z);
        best = std::max(best, std::max(m_min[i] - p, p - m_max[i]));
    }
    return best;
}

void CExtent3D::Expand(double amount)
{
    for (int i = 0; i < kNormals; ++i) {
        m_min[i] -= amount;
        m_max[i] += amount;
    }
}

double CExtent3D::GetThickness(int i) const
{
    // An index out of range is clamped to the nearest end here, while the accessors below return
    // false for it.
    i = std::min(std::max(i, 0), kNormals - 1);
    return m_max[i] - m_min[i];
}

double CExtent3D::GetMinimumThickness() const
{
    double v = 1e20;
    for (int i = 0; i < kNormals; ++i)
        v = std::min(v, GetThickness(i));
    return v;
}

double CExtent3D::GetMaximumThickness() const
{
    double v = -1e20;
    for (int i = 0; i < kNormals; ++i)
        v = std::max(v, GetThickness(i));
    return v;
}

void CExtent3D::GetMinimumThickness(int& index, double& value) const
{
    value = 1e20;
    for (int i = 0; i < kNormals; ++i)
        if (GetThickness(i) < value) {
            value = GetThickness(i);
            index = i;
        }
}

// Right after Reset each thickness is -2e20, below the starting value, so index stays as the
// caller set it.
void CExtent3D::GetMaximumThickness(int& index, double& value) const
{
    value = -1e20;
    for (int i = 0; i < kNormals; ++i)
        if (GetThickness(i) > value) {
            value = GetThickness(i);
            index = i;
        }
}

bool CExtent3D::GetNormalMinMax(int i, double& min, double& max) const
{
    if (i < 0 || i >= kNormals)
        return false;
    min = m_min[i];
    max = m_max[i];
    return true;
}

bool CExtent3D::SetNormalMinMax(int i, double min, double max)
{
    if (i < 0 || i >= kNormals)
        return false;
    m_min[i] = min;
    m_max[i] = max;
    return true;
}

bool CExtent3D::GetNormal(int i, double& x, double& y, double& z) const
{
    if (i < 0 || i >= kNormals)
        return false;
    x = m_adNormals[i][0];
    y = m_adNormals[i][1];
    z = m_adNormals[i][2];
    return true;
}

// Casts n by n parallel rays along the longest axis, clips each to the ranges and adds up the
// lengths left inside.
double CExtent3D::EstimateVolume(int n) const
{
    if (n < 1)
        return 0;
    const double ext[3] = {m_max[kX] - m_min[kX], m_max[kY] - m_min[kY], m_max[kZ] - m_min[kZ]};
    const double lo[3] = {m_min[kX], m_min[kY], m_min[kZ]};
    int ray;
    if (ext[0] >= ext[1] && ext[0] >= ext[2])
        ray = 0;
    else if (ext[1] >= ext[0] && ext[1] >= ext[2])
        ray = 1;
    else
        ray = 2;
    const int u = ray == 0 ? 1 : 0;
    const int v = ray == 2 ? 1 : 2;
    double sum = 0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            double origin[3];
            // Rays pass through cell centres: with n = 2 they lie at 1/4 and 3/4 of the extent.
            origin[u] = lo[u] + (2.0 * i + 1) / (2.0 * n) * ext[u];
            origin[v] = lo[v] + (2.0 * j + 1) / (2.0 * n) * ext[v];
            // The start offset does not affect the result, since only t1 - t0 is used.
            origin[ray] = lo[ray] - 1;
            double t0 = -1e20, t1 = 1e20;
            for (int k = 0; k < kNormals && t0 < t1; ++k) {
                const double along = m_adNormals[k][ray];
                if (along == 0)
                    continue;
                const double base = project(k, origin[0], origin[1], origin[2]);
                double a0 = (m_min[k] - base) / along, a1 = (m_max[k] - base) / along;
                // A direction pointing against the ray meets its upper bound first, so the ends
                // are swapped.
                if (a0 > a1)
                    std::swap(a0, a1);
                t0 = std::max(t0, a0);
                t1 = std::min(t1, a1);
            }
            if (t1 - t0 > 0)
                sum += t1 - t0;
        }
    // Each ray stands for one cell of the cross-section. Converting n to double first keeps n * n
    // from overflowing an int.
    return ext[u] * ext[v] / (double(n) * n) * sum;
}

/*
 * Clusters vectors by alternating two steps, assigning each vector to its nearest mean and moving
 * each mean to the centre of its members. Vectors and means sit in flat arrays allocated once at
 * full capacity, with item i starting at i * m_dimensions. Callers add vectors and, if they like,
 * starting means, then call runKMeans, which draws the missing means first. The ids written by the
 * assignment step are what the averaging step and the later queries read.
 */
#include "Pipe/CKMeans.h"

#include "Pipe/CRandomMinStd.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

namespace {
constexpr int kMaxRounds = 50;

size_t cells(int a, int b)
{
    // A negative size is refused here, before the cast would turn it into a huge count. The
    // product is formed in size_t, so it cannot overflow int.
    if (a < 0 || b < 0)
        throw std::bad_alloc();
    return size_t(a) * size_t(b);
}
} // namespace

CKMeans::CKMeans(int nVectorsMax, int nMeansMax, int nDimensions)
    : m_vectorCapacity(nVectorsMax), m_meanCapacity(nMeansMax), m_dimensions(nDimensions),
      m_generatorState((long long)nVectorsMax + nMeansMax + nDimensions)
{
    const size_t means = cells(nMeansMax, nDimensions), vectors = cells(nVectorsMax, nDimensions);
    const size_t ids = cells(nVectorsMax, 1);
    std::unique_ptr<double[]> m(new double[means]());
    std::unique_ptr<double[]> v(new double[vectors]);
    // The last allocation may stay a bare pointer: if it throws, the two unique_ptrs free the
    // other arrays, and nothing after it throws.
    int* i = new int[ids];
    std::fill(i, i + ids, -1);
    m_means = m.release();
    m_vectors = v.release();
    m_meanIds = i;
}

CKMeans::CKMeans(const CKMeans& other) { copy(other); }

CKMeans& CKMeans::operator=(const CKMeans& other)
{
    // Without this test release would delete the very arrays that copy is about to read.
    if (this == &other)
        return *this;
    release();
    copy(other);
    return *this;
}

CKMeans::~CKMeans() { release(); }

void CKMeans::release()
{
    delete[] m_means;
    delete[] m_vectors;
    delete[] m_meanIds;
    m_means = m_vectors = nullptr;
    m_meanIds = nullptr;
}

// Overwrites the pointers without freeing what they held, so the object must be new or released
// before the call. Whole capacities are copied, and the generator state goes along, so both
// objects draw the same numbers next.
void CKMeans::copy(const CKMeans& o)
{
    const size_t means = size_t(o.m_meanCapacity) * o.m_dimensions, vectors = size_t(o.m_vectorCapacity) * o.m_dimensions;
    std::unique_ptr<double[]> m(new double[means]);
    std::unique_ptr<double[]> v(new double[vectors]);
    int* ids = new int[size_t(o.m_vectorCapacity)];
    std::copy(o.m_means, o.m_means + means, m.get());
    std::copy(o.m_vectors, o.m_vectors + vectors, v.get());
    std::copy(o.m_meanIds, o.m_meanIds + o.m_vectorCapacity, ids);
    m_means = m.release();
    m_vectors = v.release();
    m_meanIds = ids;
    m_vectorCapacity = o.m_vectorCapacity;
    m_meanCapacity = o.m_meanCapacity;
    m_dimensions = o.m_dimensions;
    m_vectorCount = o.m_vectorCount;
    m_meanCount = o.m_meanCount;
    m_generatorState = o.m_generatorState;
}

void CKMeans::addNewVector(const double* v)
{
    if (m_vectorCount >= m_vectorCapacity)
        return;
    std::copy(v, v + m_dimensions, m_vectors + size_t(m_vectorCount) * m_dimensions);
    ++m_vectorCount;
}

void CKMeans::addNewVectors(int n, const double* v)
{
    // Vectors beyond the capacity are dropped one by one, and those before them are kept.
    for (int i = 0; i < n; ++i, v += m_dimensions)
        addNewVector(v);
}

void CKMeans::addNewMean(const double* m)
{
    if (m_meanCount >= m_meanCapacity)
        return;
    std::copy(m, m + m_dimensions, m_means + size_t(m_meanCount) * m_dimensions);
    ++m_meanCount;
}

void CKMeans::addNewMeans(int n, const double* m)
{
    for (int i = 0; i < n; ++i, m += m_dimensions)
        addNewMean(m);
}

double* CKMeans::getVectorPtr(int i)
{
    return i >= 0 && i < m_vectorCapacity ? m_vectors + size_t(i) * m_dimensions : nullptr;
}

double* CKMeans::getMeanPtr(int i)
{
    return i >= 0 && i < m_meanCapacity ? m_means + size_t(i) * m_dimensions : nullptr;
}

void CKMeans::getVector(int i, double* out) const
{
    if (i >= 0 && i < m_vectorCount)
        std::copy(m_vectors + size_t(i) * m_dimensions, m_vectors + size_t(i + 1) * m_dimensions, out);
}

void CKMeans::getMean(int i, double* out) const
{
    if (i >= 0 && i < m_meanCount)
        std::copy(m_means + size_t(i) * m_dimensions, m_means + size_t(i + 1) * m_dimensions, out);
}

int CKMeans::getMeanID(int i) const { return i >= 0 && i < m_vectorCount ? m_meanIds[i] : -1; }

// Counts distinct ids, not vectors: ids 0, 0, 2 give 2. An id of -1 is passed over.
int CKMeans::getNUsedMeans() const
{
    std::vector<bool> used(size_t(std::max(0, m_meanCapacity)), false);
    int count = 0;
    for (int i = 0; i < m_vectorCount; ++i) {
        const int id = m_meanIds[i];
        if (id >= 0 && id < m_meanCapacity && !used[size_t(id)]) {
            used[size_t(id)] = true;
            ++count;
        }
    }
    return count;
}

void CKMeans::generateMissingMeans()
{
    if (m_meanCount >= m_meanCapacity)
        return;
    // Limits are kept per dimension: vectors (0, 5) and (2, 9) give 0 to 2 for the first
    // coordinate and 5 to 9 for the second.
    std::vector<double> lo(size_t(m_dimensions), 1e20), hi(size_t(m_dimensions), -1e20);
    for (int i = 0; i < m_vectorCount; ++i)
        for (int d = 0; d < m_dimensions; ++d) {
            const double v = m_vectors[size_t(i) * m_dimensions + d];
            lo[size_t(d)] = std::min(lo[size_t(d)], v);
            hi[size_t(d)] = std::max(hi[size_t(d)], v);
        }
    CRandomMinStd random{long(m_generatorState)};
    // Starts after the means already present, so those the caller added keep their place.
    for (int m = m_meanCount; m < m_meanCapacity; ++m)
        for (int d = 0; d < m_dimensions; ++d)
            m_means[size_t(m) * m_dimensions + d] = random.Get(lo[size_t(d)], hi[size_t(d)]);
    // With the count now full, a second runKMeans skips the drawing and continues from the means
    // the first one left.
    m_meanCount = m_meanCapacity;
    m_generatorState = random.GetSeed();
}

void CKMeans::assignMeansToVectors()
{
    for (int i = 0; i < m_vectorCount; ++i) {
        const double* v = m_vectors + size_t(i) * m_dimensions;
        int best = 0;
        double bestDistance = 1e20;
        for (int m = 0; m < m_meanCount; ++m) {
            const double* c = m_means + size_t(m) * m_dimensions;
            double d2 = 0;
            for (int d = 0; d < m_dimensions; ++d) {
                const double e = v[d] - c[d];
                d2 += e * e;
            }
            // Squared distances order the same way as distances, so no root is taken. The strict
            // comparison gives a tie to the lower index.
            if (d2 < bestDistance) {
                bestDistance = d2;
                best = m;
            }
        }
        m_meanIds[i] = best;
    }
}

double CKMeans::computeNewMeans()
{
    std::vector<double> sums(size_t(m_meanCount) * m_dimensions, 0.0);
    std::vector<int> members(size_t(m_meanCount), 0);
    for (int i = 0; i < m_vectorCount; ++i) {
        const int id = m_meanIds[i];
        // Skips vectors that have not been assigned yet, whose id is still -1.
        if (id < 0 || id >= m_meanCount)
            continue;
        ++members[size_t(id)];
        for (int d = 0; d < m_dimensions; ++d)
            sums[size_t(id) * m_dimensions + d] += m_vectors[size_t(i) * m_dimensions + d];
    }
    double change = 0;
    for (int m = 0; m < m_meanCount; ++m) {
        // A mean without members stays where it is and adds nothing to the change; this also
        // avoids a division by zero.
        if (members[size_t(m)] == 0)
            continue;
        const double f = 1.0 / members[size_t(m)];
        for (int d = 0; d < m_dimensions; ++d) {
            double& c = m_means[size_t(m) * m_dimensions + d];
            const double next = sums[size_t(m) * m_dimensions + d] * f;
            // Must come before c is overwritten. Members 1 and 4 move a mean from 2 to 2.5, a
            // change of 0.5.
            change = std::max(change, std::fabs(next - c));
            c = next;
        }
    }
    return change;
}

void CKMeans::runKMeans(double threshold)
{
    // Without means there is nothing to cluster into.
    if (m_meanCapacity <= 0)
        return;
    if (m_meanCount != m_meanCapacity)
        generateMissingMeans();
    for (int round = 0; round < kMaxRounds; ++round) {
        assignMeansToVectors();
        // The comparison is strict, so a threshold of 0 never stops early and runs the full 50
        // rounds. The means move after the last assignment, so the ids belong to their positions
        // just before that move.
        if (threshold > computeNewMeans())
            break;
    }
}

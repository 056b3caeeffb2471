// The sizes a k-means set is made with: a negative count of vectors, means or dimensions is
// refused as memory that cannot be had; a count of zero gives an empty set that still runs.

#include "Pipe/CKMeans.h"

#include <gtest/gtest.h>

#include <new>

TEST(KMeansSizes, ANegativeCountIsRefusedAsMemoryThatCannotBeHad)
{
    const struct {
        int vectors, means, dimensions;
    } cases[] = {{-1, 2, 2}, {4, -1, 2}, {4, 2, -1}, {-5, -5, -5}, {0, 0, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.vectors << " " << c.means << " " << c.dimensions);
        EXPECT_THROW(CKMeans(c.vectors, c.means, c.dimensions), std::bad_alloc);
    }
}

// Vectors without coordinates are all at one place: every one goes to the first mean.
TEST(KMeansSizes, VectorsOfNoDimensionsAllGoToTheFirstMean)
{
    CKMeans k(3, 2, 0);
    EXPECT_EQ(k.getNDimensions(), 0);
    const double none[1] = {0};
    for (int i = 0; i < 3; ++i)
        k.addNewVector(none);
    EXPECT_EQ(k.getNVectorsActual(), 3);
    EXPECT_EQ(k.getMeanID(0), -1) << "no mean before the first run";
    k.runKMeans(0.001);
    EXPECT_EQ(k.getNMeansActual(), 2) << "the missing means are placed";
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(k.getMeanID(i), 0) << i;
    EXPECT_EQ(k.getNUsedMeans(), 1);
    CKMeans copy(k);
    EXPECT_EQ(copy.getMeanID(2), 0);
}

TEST(KMeansSizes, ASetOfNoVectorsRunsAndUsesNoMean)
{
    CKMeans k(0, 2, 2);
    const double v[] = {1, 2};
    k.addNewVector(v);
    EXPECT_EQ(k.getNVectorsActual(), 0) << "no room for a vector";
    k.runKMeans(0.001);
    EXPECT_EQ(k.getNUsedMeans(), 0);
    EXPECT_EQ(k.getMeanID(0), -1);
}

// Every accessor by index holds to its range: slot addresses to the capacity, values and mean
// ids to the count; one below and one past give nothing (a null address, an untouched output,
// id -1), the first and last inside give the entry.
TEST(KMeansSizes, EveryAccessorByIndexHoldsToItsRange)
{
    CKMeans k(4, 3, 2);
    const double v[] = {1, 2, 3, 4, 5, 6};
    k.addNewVectors(3, v);
    const double m[] = {1, 2, 5, 6};
    k.addNewMeans(2, m);
    k.assignMeansToVectors();
    const struct {
        int index;
        bool vectorSlot, meanSlot, vector, mean, id;
    } cases[] = {
        {-1, false, false, false, false, false},
        {0, true, true, true, true, true},
        {1, true, true, true, true, true},
        {2, true, true, true, false, true},   // past the means' count, within their capacity
        {3, true, false, false, false, false}, // past the vectors' count and the means' capacity
        {4, false, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(k.getVectorPtr(c.index) != nullptr, c.vectorSlot);
        EXPECT_EQ(k.getMeanPtr(c.index) != nullptr, c.meanSlot);
        double out[2] = {-7, -7};
        k.getVector(c.index, out);
        EXPECT_EQ(out[0] != -7, c.vector);
        if (c.vector) {
            EXPECT_EQ(out[1], v[c.index * 2 + 1]);
        }
        out[0] = out[1] = -7;
        k.getMean(c.index, out);
        EXPECT_EQ(out[0] != -7, c.mean);
        if (c.mean) {
            EXPECT_EQ(out[1], m[c.index * 2 + 1]);
        }
        EXPECT_EQ(k.getMeanID(c.index) >= 0, c.id);
    }
    EXPECT_EQ(k.getVectorPtr(2), k.getVectorPtr(0) + 4) << "slots lie a vector apart";
}

// Generating the missing means of a set that lacks none draws nothing: the generator's state is
// what it was, so the next set made from it draws the same means. The empty set is the one whose
// state is not yet a state the generator would keep.
TEST(KMeansSizes, GeneratingWhenNoMeanIsMissingLeavesTheGeneratorAlone)
{
    const struct {
        int vectors, means, dimensions, given;
    } cases[] = {{0, 0, 0, 0}, {3, 2, 1, 2}, {0, 1, 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.vectors << " " << c.means << " " << c.dimensions);
        CKMeans k(c.vectors, c.means, c.dimensions);
        const double m[] = {1.5, 2.5};
        k.addNewMeans(c.given, m);
        const long long before = k.generatorState();
        k.generateMissingMeans();
        EXPECT_EQ(k.generatorState(), before);
        EXPECT_EQ(k.getNMeansActual(), c.given);
    }
}

// The rounds go on while a mean still moves by the threshold or more: a round whose largest move
// is exactly the threshold is not the last. Here the first round moves the upper mean from 1 to 2
// (by exactly 1); the next takes vector 1 back to the lower mean, which only a further round shows.
TEST(KMeansSizes, ARoundMovingAMeanByExactlyTheThresholdIsNotTheLast)
{
    CKMeans k(4, 2, 1);
    const double v[] = {0, 1, 2, 3};
    k.addNewVectors(4, v);
    const double m[] = {0, 1};
    k.addNewMeans(2, m);
    k.runKMeans(1.0);
    const int expected[] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(k.getMeanID(i), expected[i]) << i;
    double mean = -1;
    k.getMean(0, &mean);
    EXPECT_DOUBLE_EQ(mean, 0.5);
    k.getMean(1, &mean);
    EXPECT_DOUBLE_EQ(mean, 2.5);
}

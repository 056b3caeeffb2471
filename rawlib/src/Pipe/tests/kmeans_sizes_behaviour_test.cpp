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

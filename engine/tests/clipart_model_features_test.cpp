// A classifier table may name a descriptor the record does not have (numbers are 1 to 90): that
// feature counts as 0, and nothing of the record beside the descriptors is read in its place.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Calculate.h"
#include "cartoon_model.h"
#include "cd_detect.h"

namespace {

TEST(CartoonModelFeatures, ANumberPastTheDescriptorsCountsAsZero)
{
    const cd_model& builtin = cdBuiltinModel();
    for (int f = 1; f < kCdFeatures; ++f)
        ASSERT_LT(builtin.features[f - 1], builtin.features[f]) << "the support vectors' nodes are sorted";
    ASSERT_LE(builtin.features[kCdFeatures - 1], kCdDescriptors);

    // +1 at the top of every range, -1 at the bottom; the last feature names descriptor 91.
    static float sv[2][kCdFeatures + 1];
    cd_model m = cartoontest::twoVectorModel(1.0f, sv);
    m.features[kCdFeatures - 1] = kCdDescriptors + 1;

    auto* p = static_cast<LVIMAGEPARAM*>(calloc(1, sizeof(LVIMAGEPARAM)));
    ASSERT_NE(p, nullptr);
    for (int f = 0; f < kCdFeatures - 1; ++f)
        (&p->dBrightShare)[m.features[f] - 1] = 2.0;  // the top of its range: scaled to 1
    // The missing feature at 0: a squared distance of 1 to the first vector, 58 * 4 + 1 to the other.
    const double expected = std::exp(-0.5 * 1.0) - std::exp(-0.5 * (4.0 * (kCdFeatures - 1) + 1.0));
    // Each verdict leaves its threshold in the record, right after the descriptors: the next
    // verdict's score must not follow it.
    for (int sensitivity : {0, 100, -100, 0}) {
        SCOPED_TRACE(sensitivity);
        isCartoonWithModel(&m, p, sensitivity);
        EXPECT_NEAR(p->dCartoonScore, expected, 1e-9);
        EXPECT_EQ(p->bCartoon, p->dCartoonScore > p->dCartoonThreshold);
    }
    free(p);
}

}  // namespace

// A model's exposure bias by ISO: the entry at or below the ISO (the smallest below every
// key), none without entries, and an entry that is no number reads as no bias.
#include "CameraReader.Utils/CameraDescriptor.h"

#include <gtest/gtest.h>

namespace {

TEST(CameraDescriptorBias, ByIsoFromTheDescriptorsText)
{
    CameraDescriptor d;
    double bias = -9;
    d.updateIsoMaps();
    EXPECT_FALSE(d.getExposureBiasForISO(100, bias)) << "no entries";

    d.setExposureBiasValues(QStringLiteral("100,0.5 800,1.25 1600,x 3200,"));
    d.updateIsoMaps();
    struct Case
    {
        int iso;
        bool found;
        double bias;
    };
    const Case cases[] = {{50, true, 0.5}, {100, true, 0.5}, {799, true, 0.5}, {800, true, 1.25},
                          {1599, true, 1.25}, {1600, false, 0.0}, {2000, false, 0.0}, {3200, false, -9}};
    for (const Case& c : cases) {
        bias = -9;
        EXPECT_EQ(d.getExposureBiasForISO(c.iso, bias), c.found) << c.iso;
        EXPECT_EQ(bias, c.bias) << c.iso;
    }

    // A new text replaces the entries (once the maps are filled again).
    d.setExposureBiasValues(QStringLiteral("100,-0.75"));
    d.updateIsoMaps();
    EXPECT_TRUE(d.getExposureBiasForISO(6400, bias));
    EXPECT_EQ(bias, -0.75);
}

// The camera profile by ISO follows the same rule, and a new text replaces the old entries:
// none of them answers for an ISO the new text does not cover.
TEST(CameraDescriptorProfiles, ByIsoAndANewTextReplacesTheEntries)
{
    CameraDescriptor d;
    QString name = QStringLiteral("kept");
    d.updateIsoMaps();
    EXPECT_FALSE(d.getCameraProfileNew(100, name));
    EXPECT_EQ(name, QStringLiteral("kept"));

    d.setCameraProfiles(QStringLiteral("100,Low 1600,High"));
    d.updateIsoMaps();
    ASSERT_TRUE(d.getCameraProfileNew(800, name));
    EXPECT_EQ(name, QStringLiteral("Low"));
    ASSERT_TRUE(d.getCameraProfileNew(3200, name));
    EXPECT_EQ(name, QStringLiteral("High"));

    d.setCameraProfiles(QStringLiteral("100,Only"));
    d.updateIsoMaps();
    for (const int iso : {50, 800, 1600, 3200}) {
        ASSERT_TRUE(d.getCameraProfileNew(iso, name)) << iso;
        EXPECT_EQ(name, QStringLiteral("Only")) << iso;
    }
}

} // namespace

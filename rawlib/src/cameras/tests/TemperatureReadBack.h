#pragma once
// The rule every reader's temperature reading keeps: the engine takes the temperature always,
// and the tint only when the caller does not take it; what the caller gets is what the engine
// would hold.
#include "CameraReader/CameraReader.h"

#include <gtest/gtest.h>

inline void expectTemperatureKeptByTheEngine(CameraReader& reader, float r, float g, float b)
{
    const int kTemp = 1, kTint = -77; // marks no reading gives
    int temp = 0, tint = 0;
    reader.setTemp(kTemp);
    reader.setTint(kTint);
    ASSERT_TRUE(reader.calcTemp(r, g, b, &temp, &tint));
    ASSERT_NE(temp, kTemp);
    ASSERT_NE(tint, kTint);
    EXPECT_EQ(reader.temp(), temp) << "both taken";
    EXPECT_EQ(reader.tint(), kTint) << "both taken";

    reader.setTemp(kTemp);
    ASSERT_TRUE(reader.calcTemp(r, g, b, nullptr, nullptr));
    EXPECT_EQ(reader.temp(), temp) << "neither taken";
    EXPECT_EQ(reader.tint(), tint) << "neither taken";

    int onlyTemp = 0, onlyTint = 0;
    reader.setTemp(kTemp);
    reader.setTint(kTint);
    ASSERT_TRUE(reader.calcTemp(r, g, b, &onlyTemp, nullptr));
    EXPECT_EQ(onlyTemp, temp);
    EXPECT_EQ(reader.temp(), temp) << "the temperature taken";
    EXPECT_EQ(reader.tint(), tint) << "the temperature taken";

    reader.setTemp(kTemp);
    reader.setTint(kTint);
    ASSERT_TRUE(reader.calcTemp(r, g, b, nullptr, &onlyTint));
    EXPECT_EQ(onlyTint, tint);
    EXPECT_EQ(reader.temp(), temp) << "the tint taken";
    EXPECT_EQ(reader.tint(), kTint) << "the tint taken";
}

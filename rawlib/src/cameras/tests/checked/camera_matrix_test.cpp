// The camera matrix LibRaw's own colour data gives, built with the address and undefined-behaviour
// checks: its 3x3 products are walked by loops whose overrun a plain build hides (the slot past the
// matrix lies in the allocation's slack, the constant past the table is read and thrown away).
#include "cameras/LibRawSource.h"

#include <gtest/gtest.h>

#include <QString>
#include <QVector>

namespace {

// sRGB of balanced camera values, rgbCam; the camera's own primaries are made up but sound.
const float kRgbCam[3][4] = {{1.72f, -0.58f, -0.14f, 0}, {-0.21f, 1.49f, -0.28f, 0}, {0.03f, -0.47f, 1.44f, 0}};

} // namespace

TEST(CameraMatrixChecked, LibRawsColourDataGiveTheRawToXyzMatrixWithAndWithoutMultipliers)
{
    const float zero[4][3] = {};
    const float preMul[4] = {2.1f, 1.0f, 1.6f, 0};
    const float none[4] = {0, 0, 0, 0};
    QVector<double> balanced, plain;
    QString why;
    ASSERT_TRUE(LibRawSource::cameraMatrix(zero, kRgbCam, preMul, balanced, why)) << why.toStdString();
    ASSERT_TRUE(LibRawSource::cameraMatrix(zero, kRgbCam, none, plain, why)) << why.toStdString();
    ASSERT_EQ(balanced.size(), 9);
    ASSERT_EQ(plain.size(), 9);
    // The multipliers divide the rows, one each, and nothing else.
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(balanced[i] * double(preMul[i / 3]), plain[i], 1e-9) << i;
}

TEST(CameraMatrixChecked, AMatrixGivenAsXyzIsTakenAsItStands)
{
    float given[4][3] = {};
    for (int i = 0; i < 9; ++i)
        given[i / 3][i % 3] = float(i + 1) / 10.0f;
    const float preMul[4] = {2.1f, 1.0f, 1.6f, 0};
    QVector<double> m;
    QString why;
    ASSERT_TRUE(LibRawSource::cameraMatrix(given, kRgbCam, preMul, m, why));
    ASSERT_EQ(m.size(), 9);
    for (int i = 0; i < 9; ++i)
        EXPECT_FLOAT_EQ(float(m[i]), float(i + 1) / 10.0f) << i;
}

// The white-balance presets of a DNG come from the file's colour matrix: each preset's
// multipliers are the camera's neutral for a white of the preset's temperature on the Planckian
// locus, taken through the file's XYZ-to-camera matrix, and reading those multipliers back as a
// temperature gives the preset's temperature.

#include "TemperatureReadBack.h"
#include "../../../testsupport/DngFixture.h"
#include "DngSuiteCamera.h"

#include "CameraReader.Utils/CameraDescriptor.h"
#include "CameraReader/CameraReader.h"
#include "CameraReader.Utils/CameraReaderFactory.h"
#include "CameraReader.Utils/CameraReaderObjectsFactory.h"
#include "CameraReader/ICameraReaderEngine.h"
#include "Metadata/ExifList.h"
#include "Options/OptionList.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>
#include <memory>

namespace {

// The Planckian locus in CIE 1931 xy (the cubic fits of Kim et al., 1667 K to 25000 K, within
// about 0.0003 of the locus), independent of the reader's own locus tables.
void planckianXy(double T, double& x, double& y)
{
    const double t = 1e3 / T, t2 = t * t, t3 = t2 * t;
    x = T <= 4000 ? -0.2661239 * t3 - 0.2343589 * t2 + 0.8776956 * t + 0.179910
                  : -3.0258469 * t3 + 2.1070379 * t2 + 0.2226347 * t + 0.240390;
    const double x2 = x * x, x3 = x2 * x;
    y = T <= 2222   ? -1.1063814 * x3 - 1.34811020 * x2 + 2.18555832 * x - 0.20219683
        : T <= 4000 ? -0.9549476 * x3 - 1.37418593 * x2 + 2.09137015 * x - 0.16748867
                    : 3.0817580 * x3 - 5.87338670 * x2 + 3.75112997 * x - 0.37001483;
}

class DngWbPresets : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        dngtestcamera::registerModel(QStringLiteral("Test Camera"));
    }

    QTemporaryDir dir;
};

TEST_F(DngWbPresets, EveryPresetIsTheNeutralOfItsTemperatureThroughTheFilesMatrix)
{
    DngFixture::Options o;
    o.photo = QImage(QStringLiteral(LMV_TESTDATA_DIR "/photos/coffee.png"));
    o.reference = false;
    // A matrix far from the identity, with strong cross terms, so that a preset taken from
    // anything but this matrix (a default table, the transposed or inverted matrix) is far off.
    const double m[9] = {0.7, -0.3, 0.05, -0.5, 1.4, 0.1, 0.1, -0.2, 0.9};
    std::copy(m, m + 9, o.xyzToCamera);
    DngFixture::Result written;
    const QString path = dir.filePath(QStringLiteral("wb.dng"));
    ASSERT_TRUE(DngFixture::write(path, o, written));

    std::unique_ptr<CameraReader> reader(CameraReaderFactory::createCameraReaderForFile(BString(path)));
    ASSERT_NE(reader, nullptr);
    ExifList list;
    CameraImageExifList wrap(&list, false);
    ASSERT_TRUE(reader->readExif(wrap));
    reader->parseMaker(&wrap);
    reader->setupFromExif(&wrap);

    const struct
    {
        int mode;
        int kelvin;
    } presets[] = {{kWb3000, 3000}, {kWb4200, 4200}, {kWb5200, 5200}, {kWb6000, 6000}, {kWb7000, 7000}, {kWb5400, 5400}};
    for (const auto& p : presets) {
        SCOPED_TRACE(testing::Message() << "preset " << p.mode << ", " << p.kelvin << " K");
        double x = 0, y = 0;
        planckianXy(p.kelvin, x, y);
        const double xyz[3] = {x / y, 1.0, (1.0 - x - y) / y};
        double camera[3];
        for (int i = 0; i < 3; ++i)
            camera[i] = m[i * 3] * xyz[0] + m[i * 3 + 1] * xyz[1] + m[i * 3 + 2] * xyz[2];
        // The multipliers that bring that white's camera values to grey, relative to green.
        const double wantRed = camera[1] / camera[0], wantBlue = camera[1] / camera[2];

        float r = 0, g = 0, b = 0;
        ASSERT_TRUE(reader->getWB(r, g, b, p.mode));
        ASSERT_GT(g, 0.0f);
        EXPECT_NEAR(r / g / wantRed, 1.0, 0.005) << "red " << r / g << ", expected " << wantRed;
        EXPECT_NEAR(b / g / wantBlue, 1.0, 0.005) << "blue " << b / g << ", expected " << wantBlue;

        int temp = 0, tint = 0;
        ASSERT_TRUE(reader->calcTemp(r, g, b, &temp, &tint));
        EXPECT_NEAR(temp, p.kelvin, 20);
        EXPECT_NEAR(tint, 0, 2);
        expectTemperatureKeptByTheEngine(*reader, r * 1.1f, g, b);
    }
}

}

// The camera raw fixtures as LibRaw reads them: each is taken for the real model it names
// (its make and model, the model's own matrix from LibRaw's table), with the raw size, the
// visible area, the CFA, the black and white levels and the as-shot white the writer meant,
// the embedded preview, and LibRaw's decoder gives back every sample that was written.

#include "../CameraRawFixture.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <libraw/libraw.h>

#include <memory>

namespace {

using CameraRawFixture::Camera;

const QString kPhotos = QStringLiteral(LMV_TESTDATA_DIR "/photos/");

class CameraRawFixtureTest : public ::testing::TestWithParam<Camera>
{
protected:
    QTemporaryDir dir;
};

TEST_P(CameraRawFixtureTest, LibRawReadsTheModelAndTheSamplesWritten)
{
    const Camera& cam = GetParam();
    // The photograph, its right third replaced by white and black bars: the steepest steps a
    // coder meets.
    CameraRawFixture::Options o;
    o.photo = QImage(kPhotos + QStringLiteral("chelsea.png")).convertToFormat(QImage::Format_RGB888).copy(0, 0, 96, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 64; x < 96; ++x)
            o.photo.setPixel(x, y, (x / 3) & 1 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    CameraRawFixture::Result r;
    const QString path = dir.filePath(QStringLiteral("fixture.%1").arg(QLatin1String(cam.extension)));
    ASSERT_TRUE(CameraRawFixture::write(path, cam, o, r));

    auto lr = std::make_unique<LibRaw>();
    ASSERT_EQ(lr->open_file(QFile::encodeName(path).constData()), LIBRAW_SUCCESS);
    const libraw_data_t& d = lr->imgdata;
    EXPECT_STREQ(d.idata.normalized_make, cam.make);
    EXPECT_STREQ(d.idata.normalized_model, cam.model);
    // The matrix LibRaw holds for the model, not one from the file: the model was recognised.
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(d.color.cam_xyz[i / 3][i % 3], cam.xyzToCamera[i], 1e-4) << i;

    EXPECT_EQ(d.sizes.raw_width, r.rawWidth);
    EXPECT_EQ(d.sizes.raw_height, r.rawHeight);
    EXPECT_EQ(d.sizes.left_margin, r.left);
    EXPECT_EQ(d.sizes.top_margin, r.top);
    EXPECT_EQ(d.sizes.width, r.width);
    EXPECT_EQ(d.sizes.height, r.height);

    // CFA and black by 2x2 position of the raw area (the visible area starts on an even sample).
    ASSERT_EQ(r.left % 2, 0);
    ASSERT_EQ(r.top % 2, 0);
    const int ry = cam.redPosition / 2, rx = cam.redPosition % 2;
    for (int p = 0; p < 4; ++p) {
        const int y = p / 2, x = p % 2;
        const int colour = lr->COLOR(y, x);
        const int expected = y == ry ? (x == rx ? 0 : 1) : (x == rx ? 1 : 2);
        EXPECT_EQ(colour == 3 ? 1 : colour, expected) << "position " << p;
        EXPECT_EQ(int(d.color.black + d.color.cblack[colour]), cam.black[p]) << "position " << p;
    }
    EXPECT_EQ(int(d.color.maximum), cam.white);

    // The as-shot white, as ratios to green.
    ASSERT_GT(d.color.cam_mul[1], 0);
    EXPECT_NEAR(d.color.cam_mul[0] / d.color.cam_mul[1], r.multipliers[0] / r.multipliers[1], 1e-4);
    EXPECT_NEAR(d.color.cam_mul[2] / d.color.cam_mul[1], r.multipliers[2] / r.multipliers[1], 1e-4);
    // ... which is the camera's neutral for D65 white, within the file's rounding.
    EXPECT_NEAR(d.color.cam_mul[0] / d.color.cam_mul[1], r.neutral[1] / r.neutral[0], 0.01);
    EXPECT_NEAR(d.color.cam_mul[2] / d.color.cam_mul[1], r.neutral[1] / r.neutral[2], 0.01);

    // The embedded JPEG preview is the one LibRaw finds.
    ASSERT_FALSE(r.preview.isEmpty());
    ASSERT_EQ(lr->unpack_thumb(), LIBRAW_SUCCESS);
    EXPECT_EQ(d.thumbnail.tformat, LIBRAW_THUMBNAIL_JPEG);
    EXPECT_EQ(QByteArray(d.thumbnail.thumb, int(d.thumbnail.tlength)), r.preview);

    ASSERT_EQ(lr->unpack(), LIBRAW_SUCCESS);
    ASSERT_NE(d.rawdata.raw_image, nullptr);
    const size_t pitch = d.rawdata.sizes.raw_pitch / 2;
    int wrong = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < r.rawHeight; ++y)
        for (int x = 0; x < r.rawWidth; ++x)
            if (d.rawdata.raw_image[size_t(y) * pitch + size_t(x)] != r.raw[size_t(y) * size_t(r.rawWidth) + size_t(x)] &&
                wrong++ == 0) {
                firstX = x;
                firstY = y;
            }
    EXPECT_EQ(wrong, 0) << "first at " << firstX << ", " << firstY;
}

INSTANTIATE_TEST_SUITE_P(Models, CameraRawFixtureTest, ::testing::ValuesIn(CameraRawFixture::cameras()),
                         [](const ::testing::TestParamInfo<Camera>& info) { return std::string(info.param.extension); });

} // namespace

/*
 * Checks how CropSettings turns a crop record into its own angle, centre and flips, and how it
 * derives pixel rectangles, turned rectangles and crops for other EXIF orientations. Centres and
 * sizes are fractions of the image, angles are degrees. Most tests set a few fields on a default
 * object, which stands for the whole frame, and compare with values worked out by hand. Including
 * TestFolders.h is enough to give the program its own settings folders, as the header registers
 * its environment during static initialisation.
 */
#include "CropSettings.h"
#include "TestFolders.h"

using lmvplatform::CropSettings;

TEST(CropSettings, MissingRecordIsTheWholeFrame)
{
    // Both ways in accept a null record: the constructor and the factory give a whole frame, not
    // an error.
    CropSettings c(nullptr);
    EXPECT_TRUE(c.isFullCrop());
    EXPECT_FALSE(c.needCropRotate());
    EXPECT_EQ(c.getNumber90Rotations(), 0);
    auto made = CropSettings::initWithLMVCropSettings(nullptr);
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->isFullCrop());
}

// One flip mirrors the centre on its axis and reverses the angle: flipX with 90 degrees at (0.2,
// 0.3) becomes 270 at (0.8, 0.3). With both flips the two reversals cancel, so 90 stays 90 while
// both coordinates are mirrored.
TEST(CropSettings, RecordConventionBecomesCropFirstThenMirror)
{
    struct Case {
        bool flipX, flipY;
        float alpha, cx, cy;
        float wantAlpha, wantCx, wantCy;
    };
    const Case cases[] = {
        {true, false, 90, 0.2f, 0.3f, 270, 0.8f, 0.3f},
        {false, true, 270, 0.2f, 0.3f, 90, 0.2f, 0.7f},
        {true, true, 90, 0.2f, 0.3f, 90, 0.8f, 0.7f},
        {true, false, 180, 0.2f, 0.3f, 180, 0.8f, 0.3f},
        {false, false, -90, 0.2f, 0.3f, 270, 0.2f, 0.3f},
        {true, false, -270, 0.5f, 0.5f, 270, 0.5f, 0.5f},  // -270 is 90, then mirrored
    };
    for (const auto& c : cases) {
        const LMVCropSettings record{c.flipX, c.flipY, c.alpha, c.cx, c.cy, 0.4f, 0.5f};
        CropSettings s(&record);
        EXPECT_FLOAT_EQ(s.crop_alpha(), c.wantAlpha) << c.alpha;
        EXPECT_FLOAT_EQ(s.crop_center_x(), c.wantCx) << c.alpha;
        EXPECT_FLOAT_EQ(s.crop_center_y(), c.wantCy) << c.alpha;
        EXPECT_EQ(s.bFlipX(), c.flipX);
        EXPECT_FLOAT_EQ(s.crop_w(), 0.4f);
    }
}

TEST(CropSettings, QuarterTurnsNormaliseTheAngle)
{
    struct Case { float alpha; int turns; float stored; };
    // Whole positive turns end at 360 and count as four quarters, while -360 ends at 0 with none.
    // 45 is no quarter turn, so it counts none and is kept.
    const Case cases[] = {
        {-90, 3, 270}, {450, 1, 90}, {360, 4, 360}, {720, 4, 360}, {45, 0, 45},
        {0, 0, 0}, {-360, 0, 0}, {1e30f, 0, 0} /* any finite angle ends */,
    };
    for (const auto& c : cases) {
        CropSettings s;
        s.setCrop_alpha(c.alpha);
        // The angle is read after this call, so the checks see what is stored once the turns have
        // been counted.
        const int turns = s.getNumber90Rotations();
        EXPECT_GE(s.crop_alpha(), 0.0f) << c.alpha;
        EXPECT_LE(s.crop_alpha(), 360.0f) << c.alpha;
        // Neighbouring floats near 1e30 lie much further apart than 360, so only the range is
        // checked; the row's last two numbers are not used.
        if (c.alpha == 1e30f)
            continue;
        EXPECT_EQ(turns, c.turns) << c.alpha;
        EXPECT_FLOAT_EQ(s.crop_alpha(), c.stored) << c.alpha;
    }
    CropSettings full;
    full.setCrop_alpha(360);
    EXPECT_TRUE(full.needCropRotate()) << "four quarter turns still count as a turn";
    CropSettings nan;
    // Infinity has no remainder by 360, so it must give no turns.
    nan.setCrop_alpha(std::numeric_limits<float>::infinity());
    EXPECT_EQ(nan.getNumber90Rotations(), 0);
}

TEST(CropSettings, FullCropComparesExactly)
{
    CropSettings s;
    // Two float steps above 0.5: even a tolerance of one millionth would take this for the whole
    // frame.
    s.setCrop_center_x(0.5000001f);
    EXPECT_FALSE(s.isFullCrop());
    EXPECT_TRUE(s.needCropRotate());
    CropSettings mirrored;
    mirrored.setBFlipY(true);
    // A flip leaves the crop area whole, yet the picture still has to be processed.
    EXPECT_TRUE(mirrored.isFullCrop());
    EXPECT_TRUE(mirrored.needCropRotate());
}

TEST(CropSettings, SizesAndRectanglesInPixels)
{
    CropSettings s;
    s.setCrop_w(0.5f);
    s.setCrop_h(0.25f);
    s.setCrop_alpha(90);
    // The crop is 4000 * 0.5 = 2000 by 3000 * 0.25 = 750, and a quarter turn swaps the sides; the
    // half turn below does not.
    EXPECT_EQ(s.getCropRotateSizeForImageSize(4000, 3000), QSizeF(750, 2000));
    s.setCrop_alpha(180);
    EXPECT_EQ(s.getCropRotateSizeForImageSize(4000, 3000), QSizeF(2000, 750));

    s.setCrop_center_x(0.5f);
    s.setCrop_center_y(0.25f);
    // The top is 750 - 375 = 375, and the angle, still 180, plays no part. The second form
    // measures from the opposite edge, giving 3000 - 750 - 375 = 1875.
    EXPECT_EQ(s.getCropRectInImageSize(4000, 3000), QRectF(1000, 375, 2000, 750));
    EXPECT_EQ(s.getRectInImageSize(4000, 3000), QRectF(1000, 3000 - 750 - 375, 2000, 750));
}

TEST(CropSettings, RotatingARectangleAroundAPointAndBack)
{
    CropSettings s;
    s.setCrop_alpha(90);
    const QRectF r(10, 20, 30, 40);
    const QPointF p(50, 50);
    const QRectF turned = s.getRectRotatedAround(r, p);
    // A point goes to (50 + y - 50, 50 - (x - 50)), so the right edge at x = 40 becomes the top at
    // 60: the result is (20, 60) with size 40 by 30.
    EXPECT_EQ(turned, QRectF(50 + 20 - 50, 50 - (10 + 30 - 50), 40, 30));
    EXPECT_EQ(s.getRectRotatedBackAround(turned, p), r);
    s.setCrop_alpha(270);
    EXPECT_EQ(s.getRectRotatedBackAround(s.getRectRotatedAround(r, p), p), r);
}

TEST(CropSettings, RectangleInTheTurnedImage)
{
    CropSettings s;
    s.setCrop_alpha(90);
    s.setCrop_center_x(0.75f);
    s.setCrop_center_y(0.5f);
    s.setCrop_w(0.5f);
    s.setCrop_h(0.2f);
    // (0.25, 0) turned a quarter counter-clockwise with y up is (0, 0.25).
    const QRectF r = s.getRectInRotatedImageRect(QRectF(7, 7, 100, 200));
    // The turned centre is (0.5, 0.75) and the sides swap, giving (40, 100) with size 20 by 100.
    // The origin (7, 7) of the rectangle passed in does not enter the result.
    EXPECT_NEAR(r.x(), (0.5 - 0.1) * 100, 1e-5);
    EXPECT_NEAR(r.y(), (0.75 - 0.25) * 200, 1e-5);
    EXPECT_NEAR(r.width(), 0.2 * 100, 1e-6);
    EXPECT_NEAR(r.height(), 0.5 * 200, 1e-6);
    s.setBFlipX(true);
    EXPECT_NEAR(s.flipRotateAroundUnitCenter(QPointF(0.75, 0.5)).x(), 0.5, 1e-9);
    // Both flips together equal a half turn, so flipping before or after the quarter turn gives
    // the same point, (0.5, 0.25).
    s.setBFlipY(true);
    EXPECT_NEAR(s.flipRotateAroundUnitCenter(QPointF(0.75, 0.5)).y(), 0.25, 1e-9);
}

// Orientations 5 to 8 exchange the axes, so width and height swap: 6 takes the centre (0.3, 0.2)
// to (0.2, 1 - 0.3). The values 0 and 9 lie outside the EXIF range and behave like 1.
TEST(CropSettings, UprightCropInTheStoredFrameOfEachExifOrientation)
{
    struct Case { int orientation; float cx, cy, w, h; };
    // Upright crop: centre (0.3, 0.2), width 0.4, height 0.1.
    const Case cases[] = {
        {1, 0.3f, 0.2f, 0.4f, 0.1f}, {2, 0.7f, 0.2f, 0.4f, 0.1f}, {3, 0.7f, 0.8f, 0.4f, 0.1f},
        {4, 0.3f, 0.8f, 0.4f, 0.1f}, {5, 0.2f, 0.3f, 0.1f, 0.4f}, {6, 0.2f, 0.7f, 0.1f, 0.4f},
        {7, 0.8f, 0.7f, 0.1f, 0.4f}, {8, 0.8f, 0.3f, 0.1f, 0.4f}, {0, 0.3f, 0.2f, 0.4f, 0.1f},
        {9, 0.3f, 0.2f, 0.4f, 0.1f},
    };
    CropSettings upright;
    upright.setCrop_center_x(0.3f);
    upright.setCrop_center_y(0.2f);
    upright.setCrop_w(0.4f);
    upright.setCrop_h(0.1f);
    upright.setBFlipX(true);
    for (const auto& c : cases) {
        auto stored = CropSettings::getCropSettingsForEXIFOrientation(c.orientation, &upright, QSizeF(4000, 3000));
        ASSERT_TRUE(stored);
        EXPECT_FLOAT_EQ(stored->crop_center_x(), c.cx) << c.orientation;
        EXPECT_FLOAT_EQ(stored->crop_center_y(), c.cy) << c.orientation;
        EXPECT_FLOAT_EQ(stored->crop_w(), c.w) << c.orientation;
        EXPECT_FLOAT_EQ(stored->crop_h(), c.h) << c.orientation;
        EXPECT_TRUE(stored->bFlipX()) << "flips are copied";
    }
    // Unlike the factory for records, a null crop here gives null, not a whole frame.
    EXPECT_EQ(CropSettings::getCropSettingsForEXIFOrientation(6, nullptr, QSizeF(10, 10)), nullptr);
}

TEST(CropSettings, MirroredOrientationsReverseQuarterTurns)
{
    for (int orientation = 1; orientation <= 8; ++orientation) {
        // These four orientations contain a reflection, which reverses the sense of a turn; the
        // other four are pure rotations and keep the angle.
        const bool mirrored = orientation == 2 || orientation == 4 || orientation == 5 || orientation == 7;
        // 180 is its own reverse, and 45 is expected unchanged even when mirrored, because only
        // quarter turns are reversed.
        for (auto [angle, mirroredAngle] : {std::pair<float, float>{90, 270}, {270, 90}, {180, 180}, {45, 45}}) {
            CropSettings s;
            s.setCrop_alpha(angle);
            auto out = CropSettings::getCropSettingsForEXIFOrientation(orientation, &s, QSizeF(100, 100));
            EXPECT_FLOAT_EQ(out->crop_alpha(), mirrored ? mirroredAngle : angle)
                << "orientation " << orientation << " angle " << angle;
        }
    }
}

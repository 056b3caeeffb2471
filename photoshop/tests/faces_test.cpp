// The faces the platform found, as the plug-in copies them into the stack: id and eyes, with a
// missing eye estimated from the other one (or from landmark points) when it lands on the face.
#include "FakePlatform.h"
#include "StackFixture.h"
#include "UILibraryBinding.h"

#include <gtest/gtest.h>

using namespace psplugin;

// Each row pairs a platform face and an image size with the eyes expected in the stack. For a face
// 200 wide the estimate lies 91 pixels from the known eye, at the same height: 300 - 91 = 209 for
// the left eye, 250 + 91 = 341 for the right. A result is taken only if it is left of the image's
// right edge, above its bottom edge and inside the face box. Moving the face's left edge from 200
// to 210 therefore refuses 209.
TEST(AllocFacesInParams, EstimatesAMissingEyeOnlyInsideTheFaceAndTheImage)
{
    struct Case {
        const char* name;
        LMV_FACE face;
        int imageWidth, imageHeight;
        int e1x, e1y, e2x, e2y;
    } cases[] = {
        {"left eye from the right one", makeFace(1, 200, 100, 200, 200, 0, 0, 300, 200), 1000, 800, 209, 200, 300, 200},
        {"estimate left of the face is refused", makeFace(1, 210, 100, 200, 200, 0, 0, 300, 200), 1000, 800, 0, 0,
         300, 200},
        {"right eye from the left one", makeFace(1, 200, 100, 200, 200, 250, 150, 0, 0), 1000, 800, 250, 150, 341,
         150},
        {"both eyes missing stay missing", makeFace(1, 200, 100, 200, 200, 0, 0, 0, 0), 1000, 800, 0, 0, 0, 0},
        {"an estimate on the image's right edge is refused", makeFace(1, 150, 100, 200, 200, 209, 200, 0, 0), 300,
         800, 209, 200, 0, 0},
        {"one pixel more and it is taken", makeFace(1, 150, 100, 200, 200, 209, 200, 0, 0), 301, 800, 209, 200, 300,
         200},
        {"an estimate on the bottom edge is refused", makeFace(1, 200, 100, 200, 200, 0, 0, 300, 250), 1000, 250, 0,
         0, 300, 250},
        {"an estimate on the face's lower edge is refused", makeFace(1, 200, 100, 200, 200, 0, 0, 300, 300), 1000,
         800, 0, 0, 300, 300},
        {"one pixel above it is taken", makeFace(1, 200, 100, 200, 200, 0, 0, 300, 299), 1000, 800, 209, 299, 300,
         299},
        {"a right eye with x 0 gives no left estimate", makeFace(1, -50, -50, 200, 200, 0, 0, 0, 20), 1000, 800, 0,
         0, 0, 20},
        {"a negative estimate inside the face is raised to 0", makeFace(1, -50, -50, 100, 100, 0, 0, 10, 20), 1000,
         800, 0, 20, 10, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform platform;
        platform.width = c.imageWidth;
        platform.height = c.imageHeight;
        // The angle and a detector byte are made non-zero on top of the box, so the zero checks
        // below would notice if the platform's face were copied whole.
        LMV_FACE f = c.face;
        f.angle = 12;
        f.detectorData[0] = 9;
        platform.faces = {f};
        TestStack ts;
        AllocFacesInParams(&ts.stack, &platform);
        // The next line dereferences the first face, so a wrong count has to end the test here.
        ASSERT_EQ(ts.stack.faceCount, 1);
        const LMV_FACE& o = ts.stack.faces[0];
        EXPECT_EQ(o.eye1X, c.e1x);
        EXPECT_EQ(o.eye1Y, c.e1y);
        EXPECT_EQ(o.eye2X, c.e2x);
        EXPECT_EQ(o.eye2Y, c.e2y);
        // Only the id and the eyes are carried.
        EXPECT_EQ(o.id, 1);
        EXPECT_EQ(o.left + o.top + o.width + o.height + o.angle, 0);
        EXPECT_EQ(o.detectorData[0], 0);
    }
}

TEST(AllocFacesInParams, LandmarksNeedAllSixPoints)
{
    // 24 points; points 12..17 around (250.5, 180), 18..23 around (320, 181).
    int32_t points[48] = {};
    // The first group's x values run from 248 to 253, so their mean falls on a half, and the
    // expected 250 shows that the half is not rounded up.
    for (int i = 12; i < 18; ++i) {
        points[2 * i] = 248 + (i - 12);  // 248..253: mean 250.5
        points[2 * i + 1] = 180;
    }
    for (int i = 18; i < 24; ++i) {
        points[2 * i] = 320;
        points[2 * i + 1] = 181;
    }
    const FaceBox box{200, 100, 200, 200};
    int32_t x = -1, y = -1;
    // The group starts at point 12 and takes six points, so a count of 18 is the smallest that
    // holds it. The landmarks then win over the other eye, which would have given 300 - 91 = 209.
    ASSERT_TRUE(estimateEye(box, points, 18, 12, 300, 200, -1, 1000, 800, &x, &y));
    EXPECT_EQ(x, 250);
    EXPECT_EQ(y, 180);
    // 17 points do not hold points 12..17: the other eye is used instead.
    ASSERT_TRUE(estimateEye(box, points, 17, 12, 300, 200, -1, 1000, 800, &x, &y));
    EXPECT_EQ(x, 209);
    // The second group needs 18 + 6 = 24 points. With 23 the estimate falls back to the left eye,
    // and the +1 direction gives 250 + 91 = 341.
    ASSERT_TRUE(estimateEye(box, points, 24, 18, 250, 150, +1, 1000, 800, &x, &y));
    EXPECT_EQ(x, 320);
    EXPECT_EQ(y, 181);
    ASSERT_TRUE(estimateEye(box, points, 23, 18, 250, 150, +1, 1000, 800, &x, &y));
    EXPECT_EQ(x, 341);
}

TEST(AllocFacesInParams, NoFacesWhenThePlatformHasNone)
{
    struct Case {
        const char* name;
        int faceStatus, imageStatus;
        size_t faces;
    } cases[] = {{"face list fails", -1, 0, 2}, {"no image", 0, -1, 2}, {"no faces", 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform platform;
        platform.faceStatus = c.faceStatus;
        platform.imageStatus = c.imageStatus;
        // In the first two rows the list holds two usable faces, so the empty result comes from
        // the failing status alone.
        platform.faces.assign(c.faces, makeFace(5, 10, 10, 50, 50, 20, 20, 40, 20));
        TestStack ts;
        // The stack starts with three faces of an earlier fill. AllocFacesInParams has to drop
        // them even when it finds none, leaving a zero count together with a null pointer. The
        // test does not free the array itself.
        ts.stack.faces = static_cast<LMV_FACE*>(std::calloc(3, sizeof(LMV_FACE)));
        ts.stack.faceCount = 3;
        AllocFacesInParams(&ts.stack, &platform);
        EXPECT_EQ(ts.stack.faceCount, 0);
        EXPECT_EQ(ts.stack.faces, nullptr);
    }
}

// Red pupils of the portrait's two eyes: painted ones are found where they are and lose their
// redness; the untouched eyes, and a red speck too small to be a pupil, are no red eyes.
#include "RedEye.h"

#include "FaceDetector.h"
#include "ImageIO.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Runs the library on a real portrait whose eyes are known beforehand. The constructor loads the
// photo and locates the eyes while it is still unpainted; a test may then paint red discs into the
// same buffer, and the image record points the library straight at that buffer. Correction
// therefore changes the portrait itself, and a later detection sees the result. The last test
// needs no photo and works on a small flat grey image.
struct Portrait {
    lmv::imageio::Image rgb;
    std::vector<lmv::facekit::Rect> eyes;

    Portrait()
    {
        // A failed expectation does not stop the constructor. Without exactly one face the eye
        // list stays empty, so the tests assert two eyes before using them.
        std::string error;
        EXPECT_TRUE(lmv::imageio::readImage(std::string(LMV_TESTDATA_DIR) + "/photos/astronaut.png", rgb, error))
            << error;
        std::vector<uint8_t> grey(size_t(rgb.width) * size_t(rgb.height));
        for (int y = 0; y < rgb.height; ++y)
            for (int x = 0; x < rgb.width; ++x) {
                const uint8_t* px = pixel(x, y);
                // The weights add up to 256, so the shift by 8 keeps the 0..255 range: white gives
                // 255 * 256 >> 8 = 255.
                grey[size_t(y) * size_t(rgb.width) + size_t(x)] = uint8_t((px[0] * 77 + px[1] * 150 + px[2] * 29) >> 8);
            }
        const auto faces = lmv::facekit::FaceDetector().detect(grey.data(), rgb.width, rgb.height, rgb.width);
        if (faces.size() == 1)
            eyes = faces[0].eyes;
    }
    uint8_t* pixel(int x, int y) { return rgb.row(y) + size_t(x) * rgb.bytesPerPixel(); }
    // A red disc of this radius over each pupil.
    void paint(double radius)
    {
        for (const auto& eye : eyes)
            for (int y = eye.centreY() - 8; y <= eye.centreY() + 8; ++y)
                for (int x = eye.centreX() - 8; x <= eye.centreX() + 8; ++x)
                    if (std::hypot(x - eye.centreX(), y - eye.centreY()) <= radius) {
                        uint8_t* px = pixel(x, y);
                        // Redness is (210 - 45) / 210, about 0.79, well over the library's
                        // threshold of 0.45.
                        px[0] = 210;
                        px[1] = 40;
                        px[2] = 45;
                    }
    }
    RE_IMAGE record()
    {
        // The zeroed frame size makes detection report regions in this image's own pixels, so they
        // compare directly with the eye boxes.
        RE_IMAGE r{};
        r.size = sizeof r;
        r.width = rgb.width;
        r.height = rgb.height;
        r.format = RE_FMT_RGB8;
        r.stride = int32_t(rgb.stride);
        r.pixels = rgb.row(0);
        return r;
    }
};

std::vector<RE_REGION> found(Portrait& p)
{
    RE_IMAGE image = p.record();
    RE_LIST list{&list, &list};
    EXPECT_EQ(ReDetectAutoEx(&image, nullptr, nullptr, nullptr, nullptr, 0, &list), uint32_t(RE_OK));
    std::vector<RE_REGION> out;
    // The cast relies on the link being the region's first member. The copies outlive the list,
    // but their links dangle once it is emptied; only the other fields may be read.
    for (RE_LIST* n = list.next; n != &list; n = n->next)
        out.push_back(*reinterpret_cast<RE_REGION*>(n));
    EXPECT_EQ(ReListEmpty(&list), uint32_t(RE_OK));
    EXPECT_EQ(list.next, &list);
    return out;
}

}  // namespace

TEST(RedEyeLibrary, EyesWithoutARedPupilGiveNoRegion)
{
    for (const double speck : {0.0, 0.5}) {  // nothing painted; one red pixel in each eye
        SCOPED_TRACE(speck);
        // A fresh portrait each turn keeps one turn's paint out of the next.
        Portrait p;
        ASSERT_EQ(p.eyes.size(), 2u);
        // The guard matters: a radius of 0 would still paint the centre pixel, whose distance is
        // 0.
        if (speck > 0)
            p.paint(speck);
        EXPECT_TRUE(found(p).empty());
    }
}

TEST(RedEyeLibrary, PaintedPupilsAreFoundWhereTheyAreAndCorrected)
{
    Portrait p;
    ASSERT_EQ(p.eyes.size(), 2u);
    // Painting reaches only 8 pixels from the centre, so a larger radius would give a clipped
    // disc.
    const double radius = std::max(3, p.eyes[0].width / 6);
    p.paint(radius);
    const std::vector<RE_REGION> regions = found(p);
    ASSERT_EQ(regions.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        // Comparing by index needs both detections to list the eyes in the same order.
        EXPECT_NEAR(regions[i].centreX, p.eyes[i].centreX(), 1);
        EXPECT_NEAR(regions[i].centreY, p.eyes[i].centreY(), 1);
        EXPECT_GE(regions[i].radius, radius);
        // The reported radius includes a margin. A painted radius of 5 covers 81 pixels, giving
        // sqrt(81 / pi) * 1.3 + 1, about 7.6, rounded to 8; the limit is 12.
        EXPECT_LE(regions[i].radius, 2 * radius + 2);
        EXPECT_GT(regions[i].confidence, 0);
        EXPECT_LE(regions[i].confidence, 100);
    }
    // Corrected, the pupils are red no more and are found no more.
    RE_IMAGE image = p.record();
    // This call detects the pupils afresh; the regions found above are not passed in.
    EXPECT_EQ(ReCorrectAuto(&image, nullptr, nullptr, nullptr, 0, 0), uint32_t(RE_OK));
    for (const auto& eye : p.eyes) {
        const uint8_t* px = p.pixel(eye.centreX(), eye.centreY());
        // At full strength all three samples become (40 + 45) / 2 * 0.8 = 34, while an uncorrected
        // 210 would exceed the limit of 65.
        EXPECT_LT(px[0], std::max(px[1], px[2]) + 20) << eye.centreX();
    }
    EXPECT_TRUE(found(p).empty());
}

// A record the library cannot read is refused, by detection and by correction alike, and the
// pixels are left as they were.
TEST(RedEyeLibrary, ARecordItCannotReadIsRefused)
{
    std::vector<uint8_t> pixels(size_t(40) * 30 * 3, 90);
    const std::vector<uint8_t> before = pixels;
    RE_IMAGE good{};
    good.size = sizeof good;
    good.width = 40;
    good.height = 30;
    good.format = RE_FMT_RGB8;
    good.stride = 40 * 3;
    good.pixels = pixels.data();
    // Each case spoils one field of a copy of the good record, so a refusal can be traced to that
    // field.
    struct Case {
        const char* name;
        void (*spoil)(RE_IMAGE&);
    } cases[] = {
        {"unknown format", [](RE_IMAGE& r) { r.format = 99; }},
        {"format 0", [](RE_IMAGE& r) { r.format = 0; }},
        {"short rows", [](RE_IMAGE& r) { r.stride = 40 * 3 - 1; }},
        {"rows too short for four bytes", [](RE_IMAGE& r) { r.format = RE_FMT_RGBA8; }},
        {"short record", [](RE_IMAGE& r) { r.size = sizeof r - 1; }},
        {"no pixels", [](RE_IMAGE& r) { r.pixels = nullptr; }},
        {"no width", [](RE_IMAGE& r) { r.width = 0; }},
        {"no height", [](RE_IMAGE& r) { r.height = 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RE_IMAGE image = good;
        c.spoil(image);
        RE_LIST list{&list, &list};
        EXPECT_EQ(ReDetectAutoEx(&image, nullptr, nullptr, nullptr, nullptr, 0, &list), uint32_t(RE_ERR_ARGUMENT));
        EXPECT_EQ(list.next, &list);
        // An empty list alone would give RE_OK here, so the error must come from the record.
        EXPECT_EQ(ReCorrectRegions(&image, &list, nullptr, nullptr, 0), uint32_t(RE_ERR_ARGUMENT));
        EXPECT_EQ(pixels, before);
    }
    RE_LIST list{&list, &list};
    // The unspoiled record passes, which also shows that the detector is ready.
    EXPECT_EQ(ReDetectAutoEx(&good, nullptr, nullptr, nullptr, nullptr, 0, &list), uint32_t(RE_OK));
    EXPECT_EQ(ReListEmpty(&list), uint32_t(RE_OK));
    // Null links differ from an empty list, whose head points to itself.
    RE_LIST broken{nullptr, nullptr};
    EXPECT_EQ(ReDetectAutoEx(&good, nullptr, nullptr, nullptr, nullptr, 0, &broken), uint32_t(RE_ERR_ARGUMENT));
}

// The red-eye library, reached as the platform reaches it (run-time loading and the platform
// object's forwarders): painted red pupils on a portrait are found, in the coordinates asked
// for, and lose their redness; nothing else of the picture changes.
#include "LMVPlatformImpl.h"
#include "PixelFormat.h"
#include "PortraitFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

const std::string kStageLib = std::string(LMV_STAGE_DIR) + "/lib/lumivant";

// Walks the circular list from the node after the head until it meets the head again. A list node
// is the start of its RE_REGION, which is what makes the cast work. The regions are copied out, so
// the vector stays usable after the list has been emptied.
std::vector<RE_REGION> regionsOf(RE_LIST* list)
{
    std::vector<RE_REGION> out;
    for (RE_LIST* n = list->next; n != list; n = n->next)
        out.push_back(*reinterpret_cast<RE_REGION*>(n));
    return out;
}

// GoogleTest builds a new fixture for each test, so pupils painted in one test do not show in the
// portrait of the next.
class RedEye : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform = static_cast<LMVPlatformImpl*>(
            LmvPlatformCreate("test", kStageLib.c_str(), nullptr, nullptr, false, false));
        // The tests call the library through function pointers held by the platform object. A
        // fatal failure here skips the test body, while TearDown still runs.
        ASSERT_NE(platform->reLib, nullptr);
        portrait = Portrait::load();
        // The tests index eyes[0] and eyes[1] without checking again.
        ASSERT_EQ(portrait.eyes.size(), 2u);
    }
    void TearDown() override { platform->Release(); }

    LMVPlatformImpl* platform = nullptr;
    Portrait portrait;
};

TEST_F(RedEye, PaintedPupilsAreFoundWhereTheyAre)
{
    portrait.paintRedPupils();
    LumivantImageTransfer view = Portrait::view(portrait.rgb);
    RE_IMAGE record;
    fillReImage(&record, &view, false);
    EXPECT_EQ(record.format, RE_FMT_RGB8);
    // Both links of the head must point to the head itself before the call: that is the empty list
    // to which the detector adds its regions.
    RE_LIST list{&list, &list};
    ASSERT_EQ(platform->fnReDetectAutoEx(&record, nullptr, nullptr, nullptr, nullptr, 0x7000000, &list), 0u);
    const auto regions = regionsOf(&list);
    ASSERT_EQ(regions.size(), 2u);
    // Regions and eyes are paired by index, so this also requires the detector to list the pupils
    // in the order of portrait.eyes.
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_NEAR(regions[i].centreX, portrait.eyes[i].centreX(), 2);
        EXPECT_NEAR(regions[i].centreY, portrait.eyes[i].centreY(), 2);
        EXPECT_GE(regions[i].radius, portrait.radius());
        EXPECT_EQ(regions[i].frameWidth, portrait.rgb.width);
    }
    EXPECT_EQ(platform->fnReListEmpty(&list), 0u);
    // Emptying has to leave the head linked to itself again, not merely drop the nodes, so that
    // the same head can be walked or filled once more.
    EXPECT_EQ(list.next, &list);
    EXPECT_EQ(list.prev, &list);
}

TEST_F(RedEye, AnUntouchedPortraitHasNoRedEyes)
{
    LumivantImageTransfer view = Portrait::view(portrait.rgb);
    RE_IMAGE record;
    fillReImage(&record, &view, false);
    RE_LIST list{&list, &list};
    ASSERT_EQ(platform->fnReDetectAutoEx(&record, nullptr, nullptr, nullptr, nullptr, 0, &list), 0u);
    EXPECT_EQ(list.next, &list);
}

TEST_F(RedEye, RegionsFoundOnAReducedCopyCorrectTheFullImage)
{
    portrait.paintRedPupils();
    auto small = Portrait::half(portrait.rgb);
    LumivantImageTransfer smallView = Portrait::view(small), fullView = Portrait::view(portrait.rgb);
    RE_IMAGE smallRecord, fullRecord;
    fillReImage(&smallRecord, &smallView, false);
    fillReImage(&fullRecord, &fullView, false);
    // Regions are expressed in the full image's size.
    smallRecord.frameWidth = portrait.rgb.width;
    smallRecord.frameHeight = portrait.rgb.height;
    // Holds a pointer to fullRecord, not a copy, so that record has to stay alive through the
    // detection. The first field gives the structure's own size.
    const RE_EXTRA extra{sizeof(RE_EXTRA), 0, &fullRecord};
    RE_LIST list{&list, &list};
    ASSERT_EQ(platform->fnReDetectAutoEx(&smallRecord, &extra, nullptr, nullptr, nullptr, 0x7000000, &list), 0u);
    const auto regions = regionsOf(&list);
    ASSERT_EQ(regions.size(), 2u);
    // The centres are compared with the eyes of the full picture although the smaller pixels were
    // searched. The tolerance is three pixels here, against two when the full picture is searched
    // directly.
    EXPECT_NEAR(regions[1].centreX, portrait.eyes[1].centreX(), 3);
    EXPECT_NEAR(regions[1].centreY, portrait.eyes[1].centreY(), 3);

    // Taken after the painting and before the correction, so the comparison below shows what the
    // correction alone changed.
    const lmv::imageio::Image before = portrait.rgb;
    const double redBefore = portrait.pupilRedness(before);
    ASSERT_EQ(platform->fnReCorrectRegions(&fullRecord, &list, nullptr, nullptr, 0), 0u);
    const double redAfter = portrait.pupilRedness(portrait.rgb);
    // The lower bound proves that the paint was there to be removed; without it, a portrait that
    // never had red pupils would pass the next check.
    EXPECT_GT(redBefore, 100);
    EXPECT_LT(redAfter, 10);
    // The pupils are darker, and nothing outside the eyes changed.
    size_t changedOutside = 0;
    for (int y = 0; y < before.height; ++y)
        for (int x = 0; x < before.width; ++x) {
            // A pixel counts as near an eye inside a box around its centre, edges included: with a
            // width of 40, columns up to 20 away on either side are left out of the comparison.
            const bool nearEye = std::any_of(portrait.eyes.begin(), portrait.eyes.end(), [&](const auto& e) {
                return std::abs(x - e.centreX()) <= e.width / 2 && std::abs(y - e.centreY()) <= e.height / 2;
            });
            if (!nearEye && memcmp(before.row(y) + 3 * x, portrait.rgb.row(y) + 3 * x, 3) != 0)
                ++changedOutside;
        }
    EXPECT_EQ(changedOutside, 0u);
    const auto& eye = portrait.eyes[0];
    const uint8_t* centre = portrait.rgb.row(eye.centreY()) + 3 * eye.centreX();
    EXPECT_LT(centre[0] + centre[1] + centre[2], 210 + 40 + 45);
    platform->fnReListEmpty(&list);
}

TEST_F(RedEye, BlueFirstAndSixteenBitBuffersAreReadInTheirOrder)
{
    portrait.paintRedPupils();
    struct Case {
        bool bgr;
        bool sixteen;
        int expectedFormat;
    };
    for (const Case& c : {Case{true, false, RE_FMT_BGR8}, Case{false, true, RE_FMT_RGB16}}) {
        SCOPED_TRACE(c.expectedFormat);
        lmv::imageio::Image img;
        img.allocate(portrait.rgb.width, portrait.rgb.height, 3, c.sixteen ? 16 : 8);
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x)
                for (int ch = 0; ch < 3; ++ch) {
                    // For blue first the channel index is mirrored: channel 0 takes source byte 2,
                    // channel 1 stays, and channel 2 takes byte 0.
                    const uint8_t v = portrait.rgb.row(y)[3 * x + (c.bgr ? 2 - ch : ch)];
                    if (c.sixteen) {
                        // Multiplying by 257 repeats the byte in both halves of the word: 255
                        // becomes 65535 and 128 becomes 32896 (0x8080). The high byte is therefore
                        // the original value.
                        const uint16_t w = uint16_t(v * 257);
                        // A pixel takes six bytes here, two for each channel. Copying bytes avoids
                        // writing through a uint16_t pointer into a byte buffer.
                        memcpy(img.row(y) + 6 * x + 2 * ch, &w, 2);
                    } else {
                        img.row(y)[3 * x + ch] = v;
                    }
                }
        LumivantImageTransfer view = Portrait::view(img);
        RE_IMAGE record;
        fillReImage(&record, &view, c.bgr);
        EXPECT_EQ(record.format, c.expectedFormat);
        RE_LIST list{&list, &list};
        ASSERT_EQ(platform->fnReDetectAutoEx(&record, nullptr, nullptr, nullptr, nullptr, 0, &list), 0u);
        EXPECT_EQ(regionsOf(&list).size(), 2u);
        // The correction writes through the record into img's pixels, which is why the samples
        // below are read from img and not from the portrait.
        ASSERT_EQ(platform->fnReCorrectRegions(&record, &list, nullptr, nullptr, 0), 0u);
        const auto& eye = portrait.eyes[0];
        int s[3];
        for (int ch = 0; ch < 3; ++ch) {
            if (c.sixteen) {
                uint16_t w;
                memcpy(&w, img.row(eye.centreY()) + 6 * eye.centreX() + 2 * ch, 2);
                // The high byte brings the sample back to the 8-bit scale, so one limit serves
                // both depths.
                s[ch] = w >> 8;
            } else {
                s[ch] = img.row(eye.centreY())[3 * eye.centreX() + ch];
            }
        }
        const int red = c.bgr ? s[2] : s[0];
        // Red may exceed the larger of the other two channels by at most 2: with green 60 and blue
        // 50, a red of 62 passes and 63 fails.
        EXPECT_LE(red, std::max(s[1], c.bgr ? s[0] : s[2]) + 2);
        platform->fnReListEmpty(&list);
    }
}

TEST_F(RedEye, BadArgumentsAreRefused)
{
    RE_LIST list{&list, &list};
    RE_IMAGE record{};
    EXPECT_NE(platform->fnReDetectAutoEx(&record, nullptr, nullptr, nullptr, nullptr, 0, &list), 0u);
    LumivantImageTransfer view = Portrait::view(portrait.rgb);
    fillReImage(&record, &view, false);
    // The record is filled from a real picture first, so the unknown format is the one thing wrong
    // with it.
    record.format = 99;
    EXPECT_NE(platform->fnReDetectAutoEx(&record, nullptr, nullptr, nullptr, nullptr, 0, &list), 0u);
    record.format = RE_FMT_RGBA8;  // needs four bytes a pixel: the stride is too short
    EXPECT_NE(platform->fnReCorrectRegions(&record, &list, nullptr, nullptr, 0), 0u);
    EXPECT_NE(platform->fnReListEmpty(nullptr), 0u);
}

}  // namespace

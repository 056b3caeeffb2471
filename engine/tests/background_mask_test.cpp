// The backdrop mask on a composite with a known backdrop, and its argument checks.
#include "LMV.h"
#include "LmvBackground.h"
#include "Mask.h"
#include "MeasureFunctions.h"

#include "background_test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <vector>

namespace {

// Runs LMV_FillBGMask on composites and painted images and judges the bytes it writes, where 128
// and above counts as backdrop. The helper here scores a mask against the known backdrop as shared
// pixels over pixels in either, and gives 0 when both are empty. Other tests rebuild the mask from
// its two stages, check the error codes for refused input, and check the channel pointers that
// LMVImageToLVIT8 sets up for 8-bit formats. The mask and the truth must have the same size, as
// the loop follows the mask's length.
double intersectionOverUnion(const std::vector<uint8_t> &mask, const std::vector<uint8_t> &truth)
{
    long both = 0, either = 0;
    for (size_t i = 0; i < mask.size(); ++i) {
        const bool m = mask[i] >= 128, t = truth[i] != 0;
        both += m && t;
        either += m || t;
    }
    return either ? static_cast<double>(both) / either : 0.0;
}

TEST(BackdropMask, OverlapsTheKnownBackdropOfAComposite)
{
    for (auto colour : {std::array<int, 3>{150, 170, 200}, std::array<int, 3>{90, 150, 95},
                        std::array<int, 3>{235, 235, 228}}) {
        Composite c = makeComposite(colour[0], colour[1], colour[2]);
        // The fill value 7 is neither 0 nor a backdrop level, so bytes the call leaves alone count
        // as subject and lower the score.
        std::vector<uint8_t> mask(static_cast<size_t>(c.width) * c.height, 7);
        const LMVBGMASKPARAM settings = platformMaskSettings();
        ASSERT_EQ(LMV_FillBGMask(&c.image, nullptr, nullptr, mask.data(), &settings), 0);
        const double iou = intersectionOverUnion(mask, c.backdrop);
        std::printf("backdrop %d,%d,%d: IoU %.3f\n", colour[0], colour[1], colour[2], iou);
        EXPECT_GE(iou, 0.9);
    }
}

TEST(BackdropMask, RefusesOtherVersionsAndSixteenBitFormats)
{
    Composite c = makeComposite(150, 170, 200);
    std::vector<uint8_t> mask(static_cast<size_t>(c.width) * c.height, 7);
    LMVBGMASKPARAM settings = platformMaskSettings();
    settings.iVersion = 6;
    EXPECT_EQ(LMV_FillBGMask(&c.image, nullptr, nullptr, mask.data(), &settings), -3);
    // A refused version still clears the whole mask: the 7s must have become 0.
    EXPECT_EQ(mask, std::vector<uint8_t>(mask.size(), 0));

    settings.iVersion = 7;
    std::vector<uint16_t> deep(static_cast<size_t>(40) * 30 * 3, 1000);
    std::vector<uint8_t> small(40 * 30, 7);
    for (int format : {3, 4, 6, 7}) {
        // Four-channel formats 4 and 7 take 8 bytes a pixel, a row of 320 bytes; formats 3 and 6
        // take 6, a row of 240.
        LMVIMAGE wide{40, 30, 40 * (format == 4 || format == 7 ? 8 : 6), static_cast<LMVPIXELFORMAT>(format),
                      deep.data()};
        if (format == 4 || format == 7)
            deep.resize(static_cast<size_t>(40) * 30 * 4, 1000);
        // Growing the vector may move its storage, so the pointer is taken again after the resize.
        wide.data = deep.data();
        EXPECT_EQ(LMV_FillBGMask(&wide, nullptr, nullptr, small.data(), &settings), -3) << format;
    }
    EXPECT_EQ(LMV_FillBGMask(nullptr, nullptr, nullptr, small.data(), &settings), -4);
}

TEST(BackdropMask, WithoutCleaningItIsTheCombinedMaskSoftened)
{
    Composite c = makeComposite(90, 150, 95);
    LMVBGMASKPARAM settings = platformMaskSettings();
    // With both clean-up passes off, what remains can be reproduced by the two calls below.
    settings.bRemoveEnclosedBackdrop = false;
    settings.bRemoveSmallSubject = false;
    std::vector<uint8_t> mask(static_cast<size_t>(c.width) * c.height);
    ASSERT_EQ(LMV_FillBGMask(&c.image, nullptr, nullptr, mask.data(), &settings), 0);

    // The call above passed no rectangle, so equality also pins the default: a quarter in from the
    // left and top, with both sides half the width. For 320 x 240 that is (80, 60) and 160 x 160.
    LMVSUBJECTRECT rect{};
    rect.left = c.width / 4;
    rect.top = c.height / 4;
    rect.width = rect.height = c.width / 2;
    std::vector<uint8_t> combined(mask.size());
    ASSERT_TRUE(FillBGMask_v7(&c.image, combined.data(), &rect, &settings));
    // Softening works in place on the combined mask, with a window of (320 + 240) / 20 = 28.
    bradley_grey(combined.data(), c.width, c.height, (c.width + c.height) / 20, 0, false, false, 0, 0, 0, 0);
    EXPECT_EQ(mask, combined);
}

// An image more than three times as wide as tall: the default rectangle's backdrop sample
// would reach below the last row; the mask is still built from the image alone.
TEST(BackdropMask, WideImagesAreMaskedFromTheirOwnRows)
{
    // The default rectangle would start at row 25 and be 200 high, ending at row 225 of a picture
    // that has 100.
    const int w = 400, h = 100;
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool subject = x > 150 && x < 250 && y > 30;
            uint8_t *p = &px[(static_cast<size_t>(y) * w + x) * 3];
            p[0] = subject ? 200 : 40;
            p[1] = subject ? 60 : 120;
            p[2] = subject ? 50 : 200;
        }
    LMVIMAGE image{w, h, w * 3, LMV_PF_RGB8, px.data()};
    std::vector<uint8_t> mask(static_cast<size_t>(w) * h);
    const LMVBGMASKPARAM settings = platformMaskSettings();
    ASSERT_EQ(LMV_FillBGMask(&image, nullptr, nullptr, mask.data(), &settings), 0);
    // Column 20 of row 10 is plain backdrop; column 200 of row 80 lies well inside the subject
    // block.
    EXPECT_GE(mask[10 * w + 20], 128);
    EXPECT_LT(mask[80 * w + 200], 128);
}

TEST(BackdropMask, EightBitViews)
{
    uint8_t px[8] = {};
    struct Case {
        int format, step, red, blue;
    };
    // Formats 0 and 5 store blue first, so red sits at offset 2 while green stays at 1. The stride
    // of 8 exceeds the 6 bytes that two 3-byte pixels need, which shows that it is passed on and
    // not computed from the width.
    for (const Case &c : {Case{1, 3, 0, 2}, Case{0, 3, 2, 0}, Case{2, 4, 0, 2}, Case{5, 4, 2, 0}}) {
        LMVIMAGE image{2, 1, 8, static_cast<LMVPIXELFORMAT>(c.format), px};
        LumivantImageTransfer view{};
        ASSERT_EQ(LMVImageToLVIT8(&image, &view), 0);
        EXPECT_EQ(view.iFormat, 0);
        EXPECT_EQ(view.iColumnStep, c.step);
        EXPECT_EQ(view.pRed - px, c.red);
        EXPECT_EQ(view.pGreen - px, 1);
        EXPECT_EQ(view.pBlue - px, c.blue);
        EXPECT_EQ(view.iStride, 8);
    }
    LMVIMAGE wide{2, 1, 12, LMV_PF_BGR16, px};
    LumivantImageTransfer view{};
    EXPECT_EQ(LMVImageToLVIT8(&wide, &view), -5);
}

} // namespace

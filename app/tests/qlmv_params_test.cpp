// The parameter stack: defaults, copies, views, the graduated-filter switch and when two
// stacks are equal.
#include "QLMVParams.h"

#include <gtest/gtest.h>

#include <cstring>

// Exercises QLMVParams on stacks built afresh in each test, so no state passes between tests.
// Several tests change one field, check that IsEqual ignores it, then bring the layer into use and
// check that the same difference now counts. The later ones check which object owns the records
// after a copy, an assignment or a view.
TEST(Stack, NewStack)
{
    QLMVParams a, b;
    EXPECT_EQ(a.count(), 4);
    EXPECT_FALSE(a.gradFiltersEnabled());
    EXPECT_EQ(a.numStackRuns(), 1);
    EXPECT_TRUE(a.IsEqual(&b));
    EXPECT_EQ(a.mask(0)->type, MASK_ALL);
    EXPECT_EQ(a.mask(3)->type, MASK_NONE);
    EXPECT_FLOAT_EQ(a.mask(2)->feather, 0.5f);
    EXPECT_FLOAT_EQ(a.crop()->crop_w, 1.0f);
    EXPECT_EQ(a.params(0)->strength, 100);
}

TEST(Stack, CropCountsOnlyWithALayerInUse)
{
    QLMVParams a, b;
    b.crop()->crop_alpha = 90;
    EXPECT_TRUE(a.IsEqual(&b));
    // Both stacks get the same mask type and switch, which leaves the crop alpha of 90 as the
    // single difference.
    a.mask(1)->type = b.mask(1)->type = MASK_RADIAL;
    a.setGradFiltersEnabled(true);
    b.setGradFiltersEnabled(true);
    EXPECT_FALSE(a.IsEqual(&b));
}

TEST(Stack, GraduatedLayersCountOnlyWhenSwitchedOn)
{
    QLMVParams a, b;
    b.params(1)->iFinishTemp = 20;
    EXPECT_TRUE(a.IsEqual(&b));
    // The masks stay MASK_NONE, so the switch alone brings the iFinishTemp of layer 1 into the
    // comparison.
    a.setGradFiltersEnabled(true);
    b.setGradFiltersEnabled(true);
    EXPECT_FALSE(a.IsEqual(&b));
    b.setGradFiltersEnabled(false);
    EXPECT_FALSE(a.IsEqual(&b));  // the switches differ
}

TEST(Stack, MasksCountWhenEitherIsInUse)
{
    QLMVParams a, b;
    b.mask(3)->width = 0.3f;  // unused on both sides
    EXPECT_TRUE(a.IsEqual(&b));
    b.mask(3)->type = MASK_TOP;
    EXPECT_FALSE(a.IsEqual(&b));
}

TEST(Stack, ConversionMarksLayersUnusedWithTheSwitchOff)
{
    QLMVParams a;
    a.mask(1)->type = MASK_RADIAL;
    a.mask(2)->type = MASK_TOP;
    EXPECT_TRUE(a.initializeGradFiltersEnabled());
    a.setGradFiltersEnabled(false);
    LMVParamsStack s1{}, s2{};
    // Conversion also writes to its source: with the switch off it resets the mask types in a
    // itself. A second conversion must still give the same bytes, pointers included.
    a.ToLMVParamsStack(&s1);
    EXPECT_EQ(a.mask(1)->type, MASK_NONE);
    EXPECT_EQ(a.mask(2)->type, MASK_NONE);
    a.ToLMVParamsStack(&s2);
    EXPECT_EQ(std::memcmp(&s1, &s2, sizeof s1), 0);
    // The pointer is to a's own layer 0, not to a copy, so s1 must not be used after a is gone.
    EXPECT_EQ(s1.params, a.params(0));
    EXPECT_EQ(s1.faces, nullptr);
}

TEST(Stack, CopiesAndAssignment)
{
    QLMVParams a;
    a.params(2)->iFinishTint = 7;
    a.mask(2)->type = MASK_BOTTOM;
    a.setGradFiltersEnabled(true);
    a.crop()->bFlipX = true;
    QLMVParams copy(&a);
    EXPECT_TRUE(copy.IsEqual(&a));
    EXPECT_TRUE(copy.crop()->bFlipX);

    QLMVParams target;
    target = a;
    EXPECT_EQ(target.params(2)->iFinishTint, 7);
    EXPECT_TRUE(target.gradFiltersEnabled());
    EXPECT_FALSE(target.crop()->bFlipX);  // the crop record is the target's own
    // Self-assignment must not release the records before reading them, or the tint of 7 would be
    // lost.
    target = target;
    EXPECT_EQ(target.params(2)->iFinishTint, 7);

    QLMVParams copied;
    copied.CopyParams(&a);
    EXPECT_TRUE(copied.crop()->bFlipX);
    EXPECT_TRUE(copied.IsEqual(&a));
}

TEST(Stack, ViewOfAHostRecord)
{
    LMVParams params[3]{};
    LMVMask masks[3]{};
    LMVCropSettings crop{};
    masks[2].type = MASK_TOP;
    LMVParamsStack host{3, params, masks, &crop, nullptr, 0};
    {
        // The inner scope destroys the view before the arrays are read again; a destructor that
        // freed these local arrays would fail there.
        QLMVParams view(&host);
        EXPECT_EQ(view.count(), 3);
        EXPECT_TRUE(view.gradFiltersEnabled());
        view.params(0)->strength = 42;
        QLMVParams owner;
        owner = view;  // becomes an owner of copies
        view = owner;
    }
    EXPECT_EQ(params[0].strength, 42);  // the view wrote through and freed nothing
}

TEST(Stack, BackgroundMaskBlockAndSwaps)
{
    QLMVParams a, b;
    b.params(0)->bgm_iTolerance = 1;
    b.params(0)->bgm_iMaskLevel = 2;
    b.params(0)->bgm_iExposure = 3;
    b.params(0)->bgm_iMinRegion = 4;
    b.params(0)->bgm_iBG = 5;
    a.CopyJobBGMaskParams(nullptr);
    EXPECT_EQ(a.params(0)->bgm_iTolerance, 8);
    // Four of the five fields set in b come across: bgm_iBG keeps its 90 and does not take the 5.
    a.CopyJobBGMaskParams(&b);
    EXPECT_EQ(a.params(0)->bgm_iTolerance, 1);
    EXPECT_EQ(a.params(0)->bgm_iMaskLevel, 2);
    EXPECT_EQ(a.params(0)->bgm_iExposure, 3);
    EXPECT_EQ(a.params(0)->bgm_iMinRegion, 4);
    EXPECT_EQ(a.params(0)->bgm_iBG, 90);

    a.mask(1)->type = MASK_RADIAL;
    a.swapMasks(1, 2);
    EXPECT_EQ(a.mask(2)->type, MASK_RADIAL);
    a.swapMasks(1, 2);
    EXPECT_EQ(a.mask(1)->type, MASK_RADIAL);
    a.params(3)->bGroupFinishing = true;
    EXPECT_TRUE(a.finishingToolsEnabled());
    a.swapParams(0, 3);
    EXPECT_TRUE(a.params(0)->bGroupFinishing);
    EXPECT_EQ(a.numStackRuns(), 2);
}

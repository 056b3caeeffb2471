// A view image owns exactly the frames of its own ring: a finished frame of another view image,
// or one that belongs to none, is not taken for one of its own.
#include "../../../Globals/tests/XdgSandbox.h"

#include "Asset/MemoryManager.h"
#include "UI/Viewer/ViewFrame.h"
#include "UI/Viewer/ViewImage.h"

TEST(ViewImageFrameRing, OwnsEveryFrameOfItsRingAndNoOtherImagesFrame)
{
    MemoryManager::instance();
    auto* a = new ViewImage;
    auto* b = new ViewImage;
    for (int i = 0; i < ViewImage::kFrames; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(a->ownsFrame(a->frames[i].get()));
        EXPECT_FALSE(a->ownsFrame(b->frames[i].get())) << "another image's frame";
        EXPECT_FALSE(b->ownsFrame(a->frames[i].get()));
    }
    delete b;
    delete a;
}

LMV_XDG_SANDBOX_MAIN

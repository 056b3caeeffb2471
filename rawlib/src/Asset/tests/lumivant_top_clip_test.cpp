// The older analysis's highlight clip at the bottom of the range: a nearly black image whose
// brightest thousandth lies at level 1 clips there, not at 0.
#include "Asset/LumivantClassic.h"

#include <gtest/gtest.h>

#include <vector>

using namespace lvclassic;

namespace {

template <typename T> struct Blob {
    std::vector<T> pixels;
    LUMIVANTIMAGEBLOB blob{};
    Blob(int w, int h) : pixels(size_t(w) * h * 3)
    {
        blob.pData = pixels.data();
        blob.iFormat = sizeof(T) == 2 ? 1 : 0;
        blob.iWidth = w;
        blob.iHeight = h;
        blob.iStride = w * 3 * int(sizeof(T));
    }
};

template <typename T> int topClipOf(int atOne)
{
    // 1000 pixels: N / 1000 = 1, so the clip needs more than one pixel at or above it.
    Blob<T> b(100, 10);
    for (int i = 0; i < atOne; ++i)
        b.pixels[size_t(i) * 3 + 2] = T(1);
    LVIMAGEPARAM r{};
    const int ok = sizeof(T) == 2 ? DeepCalcImageParam16(&b.blob, &r, 6, nullptr, nullptr)
                                  : DeepCalcImageParam8(&b.blob, &r, 6, nullptr, nullptr);
    EXPECT_EQ(ok, 1);
    return r.iTopClip[0];
}

TEST(LumivantTopClip, TwoPixelsAtLevelOneClipAtOne)
{
    for (bool sixteen : {false, true}) {
        SCOPED_TRACE(sixteen);
        auto clip = [&](int n) { return sixteen ? topClipOf<uint16_t>(n) : topClipOf<uint8_t>(n); };
        EXPECT_EQ(clip(0), 0) << "all black";
        EXPECT_EQ(clip(1), 0) << "one pixel is not more than a thousandth";
        EXPECT_EQ(clip(2), 1);
        EXPECT_EQ(clip(500), 1);
    }
}

} // namespace

// In edit mode the histogram and the curves are scaled to fill the drawing area inside the
// 10-pixel margin, to its last row and column: a shorter or narrower image leaves a strip of the
// dark frame where the histogram should be.
#include "CurvesFixture.h"

#include <algorithm>

using curvesfixture::kSize;
using Curves = CurvesForm;

TEST_F(Curves, TheHistogramFillsTheDrawingAreaToItsEdges)
{
    waitHistogram();
    // Bars far above the scale in every bin and channel: the whole area is grey histogram.
    HistogramAssetData& d = cw->histogram()->data();
    for (int c = 0; c < 3; ++c)
        std::fill(d.bins[c], d.bins[c] + 256, 1000000u);
    cw->modeChanged(0);
    cw->assetComplete(cw->histogram(), 0);
    const QImage shot = cw->grab().toImage();
    ASSERT_EQ(shot.size(), QSize(kSize, kSize));
    const int c = 10, last = kSize - c - 1;
    const QRgb frame = qRgb(36, 36, 36);
    // Away from the curve (it runs bottom left to top right) and the frame's own edge lines.
    const struct {
        int x, y;
        const char* what;
    } cases[] = {
        {c + 64, last - 1, "bottom rows, left"},   {c + 192, last - 1, "bottom rows, right"},
        {c + 192, last - 6, "six rows up"},        {last - 3, c + 64, "right columns"},
        {c + 64, c + 16, "upper left"},
    };
    for (const auto& k : cases) {
        const QRgb px = shot.pixel(k.x, k.y);
        EXPECT_NE(px, frame) << k.what << " shows the frame, not the histogram";
        EXPECT_GT(qGray(px), 80) << k.what;
    }
    EXPECT_EQ(shot.pixel(c - 1, c + 64), shot.pixel(c - 1, c + 66)) << "the margin stays outside";
}

LMV_XDG_SANDBOX_MAIN

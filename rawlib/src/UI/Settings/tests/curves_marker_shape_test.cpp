// Each level marker of the curves editor is a whole triangle about its axis: the input markers
// point up from below the drawing area, the output markers point right from the left margin. A
// corner of one put in the wrong place leaves one side of it the margin's colour.
#include "CurvesFixture.h"

using curvesfixture::kSize;
using Curves = CurvesForm;

TEST_F(Curves, EveryLevelMarkerIsFilledOnBothSidesOfItsAxis)
{
    cw->modeChanged(0);
    const QImage shot = cw->grab().toImage();
    ASSERT_EQ(shot.size(), QSize(kSize, kSize));
    const int c = 10, A = kSize - 20, B = kSize - 20;
    const QRgb black = qRgb(0, 0, 0), white = qRgb(255, 255, 255), grey = QColor(Qt::gray).rgb();
    // Neutral levels: input black at 0, midtone at the middle, input white at full scale; the
    // output black at the bottom, the output white at the top.
    const int inBlack = c, inMid = int(0.5f * A) + c, inWhite = int(65535 / 65536.0f * A) + c;
    const int outBlack = int(B - 0.0f) + c, outWhite = int(B - 65535 / 65536.0f * B) + c;
    // Input markers: apex two rows below the area; four and six rows below it the triangle is
    // four and six pixels wide each side.
    const struct {
        const char* what;
        int x, y;
        QRgb fill;
    } cases[] = {
        {"input black, left", inBlack - 2, kSize - c + 6, black},
        {"input black, right", inBlack + 2, kSize - c + 6, black},
        {"input black, right near the base", inBlack + 4, kSize - c + 8, black},
        {"midtone, left", inMid - 2, kSize - c + 6, grey},
        {"midtone, right", inMid + 2, kSize - c + 6, grey},
        {"midtone, right near the base", inMid + 4, kSize - c + 8, grey},
        {"midtone, left near the base", inMid - 4, kSize - c + 8, grey},
        {"input white, left", inWhite - 2, kSize - c + 6, white},
        {"input white, right", inWhite + 2, kSize - c + 6, white},
        {"input white, right near the base", inWhite + 4, kSize - c + 8, white},
        // Output markers: apex two columns left of the area, pointing right.
        {"output black, above", c - 6, outBlack - 2, black},
        {"output black, below", c - 6, outBlack + 2, black},
        {"output black, above near the base", c - 8, outBlack - 4, black},
        {"output white, above", c - 6, outWhite - 2, white},
        {"output white, below", c - 6, outWhite + 2, white},
        {"output white, below near the base", c - 8, outWhite + 4, white},
    };
    for (const auto& k : cases)
        EXPECT_EQ(QColor(shot.pixel(k.x, k.y)).name(), QColor(k.fill).name()) << k.what << " at " << k.x << "," << k.y;
}

LMV_XDG_SANDBOX_MAIN

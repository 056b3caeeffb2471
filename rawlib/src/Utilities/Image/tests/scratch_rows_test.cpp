#include <gtest/gtest.h>

#include "Utilities/Image/BImage.h"

// The unsharp masks that do not shift their scratch rows read border rows -3 and -2 as the rows
// above image row 0; border row -1 is overwritten by row 0's copy before it is read.
namespace {
uint16_t& at(BImage& img, int x, int y)
{
    return reinterpret_cast<uint16_t*>(img.rowTable[0] + ptrdiff_t(y) * img.rowBytes)[x * img.nextPixel16];
}

struct ScratchCase {
    const char* name;
    int mode;
    uint16_t row0, row1; // what rows 0 and 1 of a flat 10000 plane become
};
} // namespace

TEST(ScratchRows, NewUnsharpenReadsBorderRowsMinus3AndMinus2AboveRowZero)
{
    // Mode 1 (K52): row 0 sees 10520 as y - 2 and 10160 as y - 1, so b = 10000 + 4720 / 52 = 10090;
    // row 1 sees 10160 as y - 2, so b = 10000 + 960 / 52 = 10018.
    // Mode 0 (K16): row 0 sees 10160 as y - 1, so b = 10000 + 640 / 16 = 10040; row 1 sees row 0.
    const ScratchCase cases[] = {{"mode 1", 1, 9910, 9982}, {"mode 0", 0, 9960, 10000}};
    for (const ScratchCase& k : cases) {
        BImage img(1, 12, 8, 3, 2, true, 4);
        img.clear(10000, 10000, 10000);
        for (int x = -4; x < 16; ++x) {
            at(img, x, -3) = 10520;
            at(img, x, -2) = 10160;
            at(img, x, -1) = 30000;
        }
        volatile bool abort = false;
        img.newunsharpenPlane(0, 0, 100, 0, k.mode, abort);
        for (int x = 0; x < 12; ++x) {
            EXPECT_EQ(at(img, x, 0), k.row0) << k.name << " x " << x;
            EXPECT_EQ(at(img, x, 1), k.row1) << k.name << " x " << x;
            for (int y = 2; y < 8; ++y)
                EXPECT_EQ(at(img, x, y), 10000) << k.name << " x " << x << " y " << y;
        }
    }
}

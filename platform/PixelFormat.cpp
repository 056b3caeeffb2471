/*
 * Everything here is worked out from a buffer's own geometry. The stride measured against the
 * width decides whether a fourth sample fits, and that answer, the sample depth and the caller's
 * channel order pick the format code for the engine or the red-eye library. The swaps change
 * pixels in place and allocate nothing.
 */
#include "PixelFormat.h"

#include <cstring>
#include <utility>

bool hasAlpha(const LumivantImageTransfer* image)
{
    if (!image)
        return false;
    const int64_t width = image->iWidth;
    // At width 100 a stride of 400 counts as four samples and 399 as three; iColumnStep is not
    // consulted.
    if (image->iFormat == 0)
        return image->iStride >= 4 * width;
    if (image->iFormat == 1)
        return image->iStride >= 8 * width;
    return false;
}

int getLVFmt(const LumivantImageTransfer* image, bool blueFirst)
{
    const bool alpha = hasAlpha(image);
    if (image && image->iFormat == 1)
        return alpha ? (blueFirst ? LMV_PF_BGRA16 : LMV_PF_RGBA16) : (blueFirst ? LMV_PF_BGR16 : LMV_PF_RGB16);
    return alpha ? (blueFirst ? LMV_PF_BGRA8 : LMV_PF_RGBA8) : (blueFirst ? LMV_PF_BGR8 : LMV_PF_RGB8);
}

int getReFmt(const LumivantImageTransfer* image, bool blueFirst)
{
    const bool alpha = hasAlpha(image);
    // With 16-bit alpha the code is the same for both channel orders, which is why blue-first
    // pixels go through swapRBinBGRA16 around a detection.
    if (image && image->iFormat == 1)
        return alpha ? RE_FMT_RGBA16 : (blueFirst ? RE_FMT_BGR16 : RE_FMT_RGB16);
    return alpha ? (blueFirst ? RE_FMT_BGRA8 : RE_FMT_RGBA8) : (blueFirst ? RE_FMT_BGR8 : RE_FMT_RGB8);
}

void lmvimagePropertiesFromFormat(int format, bool* is16, bool* isBlueFirst, bool* alpha)
{
    // Columns are 16-bit, blue first, alpha. A format outside 0 to 7 answers false to all three.
    static const bool table[8][3] = {
        {false, true, false}, {false, false, false}, {false, false, true}, {true, true, false},
        {true, true, true},   {false, true, true},   {true, false, false}, {true, false, true},
    };
    const bool known = format >= 0 && format < 8;
    if (is16)
        *is16 = known && table[format][0];
    if (isBlueFirst)
        *isBlueFirst = known && table[format][1];
    if (alpha)
        *alpha = known && table[format][2];
}

void swapRBinBGRA16(LumivantImageTransfer* image, bool blueFirst)
{
    if (!image || image->iFormat != 1 || !blueFirst || !hasAlpha(image) || !image->pRed)
        return;
    const int step = image->iColumnStep;
    // Bytes 0-1 trade places with bytes 4-5, so a pixel needs at least 6. A second call restores
    // the buffer.
    if (step < 6)
        return;
    for (int y = 0; y < image->iHeight; ++y) {
        uint8_t* row = image->pRed + size_t(y) * size_t(image->iStride);
        for (int x = 0; x < image->iWidth; ++x) {
            uint8_t* px = row + size_t(x) * size_t(step);
            uint16_t a, c;
            memcpy(&a, px, 2);
            memcpy(&c, px + 4, 2);
            memcpy(px, &c, 2);
            memcpy(px + 4, &a, 2);
        }
    }
}

void BGR8from8(LMVImageTransfer* image)
{
    // The bBGR test makes a repeated call harmless: the flag set at the end stops a swap back.
    if (!image || image->iDepth != 0 || image->bBGR || !image->channels[0] || image->iBytesPerPixel < 3)
        return;
    for (int y = 0; y < image->iHeight; ++y) {
        unsigned char* row = image->channels[0] + size_t(y) * size_t(image->iStride);
        for (int x = 0; x < image->iWidth; ++x)
            std::swap(row[size_t(x) * size_t(image->iBytesPerPixel)], row[size_t(x) * size_t(image->iBytesPerPixel) + 2]);
    }
    image->bBGR = true;
}

void fillReImage(RE_IMAGE* record, const LumivantImageTransfer* image, bool blueFirst)
{
    // Fields not set below, such as the frame size, stay zero. The pixels are borrowed, not
    // copied.
    memset(record, 0, sizeof *record);
    record->size = sizeof *record;
    if (!image)
        return;
    record->width = image->iWidth;
    record->height = image->iHeight;
    record->format = getReFmt(image, blueFirst);
    record->stride = image->iStride;
    record->pixels = image->pRed;
}

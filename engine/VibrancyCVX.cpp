// V8 vibrancy: a black-level shift derived from the measured black point, subtracted from every
// sample so that the darkest tones become black.
#include "VibDrCVX.h"

#include <emmintrin.h>

#include <algorithm>

// Black points up to 20 are removed whole; from there to 60 the removed part falls evenly to one
// half, which then holds until the cap of 100. So 20 gives 20, 40 gives 40 - 40 * 0.5 * 20 / 40 =
// 30, 80 gives 40 and 250 gives 100. Zero or less counts as 1, so the result is at least 1.
int s_vibr_shift(int blackPoint)
{
    const int L = blackPoint > 1 ? blackPoint : 1;
    int shift;
    if (L <= 20)
        shift = L;
    else if (L < 60)
        shift = (int)((float)L - (float)L * 0.5f * (float)(L - 20) / 40.0f);
    else
        shift = (int)((float)L * 0.5f);
    return shift < 100 ? shift : 100;
}

// Returns the shift it applied because the dynamic range step must lower its white point by the
// same amount.
int s_thrt_vibr_main_1a(LumivantImageData* image, LMVV8DICTIONARY*, LMVV8PARAM* param)
{
    const int shift = s_vibr_shift(param->blackPoint);
    s_corr_vibr_ua(image, shift);
    return shift;
}

void s_vibr_main_1a(LumivantImageData* image, LMVV8DICTIONARY*, LMVV8PARAM* param, float strength)
{
    // Strength 10 removes the whole black point; strength 5 with a black point of 40 gives 20. A
    // negative result becomes 0 in s_corr_vibr_ua.
    int shift = (int)(strength / 10.0f * (float)param->blackPoint);
    if (shift > 100) shift = 100;
    s_corr_vibr_ua(image, shift);
}

void s_corr_vibr_ua(LumivantImageData* image, int shift)
{
    // With at most 254, shift * 256 in the 16-bit path is at most 65024 and fits its type.
    if (shift > 254) shift = 254;
    if (shift < 0) shift = 0;
    if (image->depth == 0) {
        // Interleaved three-byte pixels: every byte of a row's run is a sample, so the shift is one
        // saturating subtraction over the run, sixteen bytes at a time.
        uint8_t* lowest = std::min(image->red, std::min(image->green, image->blue));
        // Three different pointers within a span of two bytes must be neighbours. Their order does
        // not matter, as each channel loses the same amount.
        const bool packed = image->step == 3 && image->width > 0 && image->red != image->green &&
                            image->red != image->blue && image->green != image->blue &&
                            std::max(image->red, std::max(image->green, image->blue)) == lowest + 2;
        if (packed) {
            const __m128i by = _mm_set1_epi8((char)shift);
            // Only the pixels' own bytes are touched; padding up to the stride stays as it is.
            const size_t bytes = (size_t)image->width * 3;
            for (int y = 0; y < image->height; ++y) {
                uint8_t* run = lowest + (ptrdiff_t)y * image->stride;
                size_t i = 0;
                for (; i + 16 <= bytes; i += 16) {
                    __m128i* at = reinterpret_cast<__m128i*>(run + i);
                    _mm_storeu_si128(at, _mm_subs_epu8(_mm_loadu_si128(at), by));
                }
                // Finishes the last bytes that do not fill sixteen: a row of 10 pixels has 30
                // bytes, 16 done above and 14 here.
                for (; i < bytes; ++i)
                    run[i] = (uint8_t)(run[i] > shift ? run[i] - shift : 0);
            }
            return;
        }
        uint8_t table[256];
        for (int i = 0; i < 256; ++i)
            table[i] = (uint8_t)(i > shift ? i - shift : 0);
        for (int y = 0; y < image->height; ++y) {
            const ptrdiff_t row = (ptrdiff_t)y * image->stride;
            for (int x = 0; x < image->width; ++x) {
                const ptrdiff_t at = row + (ptrdiff_t)x * image->step;
                image->red[at] = table[image->red[at]];
                image->green[at] = table[image->green[at]];
                image->blue[at] = table[image->blue[at]];
            }
        }
        return;
    }
    // The shift is in 8-bit levels, so it is scaled by 256: 20 becomes 5120, which turns a sample
    // of 6000 into 880 and one of 5000 into 0. Step and stride count bytes, hence the halved step
    // for 16-bit pointers.
    const uint16_t s = (uint16_t)(shift * 256);
    const int step = image->step / 2;
    for (int y = 0; y < image->height; ++y) {
        uint16_t* channel[3] = {reinterpret_cast<uint16_t*>(image->red + (ptrdiff_t)y * image->stride),
                                reinterpret_cast<uint16_t*>(image->green + (ptrdiff_t)y * image->stride),
                                reinterpret_cast<uint16_t*>(image->blue + (ptrdiff_t)y * image->stride)};
        for (uint16_t* c : channel)
            for (int x = 0; x < image->width; ++x) {
                uint16_t& v = c[(ptrdiff_t)x * step];
                v = (uint16_t)(v >= s ? v - s : 0);
            }
    }
}

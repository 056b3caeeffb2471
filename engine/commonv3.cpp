// V8 records, the correction dictionary and the histogram statistics of the precalculation.
#include "commonv3.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Curves.h"

namespace {

// Skin-tone loci: for a red level (the index), green and blue of a typical skin tone of each class.
const uint16_t kWhitG[256] = {
    0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 4, 4, 4, 5, 5,
    6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 14,
    14, 15, 15, 16, 17, 17, 18, 18, 19, 20, 20, 21, 21, 22, 23, 23,
    24, 25, 25, 26, 27, 27, 28, 29, 29, 30, 31, 32, 32, 33, 34, 34,
    35, 35, 36, 36, 37, 38, 38, 39, 39, 40, 40, 41, 42, 42, 43, 44,
    44, 45, 45, 46, 47, 47, 48, 49, 49, 50, 51, 52, 52, 53, 54, 54,
    55, 56, 56, 57, 58, 58, 59, 60, 60, 61, 62, 62, 63, 64, 64, 65,
    66, 66, 67, 68, 68, 69, 70, 70, 71, 72, 72, 73, 74, 74, 75, 76,
    76, 77, 78, 78, 79, 80, 81, 81, 82, 83, 84, 85, 85, 86, 87, 88,
    89, 90, 91, 92, 92, 93, 94, 95, 96, 97, 98, 99, 100, 101, 102, 103,
    105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 118, 119, 120, 121,
    122, 123, 124, 125, 126, 127, 128, 129, 130, 131, 132, 133, 134, 135, 136, 137,
    138, 139, 140, 141, 142, 143, 144, 145, 146, 147, 148, 148, 149, 150, 151, 152,
    153, 154, 155, 156, 157, 158, 159, 160, 161, 162, 163, 164, 165, 167, 168, 169,
    170, 171, 172, 173, 174, 175, 176, 177, 178, 179, 180, 181, 182, 183, 184, 186,
    188, 190, 192, 194, 196, 197, 198, 199, 200, 201, 202, 204, 205, 206, 207, 208,
};
// Read with the same red index as kWhitG; the two tables together describe one curve through RGB
// space and have to be changed together.
const uint16_t kWhitB[256] = {
    0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 4,
    4, 5, 5, 5, 6, 6, 6, 7, 7, 8, 8, 9, 9, 9, 10, 10,
    11, 11, 12, 12, 13, 13, 14, 14, 15, 15, 16, 16, 17, 17, 18, 18,
    19, 19, 20, 20, 21, 21, 22, 23, 23, 24, 24, 25, 25, 26, 26, 27,
    27, 28, 28, 29, 29, 29, 30, 30, 31, 31, 32, 32, 33, 33, 34, 34,
    35, 35, 36, 36, 37, 37, 38, 38, 39, 40, 40, 41, 41, 42, 43, 43,
    44, 44, 45, 45, 46, 46, 47, 47, 48, 48, 49, 49, 50, 51, 51, 52,
    52, 53, 54, 54, 55, 56, 56, 57, 58, 58, 59, 59, 60, 61, 61, 62,
    63, 63, 64, 65, 65, 66, 67, 67, 68, 69, 70, 70, 71, 72, 73, 74,
    74, 75, 76, 77, 78, 79, 79, 80, 81, 82, 83, 84, 85, 86, 87, 88,
    89, 90, 91, 92, 93, 94, 95, 96, 97, 98, 99, 100, 101, 102, 103, 104,
    105, 106, 107, 108, 109, 109, 110, 111, 112, 113, 114, 115, 116, 117, 117, 118,
    119, 120, 121, 122, 123, 124, 125, 126, 127, 128, 129, 130, 131, 133, 134, 135,
    136, 137, 138, 139, 140, 141, 142, 143, 144, 145, 146, 146, 147, 148, 149, 150,
    151, 152, 153, 154, 155, 156, 157, 158, 159, 160, 161, 162, 163, 164, 165, 167,
    169, 170, 172, 174, 176, 177, 178, 179, 180, 181, 182, 183, 184, 185, 186, 187,
};
// Second curve, laid out like the first: one green value for each red level from 0 to 255.
const uint16_t kHispG[256] = {
    0, 0, 1, 1, 1, 2, 2, 3, 3, 3, 4, 4, 5, 5, 6, 6,
    7, 7, 8, 8, 8, 9, 9, 10, 10, 11, 12, 12, 13, 13, 14, 14,
    15, 15, 16, 16, 17, 17, 18, 18, 19, 19, 20, 21, 21, 22, 22, 23,
    23, 24, 25, 25, 26, 26, 27, 27, 28, 29, 29, 30, 30, 31, 31, 32,
    33, 33, 34, 34, 35, 36, 36, 37, 37, 38, 39, 39, 40, 40, 41, 42,
    42, 43, 44, 44, 45, 45, 46, 47, 47, 48, 49, 49, 50, 51, 51, 52,
    53, 53, 54, 55, 55, 56, 56, 57, 58, 58, 59, 60, 60, 61, 62, 62,
    63, 64, 65, 65, 66, 67, 67, 68, 69, 70, 70, 71, 72, 73, 73, 74,
    75, 76, 76, 77, 78, 79, 80, 80, 81, 82, 83, 84, 84, 85, 86, 87,
    88, 89, 90, 90, 91, 92, 93, 94, 95, 96, 97, 98, 98, 99, 100, 101,
    102, 103, 104, 105, 106, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116,
    117, 118, 118, 119, 120, 121, 122, 123, 124, 125, 125, 126, 127, 128, 129, 130,
    131, 132, 133, 134, 135, 136, 137, 138, 139, 140, 141, 142, 143, 144, 145, 146,
    147, 148, 149, 150, 151, 152, 153, 154, 155, 157, 158, 159, 160, 161, 162, 163,
    164, 165, 165, 166, 167, 168, 168, 169, 170, 171, 171, 172, 173, 174, 174, 175,
    176, 177, 177, 178, 179, 180, 180, 181, 182, 182, 183, 184, 185, 185, 186, 187,
};
// Blue partner of kHispG, read at the same red level.
const uint16_t kHispB[256] = {
    0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 2,
    2, 2, 2, 2, 3, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5,
    6, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10, 10,
    11, 11, 11, 12, 12, 12, 13, 13, 14, 14, 14, 15, 15, 16, 16, 16,
    17, 17, 18, 18, 18, 19, 19, 20, 20, 21, 21, 22, 22, 23, 23, 23,
    24, 24, 25, 25, 25, 26, 26, 27, 27, 27, 28, 28, 29, 29, 30, 30,
    30, 31, 31, 32, 32, 33, 33, 34, 34, 35, 35, 36, 36, 37, 37, 38,
    38, 39, 39, 40, 40, 40, 41, 41, 42, 42, 43, 43, 44, 44, 45, 45,
    46, 46, 47, 48, 48, 49, 49, 50, 50, 51, 52, 52, 53, 53, 54, 55,
    55, 56, 57, 57, 58, 59, 60, 60, 61, 62, 62, 63, 64, 64, 65, 66,
    67, 67, 68, 69, 70, 70, 71, 72, 73, 73, 74, 75, 76, 77, 77, 78,
    79, 80, 81, 82, 83, 83, 84, 85, 86, 87, 87, 87, 88, 89, 90, 91,
    92, 93, 94, 95, 96, 97, 98, 99, 100, 101, 102, 103, 104, 105, 106, 107,
    108, 109, 110, 111, 112, 113, 114, 115, 116, 117, 118, 120, 121, 122, 123, 124,
    125, 126, 127, 128, 129, 129, 130, 131, 132, 133, 134, 135, 136, 136, 137, 138,
    139, 140, 141, 142, 143, 144, 145, 146, 146, 147, 148, 149, 150, 151, 152, 153,
};
// Third curve, again indexed by red; f_find_race_s compares a colour with all three curves at the
// same level.
const uint16_t kBlckG[256] = {
    0, 0, 0, 1, 1, 1, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5,
    6, 6, 7, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 12,
    13, 13, 14, 14, 15, 15, 16, 16, 17, 17, 18, 18, 19, 19, 20, 20,
    21, 21, 22, 22, 23, 23, 24, 24, 25, 25, 26, 27, 27, 28, 28, 29,
    29, 30, 30, 31, 31, 32, 33, 33, 34, 34, 35, 35, 36, 36, 37, 38,
    38, 39, 39, 40, 40, 41, 41, 42, 42, 43, 43, 44, 45, 45, 46, 46,
    47, 47, 48, 48, 49, 49, 50, 50, 51, 52, 52, 53, 54, 54, 55, 56,
    57, 57, 58, 59, 59, 60, 61, 61, 62, 63, 64, 64, 65, 66, 66, 67,
    68, 68, 69, 70, 70, 71, 72, 72, 73, 74, 74, 75, 76, 77, 77, 78,
    79, 79, 80, 81, 81, 82, 83, 83, 84, 85, 85, 86, 87, 88, 88, 89,
    90, 90, 91, 92, 92, 93, 94, 95, 95, 96, 97, 97, 98, 99, 99, 100,
    101, 102, 102, 103, 104, 104, 105, 106, 107, 107, 108, 109, 109, 110, 111, 112,
    112, 113, 114, 114, 115, 116, 117, 117, 118, 119, 119, 120, 121, 122, 122, 123,
    124, 124, 125, 126, 127, 127, 128, 129, 130, 130, 131, 132, 133, 133, 134, 135,
    135, 136, 137, 138, 138, 139, 140, 141, 141, 142, 143, 144, 144, 145, 146, 146,
    147, 148, 149, 149, 150, 151, 152, 152, 153, 154, 155, 155, 156, 157, 158, 158,
};
// Blue partner of kBlckG, read at the same red level.
const uint16_t kBlckB[256] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1,
    1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3,
    4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 8,
    8, 8, 8, 9, 9, 9, 10, 10, 10, 11, 11, 11, 12, 12, 12, 12,
    13, 13, 13, 14, 14, 14, 14, 15, 15, 15, 16, 16, 16, 17, 17, 17,
    18, 18, 18, 19, 19, 20, 20, 20, 21, 21, 22, 22, 22, 23, 23, 23,
    24, 24, 25, 25, 25, 26, 26, 27, 27, 27, 28, 28, 29, 29, 29, 30,
    30, 30, 31, 31, 32, 32, 32, 33, 33, 34, 34, 35, 35, 36, 36, 37,
    38, 38, 39, 40, 40, 41, 42, 42, 43, 44, 44, 45, 46, 46, 47, 48,
    48, 49, 50, 50, 51, 52, 53, 53, 54, 55, 55, 56, 57, 58, 58, 59,
    60, 60, 61, 62, 63, 63, 64, 65, 66, 66, 67, 68, 69, 69, 70, 71,
    72, 72, 73, 74, 75, 76, 76, 77, 78, 79, 80, 80, 81, 82, 83, 83,
    84, 85, 86, 87, 88, 88, 89, 90, 91, 92, 92, 93, 94, 95, 96, 97,
    97, 98, 99, 100, 101, 102, 102, 103, 104, 105, 106, 107, 108, 109, 109, 110,
    111, 112, 113, 114, 115, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 124,
    125, 126, 127, 128, 129, 130, 131, 132, 133, 134, 134, 135, 136, 137, 138, 139,
};

inline int Clamp255(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// Shared loop behind the four histogram builders; count decides which levels a pixel adds to.
// Bounds come as x0, x1, y0, y1, with x1 and y1 exclusive, and are not clipped to the image, so
// the caller must keep them inside it.
template <typename Count>
void Histogram(LumivantImageData* image, int x0, int x1, int y0, int y1, int every, float* histogram, Count count)
{
    // Starts from zero, so a call replaces the histogram instead of adding to it. The buffer must
    // hold 256 floats.
    memset(histogram, 0, 256 * sizeof(float));
    for (int y = y0; y < y1; y += every) {
        const ptrdiff_t row = (ptrdiff_t)y * image->stride;
        for (int x = x0; x < x1; x += every) {
            // One offset serves all three channels, because their pointers share the same stride
            // and step.
            const ptrdiff_t at = row + (ptrdiff_t)x * image->step;
            count(histogram, image->red[at], image->green[at], image->blue[at]);
        }
    }
}

}  // namespace

// Copies 256 entries into each target, so both must have room for that many. The two functions
// that follow do the same for the other curves.
void s_make_whit_curv_ia(uint16_t* green, uint16_t* blue)
{
    memcpy(green, kWhitG, sizeof kWhitG);
    memcpy(blue, kWhitB, sizeof kWhitB);
}

void s_make_hisp_curv_ia(uint16_t* green, uint16_t* blue)
{
    memcpy(green, kHispG, sizeof kHispG);
    memcpy(blue, kHispB, sizeof kHispB);
}

void s_make_blck_curv_ia(uint16_t* green, uint16_t* blue)
{
    memcpy(green, kBlckG, sizeof kBlckG);
    memcpy(blue, kBlckB, sizeof kBlckB);
}

// Fills a symmetric cosine-squared filter of n weights around centre, padded with zeros to m
// entries. centre points at the middle, so m / 2 entries must exist on either side, and m must be
// at least n. The weights add up to 1, so smoothing keeps the overall level.
void s_make_symm_hann_filt_1a(int n, float* centre, int m)
{
    const int h = n / 2;
    // For n = 9, h is 4 and the middle weight is 0.2. The others are 0.2 * cos²(18° * j), about
    // 0.181, 0.131, 0.069 and 0.019; twice their sum plus 0.2 makes 1.
    const float c = 1.0f / (float)(h + 1);
    const float step = 1.570796f / (float)(h + 1);
    for (int j = 1; j <= h; ++j) {
        const float k = cosf((float)j * step);
        centre[j] = c * (k * k);
    }
    // The cosine would reach zero at j = h + 1, so the padding continues the curve without a jump.
    for (int j = h + 1; j <= m / 2; ++j)
        centre[j] = 0.0f;
    centre[0] = c;
    for (int j = 1; j <= m / 2; ++j)
        centre[-j] = centre[j];
}

// Sets the three class curves, the smoothing filter and the fixed limits.
void s_init_dict(LMVV8DICTIONARY* d)
{
    s_make_whit_curv_ia(d->whitG, d->whitB);
    s_make_hisp_curv_ia(d->hispG, d->hispB);
    s_make_blck_curv_ia(d->blckG, d->blckB);
    d->filterLength = 9;
    // The 9 has to agree with filterLength. Entry 100 is the middle of 201, so the filter covers
    // hannFilter[0] to hannFilter[200].
    s_make_symm_hann_filt_1a(9, &d->hannFilter[100], 201);
    const int32_t margins[3][2] = {{25, 20}, {15, 20}, {5, 5}};
    memcpy(d->classMargins, margins, sizeof margins);
    d->blackPercent = 0.01f;
    d->whitePercent = 0.01f;
    const int32_t bounds[6] = {0, 0, 0, 255, 255, 255};
    memcpy(d->levelBounds, bounds, sizeof bounds);
    d->plainShare = 0.25f;
}

// Looks at every second pixel of every second row and adds three counts for each: a region of 100
// by 100 gives 2500 pixels and a total of 7500.
void s_make_rgb__hist_1a(LumivantImageData* image, int x0, int x1, int y0, int y1, float* histogram)
{
    Histogram(image, x0, x1, y0, y1, 2, histogram, [](float* h, int r, int g, int b) {
        h[r] += 1.0f;
        h[g] += 1.0f;
        h[b] += 1.0f;
    });
}

// Same counting without skipping: a region of 100 by 100 gives a total of 30000, four times that
// of s_make_rgb__hist_1a. Limits given as absolute counts therefore do not carry over between the
// two.
void s_make_rgb__hist_full_1a(LumivantImageData* image, int x0, int x1, int y0, int y1, float* histogram)
{
    Histogram(image, x0, x1, y0, y1, 1, histogram, [](float* h, int r, int g, int b) {
        h[r] += 1.0f;
        h[g] += 1.0f;
        h[b] += 1.0f;
    });
}

void s_make_red__hist_1a(LumivantImageData* image, int x0, int x1, int y0, int y1, float* histogram)
{
    Histogram(image, x0, x1, y0, y1, 1, histogram, [](float* h, int r, int, int) { h[r] += 1.0f; });
}

// Adds one count per pixel, at the level of its largest sample, so the total equals the number of
// pixels.
void s_make_strn_hist_1a(LumivantImageData* image, int x0, int x1, int y0, int y1, float* histogram)
{
    Histogram(image, x0, x1, y0, y1, 1, histogram, [](float* h, int r, int g, int b) {
        const int m = r > g ? r : g;
        h[m > b ? m : b] += 1.0f;
    });
}

// Smooths in place with a filter given by its middle element, which needs length / 2 weights on
// both sides. Bins beyond the ends count as empty, so weight near the ends is lost: with the 9-tap
// filter, a histogram filled only at level 0 keeps 0.6 of its total.
void s_symm_conv_hist_1a(float* histogram, const float* filterMiddle, int length)
{
    const int h = length / 2;
    // Later bins still need the unsmoothed neighbours, so the result is collected here and copied
    // back at the end.
    float out[256];
    for (int i = 0; i < 256; ++i) {
        float sum = 0.0f;
        for (int j = -h; j <= h; ++j)
            if (i + j >= 0 && i + j <= 255)
                sum += histogram[i + j] * filterMiddle[j];
        out[i] = sum;
    }
    memcpy(histogram, out, sizeof out);
}

// Finds the highest and lowest levels that matter by scanning inwards from both ends. A scan stops
// at the first level whose own count exceeds c, or where the counts passed so far exceed limit. An
// empty histogram stops neither scan and returns upper 0 and lower 255, the reverse of the usual
// order.
void s_hist_thrs_uppr_lowr_i(NUMBERFAILUREMODE mode, float fraction, const float* histogram, int* upper, int* lower)
{
    float total = 0.0f;
    for (int i = 0; i < 256; ++i)
        total += histogram[i];
    // In percent mode the fraction is taken of the total; otherwise it is already a count. With a
    // total of 10000, 1 percent gives c = 100 and a limit of 100^1.2, about 251. If each level
    // holds 60, the downward scan passes 240 at level 252 and 300 at level 251, so upper is 251.
    float c = mode == NFM_PERCENT ? fraction * total / 100.0f : fraction;
    if (c < 1.0f)
        c = 1.0f;
    float limit = c > 300000.0f ? 7.86f * c : powf(c, 1.2f);
    // Capped at half the total, so a large fraction cannot carry a scan across the whole
    // histogram.
    if (limit > 0.5f * total)
        limit = 0.5f * total;

    *upper = 0;
    float sum = 0.0f;
    for (int level = 255; level >= 0; --level) {
        sum += histogram[level];
        if (histogram[level] > c || sum > limit) {
            *upper = level;
            break;
        }
    }
    *lower = 255;
    // The second scan needs its own running sum, starting again from zero.
    sum = 0.0f;
    for (int level = 0; level <= 255; ++level) {
        sum += histogram[level];
        if (histogram[level] > c || sum > limit) {
            *lower = level;
            break;
        }
    }
}

// Mean level weighted by the counts, with the fraction cut off. 10 counts at level 100 and 30 at
// level 200 give 7000 / 40 = 175.
int f_calc_hist_cofm_i(const float* histogram)
{
    float weighted = 0.0f, total = 0.0f;
    for (int i = 0; i < 256; ++i) {
        weighted += (float)i * histogram[i];
        total += histogram[i];
    }
    // Both sums are raised to at least 1, which avoids dividing by zero; an empty histogram
    // therefore returns 1, not 0.
    if (weighted < 1.0f) weighted = 1.0f;
    if (total < 1.0f) total = 1.0f;
    return Clamp255((int)(weighted / total));
}

// Averages green and blue over the pixels whose red lies within halfWidth of level, both ends
// included. The red returned is level itself, not a measured mean. The bounds are in the order x0,
// x1, y0, y1, with the upper ones exclusive.
colr f_calc_meas_face_rgb__u(LumivantImageData* image, int x0, int x1, int y0, int y1, int level, int halfWidth)
{
    const int lo = level - halfWidth > 0 ? level - halfWidth : 0;
    const int hi = level + halfWidth > 0 ? level + halfWidth : 0;
    float sumG = 0.0f, sumB = 0.0f, count = 0.0f;
    for (int y = y0; y < y1; ++y) {
        const ptrdiff_t row = (ptrdiff_t)y * image->stride;
        for (int x = x0; x < x1; ++x) {
            const ptrdiff_t at = row + (ptrdiff_t)x * image->step;
            const int r = image->red[at];
            if (r < lo || r > hi)
                continue;
            sumG += image->green[at];
            sumB += image->blue[at];
            count += 1.0f;
        }
    }
    // If no pixel matches, the sums are 0 and this divisor makes green and blue 0 instead of
    // dividing by zero.
    if (count < 1.0f)
        count = 1.0f;
    auto mean = [&](float s) {
        const float m = s / count;
        return (int)(m < 0.0f ? 0.0f : m > 255.0f ? 255.0f : m);
    };
    return colr{level, mean(sumG), mean(sumB)};
}

// Returns the index of the nearest curve: 2 for the whit pair, 1 for hisp, 0 for blck. Only green
// and blue are compared, at the colour's own red level. With the built-in tables, the colour (128,
// 70, 40) has squared distances 565, 61 and 8, so the result is 0.
int f_find_race_s(colr colour, const uint16_t* whitG, const uint16_t* whitB, const uint16_t* hispG,
                  const uint16_t* hispB, const uint16_t* blckG, const uint16_t* blckB)
{
    const int r = Clamp255(colour.r);
    auto distance = [&](const uint16_t* G, const uint16_t* B) {
        const int dg = colour.g - G[r], db = colour.b - B[r];
        return dg * dg + db * db;
    };
    int best = 2, bestDistance = distance(whitG, whitB);
    const int d1 = distance(hispG, hispB);
    // Strict comparisons settle ties in favour of the pair tested earlier, so whit wins over hisp
    // and hisp over blck.
    if (d1 < bestDistance) {
        best = 1;
        bestDistance = d1;
    }
    if (distance(blckG, blckB) < bestDistance)
        best = 0;
    return best;
}

// Replaces a colour by the nearest point on one class curve. Unlike f_find_race_s, it measures red
// as well and tries all 256 positions, so the red it returns may differ from the input.
colr f_find_minm_errr_face_rgb__u(colr colour, const uint16_t* classG, const uint16_t* classB)
{
    int best = 0;
    float bestError = 0.0f;
    for (int v = 0; v < 256; ++v) {
        const float dr = (float)(colour.r - v), dg = (float)(colour.g - classG[v]), db = (float)(colour.b - classB[v]);
        const float e = dr * dr + dg * dg + db * db;
        // Position 0 supplies the first error to compare with; after that only a smaller error
        // wins, so ties go to the lowest red level.
        if (v == 0 || e < bestError) {
            best = v;
            bestError = e;
        }
    }
    return colr{best, classG[best], classB[best]};
}

// ---- Routines no path of the engine calls ----------------------------------------------------

LumivantImageData* CloneImage(LumivantImageData* source, int x, int y, int width, int height)
{
    // Only the size is checked here. The rectangle starting at x, y has to lie inside the source,
    // because the copy loop reads it without clipping.
    if (!source || width < 0 || height < 0)
        return nullptr;
    const int bytesPerSample = source->depth == 0 ? 1 : 2;
    const int samples = source->channels == 3 ? 3 : 4;
    // Rounds a row up to a multiple of 4 bytes: 5 pixels of three 1-byte samples need 15 bytes and
    // get 16.
    const int stride = (source->channels * 8 * bytesPerSample * width + 31) / 32 * 4;
    auto* copy = static_cast<LumivantImageData*>(calloc(1, sizeof(LumivantImageData)));
    // Zeroed memory gives row padding and a fourth sample, neither of which is copied, a defined
    // value.
    auto* pixels = static_cast<uint8_t*>(calloc((size_t)stride * (height > 0 ? height : 1), 1));
    // Either allocation may have failed alone, so both are released; free accepts a null pointer.
    if (!copy || !pixels) {
        free(copy);
        free(pixels);
        return nullptr;
    }
    *copy = LumivantImageData{source->depth, source->channels, width, height, stride,
                              samples * bytesPerSample, pixels + 2 * bytesPerSample, pixels + bytesPerSample, pixels};
    for (int row = 0; row < height; ++row)
        for (int col = 0; col < width; ++col) {
            // The source is read through its own stride, step and channel pointers, so its sample
            // order may differ. The copy always stores blue, green, red.
            const ptrdiff_t from = (ptrdiff_t)(y + row) * source->stride + (ptrdiff_t)(x + col) * source->step;
            const ptrdiff_t to = (ptrdiff_t)row * stride + (ptrdiff_t)col * copy->step;
            memcpy(copy->red + to, source->red + from, bytesPerSample);
            memcpy(copy->green + to, source->green + from, bytesPerSample);
            memcpy(copy->blue + to, source->blue + from, bytesPerSample);
        }
    return copy;
}

void FreeImageData(LumivantImageData* image)
{
    if (!image)
        return;
    // The pixel block starts at the channel with the lowest address: blue in a copy made by
    // CloneImage, red where red is stored first. Freeing any other channel pointer would not match
    // the allocation.
    free(image->red < image->blue ? image->red : image->blue);
    free(image);
}

// Frees the blocks listed in pOwned but not the structure itself. Clearing it afterwards leaves no
// dangling pointers, so a second call only frees nulls.
void FreeImageParam(LMVV8PARAM* param)
{
    if (!param)
        return;
    for (void* p : param->pOwned)
        free(p);
    memset(param, 0, sizeof *param);
}

// Converts in place, two pixels at a time, to the byte order U, Y0, V, Y1. Rows keep their stride,
// with the result in the first part of each.
void SFB_RGB888toUYVY_422(void* buffer, int width, int height, int stride, bool bgr)
{
    // The pixel size is not passed in but derived from the stride: at width 100, a stride of 300
    // means 3 bytes and 400 means 4.
    const int step = stride >= 4 * width ? 4 : 3;
    const int r = bgr ? 2 : 0, b = bgr ? 0 : 2;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = static_cast<uint8_t*>(buffer) + (ptrdiff_t)y * stride;
        for (int x = 0; x < width; x += 2) {
            const uint8_t* p0 = row + (ptrdiff_t)x * step;
            // With an odd width the last pixel is paired with itself, so nothing beyond the row's
            // pixels is read.
            const uint8_t* p1 = x + 1 < width ? p0 + step : p0;
            // Both pixels are loaded before anything is written, because the output overlaps them
            // at the start of a row. Output advances 2 bytes per pixel and input at least 3, so
            // later pixels are not overwritten before they are read.
            const int R0 = p0[r], G0 = p0[1], B0 = p0[b], R1 = p1[r], G1 = p1[1], B1 = p1[b];
            // Fixed-point weights in 1/256, with 128 added for rounding. Black gives 16, and white
            // gives (220 * 255 + 128) >> 8 = 219, plus 16 = 235.
            const int y0 = ((66 * R0 + 129 * G0 + 25 * B0 + 128) >> 8) + 16;
            const int y1 = ((66 * R1 + 129 * G1 + 25 * B1 + 128) >> 8) + 16;
            // The weights of each chroma sum cancel out, so any grey gives 128. U is taken from
            // the first pixel of the pair and V from the second.
            const int u = ((112 * B0 - 38 * R0 - 74 * G0 + 128) >> 8) + 128;
            const int v = ((112 * R1 - 94 * G1 - 18 * B1 + 128) >> 8) + 128;
            uint8_t* out = row + (ptrdiff_t)x * 2;
            out[0] = (uint8_t)u;
            out[1] = (uint8_t)y0;
            out[2] = (uint8_t)v;
            out[3] = (uint8_t)y1;
        }
    }
}

// Writes one line per value, index first, and replaces an existing file. A null path or a file
// that cannot be opened ends the call silently.
void ShowHistogram(const float* values, int count, const char* path)
{
    FILE* f = path ? fopen(path, "w") : nullptr;
    if (!f)
        return;
    for (int i = 0; i < count; ++i)
        fprintf(f, "%03d  %1.2f\n", i, values[i]);
    // A debugging dump: nothing of the user's depends on it.
    (void)fclose(f);
}

// Returns the largest sample of each pixel as a packed plane, width entries per row whatever the
// image's stride. The caller must release it with free.
uint16_t* s_rgb__to___strn_ia(LumivantImageData* image)
{
    // The extra byte keeps the request above zero for an empty image, so a null result means that
    // memory ran out.
    auto* out = static_cast<uint16_t*>(malloc((size_t)image->width * image->height * sizeof(uint16_t) + 1));
    if (!out)
        return nullptr;
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x) {
            const ptrdiff_t at = (ptrdiff_t)y * image->stride + (ptrdiff_t)x * image->step;
            int m = image->red[at] > image->green[at] ? image->red[at] : image->green[at];
            m = m > image->blue[at] ? m : image->blue[at];
            out[(size_t)y * image->width + x] = (uint16_t)m;
        }
    return out;
}

// Weighted mean of positions counted from 1, so a histogram filled only at level 100 gives 101. If
// all values are zero the result is 0 / 0, a NaN.
float CalcWeightedAvg(const float* values, int count)
{
    float weighted = 0.0f, total = 0.0f;
    for (int i = 0; i < count; ++i) {
        weighted += (float)(i + 1) * values[i];
        // The divisor adds up truncated values while the numerator uses them in full, so the two
        // agree only for whole-number counts.
        total += (float)(int)values[i];
    }
    return weighted / total;
}

// Estimates what percentage of the curve's effect moves the average to 153, on the scale of
// CalcWeightedAvg. If the average is 103 before the curve and 203 after it, s = 50 * 200 / 100 / 2
// = 50.
float s_find_auto_strn(const float* histogram, const uint16_t* curve, float limit)
{
    float mapped[256] = {};
    for (int i = 0; i < 256; ++i)
        mapped[curve[i] > 255 ? 255 : curve[i]] += histogram[i];
    const float a = CalcWeightedAvg(histogram, 256), b = CalcWeightedAvg(mapped, 256);
    const float s = ((153.0f - a) * 200.0f / (b - a)) / 2.0f;
    // Only the upper side is limited; s can be negative when the average is already above 153 and
    // the curve raises it further. A NaN from an empty histogram fails the comparison and returns
    // limit.
    return s < limit ? s : limit;
}

// Natural logarithm rising from 0 at level 0 to ln 2, about 0.693, at level 255; the result is not
// scaled back to 0 to 255.
void s_make_locl_cont_refr_curv_1a(float* curve)
{
    for (int i = 0; i < 256; ++i)
        curve[i] = logf(1.0f + (float)i / 255.0f);
}

namespace {
// Works like s_symm_conv_hist_1a except at the ends, where the first or last entry is repeated
// instead of counting as zero. A curve, unlike a histogram, would otherwise be pulled down there.
template <typename T>
void SmoothCurve(T* curve, const float* f, int length)
{
    const int h = length / 2;
    float out[256];
    for (int i = 0; i < 256; ++i) {
        float sum = 0.0f;
        for (int j = -h; j <= h; ++j)
            sum += (float)curve[Clamp255(i + j)] * f[j];
        out[i] = sum;
    }
    for (int i = 0; i < 256; ++i)
        curve[i] = (T)out[i];
}
}  // namespace

// Integer version, which loses the fraction of each entry; repeated smoothing therefore drifts
// downwards more than with the float version.
void s_symm_conv_curv_ia(uint16_t* curve, const float* filterMiddle, int length)
{
    SmoothCurve(curve, filterMiddle, length);
}

void s_symm_conv_curv_1a(float* curve, const float* filterMiddle, int length)
{
    SmoothCurve(curve, filterMiddle, length);
}

// The preference tables of this module are the engine's curve shapes.
void COMMONV3::s_vosk_cur1_1a(float* curve, float strength) { ::s_vosk_cur1_1a(curve, strength); }
// The leading :: selects the free function of the same name; without it the member would call
// itself without end.
void COMMONV3::s_vosk_cur2_1a(float* curve, float strength) { ::s_vosk_cur2_1a(curve, strength); }
void COMMONV3::s_vosk_cur3_1a(float* curve, float strength) { ::s_vosk_cur3_1a(curve, strength); }
void COMMONV3::s_vosk_cur4_1a(float* curve, float strength) { ::s_vosk_cur4_1a(curve, strength); }

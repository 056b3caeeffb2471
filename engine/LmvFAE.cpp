/*
 * Measures how much exposure the faces in an image need and blends that with the image-wide
 * strengths already stored in the record. FindFaeFaces prepares a measuring image and a face list,
 * and FaceAwareExposureOf then measures each face, weights the results by face area and fills the
 * record. The two halves share a FaeFaces, which owns the pixel copies and the list until the
 * second half hands the list to the record. iExposureStrengthDark must be filled before the second
 * half runs, because the final blend reads it.
 */
#include "LmvFAE.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "AutoStrength.h"
#include "Curves.h"
#include "LmvFaces.h"
#include "cd_detect.h"

namespace {

// Shrinks a rectangle by margin on each side and clamps it to the image; false when nothing is left.
bool innerRect(const LumivantImageTransfer* image, int& left, int& top, int& width, int& height, float margin)
{
    if (margin != 0.0f) {
        // The margin is truncated to whole pixels: width 64 with margin 0.2 gives 12.8, so 12 go
        // from each side and 40 remain.
        const int dx = (int)((float)width * margin);
        left += dx;
        width -= 2 * dx;
        const int dy = (int)((float)height * margin);
        top += dy;
        height -= 2 * dy;
    }
    // Both edges are clamped, not the width, so left -10 with width 50 keeps columns 0 to 39. The
    // 64-bit sums keep left + width from overflowing.
    const int64_t x0 = std::clamp<int64_t>(left, 0, image->iWidth);
    const int64_t y0 = std::clamp<int64_t>(top, 0, image->iHeight);
    const int64_t x1 = std::clamp<int64_t>((int64_t)left + std::max(width, 0), 0, image->iWidth);
    const int64_t y1 = std::clamp<int64_t>((int64_t)top + std::max(height, 0), 0, image->iHeight);
    left = (int)x0;
    top = (int)y0;
    width = (int)(x1 - x0);
    height = (int)(y1 - y0);
    return width > 0 && height > 0;
}

}  // namespace


// Builds a histogram of each pixel's brightest sample, then compares its average before and after
// a tone curve to see how far that curve moves this area towards each target brightness.
int32_t* CalcLocalExposure(int32_t out[8], LumivantImageTransfer* image, int left, int top, int width, int height,
                           float margin, bool wantClass)
{
    std::memset(out, 0, 8 * sizeof(int32_t));
    uint64_t H[256] = {};
    if (image && image->iFormat == 0 && innerRect(image, left, top, width, height, margin)) {
        const int step = image->iColumnStep;
        for (int y = top; y < top + height; ++y) {
            const ptrdiff_t row = (ptrdiff_t)y * image->iStride;
            for (int x = left; x < left + width; ++x) {
                const ptrdiff_t at = row + (ptrdiff_t)x * step;
                const uint8_t m = std::max({image->pRed[at], image->pGreen[at], image->pBlue[at]});
                ++H[m];
            }
        }
    }

    if (wantClass) {
        int lowMode = 0;
        double confidence = 0.0;
        // Must run before the counts are reweighted below. Without a mode, out[4] and out[5] stay
        // 0, which FaceAwareExposureOf takes as no class.
        if (getHistogramMode(H, &lowMode, &confidence)) {
            out[4] = lowMode;
            const float c = (float)confidence;
            std::memcpy(&out[5], &c, sizeof c);
        }
    }

    float gain[256], second[256];
    s_vfsp_dual_cor11_univ_1a(gain, second, 4, 1, 100, 0.0f, 3, 0.6f);

    uint64_t B[256] = {};
    // Dark levels weigh more: the factor falls from 1.5 at level 0 through 1.0 at 128 to about 0.5
    // at 255. Ten pixels at level 0 count as 15, ten at 255 as 5.
    for (int i = 0; i < 256; ++i)
        H[i] = (uint64_t)((float)H[i] * (1.5f - (float)i / 256.0f));
    for (int i = 0; i < 256; ++i) {
        // Moves each level's count to where the curve sends it: with a gain of 1.5, level 100
        // lands in 150 and level 200 is held at 255. Several levels can share a bin, hence the
        // addition.
        const int j = std::min((int)((float)i * gain[i]), 255);
        B[std::max(j, 0)] += H[i];
    }
    // The counts stay far below 2^63, so the signed view of the same words reads the same values.
    const float a0 = CalcWeightedAvg(reinterpret_cast<int64_t*>(H), 256);
    const float a1 = CalcWeightedAvg(reinterpret_cast<int64_t*>(B), 256);
    for (int k = 0; k < 3; ++k) {
        // With averages of 100 before and 140 after the curve, the first target passes 53 (wanted
        // rise) and 40 (rise the curve gave).
        const int target = (60 + 8 * k) * 255 / 100;  // 153, 173, 193
        out[k] = exposureStrength((float)target - a0, a1 - a0);
    }
    return out;
}

float ClipRatio(LumivantImageTransfer* image, int left, int top, int width, int height, float margin)
{
    if (!image || image->iFormat != 0 || !innerRect(image, left, top, width, height, margin))
        return std::nanf("");
    int64_t counted = 0, clipped = 0;
    const int step = image->iColumnStep;
    for (int y = top; y < top + height; ++y) {
        const ptrdiff_t row = (ptrdiff_t)y * image->iStride;
        for (int x = left; x < left + width; ++x) {
            const ptrdiff_t at = row + (ptrdiff_t)x * step;
            ++counted;
            // A pixel counts once however many of its samples exceed 250; a sample of exactly 250
            // does not count.
            if (image->pRed[at] > 250 || image->pGreen[at] > 250 || image->pBlue[at] > 250)
                ++clipped;
        }
    }
    return (float)clipped / (float)counted;
}

int SmartFaceExposure2(int f, int g, int c, float a, float r)
{
    const float ln10 = std::log(10.0f);
    float result;
    if (f > std::min(g, c)) {
        // A face strength above the image's but within the cap is used unchanged: f 80, g 60, c
        // 100 gives 80.
        if (f <= c)
            return f;
        // The face wants more than the cap: allow a logarithmic share of the excess.
        const float e = (float)(std::min(f, c + 100) - c);
        // The excess counts up to 100. For f 150 and c 100 it is 50, and 50 * log10(5.5) is 37.02,
        // so the result is 137.
        const float extra = 50.0f * std::log(1.0f + 9.0f * e / (float)c) / ln10;
        result = (float)c + std::trunc(extra);
    } else {
        // The share of the image strength let in shrinks with clipping, from 0.25 at ratio 0 to 0
        // at ratio 1.
        const float q = 0.25f - 0.25f * std::log(1.0f + 9.0f * r) / ln10;
        const float e = (float)std::min(g - f, 300);
        // Faces covering under a tenth of the image let more of its strength through: the factor
        // is 1.5 at area 0, 1.25 at 0.05 and 1 from 0.1 up.
        const float w = a < 0.1f ? 1.0f + (0.5f - (a / 0.1f) * 0.5f) : 1.0f;
        // This logarithm is natural, not base 10. With f 20, g 170, c 100, a 0.05 and r 0, 1.705 *
        // 0.25 * 100 * 1.25 is 53.3, so the result is 73.
        const float extra = std::log(1.0f + (e / 300.0f) * 9.0f) * q * (float)c * w;
        result = (float)f + std::trunc(extra);
    }
    if (!(result < 150.0f))  // also a cap of 0 or less, where the share is not a number
        return 150;
    return (int)result;
}

void FindFaeFaces(LumivantImageTransfer* image, int reduced, FaeFaces* found)
{
    *found = FaeFaces{};
    // 2.-4. Work copy, scratch copy, faces.
    if (image && image->iFormat == 0 && image->iWidth > 0 && image->iHeight > 0) {
        // Two sizes apply: an image up to the limit is measured as it is, and only a larger one is
        // reduced to the target.
        const int limit = reduced ? 640 : 2048, target = reduced ? 320 : 1024;
        const int larger = std::max(image->iWidth, image->iHeight);
        // The work image is only read: at full size it is the image itself, not a copy of it
        // (haveWork says a copy is owned).
        bool workReady = larger <= limit;
        // This copies the structure but shares the caller's pixels, so the image must outlive
        // found.
        if (workReady)
            found->work = *image;
        else
            workReady = found->haveWork = DownSampleLMVImageTransfer(image, &found->work, target) != 0;
        if (workReady)
            found->haveScratch = DupLMVImageTransfer(&found->work, &found->scratch) != 0;
    }
    if (found->haveScratch)
        found->faces = CreateFaceList(reduced, found->scratch);
}

// Frees only the copies the flags mark as owned, then clears the flags so that a second call
// cannot free them again.
void ReleaseFaeFaces(FaeFaces* found)
{
    FreeFaceInfoList(found->faces);
    found->faces = nullptr;
    if (found->haveScratch)
        FreeLMVImageTransfer(&found->scratch);
    if (found->haveWork)
        FreeLMVImageTransfer(&found->work);
    found->haveScratch = found->haveWork = false;
}

int FaceAwareExposure(LumivantImageTransfer* image, LVIMAGEPARAM* stats, int reduced, int skip)
{
    if (!stats || skip)
        return FaceAwareExposureOf(stats, skip, nullptr);
    FaeFaces found;
    FindFaeFaces(image, reduced, &found);
    return FaceAwareExposureOf(stats, 0, &found);
}

// Takes over found on every path, including the early returns.
int FaceAwareExposureOf(LVIMAGEPARAM* stats, int skip, FaeFaces* found)
{
    if (!stats) {
        if (found)
            ReleaseFaeFaces(found);
        return 0;
    }
    // 1.
    stats->iFAEFaceCount = 0;
    // A skipped run leaves the record's earlier strengths and face list in place.
    if (skip) {
        if (found)
            ReleaseFaeFaces(found);
        return 0;
    }
    FaeFaces none;
    if (!found)
        found = &none;

    stats->iFAEFaceStrength[0] = stats->iFAEFaceStrength[1] = stats->iFAEFaceStrength[2] = 0;
    stats->fFAEFaceArea = 0.0f;
    stats->fFAEClipRatio = 0.0f;
    stats->iFAEFaceClass = 0;
    stats->fFAEFaceClassConfidence = 0.0f;
    // The pointer must be null or a valid list on entry, since it is freed here.
    if (stats->pFAEFaces) {  // a record measured before
        FreeFaceInfoList(stats->pFAEFaces);
        stats->pFAEFaces = nullptr;
    }

    // Detached so that the release at the end does not free the list the record receives.
    LMVFACEINFO* faces = found->faces;
    found->faces = nullptr;
    LumivantImageTransfer& work = found->work;
    const LumivantImageTransfer& scratch = found->scratch;
    if (found->haveScratch) {
        stats->iFAEImageWidth = scratch.iWidth;
        stats->iFAEImageHeight = scratch.iHeight;
    }

    // 5. Each face's own strengths, the largest face's histogram class, the worst clipping.
    int32_t largestArea = 0;
    float maxClip = 0.0f;
    int32_t faceClass = 0;
    float confidence = 0.0f;
    int64_t totalArea = 0;
    for (LMVFACEINFO* f = faces; f; f = f->pNext) {
        const int32_t area = f->face[2] * f->face[3];
        const bool largest = area > largestArea;
        if (largest)
            largestArea = area;
        int32_t out[8];
        // The 0.2 margin measures the middle 60 percent of each side. The class is requested only
        // for a face larger than all before it.
        CalcLocalExposure(out, &work, f->face[0], f->face[1], f->face[2], f->face[3], 0.2f, largest);
        for (int k = 0; k < 3; ++k)
            f->iFaceStrength[k] = out[k];
        const float clip = ClipRatio(&work, f->face[0], f->face[1], f->face[2], f->face[3], 0.2f);
        // A NaN ratio from an empty rectangle fails this comparison and leaves the maximum alone.
        if (clip > maxClip)
            maxClip = clip;
        float outConfidence;
        std::memcpy(&outConfidence, &out[5], sizeof outConfidence);
        // A larger face without a class keeps the one found on an earlier face.
        if (largest && outConfidence > 0.0f) {
            faceClass = out[4];
            confidence = outConfidence;
        }
        totalArea += area;
    }

    // 6.-7. Area-weighted face strengths.
    int32_t count = 0;
    // Needs the finished total, hence a second pass. Each share is truncated before adding: areas
    // 300 and 100 with strengths 50 and 31 give 37 + 7 = 44.
    for (LMVFACEINFO* f = faces; f; f = f->pNext) {
        const float area = (float)(f->face[2] * f->face[3]);
        for (int k = 0; k < 3; ++k)
            stats->iFAEFaceStrength[k] += (int32_t)((float)f->iFaceStrength[k] * area / (float)totalArea);
        ++count;
    }
    if (count > 0) {
        stats->fFAEFaceArea = (float)totalArea / (float)((int64_t)scratch.iWidth * scratch.iHeight);
        stats->fFAEClipRatio = maxClip;
    }
    stats->iFAEFaceCount = count;

    // 8. Blend with the image-wide strengths; caps 50, 100, 150.
    for (int k = 0; k < 3; ++k)
        for (int v = 0; v < 5; ++v)
            stats->iFAEStrength[k][v] = SmartFaceExposure2(stats->iFAEFaceStrength[k], stats->iExposureStrengthDark[k][v],
                                                           50 + 50 * k, stats->fFAEFaceArea, stats->fFAEClipRatio);

    // 9.
    stats->pFAEFaces = faces;
    stats->iFAEFaceClass = faceClass;
    stats->fFAEFaceClassConfidence = confidence;
    ReleaseFaeFaces(found);
    return 0;
}

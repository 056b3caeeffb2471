// Backdrop colour sync: measure the backdrop colour beside and above the subject, keep sums
// of it in background profiles, and pull an image's backdrop toward a target colour. Backdrop
// mask: colour distance, edges and adaptive threshold combined, cleaned and softened.
#include "LmvBackground.h"

#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "LmvDrivers.h"
#include "Mask.h"
#include "MeasureFunctions.h"
#include "EngineModules.h"
#include "SimpleThread.h"

namespace {

// Where the 8-bit (or, for 16-bit formats, the high byte of each) red, green and blue
// samples of a pixel lie.
struct Layout {
    int bytesPerPixel;
    int red, green, blue;
    bool wide;  // 16-bit samples
};

// Samples are stored low byte first, so in BGR16 blue takes bytes 0 and 1 and its high byte is 1,
// then green 3 and red 5. Unlisted numbers get the BGR8 layout, so imageUsable checks the range
// before it asks.
Layout layoutOf(int format)
{
    switch (format) {
    case LMV_PF_RGB8: return {3, 0, 1, 2, false};
    case LMV_PF_RGBA8: return {4, 0, 1, 2, false};
    case LMV_PF_BGRA8: return {4, 2, 1, 0, false};
    case LMV_PF_BGR16: return {6, 5, 3, 1, true};
    case LMV_PF_BGRA16: return {8, 5, 3, 1, true};
    case LMV_PF_RGB16: return {6, 1, 3, 5, true};
    case LMV_PF_RGBA16: return {8, 1, 3, 5, true};
    default: return {3, 2, 1, 0, false};
    }
}

// A missing engine or a count below 1 means one thread.
int threadsOf(LMVENGINE *engine)
{
    return engine ? std::max(LmvEngineThreads(engine), 1) : 1;
}

// Red sits in the low byte: (200, 100, 50) packs to 0x3264C8. The top byte stays zero, so the
// result is never negative.
int pack(int r, int g, int b)
{
    return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16);
}

// ---- Bands of rows on workers --------------------------------------------------------------

struct Band {
    int index = 0;
    unsigned char *red = nullptr;
    unsigned char *green = nullptr;
    unsigned char *blue = nullptr;
    // One byte a pixel in rows of exactly width bytes, without the image's stride; null means no
    // mask.
    const unsigned char *mask = nullptr;
    int width = 0;
    int rows = 0;
    int bytesPerPixel = 0;
    int stride = 0;
    // measuring
    double sumRed = 0, sumGreen = 0, sumBlue = 0;
    int32_t count = 0;
    // applying
    int maskHigh = 0, maskLow = 0;
    // Factors for red, green and blue, as used by pull; 1 leaves a channel as it is.
    float ratio[3] = {1, 1, 1};
};

// Sums only the outer quarters of each row, leaving out the middle where a subject would stand. At
// width 100, columns 0 to 24 and 76 to 99 count. The totals are built in locals and stored in the
// worker's own band at the end, so no lock is needed.
void *measureBand(void *arg)
{
    Band &b = *static_cast<Band *>(arg);
    int64_t r = 0, g = 0, bl = 0;
    int32_t count = 0;
    const int left = b.width / 4, right = 3 * b.width / 4;
    for (int y = 0; y < b.rows; ++y) {
        const size_t row = static_cast<size_t>(y) * b.stride;
        for (int j = 0; j < b.width; ++j) {
            if (!(j < left || j > right))
                continue;
            const size_t at = row + static_cast<size_t>(j) * b.bytesPerPixel;
            r += b.red[at];
            g += b.green[at];
            bl += b.blue[at];
            ++count;
        }
    }
    b.sumRed = static_cast<double>(r);
    b.sumGreen = static_cast<double>(g);
    b.sumBlue = static_cast<double>(bl);
    b.count = count;
    return nullptr;
}

// Multiplies by r up to 230, then runs in a straight line to 255, so white stays white and there
// is no jump at 230. With r = 0.9, 230 gives 207 and 240 gives 207 + 10 * 48 / 25 = 226.2. t
// blends from the old value (0) to the mapped one (1); the result is clamped and loses its
// fraction.
inline unsigned char pull(int u, float r, float t)
{
    const double mapped = u <= 230 ? u * static_cast<double>(r)
                                   : 230.0 * r + (u - 230) * (255.0 - 230.0 * r) / 25.0;
    const double v = u * (1.0 - t) + mapped * t;
    return static_cast<unsigned char>(v < 0 ? 0 : (v > 255 ? 255 : static_cast<int>(v)));
}

void *applyBand(void *arg)
{
    Band &b = *static_cast<Band *>(arg);
    // Percentages become weights, and lo is held at or below hi so that a higher mask value never
    // weakens the pull. With high 80 and low 20, mask 0 gives 0.2, 128 about 0.5 and 255 gives
    // 0.8.
    const float hi = std::min(b.maskHigh / 100.0f, 1.0f);
    const float lo = std::min(b.maskLow / 100.0f, hi);
    for (int y = 0; y < b.rows; ++y) {
        const size_t row = static_cast<size_t>(y) * b.stride;
        for (int x = 0; x < b.width; ++x) {
            const size_t at = row + static_cast<size_t>(x) * b.bytesPerPixel;
            // Without a mask every pixel is pulled at full weight and both percentages are
            // ignored.
            const float t = b.mask ? lo + b.mask[static_cast<size_t>(y) * b.width + x] * (hi - lo) / 255.0f : 1.0f;
            b.red[at] = pull(b.red[at], b.ratio[0], t);
            b.green[at] = pull(b.green[at], b.ratio[1], t);
            b.blue[at] = pull(b.blue[at], b.ratio[2], t);
        }
    }
    return nullptr;
}

// Splits `height` rows into bands (height / threads each, the last the rest) and runs `work`
// on each, on threads when there is more than one. A band whose thread cannot be started is
// run on the calling thread, so every row is handled once.
void runBands(std::vector<Band> &bands, void *(*work)(void *))
{
    // Each worker gets a pointer into the vector, so it must not be resized or destroyed before
    // the join below.
    const int count = static_cast<int>(bands.size());
    const bool threaded = count > 1;
    std::vector<pthread_t> threads(count);
    std::vector<int> status(count, 0);
    std::vector<bool> inline_(count, false);
    for (int i = 0; i < count; ++i)
        if (launchWorker(work, &bands[i], &threads[i], threaded) != 0)
            inline_[i] = true;
    joinAllWorkers(threads.data(), status.data(), count, threaded);
    for (int i = 0; i < count; ++i)
        if (inline_[i])
            work(&bands[i]);
}

// Bands cover separate rows, so workers can write without a lock. 100 rows on 3 threads make 33,
// 33 and 34. With more threads than rows, per would be 0 and the last band would get everything,
// so callers limit threads to the height.
std::vector<Band> makeBands(unsigned char *red, unsigned char *green, unsigned char *blue, const unsigned char *mask,
                            int width, int height, int bytesPerPixel, int stride, int threads)
{
    threads = std::max(threads, 1);
    std::vector<Band> bands(threads);
    const int per = height / threads;
    for (int i = 0; i < threads; ++i) {
        Band &b = bands[i];
        const size_t offset = static_cast<size_t>(i) * per * stride;
        b.index = i;
        b.red = red + offset;
        b.green = green + offset;
        b.blue = blue + offset;
        b.mask = mask ? mask + static_cast<size_t>(i) * per * width : nullptr;
        b.width = width;
        b.rows = i == threads - 1 ? height - per * (threads - 1) : per;
        b.bytesPerPixel = bytesPerPixel;
        b.stride = stride;
    }
    return bands;
}

LMVSUBJECTRECT subjectRect(const LMVIMAGE *image, LMVPROFILE *profile)
{
    LMVSUBJECTRECT r{};
    r.left = image->width / 4;
    r.top = image->height / 4;
    r.width = image->width / 2;
    r.height = image->width / 2;
    // The face replaces the default rectangle only when exactly one was found; with none or
    // several the default stays.
    if (profile && profile->pCore && LvFAEFaceCount(profile->pCore) == 1) {
        LMVFACEINFO **slot = LvFAEFacesSlot(profile->pCore);
        const LMVFACEINFO *face = slot ? *slot : nullptr;
        if (face && face->iAnalysedWidth > 0) {
            // Face coordinates belong to the analysed picture: analysed at width 500, an image
            // 2000 wide has factor 4, so a left edge of 100 becomes 400. The width ratio serves
            // both axes, so both pictures need the same proportions.
            const double scale = static_cast<double>(image->width) / face->iAnalysedWidth;
            r.left = static_cast<int32_t>(face->face[0] * scale);
            r.top = static_cast<int32_t>(face->face[1] * scale);
            r.width = static_cast<int32_t>(face->face[2] * scale);
            r.height = static_cast<int32_t>(face->face[3] * scale);
        }
    }
    return r;
}

// Checks what the row loops rely on, above all that the stride holds a whole row; a negative
// stride fails too. The product is taken in long long so that a large width cannot overflow.
bool imageUsable(const LMVIMAGE *image)
{
    return image && image->data && image->width > 0 && image->height > 0 && image->format >= 0 &&
           image->format <= LMV_PF_LAST &&
           static_cast<long long>(image->stride) >= static_cast<long long>(image->width) * layoutOf(image->format).bytesPerPixel;
}

} // namespace

// ---- Background profiles ---------------------------------------------------------------------

LMVBGPROFILE *LMV_CreateBGProfile()
{
    // Sums and count start at zero. Returns null when memory runs out.
    return static_cast<LMVBGPROFILE *>(std::calloc(1, sizeof(LMVBGPROFILE)));
}

void LMV_ReleaseBGProfile(LMVBGPROFILE *profile)
{
    std::free(profile);
}

void LMV_ResetBGProfile(LMVBGPROFILE *profile)
{
    if (profile)
        *profile = LMVBGPROFILE{};
}

// Adds sums and counts, not means, so each measurement keeps equal weight: red sums of 300 from 3
// and 200 from 1 give 500 / 4 = 125, not the 150 between the two means.
void LMV_CombineBGProfile(LMVBGPROFILE *into, const LMVBGPROFILE *from)
{
    if (!into || !from)
        return;
    into->dRed += from->dRed;
    into->dGreen += from->dGreen;
    into->dBlue += from->dBlue;
    into->iCount += from->iCount;
}

// The count stays as it is, so the mean from LMV_RGBFromBGProfile changes by the same factors.
void LMV_ScaleBGProfile(LMVBGPROFILE *profile, double red, double green, double blue)
{
    if (!profile)
        return;
    profile->dRed *= red;
    profile->dGreen *= green;
    profile->dBlue *= blue;
}

// An empty profile writes nothing, which avoids a division by zero, so the caller must check
// iCount or preset its outputs. Each output pointer may be null.
void LMV_RGBFromBGProfile(const LMVBGPROFILE *profile, double *red, double *green, double *blue)
{
    if (!profile || profile->iCount == 0)
        return;
    if (red)
        *red = profile->dRed / profile->iCount;
    if (green)
        *green = profile->dGreen / profile->iCount;
    if (blue)
        *blue = profile->dBlue / profile->iCount;
}

// ---- Measuring -----------------------------------------------------------------------------

int CalcAverageColor(const unsigned char *red, const unsigned char *green, const unsigned char *blue, int width,
                     int height, int bytesPerPixel, float inset, int rowStride, int threads)
{
    // Returns the packed mean of what measureBand counts in all bands, or 0, the same value as
    // black, when there is nothing to measure.
    if (!red || !green || !blue || width <= 0 || height <= 0)
        return 0;
    if (inset != 0.0f) {
        // The inset is a fraction cut from each side: 200 x 100 with 0.25 leaves 100 x 50. Only
        // the start pointers move, so the original stride stays valid.
        const int cutX = static_cast<int>(width * inset);
        const int cutY = static_cast<int>(height * inset);
        const size_t offset = static_cast<size_t>(cutY) * rowStride + static_cast<size_t>(cutX) * bytesPerPixel;
        red += offset;
        green += offset;
        blue += offset;
        width -= 2 * cutX;
        height -= 2 * cutY;
        if (width <= 0 || height <= 0)
            return 0;
    }
    // With no more threads than rows, each band gets at least one row.
    threads = std::max(1, std::min(threads, height));
    // The workers only read; the band record holds non-const pointers for the applying worker.
    std::vector<Band> bands = makeBands(const_cast<unsigned char *>(red), const_cast<unsigned char *>(green),
                                        const_cast<unsigned char *>(blue), nullptr, width, height, bytesPerPixel,
                                        rowStride, threads);
    runBands(bands, measureBand);
    double r = 0, g = 0, b = 0;
    int64_t count = 0;
    for (const Band &band : bands)
        if (band.count > 0) {
            r += band.sumRed;
            g += band.sumGreen;
            b += band.sumBlue;
            count += band.count;
        }
    // Reached for widths 1 to 3, where measureBand finds no outer column.
    if (count == 0)
        return 0;
    return pack(static_cast<int>(r / count), static_cast<int>(g / count), static_cast<int>(b / count));
}

// Measures a strip at the top of the picture whose height depends on the faces. With detectFaces
// set, the list passed in is ignored and a new one is made.
int FindBGColor(LMVIMAGE *image, int fast, int threads, LMVFACEINFO *faces, int detectFaces)
{
    if (!imageUsable(image))
        return 0;
    const Layout layout = layoutOf(image->format);
    auto *data = static_cast<unsigned char *>(image->data);

    bool madeHere = false;
    if (detectFaces) {
        // The view points into the image's own pixels. For 16-bit formats its pointers lead to the
        // high bytes and its step skips the rest, so the copy made from it is plain 8-bit.
        LumivantImageTransfer view{};
        view.iFormat = 0;
        view.iWidth = image->width;
        view.iHeight = image->height;
        view.iStride = image->stride;
        view.iColumnStep = layout.bytesPerPixel;
        view.pRed = data + layout.red;
        view.pGreen = data + layout.green;
        view.pBlue = data + layout.blue;
        const int larger = std::max(image->width, image->height);
        const int limit = fast ? 640 : 2048;
        const int target = fast ? 320 : 1024;
        LumivantImageTransfer copy{};
        // Large pictures are searched in a smaller copy: in fast mode a longer side of 2000 is
        // sampled with step 2000 / 320 = 6, which leaves 333 pixels.
        const int made = larger > limit ? DownSampleLMVImageTransfer(&view, &copy, target)
                                        : DupLMVImageTransfer(&view, &copy);
        faces = nullptr;
        if (made) {
            faces = CreateFaceList(fast, copy);
            FreeLMVImageTransfer(&copy);
        }
        madeHere = true;
    }

    // No list at all (none given, or none found): the top fifth. A list whose faces all lie
    // lower than twice the band leaves the whole height.
    float ratio = faces ? 1.0f : 0.2f;
    for (const LMVFACEINFO *f = faces; f; f = f->pNext) {
        if (f->iAnalysedHeight <= 0)
            continue;
        // Half the distance from the top edge to the face, as a share of the analysed height: 300
        // of 1000 gives 0.15, so 15 percent of the rows are measured. The smallest share wins,
        // which keeps the strip above the highest face.
        const float x = static_cast<float>(f->face[1]) / static_cast<float>(f->iAnalysedHeight) / 2.0f;
        if (x >= 0.0f && x < ratio)
            ratio = x;
    }
    // A list passed in still belongs to the caller, as with the profile's list in LMV_Apply.
    if (madeHere && faces)
        FreeFaceInfoList(faces);

    const int rows = static_cast<int>(image->height * ratio);
    return CalcAverageColor(data + layout.red, data + layout.green, data + layout.blue, image->width, rows,
                            layout.bytesPerPixel, 0.0f, image->stride, threads);
}

// Adds one measurement to the profile, so calls for several pictures build up a mean that
// LMV_BGSyncApply can take as its target.
int LMV_BGSyncCalc(LMVIMAGE *image, LMVENGINE *engine, LMVBGPROFILE *profile, int fast)
{
    if (!image)
        return LMV_ERR_NO_IMAGE;
    if (!profile)
        return LMV_ERR_NO_PROFILE;
    const int packed = FindBGColor(image, fast, threadsOf(engine), nullptr, 1);
    profile->dRed += packed & 0xFF;
    profile->dGreen += (packed >> 8) & 0xFF;
    profile->dBlue += (packed >> 16) & 0xFF;
    profile->iCount += 1;
    return 0;
}

// ---- Pulling the backdrop toward a target ----------------------------------------------------

int LMV_BGSyncApply(LMVIMAGE *image, const unsigned char *mask, LMVENGINE *engine, const LMVBGPROFILE *profile,
                    double targetRed, double targetGreen, double targetBlue, int strength, double backgroundRed,
                    double backgroundGreen, double backgroundBlue, int tolerance, int maskHigh, int maskLow)
{
    // Returns 0 both when the picture was changed and when it was left alone, so the result does
    // not tell the two apart.
    if (!imageUsable(image))
        return 0;
    const Layout layout = layoutOf(image->format);
    // Pixels are rewritten as 8-bit samples; a 16-bit image is left as it is rather than
    // having the high bytes of its samples changed alone.
    if (layout.wide)
        return 0;
    const int threads = threadsOf(engine);
    double T[3], K[3];
    // A profile overrides the six colour arguments: T becomes its mean, and K is measured in this
    // picture. The count is tested first because LMV_RGBFromBGProfile would leave T unset for an
    // empty profile.
    if (profile) {
        if (profile->iCount == 0)
            return 0;
        LMV_RGBFromBGProfile(profile, &T[0], &T[1], &T[2]);
        const int packed = FindBGColor(image, 1, threads, nullptr, 1);
        K[0] = packed & 0xFF;
        K[1] = (packed >> 8) & 0xFF;
        K[2] = (packed >> 16) & 0xFF;
    } else {
        T[0] = targetRed;
        T[1] = targetGreen;
        T[2] = targetBlue;
        K[0] = backgroundRed;
        K[1] = backgroundGreen;
        K[2] = backgroundBlue;
    }
    // A strength of 10 raises the target by 10 percent, -10 lowers it. This comes before the
    // distance, so the tolerance is judged against the final target.
    for (double &t : T)
        t *= 1.0 + strength / 100.0;
    const double d = std::sqrt((T[0] - K[0]) * (T[0] - K[0]) + (T[1] - K[1]) * (T[1] - K[1]) +
                               (T[2] - K[2]) * (T[2] - K[2]));
    const double tol = std::max(tolerance, 1);
    // The negated test also returns when the distance is not a number.
    if (!(d > tol))
        return 0;
    float ratio[3];
    bool trusted[3];
    float trustedSum = 0.0f;
    int trustedCount = 0;
    for (int c = 0; c < 3; ++c) {
        // The shift stops at the edge of the tolerance. With K = (100, 100, 100), T = (130, 100,
        // 100) and tolerance 10, d is 30, the red target is 100 + 30 * 20 / 30 = 120 and its ratio
        // 121 / 101, about 1.2; green and blue stay at 1. The added 1 keeps the divisor above
        // zero.
        const double target = K[c] + (T[c] - K[c]) * (d - tol) / d;
        ratio[c] = static_cast<float>((1.0 + target) / (1.0 + K[c]));
        // Near black a small difference makes a large ratio, so a channel at 8 or below takes the
        // mean ratio of the trusted channels instead.
        trusted[c] = K[c] > 8 && target > 8;
        if (trusted[c]) {
            trustedSum += ratio[c];
            ++trustedCount;
        }
    }
    if (trustedCount == 0)
        return 0;
    for (int c = 0; c < 3; ++c)
        if (!trusted[c])
            ratio[c] = trustedSum / trustedCount;

    auto *data = static_cast<unsigned char *>(image->data);
    std::vector<Band> bands = makeBands(data + layout.red, data + layout.green, data + layout.blue, mask, image->width,
                                        image->height, layout.bytesPerPixel, image->stride,
                                        std::max(1, std::min(threads, image->height)));
    for (Band &b : bands) {
        b.maskHigh = maskHigh;
        b.maskLow = maskLow;
        std::copy(ratio, ratio + 3, b.ratio);
    }
    runBands(bands, applyBand);
    return 0;
}

// ---- Backdrop mask ---------------------------------------------------------------------------

int LMVImageToLVIT8(const LMVIMAGE *image, LumivantImageTransfer *view)
{
    // Makes a view, not a copy: it lasts only as long as the image's pixels and must not go to
    // FreeLMVImageTransfer. For an unsupported format the size fields are set but the plane
    // pointers are not.
    view->iFormat = 0;
    view->iWidth = image->width;
    view->iHeight = image->height;
    view->iStride = image->stride;
    auto *data = static_cast<uint8_t *>(image->data);
    switch (image->format) {
    case LMV_PF_RGB8: view->iColumnStep = 3; view->pRed = data; view->pBlue = data + 2; break;
    case LMV_PF_BGR8: view->iColumnStep = 3; view->pRed = data + 2; view->pBlue = data; break;
    case LMV_PF_RGBA8: view->iColumnStep = 4; view->pRed = data; view->pBlue = data + 2; break;
    case LMV_PF_BGRA8: view->iColumnStep = 4; view->pRed = data + 2; view->pBlue = data; break;
    default: return LMV_ERR_FORMAT;
    }
    view->pGreen = data + 1;
    return 0;
}

// The order is fixed: the mean colour feeds the distance plane and its histogram, and both feed
// binarizeStdev. The mask, w * h bytes without row padding, is written only at the end, so an
// unsupported format leaves it unchanged.
bool FillBGMask_v6(LMVIMAGE *image, unsigned char *mask, const LMVSUBJECTRECT *rect, const unsigned char *sampleMask)
{
    bool bgr;
    int bpp;
    switch (image->format) {
    case LMV_PF_BGR8: bgr = true; bpp = 3; break;
    case LMV_PF_BGRA8: bgr = true; bpp = 4; break;
    case LMV_PF_RGB8: bgr = false; bpp = 3; break;
    case LMV_PF_RGBA8: bgr = false; bpp = 4; break;
    default: return false;
    }
    const int w = image->width, h = image->height;
    auto *pixels = static_cast<unsigned char *>(image->data);
    int R = 0, G = 0, B = 0;
    calcBgMean(&R, &G, &B, rect->top, rect->left, rect->width, rect->height, pixels, w, h, image->stride, bpp, bgr,
               const_cast<unsigned char *>(sampleMask));
    std::vector<unsigned char> distance(static_cast<size_t>(w) * h);
    int histogram[256] = {};
    fillDeltaCMCDE(distance.data(), histogram, R, G, B, pixels, w, h, image->stride, bpp, bgr, true);
    binarizeStdev(distance.data(), histogram, w, h, rect->top, rect->left, rect->width, rect->height, 6.0, true);
    std::memcpy(mask, distance.data(), distance.size());
    return true;
}

// Runs three separate tests on planes of w * h bytes and marks a pixel only where they agree. The
// grey plane is simply the blue channel, found at byte 0 or 2 depending on the order.
bool FillBGMask_v7(LMVIMAGE *image, unsigned char *mask, const LMVSUBJECTRECT *rect, const LMVBGMASKPARAM *)
{
    int blue;
    switch (image->format) {
    case LMV_PF_BGR8: case LMV_PF_BGRA8: blue = 0; break;
    case LMV_PF_RGB8: case LMV_PF_RGBA8: blue = 2; break;
    default: return false;
    }
    const int w = image->width, h = image->height;
    const int bpp = image->format == LMV_PF_BGR8 || image->format == LMV_PF_RGB8 ? 3 : 4;
    const size_t n = static_cast<size_t>(w) * h;
    std::vector<unsigned char> grey(n), edges(n), distance(n);
    for (int y = 0; y < h; ++y) {
        const auto *row = static_cast<const unsigned char *>(image->data) + static_cast<size_t>(y) * image->stride;
        for (int x = 0; x < w; ++x)
            grey[static_cast<size_t>(y) * w + x] = row[static_cast<size_t>(x) * bpp + blue];
    }
    // Must run before bradley_grey, which is given the same grey buffer and leaves its threshold
    // result there.
    fillSobel(edges.data(), grey.data(), w, h, nullptr);
    const double edgeThreshold =
        calcThreshPercentile(edges.data(), w, h, rect->top, rect->left, rect->width, rect->height, 90);
    bradley_grey(grey.data(), w, h, 20, 7, false, true, rect->top, rect->left, rect->width, rect->height);
    // The switch above accepts the same four formats, so this call cannot be refused for its
    // format.
    FillBGMask_v6(image, distance.data(), rect, nullptr);
    // 255 marks backdrop: the threshold result is 0, the edge is no stronger than the limit and
    // the colour distance plane is set. One failed test makes the pixel 0.
    for (size_t i = 0; i < n; ++i)
        mask[i] = grey[i] == 0 && edges[i] <= edgeThreshold && distance[i] != 0 ? 255 : 0;
    return true;
}

// The mask must hold width * height bytes. It is cleared before the settings are checked, so a
// wrong settings version leaves zeros and not old contents.
int LMV_FillBGMask(LMVIMAGE *image, LMVENGINE *, LMVPROFILE *profile, unsigned char *mask,
                   const LMVBGMASKPARAM *settings)
{
    if (!image || !mask)
        return LMV_ERR_NO_IMAGE;
    if (!image->data || image->width <= 0 || image->height <= 0)
        return LMV_ERR_FORMAT;
    const int w = image->width, h = image->height;
    std::memset(mask, 0, static_cast<size_t>(w) * h);
    const LMVSUBJECTRECT rect = subjectRect(image, profile);
    if (!settings || settings->iVersion != 7)
        return -3;  // settings of another version
    try {
        const bool ok = imageUsable(image) && FillBGMask_v7(image, mask, &rect, settings);
        // Each optional step works on the result of the one before, so changing their order can
        // change the mask. The last argument is true for the backdrop steps and false for the
        // subject step.
        if (settings->bRemoveEnclosedBackdrop)
            imfill_grey(mask, w, h, settings->iConnectivity, true);
        if (settings->bRemoveSmallBackdrop)
            bwareaopen_grey(mask, w, h, settings->iMinBackdropArea, settings->iConnectivity, true);
        if (settings->bRemoveSmallSubject)
            bwareaopen_grey(mask, w, h, settings->iMinSubjectArea, settings->iConnectivity, false);
        // Runs last, on the cleaned mask, with a size that grows with the picture: 1000 x 600
        // gives 1600 / 20 = 80.
        bradley_grey(mask, w, h, (w + h) / 20, 0, false, false, 0, 0, 0, 0);
        return ok ? 0 : -3;
    } catch (const std::bad_alloc &) {
        // Working planes too large for memory: no mask.
        std::memset(mask, 0, static_cast<size_t>(w) * h);
        return -3;
    }
}

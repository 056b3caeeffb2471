/*
 * Corrects an image in place through a stack of layers, then treats the finished composite as a
 * whole: local contrast, sharpening and background balance. The base layer is corrected straight
 * into the image; a further layer with a mask is corrected in a work buffer and blended in through
 * that mask. The background step uses a mask kept for the loaded picture or one made by a
 * temporary BGMaskManager. Engine functions are reached through the platform's function pointers,
 * which are tested before use.
 */
#include "StackedCorrection.h"

#include "Curves.h"
#include "DynamicCorrection.h"
#include "LMVPlatformImpl.h"
#include "MaskDrawing.h"
#include "ParametersLVStack.h"
#include "PixelFormat.h"
#include "Pipeline.h"
#include "PrecalcParams.h"
#include "PsHost.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

int bytesPerPixelOf(int format)
{
    switch (format) {
    case 0: case 1: return 3;
    case 2: case 5: return 4;
    case 3: case 6: return 6;
    default: return 8;
    }
}

// Describes the same pixels without copying them, so what the engine writes lands in the image.
// Red has to come first in memory, since the data starts at pRed.
LMVIMAGE engineImage(const LumivantImageTransfer& img)
{
    LMVIMAGE e{};
    e.width = img.iWidth;
    e.height = img.iHeight;
    e.stride = img.iStride;
    const bool alpha = hasAlpha(&img);
    if (img.iFormat == 0)
        e.format = alpha ? LMV_PF_RGBA8 : LMV_PF_RGB8;
    else if (img.iFormat == 1)
        e.format = alpha ? LMV_PF_RGBA16 : LMV_PF_RGB16;
    else
        e.format = LMV_PF_RGB8;
    e.data = img.pRed;
    return e;
}

// Keeps size, stride and format, so the new buffer must be laid out like the old one. With 16-bit
// samples green starts 2 bytes and blue 4 bytes after red.
LumivantImageTransfer moved(const LumivantImageTransfer& img, uint8_t* pixels)
{
    LumivantImageTransfer t = img;
    const int sample = img.iFormat == 1 ? 2 : 1;
    t.pRed = pixels;
    t.pGreen = pixels + sample;
    t.pBlue = pixels + 2 * sample;
    return t;
}

}  // namespace

int localContrastRadius(int width, int height)
{
    // The radius follows the square root of the area: 1200 x 1000 gives 1095.4 * 0.0357, cut to
    // 39.
    const float r = std::sqrt(float(width) * float(height));
    if (r < 800)
        return 25;
    if (r >= 1360)
        return 50;
    return int(r * 0.0357f);
}

bool applyCorrectionToBufferStacked(LumivantImageTransfer image, void* before, ParametersLVStack* stack,
                                    PrecalcParams* precalc, LMVDetector* detector, int iso, const char* camera,
                                    void* filterRecord, int base, int total, LMVProgressCallback callback,
                                    void* userData)
{
    if (!stack)
        return false;
    if (stack->skip)
        return true;
    if (stack->layerCount < 1 || !stack->layers || !image.pRed)
        return false;
    ParametersLV& layer0 = stack->layers[0];
    // This mode replaces the whole stack: DoDynamic() works on the image, and the other layers,
    // masks and final effects are passed over.
    if (layer0.bDynamic && layer0.iDynamicLMVStackMode == 0) {
        const bool result = DoDynamic(&image, precalc, layer0.iDynamic, false, layer0.iDynamicWB);
        auto* host = static_cast<pshost::FilterRecord*>(filterRecord);
        if (host) {
            if (host->progressProc)
                host->progressProc(total - 1, total);
        } else if (callback) {
            callback(total - 1, total, userData);
        }
        return result;
    }
    bool result = applyCorrectionToBuffer(image, before, &layer0, precalc, detector, iso, camera, filterRecord, base,
                                          total, callback, userData);
    const size_t bytes = size_t(image.iHeight) * size_t(image.iStride);
    const int runs = stack->numStackRuns();
    std::vector<uint8_t> work, baseResult;
    // With a single run work stays empty and the loop below does not start. The second copy is
    // needed just when a later layer may have to start again from the base result.
    if (runs > 1) {
        work.assign(image.pRed, image.pRed + bytes);
        if (runs > 2)
            baseResult = work;
    }
    int done = 0;
    bool workFromBase = true;  // the work buffer holds the base result
    for (int i = 1; i < stack->layerCount && !work.empty(); ++i) {
        const LMVMask& mask = stack->masks[i];
        if (mask.type == MASK_NONE)
            continue;
        // Layers 1 and 2 start from the base result, layer 3 from the composite, later ones
        // continue from the work buffer.
        if (i == 2 && !workFromBase && !baseResult.empty())
            work = baseResult;
        else if (i == 3)
            std::memcpy(work.data(), image.pRed, bytes);
        workFromBase = false;
        LumivantImageTransfer w = moved(image, work.data());
        const int stepBase = int(double(done) * double(total) / double(runs));
        result = applyCorrectionToBuffer(w, before, &stack->layers[i], precalc, nullptr, iso, camera, filterRecord,
                                         stepBase, total, callback, userData);
        const LMVCropSettings& crop = stack->crop;
        // The image's width to height ratio, scaled by the crop's proportions and turned over when
        // the sides swap: 3000 x 2000 with crop_w equal to crop_h gives 1.5, or 0.667 when
        // swapped.
        float aspect = float(image.iWidth) * crop.crop_w / crop.crop_h / float(image.iHeight);
        if (needSwapWH(crop.crop_alpha))
            aspect = 1.0f / aspect;
        float scale = 1;
        // The mask is built in three steps: the primitive feeds the unit mask, which feeds the
        // full one at image size. m merely points into full, so the buffers are freed after the
        // blend.
        unsigned char* prim = allocPrimitiveMask(&mask, aspect, &scale, 1024);
        int uw = 0, uh = 0;
        unsigned char* unit = allocUnitMask(&mask, prim, aspect, scale, &crop, &uw, &uh, 1024, 2);
        int maskStride = 0;
        unsigned char* full =
            allocFullMask(image.iWidth, image.iHeight, &crop, &mask, unit, uw, uh, &maskStride, nullptr);
        LumivantImageTransfer m = describeBuffer(full, maskStride, image.iWidth, image.iHeight, false, false);
        m.iColumnStep = 1;
        // The comparison works as an exclusive-or: a radial mask passes the opposite of
        // mask.invert, other types pass it as it is. With invert unset, a radial mask therefore
        // passes true.
        DoBlend(&w, &image, 100, &m, mask.invert != (mask.type == MASK_RADIAL));
        std::free(prim);
        std::free(unit);
        std::free(full);
        ++done;
    }

    LMVPlatformImpl* platform = precalc ? precalc->getPlatform() : nullptr;
    LMVIMAGE composite = engineImage(image);
    const bool canSharpen = platform && platform->LMV_Sharpen && platform->LMV_CalcAutoSharpness;
    if (layer0.bLocalContrast && canSharpen)
        platform->LMV_Sharpen(&composite, layer0.iLocalContrast, 0,
                              float(localContrastRadius(image.iWidth, image.iHeight)));
    if (layer0.sharpenOn && canSharpen)
        platform->LMV_Sharpen(&composite, int(layer0.shrp_scal_1 * 100), 0, 1.0f);

    const bool wantColour = detector && detector->bDoBGDetection;
    const bool wantBalance = layer0.bgm_bEnabled;
    if (platform && platform->LMV_CreateBGProfile && platform->LMV_BGSyncCalc && platform->LMV_RGBFromBGProfile &&
        (wantColour || wantBalance)) {
        LMVBGPROFILE* profile = platform->LMV_CreateBGProfile();
        // Measured after local contrast and sharpening, so that the colour describes the pixels
        // the balance below starts from.
        platform->LMV_BGSyncCalc(&composite, platform->getLMV_Engine(), profile, 1);
        double r = 0, g = 0, b = 0;
        platform->LMV_RGBFromBGProfile(profile, &r, &g, &b);
        if (wantColour) {
            detector->bDoneBGDetection = true;
            // Red goes into the highest of the three bytes and blue into the lowest: 200, 100, 50
            // gives 0xC86432.
            detector->rgbBG = (uint32_t(int(r)) & 255) << 16 | (uint32_t(int(g)) & 255) << 8 | (uint32_t(int(b)) & 255);
        }
        if (wantBalance && platform->LMV_BGSyncApply) {
            LMVParams p;
            layer0.ToLMVParams(&p);
            // A loaded image has its mask kept by the platform object, made once from the
            // uncorrected image; only without one is a mask made from the composite for this call.
            bool isRaw = false;
            std::string camera, lens;
            int fullWidth = 0, fullHeight = 0;
            // Declared outside the block that fills it, because mask may point into its buffer
            // until LMV_BGSyncApply() has run.
            std::unique_ptr<BGMaskManager> tmp;
            const unsigned char* mask = nullptr;
            bool own = platform->GetImageProperties(&isRaw, camera, lens, &fullWidth, &fullHeight) != LMVSTATUS_OK;
            if (!own) {
                LMVParamsStack one{1, &p, nullptr, nullptr, nullptr, 0};
                int maskWidth = 0, maskHeight = 0;
                mask = platform->getBGMask(&one, image.iWidth == fullWidth, &maskWidth, &maskHeight);
                // A composite of another picture (a save of another file while this one is
                // loaded) cannot use this picture's mask: reading it would run past its end.
                if (mask && (maskWidth != image.iWidth || maskHeight != image.iHeight)) {
                    mask = nullptr;
                    own = true;
                }
            }
            if (own) {
                tmp = std::make_unique<BGMaskManager>(platform, precalc);
                tmp->calcBGMaskFull(&p, image.pRed, image.iWidth, image.iHeight, image.iStride, image.iFormat == 1,
                                    false, hasAlpha(&image));
                mask = tmp->getBGMask(&p, true);
            }
            const uint32_t t = p.bgm_colorTarget;
            platform->LMV_BGSyncApply(&composite, mask, platform->getLMV_Engine(), nullptr, double((t >> 16) & 255),
                                      double((t >> 8) & 255), double(t & 255), p.bgm_iExposure, r, g, b,
                                      p.bgm_iTolerance, p.bgm_iBG, p.bgm_iFG);
        }
        if (platform->LMV_ReleaseBGProfile)
            platform->LMV_ReleaseBGProfile(profile);
    }
    return result;
}

// ---- BGMaskManager ------------------------------------------------------------------------

BGMaskManager::BGMaskManager(LMVPlatformImpl* platform, PrecalcParams* precalc)
    : m_platform(platform), m_precalc(precalc)
{
}

BGMaskManager::~BGMaskManager()
{
    std::free(m_full);
    std::free(m_preview);
    std::free(m_original);
}

// Only the mask level and the smallest region are compared, so exposure, tolerance or target
// colour can change without a new mask. A further setting handed to LMV_FillBGMask() has to be
// compared here as well, or a stale mask would be reused.
bool BGMaskManager::maskParamsAreCurrent(const LMVParams* p) const
{
    return m_hasParams && p && p->bgm_iMaskLevel == m_params.bgm_iMaskLevel &&
           p->bgm_iMinRegion == m_params.bgm_iMinRegion;
}

// The returned mask belongs to the manager: callers must not free it, and a later calculation or
// the manager's destruction makes the pointer invalid. Null means that no mask could be made.
unsigned char* BGMaskManager::getBGMask(const LMVParams* p, bool fullRes)
{
    if (hasBGMask(p, fullRes))
        return fullRes ? m_full : m_preview;
    if (calcBGMask(p))
        return fullRes ? m_full : m_preview;
    return nullptr;
}

bool BGMaskManager::calcBGMask(const LMVParams* p)
{
    if (!p || !m_platform)
        return false;
    // Until a new mask is made, the old one is current for nothing.
    m_hasParams = false;
    LMVImageTransfer full{};
    if (m_platform->GetImage(&full, true, true) != LMVSTATUS_OK)
        return false;
    bool isRaw = false;
    std::string camera, lens;
    int fw = 0, fh = 0;
    m_platform->GetImageProperties(&isRaw, camera, lens, &fw, &fh);
    const unsigned char* pixels;
    int stride;
    bool alpha, bgr = full.bBGR;
    // The platform's image serves only when it is as wide as the full picture, and the kept copy
    // is then dropped. Otherwise the pixels come from createCopyOfOriginal(), and without them the
    // calculation fails.
    if (full.iWidth == fw) {
        pixels = full.channels[0];
        stride = full.iStride;
        alpha = full.bAlpha;
        releaseCopyOfOriginal();
    } else {
        if (!m_original)
            return false;
        pixels = m_original;
        stride = m_originalStride;
        // No alpha flag is kept with the copy, so the row length decides: for 1000 pixels a stride
        // of 4000 means four bytes a pixel, 3000 means three.
        alpha = stride >= 4 * fw;
    }
    if (!calcBGMaskFull(p, pixels, fw, fh, stride, false, bgr, alpha))
        return false;
    LMVImageTransfer preview{};
    if (m_platform->GetImage(&preview, true, false) != LMVSTATUS_OK)
        return false;
    if (preview.iWidth != m_previewWidth || preview.iHeight != m_previewHeight || !m_preview) {
        std::free(m_preview);
        m_preview = static_cast<unsigned char*>(std::malloc(size_t(std::max(1, preview.iWidth * preview.iHeight))));
        if (!m_preview)
            return false;
        m_previewWidth = preview.iWidth;
        m_previewHeight = preview.iHeight;
    }
    resizeGreyMask(m_preview, m_full, m_previewWidth, m_previewHeight, m_maskWidth, m_maskHeight);
    return true;
}

bool BGMaskManager::calcBGMaskFull(const LMVParams* p, const unsigned char* pixels, int width, int height, int stride,
                                   bool is16, bool blueFirst, bool alpha)
{
    if (!pixels || width <= 0 || height <= 0 || !m_platform || !m_platform->LMV_FillBGMask || !p)
        return false;
    std::vector<uint8_t> eight;
    LMVIMAGE img{};
    img.width = width;
    img.height = height;
    if (is16) {
        // Samples of 16 bits are cut to their high byte (51400 >> 8 = 200), put in red, green,
        // blue order and stripped of alpha. The vector must outlive the engine call, as img.data
        // points into it.
        eight.resize(size_t(width) * 3 * height);
        const int step = alpha ? 4 : 3;
        for (int y = 0; y < height; ++y) {
            const auto* s = reinterpret_cast<const uint16_t*>(pixels + size_t(y) * stride);
            uint8_t* d = eight.data() + size_t(y) * width * 3;
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 3; ++c)
                    d[x * 3 + c] = uint8_t(s[x * step + (blueFirst ? 2 - c : c)] >> 8);
        }
        img.stride = width * 3;
        img.format = LMV_PF_RGB8;
        img.data = eight.data();
    } else {
        img.stride = stride;
        img.format = blueFirst ? (alpha ? LMV_PF_BGRA8 : LMV_PF_BGR8) : (alpha ? LMV_PF_RGBA8 : LMV_PF_RGB8);
        img.data = const_cast<unsigned char*>(pixels);
    }
    m_params = *p;
    // The mask stops being current before its buffer is freed, so a failed allocation or engine
    // call cannot leave the parameters vouching for it.
    m_hasParams = false;
    std::free(m_full);
    m_full = static_cast<unsigned char*>(std::malloc(size_t(width) * height));
    if (!m_full)
        return false;
    m_maskWidth = width;
    m_maskHeight = height;
    LMVBGMASKPARAM settings{};
    settings.iVersion = 7;
    settings.iReserved[0] = p->bgm_iMaskLevel;
    settings.iReserved[1] = 100;
    settings.bRemoveEnclosedBackdrop = true;
    settings.bRemoveSmallBackdrop = false;
    settings.bRemoveSmallSubject = true;
    settings.iMinSubjectArea = p->bgm_iMinRegion;
    settings.iConnectivity = 4;
    // A mask the engine could not finish is current for no parameters.
    m_hasParams = m_platform->LMV_FillBGMask(&img, m_platform->getLMV_Engine(),
                                             m_precalc ? m_precalc->getLMVProfile() : nullptr, m_full, &settings) == 0;
    return m_hasParams;
}

// Nearest-neighbour sampling on one-byte masks without row padding: values are picked, not mixed,
// so no new grey levels appear. From 6000 to 1500 columns, x = 10 reads column 40.
void BGMaskManager::resizeGreyMask(unsigned char* dst, const unsigned char* src, int dw, int dh, int sw, int sh)
{
    if (!dst || !src || dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0)
        return;
    if (dw == sw && dh == sh) {
        std::memcpy(dst, src, size_t(dw) * dh);
        return;
    }
    for (int y = 0; y < dh; ++y) {
        const int sy = std::min(int(double(y) * sh / dh), sh - 1);
        for (int x = 0; x < dw; ++x) {
            const int sx = std::min(int(double(x) * sw / dw), sw - 1);
            dst[size_t(y) * dw + x] = src[size_t(sy) * sw + sx];
        }
    }
}

// Copies whole rows, padding included, for calcBGMask() to fall back on. After bad input or a
// failed allocation the former copy is gone and none takes its place.
void BGMaskManager::createCopyOfOriginal(const unsigned char* pixels, int stride, int width, int height)
{
    releaseCopyOfOriginal();
    if (!pixels || stride <= 0 || height <= 0)
        return;
    m_original = static_cast<unsigned char*>(std::malloc(size_t(stride) * height));
    if (!m_original)
        return;
    std::memcpy(m_original, pixels, size_t(stride) * height);
    m_originalStride = stride;
    m_maskWidth = width;
    m_maskHeight = height;
}

void BGMaskManager::releaseCopyOfOriginal()
{
    std::free(m_original);
    m_original = nullptr;
}

// ---- sharpening and resampling ---------------------------------------------------------------

int autoSharpenAmount(float s, int amount)
{
    // A positive amount moves s toward 150 and a negative one toward 0, by that percentage of the
    // distance. With s = 50, an amount of 50 gives 100, -50 gives 25, and 0 gives s itself.
    const float factor = amount < 0 ? s : 150.0f - s;
    const float product = float(amount) * factor;
    return int(double(s) + double(product) / 100.0);
}

// Disabled sharpening counts as success and leaves the image untouched. In automatic mode amount
// adjusts the measured sharpness through autoSharpenAmount(); otherwise it goes to the engine as
// it is.
bool lmvSharpen(LMVIMAGE* image, bool enabled, bool automatic, int amount, LMVPlatformImpl* platform, float radius)
{
    if (!enabled)
        return true;
    if (!platform || !platform->LMV_Sharpen || !platform->LMV_CalcAutoSharpness || !image)
        return false;
    int use = amount;
    if (automatic) {
        float s = 0;
        if (platform->LMV_CalcAutoSharpness(image, nullptr, &s, nullptr, nullptr, nullptr) != 0)
            return false;
        use = autoSharpenAmount(s, amount);
    }
    return platform->LMV_Sharpen(image, use, 0, radius) == 0;
}

void fitSize(int sw, int sh, int bw, int bh, int* ow, int* oh)
{
    // A box lying the other way from the image is turned first: 3000 x 2000 into 1000 x 2000 uses
    // 2000 x 1000, whose ratio 2 exceeds 1.5, so the height decides and the result is 1500 x 1000.
    // Smaller images are enlarged to the box.
    if ((bw > bh && sw < sh) || (bw < bh && sw > sh))
        std::swap(bw, bh);
    const double e = double(sw) / double(sh);
    if (double(bw) / double(bh) > e) {
        *ow = int(e * bh);
        *oh = bh;
    } else {
        *ow = bw;
        *oh = int(bw / e);
    }
}

// On success dst->data comes from malloc and is the caller's to free. Without cropToFill the whole
// image is fitted, so the result can be smaller than asked on one side, or have the sides swapped.
bool allocLmvResized(LMVIMAGE* src, LMVIMAGE* dst, int width, int height, bool cropToFill, LMVPlatformImpl* platform)
{
    if (!platform || !platform->LMV_Sharpen || !platform->LMV_Resize || !platform->LMV_CropToFill ||
        !platform->LMV_CalcAutoSharpness || !src || !dst || src->width <= 0 || src->height <= 0 || width <= 0 ||
        height <= 0)
        return false;
    LMVIMAGE source = *src;
    int w = width, h = height;
    if (cropToFill) {
        int bw = width, bh = height;
        platform->LMV_CropToFill(src, &source, &bw, &bh);
        w = bw;
        h = bh;
    } else {
        fitSize(src->width, src->height, width, height, &w, &h);
    }
    // Cutting to whole pixels can leave nothing: 5000 x 1 fitted into 100 x 100 has a height of
    // 0.02.
    if (w <= 0 || h <= 0)
        return false;
    dst->width = w;
    dst->height = h;
    dst->format = src->format;
    dst->stride = bytesPerPixelOf(src->format) * w;
    dst->data = std::malloc(size_t(dst->stride) * h);
    if (!dst->data)
        return false;
    if (platform->LMV_Resize(&source, dst) == 0)
        return true;
    std::free(dst->data);
    // Cleared so that a caller cannot read or free the released buffer after a failure.
    dst->data = nullptr;
    return false;
}

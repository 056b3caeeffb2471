// The correction of a buffer with a whole parameter stack: the base layer, the graduated-filter
// layers blended through their local masks, then local contrast, sharpening and background
// balancing on the composite. Also the background-mask keeper of an image and the engine's
// sharpening and resampling as the image-file utilities use them.
#pragma once

#include "LMV.h"
#include "LMVPlatform.h"

class LMVPlatformImpl;
class ParametersLVStack;
class PrecalcParams;

bool applyCorrectionToBufferStacked(LumivantImageTransfer image, void* before, ParametersLVStack* stack,
                                    PrecalcParams* precalc, LMVDetector* detector, int, const char*,
                                    void* filterRecord, int base, int total, LMVProgressCallback callback,
                                    void* userData);

// The background mask of the platform object's current image, at full and at preview size.
class BGMaskManager {
public:
    BGMaskManager(LMVPlatformImpl* platform, PrecalcParams* precalc);
    ~BGMaskManager();
    BGMaskManager(const BGMaskManager&) = delete;
    BGMaskManager& operator=(const BGMaskManager&) = delete;

    unsigned char* getBGMask(const LMVParams* params, bool fullRes);
    bool maskParamsAreCurrent(const LMVParams* params) const;
    // Whether getBGMask would answer without making a mask.
    bool hasBGMask(const LMVParams* params, bool fullRes) const
    {
        return maskParamsAreCurrent(params) && m_full && (fullRes || m_preview);
    }
    bool calcBGMask(const LMVParams* params);
    bool calcBGMaskFull(const LMVParams* params, const unsigned char* pixels, int width, int height, int stride,
                        bool is16, bool blueFirst, bool hasAlpha);
    static void resizeGreyMask(unsigned char* dst, const unsigned char* src, int dstWidth, int dstHeight, int srcWidth,
                               int srcHeight);
    void createCopyOfOriginal(const unsigned char* pixels, int stride, int width, int height);
    void releaseCopyOfOriginal();

    int maskWidth() const { return m_maskWidth; }
    int maskHeight() const { return m_maskHeight; }
    int previewWidth() const { return m_previewWidth; }
    int previewHeight() const { return m_previewHeight; }

private:
    LMVPlatformImpl* m_platform;
    PrecalcParams* m_precalc;
    unsigned char* m_full = nullptr;
    unsigned char* m_preview = nullptr;
    int m_maskWidth = 0, m_maskHeight = 0;
    int m_previewWidth = 0, m_previewHeight = 0;
    bool m_hasParams = false;
    LMVParams m_params{};
    unsigned char* m_original = nullptr;
    int m_originalStride = 0;
};

bool lmvSharpen(LMVIMAGE* image, bool enabled, bool automatic, int amount, LMVPlatformImpl* platform, float radius);
// The automatic sharpening amount for a measured amount `s` shifted by `amount` (-100..100).
int autoSharpenAmount(float s, int amount);
// `dst` receives a new malloc'ed buffer (freed by the caller) with the engine's resampling of
// `src` fitted into (or, with cropToFill, filling) width x height.
bool allocLmvResized(LMVIMAGE* src, LMVIMAGE* dst, int width, int height, bool cropToFill, LMVPlatformImpl* platform);
// The size allocLmvResized fits a source into when not filling.
void fitSize(int srcWidth, int srcHeight, int boxWidth, int boxHeight, int* outWidth, int* outHeight);
// The radius of the local-contrast pass for an image size.
int localContrastRadius(int width, int height);

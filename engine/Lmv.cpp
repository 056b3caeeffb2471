// Exported entry points: engine and profile lifecycle, entry checks of analysis and apply,
// queries, version text and the image-transfer helpers.
#include <cstdlib>
#include <cstring>
#include <string>

#include "Core.h"
#include "LMV.h"
#include "LmvDrivers.h"
#include "Lumivant.h"
#include "EngineModules.h"

#ifndef LMV_BUILD_COMMIT
#define LMV_BUILD_COMMIT "0000000000000000000000000000000000000000"
#endif

char** _addonPath = nullptr;

int myCallBack(int) { return 0; }

// ---- Lifecycle -----------------------------------------------------------------------------------

LMVENGINE* LMV_CreateEngine()
{
    // Zeroed memory leaves only the thread count to set. If the settings block cannot be
    // allocated, the engine is still returned with a null pSettings, which is why
    // LMV_SetSingleThreadedEngine tests both pointers.
    auto* engine = static_cast<LMVENGINE*>(calloc(1, sizeof(LMVENGINE)));
    if (!engine)
        return nullptr;
    engine->pSettings = static_cast<LMVENGINESETTINGS*>(calloc(1, sizeof(LMVENGINESETTINGS)));
    if (engine->pSettings)
        engine->pSettings->iThreadCount = 4;
    return engine;
}

void LMV_DestroyEngine(LMVENGINE* engine)
{
    if (!engine)
        return;
    free(engine->pSettings);
    free(engine);
}

void LMV_SetSingleThreadedEngine(LMVENGINE* engine, bool single)
{
    // False restores the 4 that LMV_CreateEngine sets, so the two numbers must change together.
    if (engine && engine->pSettings)
        engine->pSettings->iThreadCount = single ? 1 : 4;
}

// Each analysis block has its own release function and may be absent. The blocks must go before
// the struct, because their pointers are read from it.
void LMV_ReleaseProfile(LMVPROFILE* profile)
{
    if (!profile)
        return;
    if (profile->pNoise)
        ReleaseLMVNBLOCK(profile->pNoise);
    if (profile->pCore)
        ReleaseLMVBlock(profile->pCore);
    if (profile->pFB)
        ReleaseDOCFBBLOCK(profile->pFB);
    if (profile->pRedEye)
        ReleaseDOCREBLOCK(profile->pRedEye);
    free(profile->pAnalysedSize);
    free(profile);
}

// ---- 16-bit repack ---------------------------------------------------------------------------------

namespace {

// Tests raw format numbers, as LmvRepack16To8 and getPropertiesFromFormat also do, so renumbering
// the LMV_PF constants means changing all three.
bool Is16Bit(int format) { return format == 3 || format == 4 || format == 6 || format == 7; }

// An 8-bit copy of 3 bytes a pixel holding the high byte of each of the first three samples, in
// the source's order. The copy's layout (pixel step) is that of layoutFormat.
struct Repacked {
    // Starts zeroed, so the destructor can free it even when no copy was made. Pass a Repacked by
    // pointer, as Repack does: a second object with the same data would free it again.
    LMVIMAGE image{};
    bool ok = false;
    ~Repacked() { free(image.data); }
};

}  // namespace

// The caller owns the new pixel block and must free it. On failure result is left untouched.
// layoutFormat must describe the real pixel step of source, whose samples must be 16-bit.
bool LmvRepack16To8(const LMVIMAGE* source, int layoutFormat, LMVIMAGE* result)
{
    LmvPixelLayout l;
    LmvLayoutOf(layoutFormat, &l);
    const int w = source->width > 0 ? source->width : 0;
    const int h = source->height > 0 ? source->height : 0;
    // Rows are padded to a multiple of 4 bytes: width 5 needs 15 bytes and gets (120 + 31) / 32 *
    // 4 = 16.
    const size_t stride = (size_t(w) * 24 + 31) / 32 * 4;
    // The extra byte keeps the request above zero for an empty image, where malloc(0) could return
    // null and look like a failure.
    auto* data = static_cast<uint8_t*>(malloc(stride * size_t(h) + 1));
    if (!data)
        return false;
    const auto* src = static_cast<const uint8_t*>(source->data);
    for (int y = 0; y < h; ++y) {
        const uint8_t* s = src + size_t(y) * size_t(source->stride);
        uint8_t* d = data + size_t(y) * stride;
        // Samples are stored low byte first, so the high bytes lie at offsets 1, 3 and 5: 0xABCD
        // is stored as CD AB and yields AB. A fourth sample is skipped.
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                d[3 * x + c] = s[size_t(x) * l.bytesPerPixel + 2 * c + 1];
    }
    result->width = source->width;
    result->height = source->height;
    result->stride = int32_t(stride);
    result->format = (layoutFormat == 3 || layoutFormat == 4) ? LMV_PF_BGR8 : LMV_PF_RGB8;
    result->data = data;
    return true;
}

namespace {

bool Repack(const LMVIMAGE* source, int layoutFormat, Repacked* out)
{
    out->ok = LmvRepack16To8(source, layoutFormat, &out->image);
    return out->ok;
}

// Writes a corrected 8-bit copy back into the high bytes of a 16-bit image's colour samples.
void WriteBackHighBytes(LMVIMAGE* target, const LMVIMAGE* copy)
{
    // The copy has the target's size and sample order, so no channel swap is needed. Low bytes and
    // a fourth sample keep their values: 0x1234 with the corrected byte 0x80 becomes 0x8034.
    LmvPixelLayout l;
    LmvLayoutOf(target->format, &l);
    auto* dst = static_cast<uint8_t*>(target->data);
    const auto* src = static_cast<const uint8_t*>(copy->data);
    for (int y = 0; y < target->height; ++y) {
        uint8_t* d = dst + size_t(y) * size_t(target->stride);
        const uint8_t* s = src + size_t(y) * size_t(copy->stride);
        for (int x = 0; x < target->width; ++x)
            for (int c = 0; c < 3; ++c)
                d[size_t(x) * l.bytesPerPixel + 2 * c + 1] = s[3 * x + c];
    }
}

}  // namespace

// ---- Analysis and apply entries ------------------------------------------------------------------------

LMVPROFILE* LMV_Calc(LMVIMAGE* image, LMVIMAGE* reduced, LMVENGINE* engine, int mask, int iso,
                     const char* cameraModel, LMVPROFILE* reuse, LMVPROGRESSCALLBACK callback, int options)
{
    // Either picture may be missing, but not both. 16-bit input is reduced to 8-bit copies first,
    // so the analysis sees only the high bytes.
    if (!image && !reduced)
        return nullptr;
    const int format = image ? image->format : reduced->format;
    if (format < 0 || format > LMV_PF_LAST)
        return nullptr;
    // Both copies are made with the layout of one format, so the two images must share it.
    if (image && reduced && reduced->format != image->format)
        return nullptr;
    if (!Is16Bit(format))
        return Calc(image, reduced, engine, mask, -1, iso, cameraModel, reuse, callback, options);

    // Both copies outlast the call to Calc. If the second repack fails, the destructor frees the
    // first.
    Repacked full, small;
    if (image && !Repack(image, format, &full))
        return nullptr;
    if (reduced && !Repack(reduced, format, &small))
        return nullptr;
    return Calc(image ? &full.image : nullptr, reduced ? &small.image : nullptr, engine, mask, -1, iso, cameraModel,
                reuse, callback, options);
}

// Unlike LMV_Calc, this passes 16-bit images on unchanged. The backdrop is measured after a
// successful correction, so the sums describe the corrected picture.
int LMV_Apply(LMVIMAGE* image, LMVENGINE* engine, LMVPROFILE* profile, LMVPARAM* param,
              LMVPROGRESSCALLBACK callback, int, LMVBGPROFILE* background)
{
    if (!image)
        return LMV_ERR_NO_IMAGE;
    if (image->format < 0 || image->format > LMV_PF_LAST)
        return LMV_ERR_FORMAT;
    const int result = ApplySingleLayer(image, engine, profile, param, callback, true, 100, 0, 1);
    if (result >= 0 && background && profile && profile->pCore) {
        LMVFACEINFO** faces = LvFAEFacesSlot(profile->pCore);
        // The final 0 turns off detection in FindBGColor, so it uses the profile's face list and
        // does not free it. Without a list it measures the top fifth of the picture.
        const int packed = FindBGColor(image, 1, LmvEngineThreads(engine), faces ? *faces : nullptr, 0);
        // Red is the low byte, then green, then blue: 0x643214 adds 20, 50 and 100. The count
        // rises with the sums so that their quotient stays the mean.
        if (packed >= 0) {
            background->dRed += packed & 0xFF;
            background->dGreen += (packed >> 8) & 0xFF;
            background->dBlue += (packed >> 16) & 0xFF;
            background->iCount += 1;
        }
    }
    return result;
}

int LMV_ApplyLocal(LMVIMAGE* tile, int left, int top, int fullWidth, int fullHeight, LMVENGINE* engine,
                   LMVPROFILE* profile, LMVPARAM* param, int strength)
{
    if (!tile)
        return LMV_ERR_NO_IMAGE;
    if (tile->format < 0 || tile->format > LMV_PF_LAST)
        return LMV_ERR_FORMAT;
    return ApplyLocal(tile, left, top, fullWidth, fullHeight, engine, profile, param, strength);
}

// Corrects image in place. The reduced picture must share its format, because both copies are made
// with the layout of image.
int LMV_AutoCorrect(LMVIMAGE* image, LMVIMAGE* reduced, LMVPARAM* param, int iso, const char* cameraModel,
                    bool faeSecondMode, LMVPROGRESSCALLBACK callback)
{
    if (!image)
        return LMV_ERR_NO_IMAGE;
    if (image->format < 0 || image->format > LMV_PF_LAST)
        return LMV_ERR_FORMAT;
    if (reduced && reduced->format != image->format)
        return LMV_ERR_FORMAT;
    if (!Is16Bit(image->format))
        return AutoCorrect(image, reduced, param, iso, cameraModel, faeSecondMode, callback);

    Repacked full, small;
    if (!Repack(image, image->format, &full) || (reduced && !Repack(reduced, image->format, &small)))
        return LMV_ERR_NO_ENGINE;  // out of memory before an engine could run
    const int result =
        AutoCorrect(&full.image, reduced ? &small.image : nullptr, param, iso, cameraModel, faeSecondMode, callback);
    // Runs for every result code, since AutoCorrect worked on the 8-bit copy and not on the image.
    // The reduced copy is dropped.
    WriteBackHighBytes(image, &full.image);
    return result;
}

int LMV_AutoCorrectPreset(LMVIMAGE* image, LMVIMAGE* reduced, int preset, int iso, const char* cameraModel,
                          bool faeSecondMode, LMVPROGRESSCALLBACK callback)
{
    LMVPARAM param;
    LMV_SetParam(&param, preset);
    return LMV_AutoCorrect(image, reduced, &param, iso, cameraModel, faeSecondMode, callback);
}

// ---- Queries ---------------------------------------------------------------------------------------------

bool LMV_HasFaceBeautification(LMVENGINE* engine) { return engine != nullptr; }

int LMV_FBFaceCount(LMVPROFILE* profile) { return (profile && profile->pFB) ? GetFaceCount(profile->pFB) : 0; }

bool LMV_GetFaceInfo(LMVPROFILE* profile, LMVFBFACEINFO* info, int index)
{
    if (!profile || !info || !profile->pFB)
        return false;
    return GetFaceInfo(profile->pFB, info, index);
}

bool LMV_AbnormalTintDetected(LMVPROFILE* profile, int tintMode)
{
    if (!profile || !profile->pCore)
        return false;
    return NeedTintCorrection(profile->pCore, tintMode) != 0;
}

int LMV_FAEFaceCount(LMVPROFILE* profile) { return (profile && profile->pCore) ? LvFAEFaceCount(profile->pCore) : 0; }

// Walks a linked list: pass null for the first face, then the entry last returned, until null
// comes back. The entries come from the profile's core block, so the caller must not free them.
LMVFACEINFO* LMV_EnumFAEFaceRect(LMVPROFILE* profile, LMVFACEINFO* previous)
{
    if (!profile || !profile->pCore)
        return nullptr;
    if (previous)
        return previous->pNext;
    LMVFACEINFO** faces = LvFAEFacesSlot(profile->pCore);
    return faces ? *faces : nullptr;
}

bool LMV_IsNoiseDetected(LMVPROFILE* profile, int preset)
{
    if (!profile || !profile->pNoise)
        return false;
    return IsNoiseDetected(profile->pNoise, preset);
}

// ---- Version and add-on path ---------------------------------------------------------------------------

namespace {

std::string VersionText(bool keyValue)
{
    static const char* const items[][3] = {
        {"version", "9.0.2.0", "9.0.2.0"},
        {"commit", LMV_BUILD_COMMIT, LMV_BUILD_COMMIT},
        {"avx", "1", "avx"},
        {"sfb", "1", "sfb"},
        {"resize", "1", "resize"},
        {"clipart_detection", "1", "clipart_detection"},
        {"LMVCOREONLY", "1", "LMVCOREONLY"},
        {"NO_V3PARAM", "1", "NO_V3PARAM"},
        {"build_type", "ci", "ci"},
    };
    std::string text;
    for (const auto& item : items) {
        if (keyValue) {
            text += item[0];
            text += '=';
            text += item[1];
            text += ';';
        } else {
            text += item[2];
            text += ' ';
        }
    }
    return text;
}

}  // namespace

// With a null buffer, size receives the bytes needed, terminator included. With a buffer it gives
// the capacity and is not changed, so a caller asks first, allocates, then fetches.
void LMV_GetVersion(char* buffer, int* size, bool keyValue)
{
    if (!size)
        return;
    const std::string text = VersionText(keyValue);
    const int needed = int(text.size()) + 1;
    if (!buffer) {
        *size = needed;
        return;
    }
    if (*size <= 2)
        return;
    // Longer text is cut to fit: capacity 10 takes 9 characters and the terminator.
    const size_t n = *size < needed ? size_t(*size - 1) : text.size();
    memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

void LMV_SetAddonPath() {}

void LMV_ReleaseAddonPath()
{
    free(_addonPath);
    _addonPath = nullptr;
}

// ---- Image-transfer helpers ---------------------------------------------------------------------------

namespace {

// Blue lies at the first byte of the block. SampleInto relies on this for writing and
// FreeLMVImageTransfer for finding the block again. On failure copy is not touched.
bool AllocTransferCopy(int w, int h, LumivantImageTransfer* copy, int flag)
{
    const size_t stride = (size_t(w) * 24 + 31) / 32 * 4;
    auto* data = static_cast<uint8_t*>(malloc(stride * size_t(h) + 1));
    if (!data)
        return false;
    copy->iFormat = flag;
    copy->iWidth = w;
    copy->iHeight = h;
    copy->iStride = int32_t(stride);
    copy->iColumnStep = 3;
    copy->pRed = data + 2;
    copy->pGreen = data + 1;
    copy->pBlue = data;
    return true;
}

// Takes every d-th pixel of every d-th row, without averaging. Each channel is read through its
// own pointer, so the source may have another order or pixel step; the copy is written as blue,
// green, red.
void SampleInto(const LumivantImageTransfer* source, LumivantImageTransfer* copy, int d)
{
    for (int y = 0; y < copy->iHeight; ++y) {
        const ptrdiff_t src = ptrdiff_t(y) * d * source->iStride;
        uint8_t* out = copy->pBlue + size_t(y) * size_t(copy->iStride);
        for (int x = 0; x < copy->iWidth; ++x) {
            const ptrdiff_t at = src + ptrdiff_t(x) * d * source->iColumnStep;
            out[3 * x + 0] = source->pBlue[at];
            out[3 * x + 1] = source->pGreen[at];
            out[3 * x + 2] = source->pRed[at];
        }
    }
}

}  // namespace

// On success copy owns its pixels and must be freed with FreeLMVImageTransfer; on failure it keeps
// its old contents.
int DupLMVImageTransfer(const LumivantImageTransfer* source, LumivantImageTransfer* copy)
{
    LumivantImageTransfer out;
    if (!AllocTransferCopy(source->iWidth > 0 ? source->iWidth : 0, source->iHeight > 0 ? source->iHeight : 0, &out,
                           source->iFormat))
        return 0;
    SampleInto(source, &out, 1);
    *copy = out;
    return 1;
}

// The step is a whole number, so the result can exceed targetSize: 1000 x 750 with target 320
// gives step 3, width 333 and height int(333 * 750 / 1000) = 249.
int DownSampleLMVImageTransfer(const LumivantImageTransfer* source, LumivantImageTransfer* copy, int targetSize)
{
    const int w = source->iWidth, h = source->iHeight;
    const int larger = w > h ? w : h;
    if (targetSize < 1 || targetSize > larger || w <= 0 || h <= 0)
        return 0;  // the step would be zero
    const int d = larger / targetSize;
    int nw, nh;
    // The shorter side follows from the longer one and is rounded down, which keeps the last
    // sampled row and column inside the source.
    if (h < w) {
        nw = w / d;
        nh = int(double(nw) * h / w);
    } else {
        nh = h / d;
        nw = int(double(nh) * w / h);
    }
    LumivantImageTransfer out;
    if (!AllocTransferCopy(nw, nh, &out, source->iFormat))
        return 0;
    SampleInto(source, &out, d);
    *copy = out;
    return 1;
}

// The lower pointer is the start of the block in either channel order. Only for copies made by the
// two functions above: a view onto an image does not own its pixels.
void FreeLMVImageTransfer(LumivantImageTransfer* copy)
{
    if (!copy)
        return;
    free(copy->pRed < copy->pBlue ? copy->pRed : copy->pBlue);
}

// ---- Pixel formats ------------------------------------------------------------------------------------------

void getPropertiesFromFormat(int format, int* is16Bit, int* isBGR, int* hasAlpha)
{
    // An unknown format number clears all three flags.
    const bool valid = format >= 0 && format <= LMV_PF_LAST;
    *is16Bit = valid && Is16Bit(format);
    *isBGR = valid && (format == 0 || format == 3 || format == 4 || format == 5);
    *hasAlpha = valid && (format == 2 || format == 4 || format == 5 || format == 7);
}

namespace {
// Needs 4 bytes a pixel, which both callers ensure through the format. Green and alpha stay in
// place, and the swap is its own inverse, so both conversions can share it.
void SwapBytes02(LMVIMAGE* image)
{
    auto* data = static_cast<uint8_t*>(image->data);
    for (int y = 0; y < image->height; ++y) {
        uint8_t* p = data + size_t(y) * size_t(image->stride);
        for (int x = 0; x < image->width; ++x) {
            uint8_t t = p[4 * x];
            p[4 * x] = p[4 * x + 2];
            p[4 * x + 2] = t;
        }
    }
}
}  // namespace

// The format tag changes along with the bytes, so a second call finds another format, returns 0
// and leaves the colours alone.
int ARGB2ABGR(LMVIMAGE* image)
{
    if (!image || image->format != LMV_PF_BGRA8)
        return 0;
    SwapBytes02(image);
    image->format = LMV_PF_RGBA8;
    return 1;
}

int ABGR2ARGB(LMVIMAGE* image)
{
    if (!image || image->format != LMV_PF_RGBA8)
        return 0;
    SwapBytes02(image);
    image->format = LMV_PF_BGRA8;
    return 1;
}

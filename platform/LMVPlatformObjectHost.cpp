// Saving through the platform object's worker, and the photo-editor host: the final render of
// the host's document in place, and the conversion of shown bitmaps to the host's display.
#include "LMVPlatformObject.h"

#include "CropSettings.h"
#include "LMVPlatformImpl.h"
#include "ParametersLVStack.h"
#include "PrecalcParams.h"
#include "PsHost.h"
#include "SaveSettings.h"
#include "SerialQueue.h"
#include "StackedCorrection.h"
#include "WorkThreads.h"

#include <cstring>
#include <new>

using lmvplatform::CropSettings;

using pshost::FilterRecord;

int LMVPlatformObject::processImageFromPath(const std::string& src, const std::string& dst,
                                            ParametersLVStack* params, bool doPrecalc,
                                            const LMVSaveSettings* saveSettings,
                                            const LMVCropSettings* cropSettings, bool fixExifOrientation,
                                            const std::string& exifComment, int fileNum, int filesTotal,
                                            void* rawLibHandle, LMVRAWParams* rawParams, void* aiEngineDynamic)
{
    const std::unique_ptr<CropSettings> crop = CropSettings::initWithLMVCropSettings(cropSettings);
    SaveSettings settings;
    if (saveSettings) {
        settings.setBResize(saveSettings->bResize);
        settings.setIResizeMode(saveSettings->iResizeMode);
        settings.setJPEGQuality(saveSettings->fJpegQuality);
        settings.setIColorSpace(saveSettings->iColorSpace);
        settings.setICustomW(saveSettings->iCustomW);
        settings.setICustomH(saveSettings->iCustomH);
        settings.setBSharpen(saveSettings->bSharpen);
        settings.setBAutoShapren(saveSettings->bAutoShapren);
        settings.setISharpen(saveSettings->iSharpen);
    }
    // The loaded image's analysis is read only once it is finished, and no correction of this
    // object uses the analysis or the look cache while the save does.
    PrecalcParams* precalc = doPrecalc ? nullptr : getPrecalcParams();
    // The loaded file, unchanged since: its pixels stand for a second decode, and its analysis for
    // a second one when the save asks the same of the same pixels (taken before the render lock:
    // the reload lock comes first).
    const bool giveAway = m_loadedGoesToSave.exchange(false);
    // Given away, the pixels are taken after the background mask has copied them.
    if (giveAway)
        prepareBGMask(params);
    std::unique_ptr<LoadedSource> loaded;
    bool given = false;
    {
        std::lock_guard<std::recursive_mutex> reload(m_reloadMutex);
        if (src == m_sourceFilePath && m_full.present && m_fullSource.known &&
            sameFileAsLoaded(m_fullSource, src)) {
            loaded = std::make_unique<LoadedSource>();
            LmvBitmap& full = m_full.original;
            if (giveAway && !full.pixels.empty()) {
                // Lent until the save returns: no other caller finds a full-size image meanwhile.
                loaded->upright = std::move(full);
                full = LmvBitmap();
                m_full.present = false;
                given = true;
            } else if (loaded->upright.allocate(full.width, full.height, full.channels, full.bitsPerSample,
                                                LmvBitmap::Fill::None)) {
                lmvplatform::inRowBands(full.height, 256, [&](int y0, int y1) {
                    std::memcpy(loaded->upright.row(y0), full.row(y0), full.stride * size_t(y1 - y0));
                });
            } else {
                loaded.reset();
            }
            if (loaded) {
                loaded->info = m_fullSource.info;
                loaded->decodedBits = m_fullSource.decodedBits;
                loaded->pixelsId = precalc ? m_fullSource.pixelsId : 0;
            }
        }
    }
    // The face copy is rebuilt from the same pixels by an analysis that needs it.
    if (given && precalc)
        precalc->destroyFullYUV();
    if (!giveAway)
        prepareBGMask(params);
    int result;
    {
        std::lock_guard<std::mutex> render(m_renderLock);
        fillLutContextsInParams(params);
        result = BitmapUtils::processImageFromPath(src, dst, params, precalc, settings, crop.get(), fixExifOrientation,
                                                   QString::fromStdString(exifComment), fileNum, filesTotal,
                                                   m_platformImpl, rawLibHandle, rawParams, aiEngineDynamic,
                                                   loaded.get());
    }
    if (given) {
        // Pixels the save did not take come back; taken ones are the save's output now.
        std::lock_guard<std::recursive_mutex> reload(m_reloadMutex);
        if (!loaded->upright.pixels.empty()) {
            m_full.original = std::move(loaded->upright);
            m_full.present = true;
        } else {
            m_full.clear();
            m_fullSource = FullSource();
        }
    }
    return result;
}

// ---- the photo-editor host ------------------------------------------------------------------

bool LMVPlatformObject::requestHostPixels(void* record)
{
    auto* fr = static_cast<FilterRecord*>(record);
    if (!fr || !fr->advanceState)
        return false;
    fr->inRect = fr->filterRect;
    fr->outRect = fr->filterRect;
    fr->maskRect = fr->filterRect;
    fr->inLoPlane = 0;
    fr->inHiPlane = 2;
    fr->inputRate = 1;
    fr->maskRate = 1;
    return fr->advanceState(fr) == 0;
}

namespace {

int hostDepth(const FilterRecord* fr) { return fr->depth < 1 ? 8 : fr->depth; }

// The host's input rows as a bitmap of our own (three samples, the host's depth).
bool copyHostInput(const FilterRecord* fr, LmvBitmap& out)
{
    const int w = fr->filterRect.right - fr->filterRect.left;
    const int h = fr->filterRect.bottom - fr->filterRect.top;
    const int planes = fr->inHiPlane - fr->inLoPlane + 1;
    const int depth = hostDepth(fr);
    if (w < 1 || h < 1 || planes != 3 || (depth != 8 && depth != 16) || !fr->inData)
        return false;
    if (!out.allocate(w, h, 3, depth))
        return false;
    const size_t row = size_t(w) * 3 * (depth / 8);
    for (int y = 0; y < h; ++y)
        std::memcpy(out.row(y), static_cast<const uint8_t*>(fr->inData) + size_t(y) * fr->inRowBytes, row);
    return true;
}

}  // namespace

bool LMVPlatformObject::LoadImageFromPhotoshop(void* filterRecord, ParametersLVStack* precalcOnlyFor,
                                               int previewSize, float* originalScaling, bool convertTo8bps,
                                               const std::string& fingerprint)
{
    Destroy(false);
    m_filterRecord = filterRecord;
    newImageState(precalcOnlyFor);
    m_ISO = -1;
    m_cameraModel = "nothing";
    m_hasCameraModel = true;
    m_bFlashNotFired = false;
    auto* fr = static_cast<FilterRecord*>(filterRecord);
    if (!fr)
        return false;
    m_iFullWidth = fr->filterRect.right - fr->filterRect.left;
    m_iFullHeight = fr->filterRect.bottom - fr->filterRect.top;
    if (!requestHostPixels(fr))
        return false;
    LmvBitmap document;
    if (!copyHostInput(fr, document))
        return false;
    // Refused memory leaves a scaled picture empty or throws from a copy: either way the load
    // fails with nothing shown, rather than reporting a document loaded without its pictures.
    try {
        LmvBitmap full = BitmapUtils::scaledImageRep(document, 1, std::max(document.width, document.height),
                                                     convertTo8bps ? 8 : document.bitsPerSample);
        LmvBitmap preview = BitmapUtils::scaledImageRep(full, 1, previewSize, 8);
        if (full.pixels.empty() || preview.pixels.empty())
            return false;
        if (originalScaling)
            *originalScaling = float(preview.width) / float(full.width);
        initImage(std::move(preview), false);
        initImage(std::move(full), true);
    } catch (const std::bad_alloc&) {
        m_preview.clear();
        m_full.clear();
        return false;
    }
    PrecalcOptions options;
    options.imageFingerprint = fingerprint;
    startPrecalc(options, true);
    return true;
}

// Refused memory fails the render before the host's output is asked for: no exception reaches
// the host, and nothing is written to its document.
bool LMVPlatformObject::ProcessImageForPhotoshop(void* filterRecord, ParametersLVStack* params, bool doPrecalc,
                                                 int precalcDim, const std::string& fingerprint)
try {
    auto* fr = static_cast<FilterRecord*>(filterRecord);
    if (!fr)
        return false;
    ParametersLVStack stack(4);
    stack.CopyParams(params);
    const ParametersLV& base = stack.layers[0];
    const bool opaque = base.lvOpacity > 0;
    const bool doLV = base.doLV() && opaque;
    const bool noise = base.noiseRemovalOn && opaque;
    const bool redEye = base.redeye && opaque;
    const bool sfb = base.doFB();
    const int depth = hostDepth(fr);

    if (doPrecalc) {
        m_ISO = -1;
        m_cameraModel.clear();
        m_hasCameraModel = true;
        m_bFlashNotFired = false;
        if (!requestHostPixels(fr))
            return false;
        LmvBitmap document;
        if (!copyHostInput(fr, document))
            return false;
        LmvBitmap analysis = BitmapUtils::scaledImageRep(document, 1, precalcDim, document.bitsPerSample);
        if (analysis.pixels.empty())
            return false;
        m_full.clear();
        m_full.original = std::move(document);
        m_full.present = true;
        m_preview.clear();
        m_preview.original = std::move(analysis);
        m_preview.present = true;
        LumivantImageTransfer fullView = BitmapUtils::transferOf(m_full.original);
        LumivantImageTransfer analysisView = BitmapUtils::transferOf(m_preview.original);
        waitForPrecalc();
        // The mask keeper refers to the analysis it was made for: it goes with it.
        {
            std::lock_guard<std::mutex> lock(m_bgMaskLock);
            delete m_bgMaskManager;
            m_bgMaskManager = nullptr;
        }
        delete m_precalc;
        m_precalc = nullptr;  // a refused allocation below must not leave it pointing at the freed one
        m_precalc = new PrecalcParams(m_platformImpl);
        m_precalc->precalculateParams(&fullView, &analysisView, nullptr, -1, "", false, nullptr, doLV, noise, redEye,
                                      sfb, false, false, false, 0, stack.faces, stack.faceCount,
                                      fingerprint.substr(0, 32).c_str(), nullptr);
    } else {
        waitForPrecalc();
    }
    if (fr->progressProc)
        fr->progressProc(1, 10);

    if (m_full.present) {
        if (!requestHostPixels(fr))
            return false;
        LmvBitmap document;
        if (!copyHostInput(fr, document))
            return false;
        m_full.original = std::move(document);
    } else {
        return false;
    }
    fillLutContextsInParams(&stack);
    LmvBitmap& pixels = m_full.original;
    LumivantImageTransfer view = BitmapUtils::transferOf(pixels);
    prepareBGMask(&stack);
    {
        std::lock_guard<std::mutex> render(m_renderLock);
        applyCorrectionToBufferStacked(view, nullptr, &stack, m_precalc, nullptr, -1, "", fr, 1, 10, nullptr,
                                       nullptr);
    }

    fr->inRect = fr->filterRect;
    fr->outRect = fr->filterRect;
    fr->maskRect = fr->filterRect;
    fr->outLoPlane = 0;
    fr->outHiPlane = 2;
    if (!fr->advanceState || fr->advanceState(fr) != 0)
        return false;
    if (!fr->outData)
        return true;
    const int w = pixels.width, h = pixels.height;
    const size_t row = size_t(w) * 3 * (depth / 8);
    for (int y = 0; y < h; ++y)
        std::memcpy(static_cast<uint8_t*>(fr->outData) + size_t(y) * fr->outRowBytes, pixels.row(y), row);
    if (depth == 16) {
        // The host's 16-bit range ends at 0x8000.
        const int ow = fr->outRect.right - fr->outRect.left, oh = fr->outRect.bottom - fr->outRect.top;
        const int planes = fr->outHiPlane - fr->outLoPlane + 1;
        for (int y = 0; y < oh; ++y) {
            auto* s = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(fr->outData) + size_t(y) * fr->outRowBytes);
            for (int x = 0; x < ow * planes; ++x)
                s[x] = s[x] == 65535 ? 0x8000 : uint16_t(s[x] >> 1);
        }
    }
    return true;
} catch (const std::bad_alloc&) {
    return false;
}

void LMVPlatformObject::applyPhotoshopColorCorrection(bool fullSize)
{
    if (!isPhotoshopPlugin())
        return;
    std::lock_guard<std::mutex> render(m_renderLock);
    if (fullSize) {
        if (!m_isFullColorCorrected && m_full.present) {
            applyCS4ColorCorrectionTo(m_full.corrected);
            m_isFullColorCorrected = true;
        }
    } else if (!m_isColorCorrected && m_preview.present) {
        applyCS4ColorCorrectionTo(m_preview.corrected);
        m_isColorCorrected = true;
    }
}

// The host draws each 512 x 512 tile, converted for its display, into a scratch bitmap, which is
// then copied back; the scratch buffers are reused while the tile size stays the same.
void LMVPlatformObject::applyCS4ColorCorrectionTo(LmvBitmap& image)
{
    auto* fr = static_cast<FilterRecord*>(m_filterRecord);
    if (!fr || !fr->displayPixels || image.height <= 0 || image.width <= 0)
        return;
    const int bytesPerSample = image.bitsPerSample / 8;
    const int pixelBytes = int(image.bytesPerPixel());
    std::vector<uint8_t> planar, target;
    int tw = -1, th = -1;
    for (int row = 0; row < image.height; row += 512) {
        for (int col = 0; col < image.width; col += 512) {
            const int w = std::min(image.width, col + 512) - col;
            const int h = std::min(image.height, row + 512) - row;
            if (w != tw || h != th) {
                planar.assign(size_t(w) * h * 3, 0);
                target.assign(size_t(w) * h * pixelBytes, 0);
                tw = w;
                th = h;
            }
            const size_t plane = size_t(w) * h;
            for (int k = 0; k < h; ++k) {
                const uint8_t* src = image.row(row + h - 1 - k) + size_t(col) * pixelBytes;
                for (int x = 0; x < w; ++x)
                    for (int c = 0; c < 3; ++c)
                        planar[c * plane + size_t(k) * w + x] =
                            bytesPerSample == 2 ? uint8_t(reinterpret_cast<const uint16_t*>(src)[x * image.channels + c] >> 8)
                                                : src[x * pixelBytes + c];
            }
            pshost::PSPixelMap map{};
            map.version = 1;
            map.bounds = {0, 0, h, w};
            map.imageMode = pshost::modeRGBColor;
            map.rowBytes = w;
            map.colBytes = 1;
            map.planeBytes = int32_t(plane);
            map.baseAddr = planar.data();
            pshost::PSDrawTarget draw{target.data(), w * pixelBytes, image.bitsPerSample, image.channels, {0, 0, h, w}};
            const pshost::VRect source{0, 0, h, w};
            fr->displayPixels(&map, &source, 0, 0, &draw);
            for (int k = 0; k < h; ++k)
                std::memcpy(image.row(row + k) + size_t(col) * pixelBytes, target.data() + size_t(k) * w * pixelBytes,
                            size_t(w) * pixelBytes);
        }
    }
}

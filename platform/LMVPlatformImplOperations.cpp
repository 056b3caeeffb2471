// The interface operations of the platform object: records converted, the platform lock taken
// where loads and saves need it, and the work forwarded to the worker object, the analysis or
// the face bridge. Also the thumbnails, masks, histograms and resized copies it hands out.
#include "LMVPlatformImpl.h"

#include "FileTypes.h"
#include "LMVPlatformObject.h"
#include "LMVRawEngine.h"
#include "MaskDrawing.h"
#include "ParametersLVStack.h"
#include "PrecalcParams.h"
#include "SFB.h"
#include "SfbEngine.h"

#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Worker and analysis calls answer with a bool, while the interface speaks in status codes.
int status(bool ok) { return ok ? LMVSTATUS_OK : LMVSTATUS_FAIL; }

// A null record gives a null stack, so the worker can tell "no parameters" from an empty stack.
// The caller owns the result and drops it when its operation returns, so whatever the worker needs
// later it must copy, as newImageState does with the detection source.
std::unique_ptr<ParametersLVStack> converted(const LMVParamsStack* record, int layers,
                                             const LMVSaveSettings* save = nullptr)
{
    if (!record)
        return nullptr;
    auto stack = std::make_unique<ParametersLVStack>(layers);
    stack->FromLMVParamsStack(record, save);
    return stack;
}

// Null and negative counts both become 0, so a record with count -1 still yields a valid layer
// number for converted.
int layerCountOf(const LMVParamsStack* record) { return record ? std::max(record->count, 0) : 0; }

}  // namespace

// ---- loading ------------------------------------------------------------------------------------

int LMVPlatformImpl::LoadImageFromPath(const char* path, LMVParamsStack* precalcOnlyFor, int previewSize,
                                       float* originalScaling, void* rawLibHandle, LMVRAWParams* rawParams,
                                       void* aiEngineDynamic)
{
    // Held for the whole load, so it cannot overlap a save, toLowRes or giveLoadedImageToNextSave.
    // GetImage and ApplyCorrection do not take this lock.
    std::lock_guard<std::mutex> guard(platformLock);
    if (released || !mac || !path) {
        // A missing path is reported ahead of a released object; ProcessImageFromPath decides the
        // other way round.
        setFailure(path ? "the platform object was released" : "no file named");
        return LMVSTATUS_FAIL;
    }
    // Stored before the attempt, so after a failed load it names the file that failed.
    sourceFilePath = path;
    // Four layers, the same number newImageState gives the stack this one is copied into.
    auto stack = converted(precalcOnlyFor, 4);
    const bool loaded = mac->LoadImageFromPath(path, stack.get(), previewSize, originalScaling, rawLibHandle,
                                               rawParams, aiEngineDynamic);
    // A success clears the text of an earlier failure. Otherwise the worker's own reason is
    // preferred, and the general sentence is used when the worker left none.
    if (loaded)
        setFailure({});
    else
        setFailure(mac->loadError().empty() ? "'" + std::string(path) + "' could not be loaded" : mac->loadError());
    return status(loaded);
}

int LMVPlatformImpl::LoadImageFromPhotoshop(void* record, LMVParamsStack* precalcOnlyFor, int previewSize,
                                            float* originalScaling, bool convertTo8bps,
                                            const char* detectionImageFingerprint)
{
    std::lock_guard<std::mutex> guard(platformLock);
    if (released || !mac)
        return LMVSTATUS_FAIL;
    filterRecord = record;
    // Asked again at each load and save through the host, because the answer comes from the
    // environment of the process.
    usePSMM = LMVPlatformObject::hostSupportsPSMM();
    auto stack = converted(precalcOnlyFor, 4);
    return status(mac->LoadImageFromPhotoshop(record, stack.get(), previewSize, originalScaling, convertTo8bps,
                                              detectionImageFingerprint ? detectionImageFingerprint : ""));
}

// Hands out a view, not a copy: the channel pointers lead into the worker's bitmap and are not put
// in the thumbnail list. The caller must not free them or keep them across the next load. Once the
// object is low-res, a request for full size is answered with the preview.
int LMVPlatformImpl::GetImage(LMVImageTransfer* out, bool original, bool fullSize)
{
    LumivantImageTransfer view{};
    if (!out || !mac || !mac->GetImage(&view, original, fullSize && !lowRes))
        return LMVSTATUS_FAIL;
    out->iDepth = view.iFormat;
    out->iWidth = view.iWidth;
    out->iHeight = view.iHeight;
    out->iStride = view.iStride;
    out->iBytesPerPixel = view.iColumnStep;
    out->channels[0] = view.pRed;
    out->channels[1] = view.pGreen;
    out->channels[2] = view.pBlue;
    // Alpha is inferred from the row length. At depth 0 a row 100 pixels wide with a stride of 400
    // has four bytes per pixel and so alpha, while a stride of 300 has none. Depth 1 uses two
    // bytes per sample, hence the factor 8.
    out->bAlpha = (out->iDepth == 0 && out->iStride >= 4 * out->iWidth) ||
                  (out->iDepth == 1 && out->iStride >= 8 * out->iWidth);
    out->bBGR = false;
    return LMVSTATUS_OK;
}

// ---- corrections ----------------------------------------------------------------------------------

int LMVPlatformImpl::ApplyCorrection(LMVParamsStack* params, LMVDetector* detector, bool needFull)
{
    // The detector is reset on this failure path, so a caller that ignores the status does not
    // read results from an earlier picture.
    if (!mac) {
        if (detector)
            *detector = LMVDetector{};
        return LMVSTATUS_FAIL;
    }
    auto stack = converted(params, layerCountOf(params));
    return status(mac->applyCorrection(stack.get(), detector, needFull));
}

// Unlike ApplyCorrection, which passes a null stack on to the worker, a null record is a failure
// here.
int LMVPlatformImpl::ApplyCorrectionFullAsync(LMVParamsStack* params, LMVProgressCallback callback, void* userData)
{
    auto stack = converted(params, layerCountOf(params));
    // A request that queues nothing must not report success: the caller would wait for a
    // progress report that never comes.
    if (!mac || !stack || !mac->applyCorrectionFullAsync(stack.get(), callback, userData))
        return LMVSTATUS_FAIL;
    return LMVSTATUS_OK;
}

int LMVPlatformImpl::ApplyPhotoshopColorCorrection(bool fullSize)
{
    if (mac)
        mac->applyPhotoshopColorCorrection(fullSize);
    return LMVSTATUS_OK;
}

// ---- saving ---------------------------------------------------------------------------------------

int LMVPlatformImpl::ProcessImageFromPath(const char* srcPath, const char* dstPath, LMVParamsStack* params,
                                          bool doPrecalc, LMVSaveSettings* saveSettings,
                                          LMVCropSettings* cropSettings, bool fixExifOrientation,
                                          const char* exifComment, LMVImageTransfer*, LMVProgressCallback, void*,
                                          int fileNum, int filesTotal, void* rawLibHandle, LMVRAWParams* rawParams,
                                          void* aiEngineDynamic)
{
    // Saves share this lock with loads, so the worker's image cannot be replaced halfway through a
    // save.
    std::lock_guard<std::mutex> guard(platformLock);
    if (released || !mac || !srcPath || !dstPath) {
        setFailure(released || !mac ? "the platform object was released" : "no file named");
        return LMVSTATUS_FAIL;
    }
    // Cleared before the work, not after it as in LoadImageFromPath, so this method does not wipe
    // out a reason recorded during the save.
    setFailure({});
    // The save settings take part in the conversion here; the other operations convert without
    // them.
    auto stack = converted(params, layerCountOf(params), saveSettings);
    // The worker's status is returned unchanged, not narrowed to success or failure by status().
    return mac->processImageFromPath(srcPath, dstPath, stack.get(), doPrecalc, saveSettings, cropSettings,
                                     fixExifOrientation, exifComment ? exifComment : "", fileNum, filesTotal,
                                     rawLibHandle, rawParams, aiEngineDynamic);
}

int LMVPlatformImpl::ProcessImageForPhotoshop(void* record, LMVParamsStack* params, bool doPrecalc, int precalcDim,
                                              const char* imageFingerprint)
{
    std::lock_guard<std::mutex> guard(platformLock);
    if (released || !mac)
        return LMVSTATUS_FAIL;
    auto stack = converted(params, layerCountOf(params));
    usePSMM = LMVPlatformObject::hostSupportsPSMM();
    return status(mac->ProcessImageForPhotoshop(record, stack.get(), doPrecalc, precalcDim,
                                                imageFingerprint ? imageFingerprint : ""));
}

std::vector<std::string> LMVPlatformImpl::GetListOfLuts()
{
    return mac ? mac->GetListOfLuts() : std::vector<std::string>();
}

// ---- faces ----------------------------------------------------------------------------------------

int LMVPlatformImpl::GetFaceList(LMV_FACE** faces, int* count)
{
    // getPrecalcParams first waits for a queued analysis, so this call can block after a load. It
    // gives null when no image has been analysed.
    PrecalcParams* precalc = mac ? mac->getPrecalcParams() : nullptr;
    if (!precalc)
        return LMVSTATUS_FAIL;
    return status(SFB_GetFaceList(precalc, faces, count));
}

int LMVPlatformImpl::GetFaceListFD(LMV_FACE_FD** faces, int* count)
{
    PrecalcParams* precalc = mac ? mac->getPrecalcParams() : nullptr;
    if (!precalc)
        return LMVSTATUS_FAIL;
    // The caller receives the analysis's own array, not a copy. The next load deletes the analysis
    // object, so the pointer must not be freed or kept across it.
    if (faces)
        *faces = precalc->faceRectsFD;
    if (count)
        *count = precalc->faceRectCount;
    return LMVSTATUS_OK;
}

namespace {

// Asks for the uncorrected full-size picture, because faces must be analysed on pixels no
// correction has changed. In the low-res state the worker answers with the preview instead.
bool pristineFull(LMVPlatformObject* mac, LumivantImageTransfer* image)
{
    return mac->GetImage(image, true, true);
}

}  // namespace

int LMVPlatformImpl::ReplaceFace(const LMV_FACE* face)
{
    PrecalcParams* precalc = mac ? mac->getPrecalcParams() : nullptr;
    if (!precalc || !face)
        return LMVSTATUS_FAIL;
    // Corrections still queued could read the faces while they change, so the queue is cancelled
    // and drained before the face set is touched. AddFaces and ResetFaces keep the same order.
    mac->cancelAndWaitFullProcessingQueue();
    SFB_ReplaceFace(precalc, face);
    LumivantImageTransfer image{};
    pristineFull(mac, &image);
    // The edited set is analysed again at once, and the status of the whole call is that of the
    // analysis.
    return status(SFB_AnalyzeFaces(precalc, true, &image, false));
}

int LMVPlatformImpl::AddFaces(const LMV_FACE* faces, int count)
{
    PrecalcParams* precalc = mac ? mac->getPrecalcParams() : nullptr;
    if (!precalc)
        return LMVSTATUS_FAIL;
    mac->cancelAndWaitFullProcessingQueue();
    // Adds to the existing set, where ResetFaces starts from nothing; the analysis below then runs
    // as it does after a replacement.
    SFB_AddFaces(precalc, faces, count);
    LumivantImageTransfer image{};
    pristineFull(mac, &image);
    return status(SFB_AnalyzeFaces(precalc, true, &image, false));
}

// Throws away the face set and the face engine, then detects and analyses afresh, so edits made
// through ReplaceFace and AddFaces are lost. A failed detection ends the call before the analysis.
int LMVPlatformImpl::ResetFaces()
{
    PrecalcParams* precalc = mac ? mac->getPrecalcParams() : nullptr;
    if (!precalc)
        return LMVSTATUS_FAIL;
    mac->cancelAndWaitFullProcessingQueue();
    SFB_DestroyFaceSet(precalc);
    {
        // The lock covers just the exchange of the engine and is gone again before the detection
        // starts.
        std::lock_guard<std::mutex> lock(precalc->mutex);
        if (precalc->sfbEngine)
            precalc->sfbEngine->Destroy();
        // Cleared before the new engine is made, so that a creation that fills in nothing leaves
        // null and not a pointer to the destroyed engine.
        precalc->sfbEngine = nullptr;
        SfbEngineCreate(&precalc->sfbEngine);
    }
    LumivantImageTransfer image{};
    pristineFull(mac, &image);
    if (!SFB_DetectFaces(precalc, &image, false))
        return LMVSTATUS_FAIL;
    return status(SFB_AnalyzeFaces(precalc, true, &image, false));
}

// ---- properties and small services ---------------------------------------------------------

int LMVPlatformImpl::Reserved1() { return LMVSTATUS_FAIL; }
int LMVPlatformImpl::Reserved2() { return LMVSTATUS_FAIL; }
int LMVPlatformImpl::Reserved3() { return LMVSTATUS_FAIL; }
int LMVPlatformImpl::Reserved4() { return LMVSTATUS_FAIL; }
int LMVPlatformImpl::Reserved5() { return LMVSTATUS_FAIL; }

// The camera and lens texts are appended to what the caller passes, so the strings should arrive
// empty. Every pointer argument may be null.
int LMVPlatformImpl::GetImageProperties(bool* isRaw, std::string& camera, std::string& lens, int* fullWidth,
                                        int* fullHeight)
{
    if (isRaw)
        *isRaw = false;
    int w = 0, h = 0;
    if (mac) {
        LMVRawEngine* raw = mac->getRawEngine();
        if (raw) {
            char cameraText[1000] = {0}, lensText[1000] = {0};
            // An existing raw engine is not enough: the picture counts as raw once the engine has
            // delivered its properties.
            if (raw->getRawProperties(cameraText, sizeof cameraText, lensText, sizeof lensText)) {
                camera += cameraText;
                lens += lensText;
                if (isRaw)
                    *isRaw = true;
            }
        }
        mac->getFullWidthAndHeight(&w, &h);
    }
    if (fullWidth)
        *fullWidth = w;
    if (fullHeight)
        *fullHeight = h;
    // A width below 1 means that no image is loaded, since a load sets the sizes to 0 before it
    // starts. The test works even when the caller asked for neither size.
    return w < 1 ? LMVSTATUS_FAIL : LMVSTATUS_OK;
}

int LMVPlatformImpl::GetFinishingLut(LMV_HISTOGRAM*, LMVParams*, int, int, int, int) { return LMVSTATUS_FAIL; }

void LMVPlatformImpl::giveLoadedImageToNextSave()
{
    // Under the platform lock, so the hand-over cannot fall into the middle of a running load or
    // save.
    std::lock_guard<std::mutex> guard(platformLock);
    if (!released && mac)
        mac->giveLoadedImageToNextSave();
}

int LMVPlatformImpl::GetImageFingerprint(std::string& out)
{
    // Appended, not assigned, and the call waits for a queued analysis. Without an analysis the
    // worker supplies 32 zeros.
    if (mac)
        out += mac->imageFingerprint();
    return LMVSTATUS_OK;
}

int LMVPlatformImpl::toLowRes()
{
    std::lock_guard<std::mutex> guard(platformLock);
    // The flag follows the worker's success, because GetImage uses it to stop asking for full
    // size. A second call finds it set and does nothing.
    if (!released && !lowRes && mac && mac->toLowRes())
        lowRes = true;
    return LMVSTATUS_OK;
}

void LMVPlatformImpl::setSingleThreaded(bool single)
{
    // The entry point is null when the engine library did not provide it, and the request is then
    // dropped.
    if (LMV_SetSingleThreadedEngine)
        LMV_SetSingleThreadedEngine(engine, single);
}

// ---- thumbnails and masks -----------------------------------------------------------------

void LMVPlatformImpl::addRemoveThumbnail(LMVImageTransfer* transfer, bool add)
{
    // The list records ownership: adding a record gives its channels[0] to the platform, and
    // removing it frees that block. Pixels that enter must therefore come from malloc.
    std::lock_guard<std::mutex> lock(thumbnailLock);
    if (add) {
        thumbnails.push_back(transfer);
        return;
    }
    const auto listed = std::find(thumbnails.begin(), thumbnails.end(), transfer);
    // An unlisted record is left alone. This makes a second release harmless and protects views
    // from GetImage, whose pixels belong to the worker's bitmap.
    if (listed == thumbnails.end())
        return;
    // A record can be listed twice, for instance when it was passed to CreateThumbnail twice. All
    // its entries go together, so the block is freed once.
    thumbnails.erase(std::remove(thumbnails.begin(), thumbnails.end(), transfer), thumbnails.end());
    std::free(transfer->channels[0]);
}

void LMVPlatformImpl::removeAllThumbnails()
{
    std::lock_guard<std::mutex> lock(thumbnailLock);
    for (LMVImageTransfer* t : thumbnails) {
        // addRemoveThumbnail lists whatever pointer it is given, null included.
        if (!t)
            continue;
        std::free(t->channels[0]);
        // Clearing the pointers also covers a record listed twice: at its second turn free
        // receives null and does nothing.
        t->channels[0] = t->channels[1] = t->channels[2] = nullptr;
    }
    thumbnails.clear();
}

int LMVPlatformImpl::ReleaseThumbnail(LMVImageTransfer* transfer)
{
    if (transfer)
        addRemoveThumbnail(transfer, false);
    return LMVSTATUS_OK;
}

// Tries up to three routes: the general decoder for a JPEG, the raw library when a handle is
// given, and the general decoder again for whatever is left. A non-JPEG with a handle thus gets
// the raw reader first.
int LMVPlatformImpl::CreateThumbnail(const char* path, int size, LMVImageTransfer* out, int* orientation,
                                     void* rawLibHandle)
{
    if (!path || !out || !mac)
        return LMVSTATUS_FAIL;
    // The extension decides, not the contents, and it affects just the order of the routes.
    const bool jpeg = lmv::imageio::fileTypeOfExtension(QFileInfo(QString::fromUtf8(path)).suffix().toStdString()) ==
                      lmv::imageio::FileType::Jpeg;
    bool ok = jpeg && mac->CreateThumbnailOS(path, size, out);
    if (!ok && rawLibHandle) {
        std::unique_ptr<LMVRawEngine> raw(createRawEngine(0, rawLibHandle));
        std::vector<char> wide(1024, 0);
        const std::u32string text = QString::fromUtf8(path).toStdU32String();
        // The raw reader takes 32-bit little-endian characters with a terminator in at most 512
        // bytes. A path of 127 characters needs (127 + 1) * 4 = 512 and fits; one of 128 needs
        // 516, and the buffer stays empty.
        if ((text.size() + 1) * 4 <= 512)
            for (size_t i = 0; i < text.size(); ++i)
                for (int b = 0; b < 4; ++b)
                    wide[i * 4 + size_t(b)] = char((uint32_t(text[i]) >> (8 * b)) & 0xFF);
        if (raw && raw->initWithFile(wide.data())) {
            int iso = -1;
            bool flash = false;
            // The orientation is reported on this route alone; CreateThumbnailOS applies the one
            // it reads from the file itself.
            raw->getExif(&iso, &flash, orientation);
            LMVRAWParams settings{};
            LMVRawEngine::setToDefault(&settings);
            settings.bLensCorrection = false;
            // A size of 500 still takes level 0 and 501 takes level 1. Full-size loading in
            // LMVPlatformObject uses level 2.
            ok = raw->deliverImage(size > 500 ? 1 : 0, size, out, &settings);
        }
    }
    if (!ok)
        ok = mac->CreateThumbnailOS(path, size, out);
    if (!ok)
        return LMVSTATUS_FAIL;
    // From here the platform owns the pixels, until ReleaseThumbnail or removeAllThumbnails frees
    // them.
    addRemoveThumbnail(out, true);
    return LMVSTATUS_OK;
}

// Meant to be called twice: with channels[0] null it fills in the measurements and succeeds; the
// caller then provides iStride * iHeight bytes and calls again for the pixels. The source is the
// preview, not the full-size image.
int LMVPlatformImpl::CopyImageResizedForAI(LMVImageTransfer* out, bool original, int size, bool keepAspect)
{
    LMVImageTransfer source{};
    if (!out || GetImage(&source, original, false) != LMVSTATUS_OK || !LMV_Resize || size < 1)
        return LMVSTATUS_FAIL;
    int width = size, height = size;
    // The given size becomes the shorter side. A 3000 x 2000 source with size 512 has r = 1.5 and
    // gives 768 x 512.
    if (keepAspect && source.iHeight > 0) {
        const double r = double(source.iWidth) / double(source.iHeight);
        if (r > 1)
            width = int(size * r);
        else
            height = int(size / r);
    }
    out->iWidth = width;
    out->iHeight = height;
    out->iBytesPerPixel = source.bAlpha ? 4 : 3;
    out->iStride = out->iBytesPerPixel * width;
    out->iDepth = 0;
    out->bAlpha = source.bAlpha;
    out->bBGR = source.bBGR;
    if (!out->channels[0])
        return LMVSTATUS_OK;
    const LMVPIXELFORMAT format = source.bAlpha ? LMVPIXELFORMAT(2) : LMVPIXELFORMAT(1);
    // Both records wrap existing memory: the source lies in the worker's preview and the target in
    // the caller's buffer, so nothing needs freeing here.
    LMVIMAGE from{source.iWidth, source.iHeight, source.iStride, format, source.channels[0]};
    LMVIMAGE to{out->iWidth, out->iHeight, out->iStride, format, out->channels[0]};
    return LMV_Resize(&from, &to) == 0 ? LMVSTATUS_OK : LMVSTATUS_FAIL;
}

// Counts the preview's red, green, blue and luminance values, within the crop's bounding box if
// one is given, and scales the counts to bytes. Smoothing below 1 scales the raw counts; other
// values blur them first.
int LMVPlatformImpl::GetHistogram(LMV_HISTOGRAM* out, LMVCropSettings* crop, bool original, int smoothing)
{
    LumivantImageTransfer image{};
    if (!out || !mac || !mac->GetImage(&image, original, false))
        return LMVSTATUS_FAIL;
    int x0 = 0, y0 = 0, x1 = image.iWidth, y1 = image.iHeight;
    if (crop) {
        const LMV_RECT r = CropSettings_GetBoundingRect(crop, image.iWidth, image.iHeight);
        // The box may reach outside the picture, and the loop below reads without checks. With x =
        // -10 and width = 50 the columns run from 0 to 40.
        x0 = std::max(r.x, 0);
        y0 = std::max(r.y, 0);
        x1 = std::min(r.x + r.width, image.iWidth);
        y1 = std::min(r.y + r.height, image.iHeight);
    }
    double counts[4][256] = {};
    const int step = image.iColumnStep >= 4 ? 4 : 3;
    for (int y = y0; y < y1; ++y) {
        const uint8_t* p = image.pRed + size_t(y) * image.iStride + size_t(x0) * step;
        for (int x = x0; x < x1; ++x, p += step) {
            counts[0][p[0]] += 1;
            counts[1][p[1]] += 1;
            counts[2][p[2]] += 1;
            // A pixel of 100, 200, 50 gives 30 + 118 + 5.5 = 153.5 and counts in bin 153. The
            // remainder keeps the index inside the table.
            counts[3][int(0.3 * p[0] + 0.59 * p[1] + 0.11 * p[2]) % 256] += 1;
        }
    }
    uint8_t* bins[4] = {out->red, out->green, out->blue, out->luminance};
    if (smoothing < 1) {
        double maxima[4] = {};
        for (int c = 0; c < 4; ++c)
            for (int i = 0; i < 256; ++i) {
                double sum = 0;
                // The peak is taken over four neighbouring bins, so a single spike does not
                // flatten the rest. The division by 4 below turns the sum into an average.
                for (int k = std::max(0, i - 3); k <= i; ++k)
                    sum += counts[c][k];
                maxima[c] = std::max(maxima[c], sum);
            }
        // The three colours share one scale, taken from the lowest of their peaks, so their
        // heights stay comparable. With peaks of 400, 800 and 1200 the scale is 254 / 100, and a
        // bin of 300 is cut off at 255.
        const double colourMax = std::min({maxima[0], maxima[1], maxima[2]});
        // An empty region has no maximum: its bins stay 0 instead of dividing by zero.
        const float colourScale = colourMax > 0 ? 254.0f / float(colourMax / 4) : 0.0f;
        const float lumScale = maxima[3] > 0 ? 254.0f / float(maxima[3] / 4) : 0.0f;
        for (int c = 0; c < 4; ++c) {
            const float scale = c == 3 ? lumScale : colourScale;
            // The limit comes before the conversion, because converting a float above 255 to
            // uint8_t is undefined.
            for (int i = 0; i < 256; ++i)
                bins[c][i] = uint8_t(std::min(float(counts[c][i]) * scale, 255.0f));
        }
    } else {
        // The weights are symmetric and add up to about 1, so the blur spreads the counts without
        // noticeably changing their total.
        static const float kernel[7] = {0.006f, 0.061f, 0.242f, 0.383f, 0.242f, 0.061f, 0.006f};
        float smoothed[4][256];
        float largest = 0;
        for (int c = 0; c < 4; ++c) {
            float input[256];
            for (int i = 0; i < 256; ++i)
                input[i] = float(counts[c][i]);
            convolve_naive(input, smoothed[c], 256, kernel, 7, true);
            for (int i = 0; i < 256; ++i)
                largest = std::max(largest, smoothed[c][i]);
        }
        // Here all four curves, luminance included, share one scale. The lower limit of 1 keeps an
        // empty region from dividing by zero.
        const float scale = 254.0f / std::max(largest, 1.0f);
        for (int c = 0; c < 4; ++c)
            for (int i = 0; i < 256; ++i)
                bins[c][i] = uint8_t(std::min(smoothed[c][i] * scale, 255.0f));
    }
    return LMVSTATUS_OK;
}

int LMVPlatformImpl::CreateMask(LMVImageTransfer* first, LMVImageTransfer* second, LMVParamsStack* params,
                                int layerA, int layerB, float aspect, int size, int mode)
{
    const int n = layerCountOf(params);
    if (!first || !second || !params || !params->masks || layerA < 0 || layerB < 0 || layerA >= n || layerB >= n ||
        layerA == layerB)
        return LMVSTATUS_FAIL;
    // Work starts at the lower of the two layers, and the loop draws masks m and m + 1.
    const int m = std::min(layerA, layerB);
    if (m + 1 >= n)
        return LMVSTATUS_FAIL;
    LMVCropSettings crop{false, false, 0.0f, 0.5f, 0.5f, 1.0f, 1.0f};
    if (params->crop)
        crop = *params->crop;
    // The mask has the proportions of the cropped picture: a crop 0.5 wide and 1 high on an aspect
    // of 1.5 gives 0.75. A rotation that swaps the sides turns this into 1 / 0.75, about 1.33.
    float a = crop.crop_h != 0 ? crop.crop_w / crop.crop_h * aspect : aspect;
    if (needSwapWH(crop.crop_alpha) && a != 0)
        a = 1.0f / a;
    // Sorted to match the loop, which starts with the lower layer: for layers 1 and 0 the mask of
    // layer 0 goes to second and that of layer 1 to first.
    LMVImageTransfer* outs[2] = {layerA < layerB ? first : second, layerA < layerB ? second : first};
    for (int k = 0; k < 2; ++k) {
        const LMVMask& mask = params->masks[m + k];
        float scale = 1.0f;
        // The primitive is an intermediate step: its scale is passed to allocUnitMask, and it can
        // be freed once the grey mask exists.
        unsigned char* primitive = allocPrimitiveMask(&mask, a, &scale, size);
        int w = 0, h = 0;
        unsigned char* grey = allocUnitMask(&mask, primitive, a, scale, &crop, &w, &h, size, mode);
        std::free(primitive);
        auto* pixels = grey && w > 0 && h > 0 ? static_cast<uint8_t*>(std::malloc(size_t(4) * w * h)) : nullptr;
        // One test catches a missing mask, an empty size and a failed allocation. If the second
        // mask fails, the first output is already listed, so the platform can still free it.
        if (!pixels) {
            std::free(grey);
            return LMVSTATUS_FAIL;
        }
        // A radial mask is kept when inverted and flipped when not; the other types work the
        // opposite way.
        const bool keep = (mask.type == MASK_RADIAL) == mask.invert;
        for (size_t i = 0; i < size_t(w) * h; ++i) {
            // Halving limits the overlay to about half opacity: 255 becomes 127, and flipping that
            // gives 0.
            uint8_t v = uint8_t(grey[i] >> 1);
            if (!keep)
                v = uint8_t(127 - v);
            uint8_t* p = pixels + 4 * i;
            if (k == 0 ? layerA < layerB : layerA > layerB) {
                // The first output: a red overlay.
                p[0] = 0; p[1] = 0; p[2] = v; p[3] = v;
            } else {
                p[0] = v; p[1] = 0; p[2] = 0; p[3] = v;
            }
        }
        std::free(grey);
        LMVImageTransfer* out = outs[k];
        out->iDepth = 0;
        out->iWidth = w;
        out->iHeight = h;
        out->iStride = 4 * w;
        out->iBytesPerPixel = 4;
        out->bAlpha = true;
        out->bBGR = false;
        // A single interleaved block: the other two channels point into it, so channels[0] is the
        // one address that may be freed.
        out->channels[0] = pixels;
        out->channels[1] = pixels + 1;
        out->channels[2] = pixels + 2;
        addRemoveThumbnail(out, true);
    }
    return LMVSTATUS_OK;
}

// State, loading and analysis of the platform object's worker.
#include "LMVPlatformObject.h"

#include "../engine/BufferPool.h"
#include "LMVPlatformImpl.h"
#include "LMVRawEngine.h"
#include "Lut3D.h"
#include "ParametersLVStack.h"
#include "PrecalcParams.h"
#include "SerialQueue.h"
#include "StackedCorrection.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>

#include <cstdlib>
#include <cstring>

namespace {

// Qt and the C library do not expand the tilde, so "~/luts" is turned into the home directory
// followed by "/luts".
std::string expandHome(const std::string& path)
{
    if (!path.empty() && path[0] == '~')
        return QDir::homePath().toStdString() + path.substr(1);
    return path;
}

// Decides whether a load queues its analysis. A process without an application object gets false
// and analyses before the load returns.
bool onMainThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// The path as zero-terminated little-endian 32-bit characters in a zeroed 1024-byte buffer,
// at most 512 bytes with the terminator; a longer path stays empty.
std::vector<char> widePath(const std::string& path)
{
    std::vector<char> wide(1024, 0);
    const std::u32string text = QString::fromStdString(path).toStdU32String();
    if ((text.size() + 1) * 4 <= 512)
        for (size_t i = 0; i < text.size(); ++i)
            for (int b = 0; b < 4; ++b)
                wide[i * 4 + size_t(b)] = char((uint32_t(text[i]) >> (8 * b)) & 0xFF);
    return wide;
}

// The view borrows the bitmap's pixels, so it is valid as long as the bitmap is neither changed
// nor freed. The cast is there because transferOf takes a non-const reference.
LumivantImageTransfer viewOf(const LmvBitmap& bitmap)
{
    return BitmapUtils::transferOf(const_cast<LmvBitmap&>(bitmap));
}

}  // namespace

LMVPlatformObject::LMVPlatformObject(const std::string& productID, const std::string& binDir,
                                     const std::string& workDir, const std::string& lutDir,
                                     LMVPlatformImpl* platformImpl, bool modeResolution, bool modePrecalc)
    : m_workDir(workDir), m_productID(productID), m_binDir(binDir), m_lutDir(expandHome(lutDir)),
      m_platformImpl(platformImpl), m_bLowRes(modeResolution), m_bLowResPrecalc(modePrecalc)
{
    fillMapLutPaths(true);
    fillMapLutPaths(false);
}

LMVPlatformObject::~LMVPlatformObject() { Destroy(true); }

// Takes the image state down, both for the destructor and at the start of each load. With all
// false, the directories and the product id survive for the next image.
int LMVPlatformObject::Destroy(bool all)
{
    std::shared_ptr<SerialQueue> apply, precalc;
    {
        // The copies keep the queues alive and let the waiting below happen without this lock.
        std::lock_guard<std::mutex> lock(m_queueLock);
        apply = m_applyQueue;
        precalc = m_precalcQueue;
    }
    // Cancel and drain both queues before anything they read is freed; the running correction
    // still finds its queue while it stops.
    if (apply) {
        apply->cancelAllOperations();
        apply->waitUntilAllOperationsAreFinished();
    }
    if (precalc) {
        precalc->cancelAllOperations();
        precalc->waitUntilAllOperationsAreFinished();
    }
    {
        std::lock_guard<std::mutex> lock(m_queueLock);
        m_applyQueue.reset();
        m_precalcQueue.reset();
    }
    // The queues themselves stop here, outside the lock.
    apply.reset();
    precalc.reset();
    // Must come before the mask keeper and the detection parameters are deleted, because it may
    // consult both.
    DestroyFullImages();
    m_preview.clear();
    // The mask keeper refers to the analysis: it goes first.
    {
        std::lock_guard<std::mutex> lock(m_bgMaskLock);
        delete m_bgMaskManager;
        m_bgMaskManager = nullptr;
    }
    // Each pointer is set to null after its delete, so a second call, such as the destructor's
    // after a failed load, finds nothing left to free.
    delete m_precalc;
    m_precalc = nullptr;
    delete m_lastAppliedParams;
    m_lastAppliedParams = nullptr;
    delete m_lastAppliedParamsFull;
    m_lastAppliedParamsFull = nullptr;
    delete m_detectionParams;
    m_detectionParams = nullptr;
    m_lastDetector = LMVDetector{};
    DestroyLuts();
    m_rawEngine.reset();
    if (all) {
        m_productID.clear();
        m_workDir.clear();
        m_binDir.clear();
        m_lutDir.clear();
        m_cameraModel.clear();
        m_hasCameraModel = false;
        m_sourceFilePath.clear();
    }
    return 0;
}

void LMVPlatformObject::cancelAndWaitFullProcessingQueue()
{
    // The running correction takes m_queueLock at each progress step: waiting with it held
    // would never end.
    std::shared_ptr<SerialQueue> queue;
    {
        std::lock_guard<std::mutex> lock(m_queueLock);
        queue = m_applyQueue;
    }
    if (queue) {
        queue->cancelAllOperations();
        queue->waitUntilAllOperationsAreFinished();
    }
}

// Waits without cancelling, since the callers want the analysis's result. It returns at once when
// there is no queue or the queue is idle.
void LMVPlatformObject::waitForPrecalc()
{
    std::shared_ptr<SerialQueue> queue;
    {
        std::lock_guard<std::mutex> lock(m_queueLock);
        queue = m_precalcQueue;
    }
    if (queue)
        queue->waitUntilAllOperationsAreFinished();
}

// Must follow Destroy(false): the three stacks are plain pointers, and overwriting live ones would
// leak them. The correction queue is not made here.
void LMVPlatformObject::newImageState(ParametersLVStack* detectionSource)
{
    {
        std::lock_guard<std::mutex> lock(m_queueLock);
        m_precalcQueue = std::make_shared<SerialQueue>();
    }
    m_lastAppliedParams = new ParametersLVStack(4);
    m_lastAppliedParamsFull = new ParametersLVStack(4);
    m_detectionParams = new ParametersLVStack(4);
    m_lastValid = m_lastValidFull = false;
    // Copied because the caller's stack is gone once the load returns, while a queued analysis
    // reads the faces from it later.
    if (detectionSource)
        m_detectionParams->CopyParams(detectionSource);
}

void LMVPlatformObject::setSourceFilePath(const std::string& path) { m_sourceFilePath = path; }

// A file that can no longer be examined counts as different. The change time is compared too,
// since a program can set the modification time back but not that one.
bool LMVPlatformObject::sameFileAsLoaded(const FullSource& loaded, const std::string& path)
{
    struct stat now {};
    return ::stat(path.c_str(), &now) == 0 && now.st_dev == loaded.device && now.st_ino == loaded.inode &&
           now.st_size == loaded.size && now.st_mtim.tv_sec == loaded.modified.tv_sec &&
           now.st_mtim.tv_nsec == loaded.modified.tv_nsec && now.st_ctim.tv_sec == loaded.changed.tv_sec &&
           now.st_ctim.tv_nsec == loaded.changed.tv_nsec;
}

// ---- loading ------------------------------------------------------------------------------------

bool LMVPlatformObject::LoadImageFromPath(const std::string& path, ParametersLVStack* precalcOnlyFor,
                                          int previewSize, float* originalScaling, void* rawLibHandle,
                                          LMVRAWParams* rawParams, void* aiEngineDynamic)
{
    // GetImage and getOriginalRep take the same mutex, so they wait for a running load instead of
    // seeing half of it. It is recursive, so the loading thread can call them itself.
    std::lock_guard<std::recursive_mutex> reload(m_reloadMutex);
    // Before the load's decode and analysis make their arenas and blocks.
    LmvTuneAllocator();
    // The old image goes before the new file is opened, so a failed load leaves no picture behind.
    Destroy(false);
    m_iFullWidth = m_iFullHeight = 0;
    m_loadError.clear();
    m_fullSource = FullSource();
    setSourceFilePath(path);

    bool rawOpen = false;
    if (BitmapUtils::isRaw(QString::fromStdString(path)) && m_platformImpl) {
        m_rawEngine.reset(m_platformImpl->createRawEngine(0, rawLibHandle));
        // If the reader cannot open the file, rawOpen stays false and the branches below decide
        // what happens to it.
        rawOpen = m_rawEngine && m_rawEngine->initWithFile(widePath(path).data());
    }
    // The flag is tested between the costly steps, so that a load can be abandoned without
    // finishing.
    if (m_destroyed)
        return false;
    newImageState(precalcOnlyFor);

    LmvBitmap full;
    if (rawOpen && !m_destroyed) {
        char model[1000] = {0};
        if (m_rawEngine->getCameraModelString(model, sizeof model)) {
            m_cameraModel = model;
            m_hasCameraModel = true;
        }
        m_iFullWidth = m_rawEngine->imageFinalW();
        m_iFullHeight = m_rawEngine->imageFinalH();
        if (m_iFullWidth < 1 || m_iFullHeight < 1)
            return false;
        int iso = -1, orientation = 1;
        bool flashNotFired = false;
        m_rawEngine->getExif(&iso, &flashNotFired, &orientation);
        m_ISO = iso;
        m_bFlashNotFired = flashNotFired;
        // EXIF orientations 5 to 8 exchange the sides: 6000 x 4000 with orientation 6 is shown as
        // 4000 x 6000.
        if (orientation > 4)
            std::swap(m_iFullWidth, m_iFullHeight);
        LMVRAWParams defaults{};
        LMVRawEngine::setToDefault(&defaults);
        LMVImageTransfer t{};
        // The record starts zeroed, so on failure free receives either null or the delivered
        // block. From here on the block belongs to this method.
        if (!m_rawEngine->deliverImage(m_bLowResPrecalc ? 1 : 2, 0, &t, rawParams ? rawParams : &defaults) ||
            !t.channels[0]) {
            std::free(t.channels[0]);
            return false;
        }
        const int bits = t.iDepth != 0 ? 16 : 8;
        // At 16 bits and 6 bytes per pixel this gives 6 / 2 = 3 samples. Anything other than 3 or
        // 4 is refused, as the bitmap could not hold it.
        const int samples = t.iBytesPerPixel / (bits / 8);
        LmvBitmap delivered;
        bool ok = (samples == 3 || samples == 4) && delivered.allocate(t.iWidth, t.iHeight, samples, bits);
        // Row by row, because the raw reader's stride may differ from the bitmap's.
        for (int y = 0; ok && y < t.iHeight; ++y)
            std::memcpy(delivered.row(y), t.channels[0] + size_t(y) * t.iStride, size_t(t.iWidth) * t.iBytesPerPixel);
        std::free(t.channels[0]);
        if (!ok)
            return false;
        // The longest side is passed as the target size, so the call applies the orientation and
        // brings the samples to 8 bits without shrinking the picture.
        const int side = std::max(delivered.width, delivered.height);
        full = BitmapUtils::scaledImageRep(std::move(delivered), orientation, side, 8);
    } else if (!rawLibHandle && BitmapUtils::isCameraRaw(QString::fromStdString(path))) {
        // No raw library here (the export helper, a host): a camera raw cannot be developed, and
        // the preview a DNG may hold in its first directory is not the photograph.
        m_loadError = BitmapUtils::cameraRawRefusal(QString::fromStdString(path)).toStdString();
        return false;
    } else if (!m_destroyed) {
        int iso = -1, orientation = 1;
        bool flashNotFired = false, hasModel = false;
        std::string model;
        LmvBitmap decoded;
        FullSource source;
        struct stat before {};
        // Examined before decoding and again after it: the pixels are tied to the file only if
        // both answers agree.
        const bool statted = ::stat(path.c_str(), &before) == 0;
        if (!BitmapUtils::sRGBA8imageFromFileName(path, decoded, &iso, &orientation, &flashNotFired, &model,
                                                  &hasModel, &m_loadError, &source.info, &source.decodedBits))
            return false;
        // Known only when the file did not change while it was read.
        if (statted) {
            source.device = before.st_dev;
            source.inode = before.st_ino;
            source.size = before.st_size;
            source.modified = before.st_mtim;
            source.changed = before.st_ctim;
            source.known = sameFileAsLoaded(source, path);
        }
        m_ISO = iso;
        if (hasModel) {
            m_cameraModel = model;
            m_hasCameraModel = true;
        }
        m_bFlashNotFired = flashNotFired;
        const int side = std::max(decoded.width, decoded.height);
        full = BitmapUtils::scaledImageRep(std::move(decoded), orientation, side, 8);
        // Taken from the turned picture, so these sizes need no exchange as they do on the raw
        // route.
        m_iFullWidth = full.width;
        m_iFullHeight = full.height;
        // Shared by all objects in the process, and atomic, so that loads on different threads get
        // different numbers. doPrecalcPreview uses the number to mark which pixels were analysed.
        static std::atomic<uint64_t> lastPixelsId{0};
        source.pixelsId = ++lastPixelsId;
        // Stored after decoding has succeeded, so a failed one leaves the empty record set at the
        // start.
        m_fullSource = std::move(source);
    }
    if (full.pixels.empty() || m_destroyed) {
        if (m_loadError.empty())
            m_loadError = "'" + path + "' could not be read" + (rawOpen ? " by the raw reader" : "");
        return false;
    }
    if (std::min(full.width, full.height) < kMinimumSide) {
        m_loadError = "'" + path + "' is too small to correct: " + std::to_string(full.width) + " x " +
                      std::to_string(full.height) + " pixels (the shorter side needs at least " +
                      std::to_string(kMinimumSide) + ")";
        return false;
    }

    // Made from the picture that is already upright, hence orientation 1, and before full is moved
    // away below.
    LmvBitmap preview = BitmapUtils::scaledImageRep(full, 1, previewSize, 8);
    if (preview.pixels.empty()) {
        // Without its preview the photograph would be reported loaded with nothing to show.
        m_loadError = "'" + path + "' could not be loaded: no memory for its preview";
        return false;
    }
    // A 1500-pixel preview of a 6000-pixel picture reports 0.25.
    if (originalScaling)
        *originalScaling = float(preview.width) / float(full.width);
    if (m_destroyed)
        return false;
    initImage(std::move(preview), false);
    // The sizes recorded above stay valid even when the full-size pixels are not kept.
    if (m_bLowResPrecalc)
        DestroyFullImages();
    else
        initImage(std::move(full), true);
    if (m_destroyed)
        return false;
    PrecalcOptions options;
    options.aiEngineDynamic = aiEngineDynamic;
    // On the main thread the analysis is queued, so true can be returned while it still runs;
    // getPrecalcParams waits for it. Other threads run it here.
    startPrecalc(options, onMainThread());
    return true;
}

bool LMVPlatformObject::LoadImageFromImageData(const LmvBitmap* preview, const LmvBitmap* full, void* filterRecord,
                                               int /*previewSize*/)
{
    Destroy(false);
    m_filterRecord = filterRecord;
    newImageState(nullptr);
    m_ISO = -1;
    m_cameraModel = "nothing";
    m_hasCameraModel = true;
    m_bFlashNotFired = false;
    if (m_destroyed || !preview || preview->pixels.empty())
        return false;
    // The bitmaps belong to the caller, so they are copied here, where LoadImageFromPath moves its
    // own.
    initImage(*preview, false);
    // With both low-res flags set, the full-size bitmap contributes just its measurements.
    if (!(m_bLowRes && m_bLowResPrecalc) && full && !full->pixels.empty()) {
        initImage(*full, true);
        m_iFullWidth = full->width;
        m_iFullHeight = full->height;
    } else if (full) {
        m_iFullWidth = full->width;
        m_iFullHeight = full->height;
    }
    if (m_destroyed)
        return false;
    startPrecalc(PrecalcOptions(), onMainThread());
    return true;
}

void LMVPlatformObject::startPrecalc(const PrecalcOptions& options, bool queued)
{
    if (!queued) {
        doPrecalcPreview(&options);
        return;
    }
    std::lock_guard<std::mutex> lock(m_queueLock);
    // The options are captured by value because the caller's copy is a local. Capturing this works
    // because Destroy drains the queue before it frees anything.
    if (m_precalcQueue)
        m_precalcQueue->addOperation([this, options] { doPrecalcPreview(&options); });
}

void LMVPlatformObject::doPrecalcPreview(const PrecalcOptions* given)
{
    const PrecalcOptions options = given ? *given : PrecalcOptions();
    if (!m_preview.present)
        return;
    LumivantImageTransfer previewView = viewOf(m_preview.original);
    // The preview stands in when the full-size picture is absent or low-res analysis is wanted, so
    // the analysis gets two valid views either way.
    LumivantImageTransfer fullView = previewView;
    if (!m_bLowResPrecalc && m_full.present)
        fullView = viewOf(m_full.original);

    // The mask keeper holds a pointer to the analysis: both are replaced together.
    {
        std::lock_guard<std::mutex> lock(m_bgMaskLock);
        delete m_bgMaskManager;
        m_bgMaskManager = nullptr;
        delete m_precalc;
        m_precalc = new PrecalcParams(m_platformImpl);
        m_bgMaskManager = new BGMaskManager(m_platformImpl, m_precalc);
    }

    // The camera text is cut to 255 characters and the fingerprint to 32, the length
    // imageFingerprint also uses for its zeros.
    const std::string camera = m_hasCameraModel ? m_cameraModel.substr(0, 255) : std::string();
    const std::string fingerprint = options.imageFingerprint.substr(0, 32);
    m_precalc->precalculateParams(&fullView, &previewView, nullptr, m_ISO, camera.c_str(), m_bFlashNotFired,
                                  m_filterRecord, options.bDoLV, options.bDoNoise, options.bDoRedEye, options.bDoSFB,
                                  false, false, false, 0, m_detectionParams ? m_detectionParams->faces : nullptr,
                                  m_detectionParams ? m_detectionParams->faceCount : 0, fingerprint.c_str(),
                                  options.aiEngineDynamic);
    // The analysis is tied to the file's pixels if it really saw the full-size bitmap. When the
    // preview stood in, the pointers differ and no mark is set.
    if (fullView.pRed == (m_full.present ? m_full.original.pixels.data() : nullptr) && m_fullSource.known)
        m_precalc->setAnalysedPixels(m_fullSource.pixelsId);
    // In low-res mode the full-size pixels serve the analysis alone. They are dropped after the
    // comparison above, which reads them, and after m_bgMaskLock is released, because
    // DestroyFullImages takes it again.
    if (m_bLowRes)
        DestroyFullImages();
}

// Taken by value, so a caller can move its bitmap in at no cost or have it copied.
void LMVPlatformObject::initImage(LmvBitmap bitmap, bool full)
{
    Sized& s = full ? m_full : m_preview;
    s.original = std::move(bitmap);
    s.display = LmvBitmap();
    if (isPhotoshopPlugin()) {
        s.display = s.original;
        applyCS4ColorCorrectionTo(s.display);
    }
    // The corrected pixels are made from the original when first asked for: a full-size frame
    // that is never rendered nor shown costs no copy.
    s.corrected = LmvBitmap();
    if (isPhotoshopPlugin()) {
        s.corrected = s.original;
        applyCS4ColorCorrectionTo(s.corrected);
    }
    s.present = true;
}

// Makes the corrected pixels at the first request. The flag made tells the caller that they are
// still an untouched copy of the original. The lock covers the making, not the later use of the
// returned reference.
LmvBitmap& LMVPlatformObject::correctedOf(Sized& s, bool* made)
{
    std::lock_guard<std::mutex> lock(m_correctedLock);
    // initImage leaves this bitmap empty outside the plug-in, so a difference in size means it has
    // not been made yet.
    const bool make = s.corrected.pixels.size() != s.original.pixels.size();
    if (make)
        s.corrected = s.original;
    if (made)
        *made = make;
    return s.corrected;
}

void LMVPlatformObject::DestroyFullImages()
{
    {
        std::lock_guard<std::mutex> lock(m_bgMaskLock);
        // If the first layer uses the background mask, its keeper takes a copy of the original
        // now, because the pixels are gone after the clear below.
        if (m_bgMaskManager && m_detectionParams && m_detectionParams->layers[0].bgm_bEnabled && m_full.present)
            m_bgMaskManager->createCopyOfOriginal(m_full.original.pixels.data(), int(m_full.original.stride),
                                                  m_iFullWidth, m_iFullHeight);
    }
    m_full.clear();
}

bool LMVPlatformObject::toLowRes()
{
    if (isPhotoshopPlugin())
        return true;
    // A queued analysis may still be reading the full-size pixels.
    waitForPrecalc();
    std::shared_ptr<SerialQueue> queue;
    {
        std::lock_guard<std::mutex> lock(m_queueLock);
        if (!m_applyQueue)
            m_applyQueue = std::make_shared<SerialQueue>();
        queue = m_applyQueue;
    }
    queue->waitUntilAllOperationsAreFinished();
    // Freed as an operation of the correction queue, so it cannot overlap a correction queued
    // since the wait above.
    queue->addOperation([this] { DestroyFullImages(); });
    queue->waitUntilAllOperationsAreFinished();
    // Set after the pixels are gone; from then on GetImage chooses the preview.
    m_bLowRes = true;
    return true;
}

bool LMVPlatformObject::GetImage(LumivantImageTransfer* out, bool original, bool fullSize)
{
    if (!out)
        return false;
    const bool lowRes = m_bLowRes;
    // Locking first makes the call wait for a load in progress. The lock is then given back at
    // once, except in the low-res state, where it is held until the view is filled.
    std::unique_lock<std::recursive_mutex> reload(m_reloadMutex);
    if (!lowRes)
        reload.unlock();
    const Sized& s = fullSize && !lowRes ? m_full : m_preview;
    if (!s.present)
        return false;
    const LmvBitmap& shown = s.shown();
    *out = viewOf(original ? shown : correctedOf(const_cast<Sized&>(s)));
    // A stride of 300 for 100 pixels means 3 bytes per pixel, and one of 400 means 4.
    out->iColumnStep = out->iStride < out->iWidth * 4 ? 3 : 4;
    return true;
}

// Returns a copy, which stays valid after the next load, unlike the view from GetImage. It is
// empty when that size is not present.
LmvBitmap LMVPlatformObject::getOriginalRep(bool fullSize)
{
    std::lock_guard<std::recursive_mutex> reload(m_reloadMutex);
    const Sized& s = fullSize ? m_full : m_preview;
    return s.present ? s.original : LmvBitmap();
}

void LMVPlatformObject::getFullWidthAndHeight(int* width, int* height) const
{
    // These sizes remain after DestroyFullImages, so they describe the photograph even when just
    // the preview is held.
    if (width)
        *width = m_iFullWidth;
    if (height)
        *height = m_iFullHeight;
}

PrecalcParams* LMVPlatformObject::getPrecalcParams()
{
    waitForPrecalc();
    return m_precalc;
}

std::string LMVPlatformObject::imageFingerprint()
{
    waitForPrecalc();
    return m_precalc ? m_precalc->imageFingerprint() : std::string(32, '0');
}

// Works entirely on local bitmaps and touches no member, so the loaded image is left as it is. The
// record must arrive with channels[0] either null or a block from malloc, since that block may be
// reused or freed.
bool LMVPlatformObject::CreateThumbnailOS(const std::string& path, int previewSize, LMVImageTransfer* transfer)
{
    if (!transfer)
        return false;
    int iso = -1, orientation = 1;
    bool flash = false, hasModel = false;
    std::string model;
    LmvBitmap decoded;
    if (!BitmapUtils::sRGBA8imageFromFileName(path, decoded, &iso, &orientation, &flash, &model, &hasModel))
        return false;
    const int side = std::max(decoded.width, decoded.height);
    LmvBitmap full = BitmapUtils::scaledImageRep(std::move(decoded), orientation, side, 8);
    if (full.pixels.empty())
        return false;
    LmvBitmap thumb = BitmapUtils::scaledImageRep(full, 1, previewSize, 8);
    if (thumb.pixels.empty())
        return false;
    const size_t bytes = size_t(thumb.height) * thumb.stride;
    uint8_t* buffer = transfer->channels[0];
    // A block that is large enough is kept: 150 rows of 800 bytes hold any thumbnail up to 120000
    // bytes. A negative stride counts as 0 and forces a new block.
    if (!buffer || size_t(transfer->iHeight) * size_t(std::max(transfer->iStride, 0)) < bytes) {
        std::free(buffer);
        buffer = static_cast<uint8_t*>(std::malloc(bytes));
        if (!buffer) {
            // The old block is already freed, so the record must not go on pointing to it.
            transfer->channels[0] = transfer->channels[1] = transfer->channels[2] = nullptr;
            return false;
        }
    }
    std::memcpy(buffer, thumb.pixels.data(), bytes);
    transfer->iWidth = thumb.width;
    transfer->iHeight = thumb.height;
    transfer->iStride = int32_t(thumb.stride);
    transfer->bAlpha = thumb.channels == 4;
    transfer->iBytesPerPixel = transfer->bAlpha ? 4 : 3;
    transfer->iDepth = 0;
    transfer->bBGR = false;
    transfer->channels[0] = buffer;
    transfer->channels[1] = buffer + 1;
    transfer->channels[2] = buffer + 2;
    return true;
}

bool LMVPlatformObject::hostSupportsPSMM()
{
    // The one host known not to offer the memory services is named by a setting.
    const QByteArray prefix = qgetenv("LMV_HOST_WITHOUT_PSMM");
    const QByteArray host = qgetenv("LMV_HOST_BUNDLE_ID");
    // The empty setting is tested first because every text contains the empty one, and without
    // that test all hosts would be refused. The match may lie anywhere in the host's name.
    return prefix.isEmpty() || !host.contains(prefix);
}

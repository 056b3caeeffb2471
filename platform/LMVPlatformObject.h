// The worker behind the platform object: holds one loaded image at preview and full size, each
// as a pristine copy that corrections start from and a working copy they write into; runs the
// image's analysis on a serial queue and full-size corrections on another; keeps the look
// catalogue and the looks loaded for the current image; saves through the full-scale path and
// renders for the photo-editor host.
#pragma once

#include "BitmapUtils.h"
#include "LMV.h"
#include "LMVPlatform.h"
#include "LMVRecords.h"

#include <sys/stat.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct AVFilterContext;
class BGMaskManager;
class LMVPlatformImpl;
class LMVRawEngine;
class ParametersLVStack;
class PrecalcParams;
class SerialQueue;

// Analysis options: the four switches and what the analysis is handed besides the pixels.
struct PrecalcOptions {
    bool bDoRedEye = true;
    bool bDoNoise = true;
    bool bDoLV = true;
    bool bDoSFB = true;
    void* aiEngineDynamic = nullptr;
    std::string imageFingerprint;
};

class LMVPlatformObject {
public:
    LMVPlatformObject(const std::string& productID, const std::string& binDir, const std::string& workDir,
                      const std::string& lutDir, LMVPlatformImpl* platformImpl, bool modeResolution,
                      bool modePrecalc);
    ~LMVPlatformObject();
    LMVPlatformObject(const LMVPlatformObject&) = delete;
    LMVPlatformObject& operator=(const LMVPlatformObject&) = delete;

    // ---- state and loading ----------------------------------------------------------------
    int Destroy(bool all);
    void setDestroyed() { m_destroyed = true; }
    void cancelAndWaitFullProcessingQueue();
    bool LoadImageFromPath(const std::string& path, ParametersLVStack* precalcOnlyFor, int previewSize,
                           float* originalScaling, void* rawLibHandle, LMVRAWParams* rawParams, void* aiEngineDynamic);
    // Why the last LoadImageFromPath failed, in the reader's words; empty after a success.
    const std::string& loadError() const { return m_loadError; }
    // The engine analyses nothing whose shorter side is below this; such pictures are refused on load.
    static constexpr int kMinimumSide = 32;
    bool LoadImageFromImageData(const LmvBitmap* preview, const LmvBitmap* full, void* filterRecord, int previewSize);
    bool LoadImageFromPhotoshop(void* filterRecord, ParametersLVStack* precalcOnlyFor, int previewSize,
                                float* originalScaling, bool convertTo8bps, const std::string& fingerprint);
    void doPrecalcPreview(const PrecalcOptions* options);
    bool toLowRes();
    bool GetImage(LumivantImageTransfer* out, bool original, bool fullSize);
    // A copy of the pristine bitmap of one size; empty without one.
    LmvBitmap getOriginalRep(bool fullSize);
    void getFullWidthAndHeight(int* width, int* height) const;
    PrecalcParams* getPrecalcParams();
    std::string imageFingerprint();
    void setSourceFilePath(const std::string& path);
    LMVRawEngine* getRawEngine() const { return m_rawEngine.get(); }
    bool CreateThumbnailOS(const std::string& path, int previewSize, LMVImageTransfer* transfer);
    bool isPhotoshopPlugin() const { return m_filterRecord != nullptr; }
    static bool hostSupportsPSMM();
    bool isLowRes() const { return m_bLowRes; }

    // ---- corrections ------------------------------------------------------------------------
    bool applyCorrection(ParametersLVStack* params, LMVDetector* detector, bool needFull);
    bool applyCorrectionFullAsync(ParametersLVStack* params, LMVProgressCallback callback, void* userData);
    // The mask of the stack's first layer, and its size when asked for.
    unsigned char* getBGMaskforParams(const LMVParamsStack* params, bool fullRes, int* width = nullptr,
                                      int* height = nullptr);
    // Makes the background mask a render of the stack will ask for, before the render lock is
    // taken: asked for under it, the mask is then found made and the image is not read.
    void prepareBGMask(ParametersLVStack* params);

    // ---- saving and the photo-editor host ---------------------------------------------------
    // The next save of the loaded file takes the loaded pixels and drops the analysis's face copy
    // instead of working on copies: for a caller that saves once and then releases the object,
    // which holds no full-size image after that save.
    void giveLoadedImageToNextSave() { m_loadedGoesToSave = true; }
    int processImageFromPath(const std::string& src, const std::string& dst, ParametersLVStack* params,
                             bool doPrecalc, const LMVSaveSettings* saveSettings, const LMVCropSettings* cropSettings,
                             bool fixExifOrientation, const std::string& exifComment, int fileNum, int filesTotal,
                             void* rawLibHandle, LMVRAWParams* rawParams, void* aiEngineDynamic);
    bool ProcessImageForPhotoshop(void* filterRecord, ParametersLVStack* params, bool doPrecalc, int precalcDim,
                                  const std::string& fingerprint);
    void applyPhotoshopColorCorrection(bool fullSize);
    void applyCS4ColorCorrectionTo(LmvBitmap& bitmap);

    // ---- look catalogue ---------------------------------------------------------------------
    bool fillMapLutPaths(bool builtIn);
    static void addLutAliases(std::map<std::string, std::string>& map, const std::string& rootPath);
    static const char* getLutRootFolder(bool input) { return input ? "Input" : "Output"; }
    std::vector<std::string> GetListOfLuts();
    static std::string stringFromGuid(const LMV_GUID& guid);
    AVFilterContext* getLutWithGuid(const LMV_GUID& guid, bool builtIn);
    AVFilterContext* getLut(const std::string& id, bool builtIn);
    void DestroyLuts();
    void fillLutContextsInParams(ParametersLVStack* stack);

private:
    // One size of the image: the pristine pixels, the shown pixels (the pristine ones except
    // inside the host, where they are converted for its display) and the working copy.
    struct Sized {
        LmvBitmap original;
        LmvBitmap display;  // empty: the original is shown
        LmvBitmap corrected;
        bool present = false;
        const LmvBitmap& shown() const { return display.pixels.empty() ? original : display; }
        void clear() { *this = Sized(); }
    };
    struct Lut {
        std::string id;
        AVFilterContext* context;
    };

    // Keeps `bitmap` as the original (moved in when the caller gives it up).
    void initImage(LmvBitmap bitmap, bool full);
    // The frame's corrected pixels, made from the original the first time they are asked for
    // (by a render or by GetImage); from then on their buffer stays where it is.
    LmvBitmap& correctedOf(Sized& s, bool* made = nullptr);
    void DestroyFullImages();
    void newImageState(ParametersLVStack* detectionSource);
    void startPrecalc(const PrecalcOptions& options, bool queued);
    void waitForPrecalc();
    void updateDetector(LMVDetector* out, bool done);
    static bool applyCallBackInternal(int step, int total, void* self);
    void applyAsyncInternal(ParametersLVStack* copy);
    std::string lutRoot(bool builtIn) const;
    bool requestHostPixels(void* filterRecord);

    std::string m_workDir, m_productID, m_binDir, m_lutDir;
    std::string m_cameraModel;
    bool m_hasCameraModel = false;
    int m_ISO = -1;
    bool m_bFlashNotFired = false;
    // Shared so a caller can wait on a queue without holding m_queueLock (the apply queue's work
    // takes that lock) while a load or Destroy replaces it.
    std::shared_ptr<SerialQueue> m_precalcQueue;
    std::shared_ptr<SerialQueue> m_applyQueue;
    std::mutex m_queueLock;  // guards the two queue pointers; never held while waiting on a queue
    Sized m_preview, m_full;
    PrecalcParams* m_precalc = nullptr;
    ParametersLVStack* m_lastAppliedParams = nullptr;
    ParametersLVStack* m_lastAppliedParamsFull = nullptr;
    bool m_lastValid = false, m_lastValidFull = false;  // the last-applied stacks hold a finished render
    LMVDetector m_lastDetector{};
    void* m_filterRecord = nullptr;
    std::mutex m_callbackLock;
    LMVProgressCallback m_callBack = nullptr;
    void* m_callbackUserData = nullptr;
    std::vector<Lut> m_luts;
    std::mutex m_lutLock;
    std::map<std::string, std::string> m_mapLutPaths;
    std::map<std::string, std::string> m_mapLutPathsBuiltIn;
    LMVPlatformImpl* m_platformImpl;
    bool m_isColorCorrected = true;
    bool m_isFullColorCorrected = true;
    std::unique_ptr<LMVRawEngine> m_rawEngine;
    std::atomic<bool> m_destroyed{false};
    ParametersLVStack* m_detectionParams = nullptr;
    std::atomic<bool> m_bLowRes;
    bool m_bLowResPrecalc;
    int m_iFullWidth = 0, m_iFullHeight = 0;
    std::string m_sourceFilePath;
    // The decode behind m_full when it came from an ordinary file: the file as it was then (a save
    // of the same file unchanged takes the pixels instead of decoding again) and the id of the
    // pixels, which the analysis made from them carries.
    struct FullSource {
        bool known = false;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        struct timespec modified {};
        struct timespec changed {};  // no program can set it back: a replacement with the same inode shows
        lmv::imageio::SourceInfo info;
        int decodedBits = 0;
        uint64_t pixelsId = 0;
    } m_fullSource;
    static bool sameFileAsLoaded(const FullSource& loaded, const std::string& path);
    std::string m_loadError;
    std::atomic<bool> m_loadedGoesToSave{false};
    std::recursive_mutex m_reloadMutex;
    BGMaskManager* m_bgMaskManager = nullptr;
    // Guards the mask keeper. A render asks for the mask while it holds m_renderLock, so the
    // keeper cannot share that lock. Order: m_reloadMutex, m_renderLock, m_bgMaskLock.
    std::mutex m_bgMaskLock;
    // Serialises renders of one size against each other and against the pristine buffers' owner.
    std::mutex m_renderLock;
    std::mutex m_correctedLock;  // the first making of a frame's corrected pixels
};

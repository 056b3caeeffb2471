// The platform object: holds one image, opens the correction engine and the red-eye library at
// run time and binds their functions by name, owns the engine handle and the object that does
// the loading and correcting (LMVPlatformObject), and hands out thumbnails and masks.
//
// The photo editor plug-in and the UI library compile this same class, and a copy reads the
// members of its source directly: the member order below is shared between deliverables.
#pragma once

#include "BitmapUtils.h"
#include "LMV.h"
#include "LMVPlatform.h"
#include "RedEye.h"

#include <mutex>
#include <string>
#include <vector>

class LMVPlatformObject;
class LMVRawEngine;

class LMVPlatformImpl final : public ILMVPlatform {
public:
    LMVPlatformImpl();

    // ---- creation ------------------------------------------------------------------------
    void init(const char* productId, const char* binDir, const char* workDir, const char* lutDir,
              bool modeResolution, bool modePrecalc);
    void initWithPlatform(LMVPlatformImpl* source, int previewSize, bool lowRes, bool lowResPrecalc);
    // Opens both libraries from binDir and binds their names; true only when both opened.
    bool LoadDynamicLibs();

    // The engine file for a processor with or without AVX2, and whether this one has it.
    static const char* engineLibraryName(bool avx2);
    static bool processorHasAvx2();

    // ---- red-eye forwarders: the library's answer, or 0xC0000005 without library or name --
    static constexpr uint32_t kNotBound = 0xC0000005u;
    uint32_t fnReDetectAutoEx(const RE_IMAGE* image, const RE_EXTRA* extra, const RE_RECT* roi, RE_PROGRESS progress,
                              void* userData, uint32_t flags, RE_LIST* result);
    uint32_t fnReCorrectAuto(RE_IMAGE* image, const RE_RECT* roi, RE_PROGRESS progress, void* userData, uint32_t a,
                             uint32_t b);
    uint32_t fnReCorrectRegions(RE_IMAGE* image, RE_LIST* regions, RE_PROGRESS progress, void* userData,
                                uint32_t flags);
    uint32_t fnReListEmpty(RE_LIST* list);

    // ---- members other parts of the platform use --------------------------------------------
    bool getUsePSMM() const { return usePSMM; }
    void setUsePSMM(bool use) { usePSMM = use; }
    bool isLowRes() const { return lowRes; }
    bool isLowResPrecalc() const { return lowResPrecalc; }
    bool isReleased() const { return released; }
    LMVENGINE* getLMV_Engine() const { return engine; }
    LMVRawEngine* createRawEngine(int type, LMVLIBHANDLE rawLibHandle);
    LMVPlatformObject* getMac() const { return mac; }
    // See LMVPlatformObject::giveLoadedImageToNextSave.
    void giveLoadedImageToNextSave();
    // The pristine bitmap of one size (a copy; empty without an image).
    LmvBitmap getOriginalRep(bool fullSize);
    // The background mask of the stack's first layer, or null; its size when asked for.
    unsigned char* getBGMask(const LMVParamsStack* params, bool fullRes, int* width = nullptr, int* height = nullptr);
    // The thumbnail list: a record is listed while the platform owns its pixels.
    void addRemoveThumbnail(LMVImageTransfer* transfer, bool add);
    void removeAllThumbnails();

    // ---- ILMVPlatform ------------------------------------------------------------------------
    int LoadImageFromPath(const char* path, LMVParamsStack* precalcOnlyFor, int previewSize, float* originalScaling,
                          void* rawLibHandle, LMVRAWParams* rawParams, void* aiEngineDynamic) override;
    int LoadImageFromPhotoshop(void* filterRecord, LMVParamsStack* precalcOnlyFor, int previewSize,
                               float* originalScaling, bool convertTo8bps,
                               const char* detectionImageFingerprint) override;
    int GetImage(LMVImageTransfer* out, bool original, bool fullSize) override;
    int ApplyCorrection(LMVParamsStack* params, LMVDetector* detector, bool needFull) override;
    int ApplyCorrectionFullAsync(LMVParamsStack* params, LMVProgressCallback callback, void* userData) override;
    int ApplyPhotoshopColorCorrection(bool apply) override;
    int CopyImageResizedForAI(LMVImageTransfer* out, bool original, int size, bool keepAspect) override;
    int ProcessImageFromPath(const char* srcPath, const char* dstPath, LMVParamsStack* params, bool doPrecalc,
                             LMVSaveSettings* saveSettings, LMVCropSettings* cropSettings, bool fixExifOrientation,
                             const char* exifComment, LMVImageTransfer* reserved, LMVProgressCallback callback,
                             void* userData, int fileNum, int filesTotal, void* rawLibHandle, LMVRAWParams* rawParams,
                             void* aiEngineDynamic) override;
    int ProcessImageForPhotoshop(void* filterRecord, LMVParamsStack* params, bool doPrecalc, int precalcDim,
                                 const char* imageFingerprint) override;
    std::vector<std::string> GetListOfLuts() override;
    int GetFaceList(LMV_FACE** faces, int* count) override;
    int GetFaceListFD(LMV_FACE_FD** faces, int* count) override;
    int ReplaceFace(const LMV_FACE* face) override;
    int AddFaces(const LMV_FACE* faces, int count) override;
    int ResetFaces() override;
    int GetHistogram(LMV_HISTOGRAM* out, LMVCropSettings* crop, bool original, int smoothing) override;
    int Reserved1() override;
    int Reserved2() override;
    int Reserved3() override;
    int Reserved4() override;
    int Reserved5() override;
    int GetImageProperties(bool* isRaw, std::string& camera, std::string& lens, int* fullWidth,
                           int* fullHeight) override;
    int CreateThumbnail(const char* path, int size, LMVImageTransfer* out, int* orientation,
                        void* rawLibHandle) override;
    int CreateMask(LMVImageTransfer* first, LMVImageTransfer* second, LMVParamsStack* params, int layerA, int layerB,
                   float aspect, int size, int mode) override;
    int ReleaseThumbnail(LMVImageTransfer* transfer) override;
    int GetFinishingLut(LMV_HISTOGRAM* lut, LMVParams* params, int a, int b, int c, int d) override;
    int GetImageFingerprint(std::string& out) override;
    int toLowRes() override;
    void setSingleThreaded(bool single) override;
    void Release() override;

    // 1. The engine's entry points, null when unbound.
    decltype(&::LMV_FAEFaceCount) LMV_FAEFaceCount = nullptr;
    decltype(&::LMV_EnumFAEFaceRect) LMV_EnumFAEFaceRect = nullptr;
    decltype(&::LMV_AbnormalTintDetected) LMV_AbnormalTintDetected = nullptr;
    decltype(&::LMV_IsNoiseDetected) LMV_IsNoiseDetected = nullptr;
    decltype(&::LMV_SetParam) LMV_SetParam = nullptr;
    decltype(&::LMV_Apply) LMV_Apply = nullptr;
    decltype(&::LMV_Calc) LMV_Calc = nullptr;
    decltype(&::LMV_CreateEngine) LMV_CreateEngine = nullptr;
    decltype(&::LMV_DestroyEngine) LMV_DestroyEngine = nullptr;
    decltype(&::LMV_ReleaseProfile) LMV_ReleaseProfile = nullptr;
    decltype(&::LMV_SetSingleThreadedEngine) LMV_SetSingleThreadedEngine = nullptr;
    decltype(&::LMV_BGSyncCalc) LMV_BGSyncCalc = nullptr;
    decltype(&::LMV_BGSyncApply) LMV_BGSyncApply = nullptr;
    decltype(&::LMV_GetCartoonDetectionDescriptors) LMV_GetCartoonDetectionDescriptors = nullptr;
    decltype(&::LMV_CreateBGProfile) LMV_CreateBGProfile = nullptr;
    decltype(&::LMV_ReleaseBGProfile) LMV_ReleaseBGProfile = nullptr;
    decltype(&::LMV_RGBFromBGProfile) LMV_RGBFromBGProfile = nullptr;
    decltype(&::LMV_FillBGMask) LMV_FillBGMask = nullptr;
    decltype(&::LMV_Resize) LMV_Resize = nullptr;
    decltype(&::LMV_CalcAutoSharpness) LMV_CalcAutoSharpness = nullptr;
    decltype(&::LMV_Sharpen) LMV_Sharpen = nullptr;
    decltype(&::LMV_CropToFill) LMV_CropToFill = nullptr;
    // 2. The object that loads and corrects the image.
    LMVPlatformObject* mac = nullptr;
    // 3. The red-eye library.
    void* reLib = nullptr;
    decltype(&::ReDetectAutoEx) ReDetectAutoEx = nullptr;
    decltype(&::ReCorrectAuto) ReCorrectAuto = nullptr;
    decltype(&::ReCorrectRegions) ReCorrectRegions = nullptr;
    decltype(&::ReListEmpty) ReListEmpty = nullptr;
    // 4, 5. Thumbnails and masks handed out, and their lock.
    std::vector<LMVImageTransfer*> thumbnails;
    std::mutex thumbnailLock;
    // 6. Texts.
    std::string binDir;
    std::string workDir;
    std::string lutDir;
    std::string productID;
    std::string sourceFilePath;
    // 7. The photo editor host's filter record.
    void* filterRecord = nullptr;
    // 8.
    std::mutex platformLock;
    // 9 to 11.
    bool released = false;
    bool lowRes = false;
    bool lowResPrecalc = false;
    // 12, 13. The engine library and the engine handle.
    void* engineLib = nullptr;
    LMVENGINE* engine = nullptr;
    // 14.
    bool usePSMM = true;

    // Why the last load or save from a path failed, for callers that report it; empty after a
    // success. Kept apart from the status codes, which the interface fixes.
    std::string lastFailure() const
    {
        std::lock_guard<std::mutex> guard(failureLock);
        return failure;
    }
    void setFailure(const std::string& why)
    {
        std::lock_guard<std::mutex> guard(failureLock);
        failure = why;
    }

    // Objects of this class alive in the process.
    static int liveObjects();
    // Frees the photo-editor host's released objects. Runs when this code is unloaded or the
    // process ends (the host's plug-in may call a released object until then); tests call it.
    static void freeReleasedHostObjects();

private:
    mutable std::mutex failureLock;
    std::string failure;

    ~LMVPlatformImpl();
    void closeLibraries();
};

// The platform interface: the facade every application build, the UI library and the photo
// editor plug-in use to work on one image, its records, and the exported entries that create
// platform objects. Separately built deliverables call each other through these declarations,
// so the order of ILMVPlatform's operations and the fields of every record are fixed: never
// reorder, insert or remove anything here.
#pragma once

#include "LMVRecords.h"

#include <cstdint>
#include <string>
#include <vector>

#define LMV_PLATFORM_API __attribute__((visibility("default")))

enum LMVSTATUS : int {
    LMVSTATUS_OK = 0,
    LMVSTATUS_FAIL = -1,
};

// Progress: (finished steps, total, user data). To a correction, true asks it to stop; to a raw
// delivery, false stops it.
typedef bool (*LMVProgressCallback)(int current, int total, void* userData);

struct LMVCallbackWithData {
    LMVProgressCallback callback;
    void* userData;
};

// Pixels handed across the interface: one interleaved buffer, channels[0] is its start.
struct LMVImageTransfer {
    int32_t iDepth;          // 0: 8 bits a sample, 1: 16 bits a sample
    int32_t iWidth;
    int32_t iHeight;
    int32_t iStride;         // bytes
    int32_t iBytesPerPixel;  // 3 or 4 for 8-bit pixels, 6 for 16-bit RGB
    bool bAlpha;             // a fourth (alpha) sample follows the colour samples
    bool bBGR;               // blue first
    unsigned char* channels[3];
};

// One face as the engine's face-aware exposure reports it, in pixels of the analysed image.
struct LMV_FACE_FD {
    int32_t face[4];  // left, top, width, height
    int32_t eye1[4];
    int32_t eye2[4];
    bool flag1;
    bool flag2;
};

struct LMV_HISTOGRAM {
    uint8_t red[256];
    uint8_t green[256];
    uint8_t blue[256];
    uint8_t luminance[256];
};

// Findings of one correction. A new record is all zero.
struct LMVDetector {
    bool bDone;
    bool bNoiseDetected;
    bool bTintDetected;
    bool bAutoExposureDone;
    int32_t nAutoexposure;
    bool bDoBGDetection;
    bool bDoneBGDetection;
    uint32_t rgbBG;
    float CartoonDetectors[90];
    float CartoonThreshold;
    float CartoonValue;
    bool CartoonDetected;
    int32_t CartoonVersion;
    bool MonolithDetected;
};

// Raw development settings of one image.
struct LMVRAWParams {
    bool bUseParams;
    bool bLensCorrection;
    double dBlacks;
    bool bExposure;
    float fExposure;
    bool bHighlights;
    int32_t iHighlights;
    int32_t iHighlightRange;
    bool bFillLight;
    double dFillLight;
    double dFillRange;
    int32_t iContrast;
    int32_t iSharpen;
    bool bWB;
    int32_t iWB;  // 0 the file's own, 1..6 library presets 0..5, 128 custom point, 129 tint and temperature
    int32_t iProfile;
    int32_t iCustomWBX;
    int32_t iCustomWBY;
    int32_t iTint;
    int32_t iTemperature;
    int32_t iBitDepth;  // 1: 16-bit samples, else 8-bit
    bool bPreview;
};

enum LMVRAWWB : int32_t {
    LMVRAWWB_ASSHOT = 0,
    LMVRAWWB_CUSTOM = 128,
    LMVRAWWB_TINT_TEMPERATURE = 129,
};

// Handle of the opened raw library (LmvPlatformRawInit), or null.
typedef void* LMVLIBHANDLE;

class ILMVPlatform {
public:
    virtual int LoadImageFromPath(const char* path, LMVParamsStack* precalcOnlyFor, int previewSize,
                                  float* originalScaling, void* rawLibHandle, LMVRAWParams* rawParams,
                                  void* aiEngineDynamic) = 0;
    virtual int LoadImageFromPhotoshop(void* filterRecord, LMVParamsStack* precalcOnlyFor, int previewSize,
                                       float* originalScaling, bool convertTo8bps,
                                       const char* detectionImageFingerprint) = 0;
    virtual int GetImage(LMVImageTransfer* out, bool original, bool fullSize) = 0;
    virtual int ApplyCorrection(LMVParamsStack* params, LMVDetector* detector, bool needFull) = 0;
    virtual int ApplyCorrectionFullAsync(LMVParamsStack* params, LMVProgressCallback callback, void* userData) = 0;
    virtual int ApplyPhotoshopColorCorrection(bool apply) = 0;
    virtual int CopyImageResizedForAI(LMVImageTransfer* out, bool original, int size, bool keepAspect) = 0;
    virtual int ProcessImageFromPath(const char* srcPath, const char* dstPath, LMVParamsStack* params, bool doPrecalc,
                                     LMVSaveSettings* saveSettings, LMVCropSettings* cropSettings,
                                     bool fixExifOrientation, const char* exifComment, LMVImageTransfer* reserved,
                                     LMVProgressCallback callback, void* userData, int fileNum, int filesTotal,
                                     void* rawLibHandle, LMVRAWParams* rawParams, void* aiEngineDynamic) = 0;
    virtual int ProcessImageForPhotoshop(void* filterRecord, LMVParamsStack* params, bool doPrecalc, int precalcDim,
                                         const char* imageFingerprint) = 0;
    virtual std::vector<std::string> GetListOfLuts() = 0;
    virtual int GetFaceList(LMV_FACE** faces, int* count) = 0;
    virtual int GetFaceListFD(LMV_FACE_FD** faces, int* count) = 0;
    virtual int ReplaceFace(const LMV_FACE* face) = 0;
    virtual int AddFaces(const LMV_FACE* faces, int count) = 0;
    virtual int ResetFaces() = 0;
    virtual int GetHistogram(LMV_HISTOGRAM* out, LMVCropSettings* crop, bool original, int smoothing) = 0;
    // Reserved slots: they keep the positions of the operations below; no caller uses them.
    virtual int Reserved1() = 0;
    virtual int Reserved2() = 0;
    virtual int Reserved3() = 0;
    virtual int Reserved4() = 0;
    virtual int Reserved5() = 0;
    virtual int GetImageProperties(bool* isRaw, std::string& camera, std::string& lens, int* fullWidth,
                                   int* fullHeight) = 0;
    virtual int CreateThumbnail(const char* path, int size, LMVImageTransfer* out, int* orientation,
                                void* rawLibHandle) = 0;
    virtual int CreateMask(LMVImageTransfer* first, LMVImageTransfer* second, LMVParamsStack* params, int layerA,
                           int layerB, float aspect, int size, int mode) = 0;
    virtual int ReleaseThumbnail(LMVImageTransfer* transfer) = 0;
    virtual int GetFinishingLut(LMV_HISTOGRAM* lut, LMVParams* params, int a, int b, int c, int d) = 0;
    virtual int GetImageFingerprint(std::string& out) = 0;
    virtual int toLowRes() = 0;
    virtual void setSingleThreaded(bool single) = 0;
    // The last call on an object: it frees the object (unless a photo editor host holds it).
    virtual void Release() = 0;

protected:
    ILMVPlatform() = default;
    ~ILMVPlatform() = default;
};

extern "C" {

LMV_PLATFORM_API ILMVPlatform* LmvPlatformCreate(const char* productId, const char* binDir, const char* workDir,
                                                 const char* lutDir, bool modeResolution, bool modePrecalc);
LMV_PLATFORM_API ILMVPlatform* LmvPlatformCreateCopy(ILMVPlatform* source, int previewSize, bool lowRes,
                                                     bool lowResPrecalc);
LMV_PLATFORM_API void LmvPlatformUpdateFaceRectAndAngle(LMV_FACE* face);

// Raw library. supportPath and cachePath carry zero-terminated texts of 32-bit characters
// (wchar_t); they are declared as 16-bit units, as every build of the interface declares them.
LMV_PLATFORM_API LMVLIBHANDLE LmvPlatformRawInit(const char* libPath, const uint16_t* supportPath,
                                                 const uint16_t* cachePath, const LMVCallbackWithData* callback);
LMV_PLATFORM_API int LmvPlatformRawTerminate(LMVLIBHANDLE handle);
// path: a zero-terminated wchar_t text passed through a byte pointer.
LMV_PLATFORM_API bool LmvPlatformRawIsSupported(const char* path, std::string* camera, std::string* lens,
                                                LMVLIBHANDLE handle);
}

// The raw library bridge: VeltroRawEngine opens and closes the raw library, LMVRawEngine is one
// raw file opened through it (development settings, pixels, camera and lens texts, EXIF tags).
#pragma once

#include "DorrinInterface.h"
#include "LMVPlatform.h"

#include <cstddef>
#include <cstdint>
#include <string>

enum LMVRAWENGINE_TYPE : int32_t {
    LMVRAWENGINE_DORRIN = 0,
};

enum LMVRAWDELIVERY : int32_t {
    LMVRAWDELIVERY_THUMBNAIL = 0,
    LMVRAWDELIVERY_PREVIEW = 1,
    LMVRAWDELIVERY_FINAL = 2,
};

// One tag in TIFF terms.
struct TiffTagItem {
    int32_t kind;  // 1 text, 2 16-bit value, 4 unsigned rational, 6 byte, 9 signed rational
    int32_t tag;
    uint8_t byteValue;
    const char* text;  // points into the engine's tag item
    uint16_t shortValue;
    uint32_t urationalNum;
    uint32_t urationalDen;
    int32_t srationalNum;
    int32_t srationalDen;
    bool skip;  // no TIFF form here
};

enum TIFFTAGKIND : int32_t {
    TIFFTAGKIND_TEXT = 1,
    TIFFTAGKIND_SHORT = 2,
    TIFFTAGKIND_URATIONAL = 4,
    TIFFTAGKIND_BYTE = 6,
    TIFFTAGKIND_SRATIONAL = 9,
};

// Numerator and denominator of the continued-fraction approximation of x (denominators up to 1000).
void rationalFromFloat(float x, int32_t* numerator, int32_t* denominator);
void tiffTagItemFromDorrinTagItem(TiffTagItem* out, const DorrinTagItem* item);

class VeltroRawEngine {
public:
    VeltroRawEngine(const char* libPath, const wchar_t* supportPath, const wchar_t* cachePath,
                    const LMVCallbackWithData* callback);
    ~VeltroRawEngine();
    VeltroRawEngine(const VeltroRawEngine&) = delete;
    VeltroRawEngine& operator=(const VeltroRawEngine&) = delete;

    LMVLIBHANDLE handle() const { return m_handle; }

    static LMVLIBHANDLE initDorrin(const char* libPath, const wchar_t* supportPath, const wchar_t* cachePath,
                                   const LMVCallbackWithData* callback);
    static int terminateDorrin(LMVLIBHANDLE handle);

private:
    LMVLIBHANDLE m_handle = nullptr;
};

class LMVRawEngine {
public:
    // Three texts of at most 999 bytes each, and the library record's other 32 bytes.
    struct LensInfo {
        char make[1000];
        char model[1000];
        char lens[1000];
        unsigned char numbers[32];
    };

    LMVRawEngine(int type, LMVLIBHANDLE libHandle);
    ~LMVRawEngine();
    LMVRawEngine(const LMVRawEngine&) = delete;
    LMVRawEngine& operator=(const LMVRawEngine&) = delete;

    // widePath: a zero-terminated wchar_t text passed through a byte pointer.
    bool initWithFile(const char* widePath);
    // "make model", cut to fit the buffer (size bytes, terminating zero included).
    bool getCameraModelString(char* buffer, size_t size);
    bool getRawProperties(char* camera, size_t cameraSize, char* lens, size_t lensSize);
    bool getExif(int* iso, bool* flashNotFired, int* orientation);
    int getExifCount();
    int imageW();
    int imageH();
    int imageFinalW();
    int imageFinalH();
    static void setToDefault(LMVRAWParams* params);
    static void applyFlagsToParams(LMVRAWParams* out, const LMVRAWParams* in);
    // mode: LMVRAWDELIVERY. The transfer's buffer (channels[0]) is a malloc'ed buffer or null.
    bool deliverImage(int mode, int size, LMVImageTransfer* transfer, LMVRAWParams* params);
    bool getTiffTagItem(TiffTagItem* out, int index);

private:
    // The library's per-file functions, bound by name once, when the engine is made; a name the
    // library lacks stays null and its step is skipped (or reads as 0, or as a failure). An
    // engine of another type, or without a library, binds none. Bound early also because the
    // destructor may run while the library's own shutdown is under way, and must look nothing
    // up in it then.
    struct DorrinFunctions {
        PFN_dorrinHandlesFileW dorrinHandlesFileW = nullptr;
        PFN_dorrinOpenFileW dorrinOpenFileW = nullptr;
        PFN_dorrinCloseFile dorrinCloseFile = nullptr;
        PFN_dorrinGetInt dorrinGetExifCount = nullptr;
        PFN_dorrinGetInt dorrinGetFirstExifIndex = nullptr;
        PFN_dorrinGetExif dorrinGetExif = nullptr;
        PFN_dorrinReleaseTagItem dorrinReleaseTagItem = nullptr;
        PFN_dorrinGetLensInfo dorrinGetLensInfo = nullptr;
        PFN_dorrinDestroyLensInfo dorrinDestroyLensInfo = nullptr;
        PFN_dorrinGetInt dorrinGetImageWidth = nullptr;
        PFN_dorrinGetInt dorrinGetImageHeight = nullptr;
        PFN_dorrinGetInt dorrinGetFinalWidth = nullptr;
        PFN_dorrinGetInt dorrinGetFinalHeight = nullptr;
        PFN_dorrinSetBool dorrinSetLensCorrectionEnabled = nullptr;
        PFN_dorrinSetDouble dorrinSetBlacks = nullptr;
        PFN_dorrinSetFloat dorrinSetExposure = nullptr;
        PFN_dorrinSetInt dorrinSetHighlights = nullptr;
        PFN_dorrinSetInt dorrinSetHighlightRange = nullptr;
        PFN_dorrinSetDouble dorrinSetFillLight = nullptr;
        PFN_dorrinSetDouble dorrinSetFillRange = nullptr;
        PFN_dorrinSetInt dorrinSetContrast = nullptr;
        PFN_dorrinSetInt dorrinSetSharpen = nullptr;
        PFN_dorrinSetInt dorrinSetWB = nullptr;
        PFN_dorrinSetInt dorrinSetProfile = nullptr;
        PFN_dorrinSetTwoInts dorrinSetCustomWB = nullptr;
        PFN_dorrinSetTwoInts dorrinSetWB_Tint_and_Temperature = nullptr;
        PFN_dorrinPrepareWithFlag dorrinPreparePreviewImage = nullptr;
        PFN_dorrinPrepare dorrinPrepareFinalImage = nullptr;
        PFN_dorrinPrepareThumbnail dorrinPrepareThumbnailImage = nullptr;
        PFN_dorrinDeliverImage dorrinDeliverImage = nullptr;
        PFN_dorrinGetWB dorrinGetWB = nullptr;
    };

    void bindFunctions();
    void fillExifTagArray();
    void releaseTags();

    int m_type;
    void* m_file = nullptr;
    LensInfo* m_lens = nullptr;
    DorrinTagItem* m_tags = nullptr;
    int m_tagCount = 0;
    wchar_t* m_path = nullptr;
    LMVLIBHANDLE m_lib;
    DorrinFunctions m_fn;
};

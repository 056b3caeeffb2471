// The analysis of one image, made once and kept for every correction of it: the engine's
// correction profile with its noise, tint, face and clip-art findings, the red eyes the red-eye
// library found, the faces of the face beautification, and a fingerprint by which faces edited
// by the user can be matched to the image again.
#pragma once

#include "LMV.h"
#include "LMVPlatform.h"
#include "RedEye.h"

#include <cstdint>
#include <mutex>
#include <string>

class LMVPlatformImpl;
class SfbEngine;
struct SFB_FACE;
struct SFB_IMAGE;
struct SFB_CONFIG;

class PrecalcParams {
public:
    explicit PrecalcParams(LMVPlatformImpl* platform);
    ~PrecalcParams();
    PrecalcParams(const PrecalcParams&) = delete;
    PrecalcParams& operator=(const PrecalcParams&) = delete;

    // 0, or -1, -9 (engine error 5) or -10 (engine error 7) when the engine analysis failed.
    int precalculateParams(LumivantImageTransfer* image, LumivantImageTransfer* reImage,
                           LumivantImageTransfer* sfbPreview, int iso, const char* cameraModel, bool flashNotFired,
                           void* filterRecord, bool runAnalysis, bool noise, bool redEye, bool sfb,
                           bool faceDetection, bool analyse16, bool bgr, int iCalcValue, const LMV_FACE* faces,
                           int faceCount, const char* fingerprintText, void* dynamicEngine);

    // What the last analysis was made from: an analysis asked of the same input (the same
    // pixels, known by the id its caller gave them, and the same arguments) would be the same,
    // and need not run again. Ids are the callers' own; 0 names no pixels.
    static std::string inputKey(const LumivantImageTransfer* image, const LumivantImageTransfer* reImage,
                                const LumivantImageTransfer* sfbPreview, int iso, const char* cameraModel,
                                bool flashNotFired, const void* filterRecord, bool runAnalysis, bool noise, bool redEye,
                                bool sfb, bool faceDetection, bool analyse16, bool bgr, int iCalcValue,
                                const LMV_FACE* faces, int faceCount, const char* fingerprintText);
    void setAnalysedPixels(uint64_t id) { m_analysedPixels = id; }
    // True, with the status the analysis gave, when it was made from `key` on pixels `id`.
    bool madeFrom(const std::string& key, uint64_t id, int* status) const;

    bool noiseDetectedForPreset(int preset) const;
    bool noiseDetected(int preset) const;
    bool tintDetected(int mode) const;
    LMVPROFILE* getLMVProfile() const { return profile; }
    int getPrecalcNoiseWidth() const { return precalcNoiseWidth; }
    bool redeyeDetected() const { return m_redeyeDetected; }
    RE_LIST* getReList() { return &reList; }
    RE_LIST* getTagReList() { return &tagReList; }
    int getReTagWidth() const { return reTagWidth; }
    void* getFilterRecord() const;
    LMVPlatformImpl* getPlatform() const { return platform; }
    bool IsRedEyeEnabled() const { return redEyeEnabled; }
    bool IsNoiseEnabled() const { return noiseEnabled; }
    bool IsSFBEnabled() const { return sfbEnabled; }
    bool IsFDEnabled() const { return fdEnabled; }
    std::string imageFingerprint() const { return fingerprint; }
    void destroyFullYUV();
    void freeDynamic();
    // The dynamic tables (global curves, local curve grid, weight grid); null when not analysed.
    const int32_t* dynamicTable(int i) const { return static_cast<const int32_t*>(dynamicBuffers[i]); }

    void getCartoonDetection(float* descriptors, float* threshold, float* value, int* version, bool* detected,
                             bool* monolith) const;

    void calcImageFingerprint(const LumivantImageTransfer* image);
    bool compareToImageFingerprint(const char* text) const;

    // ---- face beautification state (see SFB.h) ---------------------------------------------
    SfbEngine* sfbEngine = nullptr;
    SFB_FACE* sfbFaces = nullptr;
    int sfbFaceCount = 0;
    SFB_CONFIG* sfbFaceConfigs = nullptr;
    int sfbAnalysisLongSide = 0;
    SFB_IMAGE* fullYUV = nullptr;
    uint8_t* fullYUVBuffer = nullptr;  // a block of the frame pool, of fullYUVBytes
    size_t fullYUVBytes = 0;
    std::mutex mutex;
    LMV_FACE* sfbFaceList = nullptr;

    // ---- the engine's face-aware exposure faces ---------------------------------------------
    LMV_FACE_FD* faceRectsFD = nullptr;
    int faceRectCount = 0;

private:
    class RedEyeRun;
    void releaseFaceRects();
    int analyse(LumivantImageTransfer* image, LumivantImageTransfer* reImage, LumivantImageTransfer* sfbPreview,
                int iso, const char* cameraModel, bool flashNotFired, void* filterRecord, bool runAnalysis, bool noise,
                bool redEye, bool sfb, bool faceDetection, bool bgr, int iCalcValue, const LMV_FACE* faces,
                int faceCount, const char* fingerprintText);

    std::string m_inputKey;
    uint64_t m_analysedPixels = 0;
    int m_analysisStatus = -1;

    LMVPlatformImpl* platform;
    int iso = -1;
    std::string cameraModel;
    bool flashNotFired = false;
    void* filterRecord = nullptr;
    int imageWidth = 0;
    int imageHeight = 0;
    int precalcNoiseWidth = 0;
    LMVPROFILE* profile = nullptr;
    bool m_noiseDetected[2] = {false, false};
    RE_LIST reList{&reList, &reList};
    RE_LIST tagReList{&tagReList, &tagReList};
    bool reListsInitialised = false;
    bool m_redeyeDetected = false;
    int reTagWidth = 0;
    bool redEyeEnabled = false;
    bool noiseEnabled = false;
    bool sfbEnabled = false;
    bool fdEnabled = false;
    std::string fingerprint = "00000000000000000000000000000000";
    float* cartoonDescriptors = nullptr;
    float cartoonThreshold = 0;
    float cartoonValue = 0;
    int cartoonVersion = 0;
    int cartoonMonolith = 0;
    void* dynamicBuffers[3] = {nullptr, nullptr, nullptr};
};

// Over 16-bit RGB images (three samples a pixel; strides in bytes).
void get8From16(const uint16_t* src16, uint8_t* dst8, int width, int height, int dstStride, int srcStride);
void blend8on16ifChanged(uint16_t* dst16, const uint8_t* src8, int width, int height, int srcStride, int dstStride);

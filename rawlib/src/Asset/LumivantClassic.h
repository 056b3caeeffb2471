#pragma once
// The library's own, older form of the correction engine's analysis and apply routines, kept for
// the correction-engine statistics asset and its layer filter. The engine has functions and a
// statistics record of the same names in other forms, so everything here lives in a namespace;
// the few engine services used (tint measurement, curve builders, 16-bit bias, skin
// modification, blob conversion) are reached through thin adapters in LumivantEngineBridge.cpp.

#include <cstdint>

namespace lvclassic {

// Interleaved copy of an image: three samples a pixel; channel 0, 1, 2 at pixel offsets 2, 1, 0.
struct LUMIVANTIMAGEBLOB {
    void* pData;
    int32_t iFormat; // 0: 8 bits a sample, 1: 16 bits a sample
    int32_t iHeight;
    int32_t iWidth;
    int32_t iStride; // bytes a row
};

// Three separate planes (plane k holds channel k); step and row length in bytes.
struct LumivantImageTransfer {
    int32_t iFormat;
    int32_t iWidth;
    int32_t iHeight;
    int32_t iStride;
    int32_t iColumnStep;
    uint8_t* pRed;
    uint8_t* pGreen;
    uint8_t* pBlue;
};

struct LVIMAGEPARAM {
    int32_t bNeedTintCorrectionArray[4];
    float tint_corr_1a[4][3];
    int32_t blackLevel;
    int32_t iTCC[5][50];
    int32_t iTopClip[5];
    int32_t iRecommendedStrength[3][5];
    int32_t contrastReady;
    int64_t contrastLow;
    int64_t contrastHigh;
    float* contrastMap; // owned
    int32_t mapWidth;
    int32_t mapHeight;
};

// Plain ints underneath: the settings hand over any value (a bias curve of 4 leaves the planes
// as they are), and every int has to be a value of the type.
enum CONTRASTMODE : int { kContrastMode0 = 0, kContrastMode1 = 1 };
enum BIASCURVE : int { kBiasNone = 0, kBias1 = 1, kBias2 = 2, kBias3 = 3 };
enum SKINTONEVERSION : int { kSkinTone0 = 0 };
enum DCFMODE : int { kDcfMode0 = 0 };

using Progress = int (*)(int done, int total, void* data);

// ---- analysis ---------------------------------------------------------------------------------
LVIMAGEPARAM* CalcImageBlobParam(void* blob, Progress progress, void* data);
int CalcImageBlobParamOrig8(void* blob, void* record);
int CalcImageBlobParamOrig16(void* blob, void* record);
int DeepCalcImageParam8(void* blob, LVIMAGEPARAM* record, int curveSelector, Progress progress, void* data);
int DeepCalcImageParam16(void* blob, LVIMAGEPARAM* record, int curveSelector, Progress progress, void* data);
void FreeImageParam(LVIMAGEPARAM* record);

// ---- apply ------------------------------------------------------------------------------------
int ApplyImageBlobParam(LumivantImageTransfer* transfer, void* blob, void* statistics, int offsetX, int offsetY,
                        float mapScale, float detailScale, int tintOn, int tintMode, float tintScale, int darkClipOn,
                        int darkClipLevel, int autoStrengthOn, int aggressiveness, int strengthCeiling, int* strength,
                        int contrastOn, float contrastDegree, CONTRASTMODE contrastMode, int blackEnhance,
                        BIASCURVE biasCurve, float biasScale, int sharpenOn, float sharpenScale, int skinOn,
                        SKINTONEVERSION skinToneVersion, float skinScale, int dcfOn, DCFMODE dcfMode,
                        int dcfDiffusion, Progress progress, void* progressData);

// The per-depth forms share one argument list (see ApplyImageBlobParam for the meanings).
#define LV_APPLY_ORIG_ARGS                                                                                         \
    LumivantImageTransfer *transfer, void *blob, void *statistics, int offsetX, int offsetY, float mapScale,        \
        float detailScale, int tintOn, int tintMode, float tintScale, int darkClipOn, int darkClipLevel,            \
        int blackEnhance, int autoStrengthOn, int aggressiveness, int strengthCeiling, int *strength,               \
        int contrastOn, float contrastDegree, int sharpenOn, float sharpenScale, int skinOn, SKINTONEVERSION,       \
        float skinScale, int, DCFMODE, int, int curveSelector, BIASCURVE biasCurve, float biasScale,               \
        Progress progress, void *progressData
int ApplyImageBlobParamOrig8(LV_APPLY_ORIG_ARGS);
int ApplyImageBlobParamOrig16(LV_APPLY_ORIG_ARGS);

// Region variant: the destination is a block at (regionColumn, regionRow) of the blob.
int ApplyImageBlobParamLocal(LumivantImageTransfer* transfer, void* blob, void* statistics, int offsetX,
                             int offsetY, float unused, int regionColumn, int regionRow, int, int, int tintOn,
                             int tintMode, float tintScale, int darkClipOn, int darkClipLevel, int autoStrengthOn,
                             int aggressiveness, int strengthCeiling, int* strength, int contrastOn,
                             float contrastDegree, CONTRASTMODE contrastMode, int blackEnhance, BIASCURVE biasCurve,
                             float biasScale, int sharpenOn, float sharpenScale, int skinOn,
                             SKINTONEVERSION skinToneVersion, float skinScale, int dcfOn, DCFMODE dcfMode,
                             int dcfDiffusion, Progress progress, void* progressData);
#define LV_APPLY_LOCAL_ARGS                                                                                        \
    LumivantImageTransfer *transfer, void *blob, void *statistics, int offsetX, int offsetY, float unused,          \
        int regionColumn, int regionRow, int, int, int tintOn, int tintMode, float tintScale, int darkClipOn,       \
        int darkClipLevel, int blackEnhance, int autoStrengthOn, int aggressiveness, int strengthCeiling,           \
        int *strength, int contrastOn, float contrastDegree, int sharpenOn, float sharpenScale, int skinOn,         \
        SKINTONEVERSION, float skinScale, int, DCFMODE, int, int curveSelector, BIASCURVE biasCurve,               \
        float biasScale, Progress progress, void *progressData
int ApplyImageBlobParamLocalOrig8(LV_APPLY_LOCAL_ARGS);
int ApplyImageBlobParamLocalOrig16(LV_APPLY_LOCAL_ARGS);

void Bias8S(uint8_t* plane0, uint8_t* plane1, uint8_t* plane2, float* work, int width, int height, int pixelStep,
            int rowLength, BIASCURVE curve, float scale);
void BuildFullOper(float strength, int size, float* op, float* borderNorm);
void Sharpen8S(float* work, int width, int height, float strength);
void Sharpen16S(float* work, int width, int height, float strength);
void L1NormFilter(float* plane, int width, int height, const float* norm, float decay);
float GetContrastRatio(const float* map, float scale, int mapWidth, int mapHeight, int offsetX, int offsetY,
                       int column, int row);

// The stretch of a value in thousandths, t = x * M: limited to the working maximum, truncated.
int64_t Stretch(int64_t t, bool sixteen);
// Pulls a tinted pixel whose largest channel reaches `from` back around the middle of its largest
// and smallest channel, so that the largest lands on `to`.
void compressTint(int64_t* s, int from, int to);

// Builds the local-contrast map of a work plane into the record (8-bit scale when !sixteen).
int BuildContrastMap(const float* work, int width, int height, LVIMAGEPARAM* record, bool sixteen);
// The bin of a map value in the contrast histogram (0 .. 2 * half).
int ContrastBin(float value, int half);

// ---- engine services (adapters) ----------------------------------------------------------------
int TintCore8Quad(uint8_t* c0, uint8_t* c1, uint8_t* c2, int rows, int columns, int stride, int pixelStep, int mode,
                  int window, float* share, float* start, float* f0, float* f1, float* f2);
int TintCore16Quad(uint16_t* c0, uint16_t* c1, uint16_t* c2, int rows, int columns, int stride, int pixelStep,
                   int mode, int window, float* share, float* start, float* f0, float* f1, float* f2);
int dualCurve5(float* t1, float* t2, int knee, int linearShadows, int strength, float degree, int levels);
int dualCurve11(float* t1, float* t2, int knee, int linearShadows, int strength, float blend, int divisor,
                float slope, int levels);
int dualCurve20(float* t1, float* t2, int knee, int strength, float blend, int levels);
void voskCurve(int which, float* table, float strength);
// Step and row length in samples.
int Bias16S(uint16_t* p0, uint16_t* p1, uint16_t* p2, const float* work, int width, int height, int pixelStep,
            int rowLength, int curve, float scale);
void skin8(uint8_t* p0, uint8_t* p1, uint8_t* p2, int rows, int columns, int pixelStep, int rowLength, float scale);
// False when the skin stage could not have its weight table (nothing changed).
bool skin16(uint16_t* p0, uint16_t* p1, uint16_t* p2, int rows, int columns, int pixelStep, int rowLength,
            float scale);
LUMIVANTIMAGEBLOB* AllocImageBlob(const LumivantImageTransfer* transfer);
void FreeImageBlob(LUMIVANTIMAGEBLOB* blob);

} // namespace lvclassic

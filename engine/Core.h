// Apply driver (tiles on threads), the interleaved image copy, helpers on the statistics record,
// and the engine's buffer allocation with its optional host buffer suite.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <cstdint>

#include "ImageBlob.h"
#include "LMV.h"

// ---- Engine buffers ------------------------------------------------------------------------

// Host buffer procedures as the engine uses them. Identifiers are 8 bytes wide.
struct LmvBufferProcs {
    int16_t (*allocateProc)(int32_t size, int64_t* id);  // 0 on success
    void* (*lockProc)(int64_t id, bool moveHigh);
    void (*unlockProc)(int64_t id);
    void (*freeProc)(int64_t id);
};
// The part of a host's filter record that the engine reads.
struct LmvFilterRecord {
    LmvBufferProcs* bufferProcs;
};

// Hands a host filter record to the engine (NULL returns to heap buffers). Call only while no
// engine buffer is outstanding.
LMV_API void SetFilterRecord(void* record);
// A buffer of at least size bytes, or NULL. Sizes the host cannot express (above 2^31 - 13
// bytes) are refused in host mode.
LMV_API unsigned char* AllocBuffer(size_t size);
LMV_API void DeallocBuffer(void* buffer);
// Whether the engine's buffers are the host's (a filter record is set).
bool BuffersFromHost();

// ---- Apply driver ----------------------------------------------------------------------------

// One tile of an apply; settings are those of ApplyImageParamMT, arguments 2 to 30.
struct ApplyTile {
    pthread_t thread;
    int32_t iTileNumber;
    int32_t iFormat, iWidth, iHeight;
    int32_t iStride, iColumnStep;
    uint8_t* pRed;
    uint8_t* pGreen;
    uint8_t* pBlue;
    LVIMAGEPARAM* pImageParam;
    int32_t iTileX, iTileY;
    int32_t iGridSize;
    float fScale;
    int32_t bTint;
    int32_t eTintMode;
    float fTintScale;
    int32_t bVibrancy;
    int32_t iVibrancy;
    int32_t bAutoStrength;
    int32_t eAggressiveness;
    int32_t iMaxStrength;
    int32_t iStrength;
    int32_t bContrast;
    float fContrast;
    int32_t eContrastMode;
    int32_t iBlackEnhancement;
    int32_t eBiasMode;
    float fBiasScale;
    int32_t iHighlightPreservation;
    bool bHighlightPreservation;
    int32_t bSharpen;
    float fSharpenScale;
    int32_t bInfrared;
    int32_t iSkinToneVersion;
    float fInfrared;
    int32_t bDCF;
    int32_t eDCFMode;
    float fDCF;
    int32_t bLightDiffusion;
    float fLightDiffusion;
    int32_t bDynamicRange;
    int32_t iResult;    // 999 until the tile finishes, then 0 or -1
    // The whole image's size: the tiles of a grid resample the stored map as parts of it.
    int32_t iFrameWidth, iFrameHeight;
};

// Column widths / row heights of the tile grid: g = 1 below two threads, else 2.
struct TileGeometry {
    int32_t x, y, width, height;
};
int TileGridSize(int threads);
TileGeometry TileRect(int width, int height, int grid, int index);

// 0 on success, -1 when a tile failed or the tile records cannot be had, -2 when a thread
// cannot be started.
LMV_API int ApplyImageParamMT(LumivantImageTransfer* view, LVIMAGEPARAM* imageParam, float scale, int tint,
                              int tintMode, float tintScale, int vibrancy, int vibrancyIndex, int autoStrength,
                              int aggressiveness, int maxStrength, int strength, int contrast, float contrastAmount,
                              int contrastMode, int blackEnhancement, int biasMode, float biasScale,
                              int highlightAmount, int highlightOn, int sharpen, float sharpenScale, int infrared,
                              int skinToneVersion, float infraredStrength, int dcf, int dcfMode, float dcfStrength,
                              int lightDiffusion, float lightDiffusionStrength, int dynamicRange, int threads);
LMV_API void* thread_start(void* tile);

// Runs the tiles' rows as jobs of at least minRows rows (fewer in a shorter tile) on `workers`
// threads, the calling thread among them, and sets each tile's iResult (-1 when any of its rows
// failed). The result as ApplyImageParamMT's. For kernels that correct each row from itself alone.
constexpr int kRowJobMinRows = 64;
int RunTileRows(ApplyTile* tiles, int count, int workers, int minRows);

// ---- Interleaved copy and record helpers ------------------------------------------------------
LMV_API LUMIVANTIMAGEBLOB* AllocImageBlob(const LumivantImageTransfer* view);
LMV_API void FreeImageBlob(LUMIVANTIMAGEBLOB* blob);
LMV_API void FreeImageParam(LVIMAGEPARAM* imageParam);
LMV_API void CopyTintParam(LVIMAGEPARAM* dst, LVIMAGEPARAM* src);
LMV_API int GetParamWidth(const LVIMAGEPARAM* imageParam);
LMV_API int GetParamHeight(const LVIMAGEPARAM* imageParam);

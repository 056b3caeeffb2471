// The part of the photo-editor host's filter interface that the platform object uses: the
// filter record's rectangles, planes, buffers and sampling rates, the image mode and depth, the
// advance-state, progress and display-pixels procedures, and the host's buffer suite for scratch
// memory. A host fills the record; the platform object only sets the request fields and calls the
// procedures.
#pragma once

#include <cstdint>

namespace pshost {

typedef int16_t OSErr;
typedef int32_t Fixed;  // 16.16 fixed point

struct VRect {
    int32_t top, left, bottom, right;
};

enum ImageMode : int16_t {
    modeRGBColor = 3,
    modeCMYKColor = 4,
    modeRGB48 = 11,
};

// A planar pixel map handed to the display procedure.
struct PSPixelMap {
    int32_t version;
    VRect bounds;
    int32_t imageMode;
    int32_t rowBytes;
    int32_t colBytes;
    int32_t planeBytes;
    void* baseAddr;
    void* mat;
    void* masks;
    int32_t maskPhaseRow;
    int32_t maskPhaseCol;
};

// Where the display procedure draws: an interleaved bitmap and the rectangle drawn.
struct PSDrawTarget {
    uint8_t* pixels;
    int32_t rowBytes;
    int32_t bitsPerSample;
    int32_t samplesPerPixel;
    VRect rect;  // top 0, left 0, bottom = height, right = width
};

// The host's scratch memory: a buffer is allocated, locked for its address, unlocked and freed.
// Sizes are 32-bit; the space procedure reports the largest buffer the host will hand out.
typedef struct HostBufferHandle* BufferID;
typedef OSErr (*AllocateBufferProc)(int32_t size, BufferID* bufferID);
typedef void* (*LockBufferProc)(BufferID bufferID, bool moveHigh);
typedef void (*UnlockBufferProc)(BufferID bufferID);
typedef void (*FreeBufferProc)(BufferID bufferID);
typedef int32_t (*BufferSpaceProc)();

struct BufferProcs {
    int16_t bufferProcsVersion;
    int16_t numBufferProcs;
    AllocateBufferProc allocateProc;
    LockBufferProc lockProc;
    UnlockBufferProc unlockProc;
    FreeBufferProc freeProc;
    BufferSpaceProc spaceProc;  // may be null: no limit below the 32-bit size
};

struct FilterRecord;
typedef OSErr (*AdvanceStateProc)(FilterRecord* record);
typedef void (*ProgressProc)(int32_t done, int32_t total);
typedef OSErr (*DisplayPixelsProc)(const PSPixelMap* source, const VRect* sourceRect, int32_t dstRow,
                                   int32_t dstCol, void* platformContext);

struct FilterRecord {
    VRect filterRect;
    VRect inRect;
    VRect outRect;
    VRect maskRect;
    int16_t inLoPlane, inHiPlane;
    int16_t outLoPlane, outHiPlane;
    Fixed inputRate;
    Fixed maskRate;
    void* inData;
    int32_t inRowBytes;
    void* outData;
    int32_t outRowBytes;
    int16_t imageMode;
    int32_t depth;  // bits per sample; 0 read as 8
    AdvanceStateProc advanceState;
    ProgressProc progressProc;
    DisplayPixelsProc displayPixels;
    BufferProcs* bufferProcs;  // null when the host offers no buffer suite
    void* hostData;  // the host's own, never read by a plug-in
};

}  // namespace pshost

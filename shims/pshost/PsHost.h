// The photo-editor host's filter interface as this suite uses it. The platform object uses the
// filter record's rectangles, planes, buffers and sampling rates, the image mode and depth, the
// advance-state, progress and display-pixels procedures and the host's buffer suite. The filter
// plug-in also uses the entry's selectors and about record, the host's handles, the image size,
// planes, mask data and buffer space, the big-document data with its 32-bit coordinates, and the
// scripting descriptor with its read and write procedures, key codes and result codes. A host fills
// the record; plug-ins set the request fields and call the procedures.
#pragma once

#include <cstdint>

namespace pshost {

typedef int16_t OSErr;
typedef int32_t Fixed;  // 16.16 fixed point

struct VRect {
    int32_t top, left, bottom, right;
};

enum ImageMode : int16_t {
    modeBitmap = 0,
    modeGrayScale = 1,
    modeIndexedColor = 2,
    modeRGBColor = 3,
    modeCMYKColor = 4,
    modeLabColor = 9,
    modeRGB48 = 11,
    modeRGB96 = 16,
};

// Results a plug-in reports through the entry's result word; the host's own codes pass through.
enum ResultCode : OSErr {
    resultOk = 0,
    resultReadFailed = -19,        // also: a descriptor key the reader does not know
    resultOutOfMemory = -108,      // a handle could not be made or locked
    resultUserCancelled = -128,
    resultMissingParameter = -1715,
    resultWrongType = -1703,       // a descriptor value asked for as another kind
    resultBadParameters = -30100,  // the parameters or data handle is missing
};

// The entry's selectors, in the order a run calls them (about on its own).
enum Selector : int16_t {
    selectorAbout = 0,
    selectorParameters = 1,
    selectorPrepare = 2,
    selectorStart = 3,
    selectorContinue = 4,
    selectorFinish = 5,
};

struct VPoint {
    int32_t v, h;
};
struct Point16 {
    int16_t v, h;
};

// ---- host handles: relocatable blocks the host owns; lock gives their address ---------------
typedef struct HostHandleRecord* Handle;
typedef Handle (*NewHandleProc)(int32_t size);
typedef void (*DisposeHandleProc)(Handle handle);
typedef int32_t (*GetHandleSizeProc)(Handle handle);
typedef void* (*LockHandleProc)(Handle handle, bool moveHigh);
typedef void (*UnlockHandleProc)(Handle handle);

struct HandleProcs {
    int16_t handleProcsVersion;
    int16_t numHandleProcs;
    NewHandleProc newProc;
    DisposeHandleProc disposeProc;
    GetHandleSizeProc getSizeProc;
    LockHandleProc lockProc;
    UnlockHandleProc unlockProc;
};

// ---- scripting descriptor: a flat list of keyed values that the host records and replays -----
typedef uint32_t DescriptorKeyID;  // four characters, the first in the most significant byte
typedef uint32_t DescType;
typedef Handle DescriptorHandle;
typedef struct ReadDescriptorState* ReadDescriptorToken;
typedef struct WriteDescriptorState* WriteDescriptorToken;

constexpr uint32_t fourCharCode(const char (&code)[5])
{
    return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) |
           (uint32_t(uint8_t(code[2])) << 8) | uint32_t(uint8_t(code[3]));
}

enum : DescType {
    typeBoolean = fourCharCode("bool"),
    typeInteger = fourCharCode("long"),
    typeFloat = fourCharCode("doub"),
    typeText = fourCharCode("TEXT"),
};

// Texts travel in buffers of this many bytes, zero-terminated; the first byte is the first
// character.
constexpr int descriptorStringBytes = 256;

typedef ReadDescriptorToken (*OpenReadDescriptorProc)(DescriptorHandle descriptor, const DescriptorKeyID* keys);
typedef OSErr (*CloseReadDescriptorProc)(ReadDescriptorToken token);
typedef bool (*GetKeyProc)(ReadDescriptorToken token, DescriptorKeyID* key, DescType* type, int32_t* flags);
typedef OSErr (*GetIntegerProc)(ReadDescriptorToken token, int32_t* value);
typedef OSErr (*GetFloatProc)(ReadDescriptorToken token, double* value);
typedef OSErr (*GetBooleanProc)(ReadDescriptorToken token, uint8_t* value);
typedef OSErr (*GetCountProc)(ReadDescriptorToken token, uint32_t* count);
typedef OSErr (*GetStringProc)(ReadDescriptorToken token, char* buffer /* descriptorStringBytes */);

struct ReadDescriptorProcs {
    int16_t readDescriptorProcsVersion;
    int16_t numReadDescriptorProcs;
    OpenReadDescriptorProc openReadDescriptorProc;
    CloseReadDescriptorProc closeReadDescriptorProc;
    GetKeyProc getKeyProc;
    GetIntegerProc getIntegerProc;
    GetFloatProc getFloatProc;
    GetBooleanProc getBooleanProc;
    GetCountProc getCountProc;
    GetStringProc getStringProc;
};

typedef WriteDescriptorToken (*OpenWriteDescriptorProc)();
typedef OSErr (*CloseWriteDescriptorProc)(WriteDescriptorToken token, DescriptorHandle* newDescriptor);
typedef OSErr (*PutIntegerProc)(WriteDescriptorToken token, DescriptorKeyID key, int32_t value);
typedef OSErr (*PutFloatProc)(WriteDescriptorToken token, DescriptorKeyID key, const double* value);
typedef OSErr (*PutBooleanProc)(WriteDescriptorToken token, DescriptorKeyID key, uint8_t value);
typedef OSErr (*PutCountProc)(WriteDescriptorToken token, DescriptorKeyID key, uint32_t count);
// text: zero-terminated, at most descriptorStringBytes - 1 characters are kept.
typedef OSErr (*PutStringProc)(WriteDescriptorToken token, DescriptorKeyID key, const char* text);

struct WriteDescriptorProcs {
    int16_t writeDescriptorProcsVersion;
    int16_t numWriteDescriptorProcs;
    OpenWriteDescriptorProc openWriteDescriptorProc;
    CloseWriteDescriptorProc closeWriteDescriptorProc;
    PutIntegerProc putIntegerProc;
    PutFloatProc putFloatProc;
    PutBooleanProc putBooleanProc;
    PutCountProc putCountProc;
    PutStringProc putStringProc;
};

// playInfo: how a replay wants the plug-in to run; recordInfo: how the host is to record it.
enum PlayInfo : int16_t {
    playDontDisplay = 0,
    playDisplay = 1,  // show the dialog
    playSilent = 2,
};
enum RecordInfo : int16_t {
    recordDialogOptional = 0,
    recordDialogRequired = 1,
    recordDialogNone = 2,
};

struct DescriptorParameters {
    int16_t descriptorParametersVersion;
    int16_t playInfo;
    int16_t recordInfo;
    DescriptorHandle descriptor;  // the recorded descriptor on replay; the plug-in's new one after it
    WriteDescriptorProcs* writeDescriptorProcs;
    ReadDescriptorProcs* readDescriptorProcs;
};

// The host's basic suite, from which further suites are acquired; opaque here.
struct BasicSuite;

// Handed to the entry instead of the filter record for the about selector.
struct AboutRecord {
    void* platformData;
    BasicSuite* sSPBasic;
    void* plugInRef;
};

// Image geometry in 32-bit coordinates. A plug-in that sets PluginUsing32BitCoordinates reads
// the image size and sets its requests here instead of in the filter record.
struct BigDocumentData {
    int32_t PluginUsing32BitCoordinates;
    VPoint imageSize32;
    VRect filterRect32;
    VRect inRect32;
    VRect outRect32;
    VRect maskRect32;
    VRect floatRect32;
    VRect wholeSize32;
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
    // The filter plug-in's part of the record.
    BasicSuite* sSPBasic;
    Handle parameters;   // the plug-in's parameters handle, kept by the host between runs
    Point16 imageSize;   // v = height, h = width
    int16_t planes;
    void* maskData;      // the selection mask, null when the document has none
    int32_t bufferSpace;
    int32_t maxSpace;
    HandleProcs* handleProcs;
    BigDocumentData* bigDocumentData;          // null when the host has none
    DescriptorParameters* descriptorParameters;  // null when the host does not script
};

}  // namespace pshost

// Face-detector kit: a detector object behind a table of operations, its memory interface, and
// the records it is configured and asked with. Input is UYVY 4:2:2; each face comes back as a
// result of 32 words (face rectangle, eye rectangles, smile and blink scores on a 0..100 scale
// where 50 is the threshold).
#pragma once

#include <cstdint>

struct FD_HEAP;
struct FdHeapVft {
    void (*destroy)(FD_HEAP* heap);
    void* (*alloc)(FD_HEAP* heap, unsigned size);
    void (*free)(FD_HEAP* heap, void* block);
};
// A heap is any record whose first word points to its operations.
struct FD_HEAP {
    const FdHeapVft* vft;
};

// Configuration record (80 bytes).
struct FdConfig {
    uint32_t size;          // 80
    uint32_t flags;         // kFdFlag* bits
    uint32_t reserved0[8];
    uint32_t value40;       // byte 40 (5) and byte 44 (50): accepted; the detection core keeps its own
    uint32_t value44;       // neighbour count and smallest face size
    uint32_t reserved1[8];
};
static_assert(sizeof(FdConfig) == 80, "detector configuration is 80 bytes");

// Flag bits.
constexpr uint32_t kFdFlagFaces = 0x002;   // find frontal faces
constexpr uint32_t kFdFlagScores = 0x200;  // score smiles and blinks
constexpr uint32_t kFdFlagEyes = 0x800;    // find the eyes of each face

// Detection request (96 bytes).
struct FdRequest {
    uint32_t size;      // 96
    uint32_t width;
    uint32_t height;
    uint32_t rowBytes;  // 2 x width for UYVY
    uint32_t layout;    // kFdLayoutUYVY
    uint32_t reserved0;
    uint64_t pixels;    // byte 24: address of the first byte
    uint32_t reserved1[16];
};
static_assert(sizeof(FdRequest) == 96, "detection request is 96 bytes");
constexpr uint32_t kFdLayoutUYVY = 4;

// Result words.
enum FdResultWord : int {
    kFdFaceLeft = 0, kFdFaceTop = 1, kFdFaceWidth = 2, kFdFaceHeight = 3,
    kFdFaceIndex = 5,   // position in the result order
    kFdSmile = 9, kFdBlink = 10,
    kFdEyeCount = 11,
    kFdEye1 = 13, kFdEye2 = 17,  // left, top, width, height; first eye leftmost; zeros when not found
    kFdMouth = 21,               // rectangle of the smile found, zeros when none
    kFdPoints = 28,              // eye centres x1, y1, x2, y2 (0 when the eye is missing)
};
constexpr int kFdResultWords = 32;

struct FdDetector;
struct FdDetectorVft {
    void (*destroy)(FdDetector* detector);
    int (*detect)(FdDetector* detector, const void* request, void* reserved1, void* reserved2);
    const int32_t* (*next)(FdDetector* detector, const int32_t* previous);
};
struct FdDetector {
    const FdDetectorVft* vft;
};

// 0 and a detector in *out on success; nonzero when the configuration is refused or the
// detector's resources cannot be had. The detector's memory comes from `heap`.
int FdDetectorCreate(FD_HEAP* heap, void* config, FdDetector** out);

// Another implementation of FdDetectorCreate (tests); NULL restores the real one. Returns the
// previous hook.
typedef int (*FdCreateHook)(FD_HEAP* heap, void* config, FdDetector** out);
FdCreateHook FdSetCreateHook(FdCreateHook hook);

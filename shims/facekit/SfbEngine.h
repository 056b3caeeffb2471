// The face beautification engine: finds faces (with eye and mouth positions) in a planar YUV
// 4:2:0 image, analyses them, recommends a configuration per face and retouches each face with
// its configuration. Every retouching setting works only in the part of the face it names
// (skin, eyes, the skin under the eyes, cheeks, lips, teeth, the lower face) and in proportion
// to its level (0..255); nothing outside a face's rectangle is changed.
#pragma once

#include <cstdint>

struct SFB_POINT {
    int32_t x;
    int32_t y;
};

// One face. Coordinates are pixels of the image the face belongs to.
struct SFB_FACE {
    int32_t id;
    int32_t left, top, width, height;
    int32_t angle;       // roll, whole degrees
    int32_t reserved24;
    int32_t eye1X, eye1Y;
    int32_t eye2X, eye2Y;
    int32_t mouthX, mouthY;  // the further point: the mouth's centre
    int32_t pad52;
    SFB_POINT* landmarks;    // owned by the engine's face set
    int32_t landmarkCount;
    int32_t reserved68;
    int32_t reserved72[4];
};
static_assert(sizeof(SFB_FACE) == 88, "SFB_FACE is 88 bytes");

enum : int32_t { SFB_FORMAT_YUV420P = 0x30200001 };

struct SFB_PLANE {
    int32_t stride;
    int32_t pad;
    uint8_t* data;
};

struct SFB_IMAGE {
    int32_t format;  // SFB_FORMAT_YUV420P
    int32_t width;
    int32_t height;
    int32_t pad12;
    SFB_PLANE planes[3];  // Y (stride width), U and V (stride ceil(width / 2))
    uint8_t reserved[16];
};
static_assert(sizeof(SFB_IMAGE) == 80, "SFB_IMAGE is 80 bytes");

// Retouching settings of one face. Levels 0..255; areas, types and styles are 1-based; a colour
// is three bytes R, G, B.
struct SFB_CONFIG {
    int32_t smoothLevel;       // 0
    int32_t smoothArea;        // 4: 1 face, 2 face and body
    int32_t smoothType;        // 8
    int32_t eyeEnhanceLevel;   // 12
    int32_t teethLevel;        // 16
    int32_t toningLevel;       // 20
    int32_t toningArea;        // 24
    int32_t toningType;        // 28
    uint8_t toningColour[4];   // 32
    int32_t eyeEnlargeLevel;   // 36
    int32_t deflashLevel;      // 40
    int32_t slimLevel;         // 44
    int32_t catchlightLevel;   // 48
    int32_t catchlightMode;    // 52
    int32_t blushLevel;        // 56
    uint8_t blushColour[4];    // 60
    int32_t mascaraLevel;      // 64
    int32_t mascaraStyle1;     // 68
    int32_t mascaraStyle2;     // 72
    int32_t eyeshadowLevel;    // 76
    int32_t eyeshadowStyle;    // 80
    uint8_t eyeshadowColours[12];  // 84: three colours, low, medium, high
    int32_t lipstickLevel;     // 96
    uint8_t lipstickColour[4]; // 100
    int32_t eyelinerLevel;     // 104
    int32_t eyelinerStyle;     // 108
    int32_t liplinerLevel;     // 112
    uint8_t liplinerColour[4]; // 116
    int32_t lipSharpLevel;     // 120
    int32_t lipSharpType;      // 124
    int32_t darkCircleLevel;   // 128
    int32_t blemishLevel;      // 132
};
static_assert(sizeof(SFB_CONFIG) == 136, "SFB_CONFIG is 136 bytes");

enum : int32_t {
    SFB_OK = 0,
    SFB_ERR_MEMORY = -3,
    SFB_ERR_ARGUMENT = -4,
    SFB_ERR_IMAGE = -5,
    SFB_NO_FACE = 97,  // a detection that found no face (still a success)
};

class SfbEngine {
public:
    virtual ~SfbEngine() = default;
    virtual void Destroy() = 0;  // frees the engine
    virtual int FreeFaceSet(SFB_FACE* faces, int count) = 0;
    // A new face set (freed with FreeFaceSet); SFB_NO_FACE with an empty set.
    virtual int DetectFaces(const SFB_IMAGE* image, SFB_FACE** faces, int* count) = 0;
    virtual int AnalyzeFaces(const SFB_IMAGE* image, SFB_FACE* faces, int count) = 0;
    // count configurations into configs.
    virtual int GetRecommendedConfigs(const SFB_IMAGE* image, const SFB_FACE* faces, int count,
                                      SFB_CONFIG* configs) = 0;
    // A face set made from plain face records (their landmark pointers are not read).
    virtual int BuildFaceSet(const SFB_FACE* records, int count, SFB_FACE** faces, int* faceCount) = 0;
    // Retouches one face (faceCount 1) or, with no face, nothing but what needs no face.
    virtual int Process(SFB_IMAGE* image, const SFB_FACE* face, int faceCount, const SFB_CONFIG* config) = 0;
};

// -4 for a null slot, -3 when memory runs out.
int SfbEngineCreate(SfbEngine** engine);

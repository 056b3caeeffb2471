// The red-eye library's interface: an image record, a list of found eye regions and four
// functions, all plain C. The library is loaded at run time; callers bind the names.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Pixel format codes of the image record.
enum {
    RE_FMT_BGR8 = 2,
    RE_FMT_BGRA8 = 3,
    RE_FMT_RGB8 = 5,
    RE_FMT_RGB16 = 7,
    RE_FMT_BGR16 = 15,
    RE_FMT_RGBA8 = 21,
    RE_FMT_RGBA16 = 22,
};

// 96 bytes, zero where not stated. frameWidth and frameHeight (bytes 72 to 79) give the size
// of the image that found regions are expressed in; zero means this image's own size.
typedef struct RE_IMAGE {
    uint32_t size;  // 96
    int32_t width;
    int32_t height;
    int32_t format;  // RE_FMT_
    int32_t stride;  // bytes
    int32_t reserved20;
    void* pixels;
    uint8_t reserved32[40];
    int32_t frameWidth;
    int32_t frameHeight;
    uint8_t reserved80[16];
} RE_IMAGE;

// Extra information for a detection: {16, the full-size image}.
typedef struct RE_EXTRA {
    uint32_t size;  // 16
    uint32_t reserved;
    const RE_IMAGE* image;
} RE_EXTRA;

typedef struct RE_RECT {
    int32_t left, top, right, bottom;
} RE_RECT;

// A circular doubly linked list head; empty when it points to itself.
typedef struct RE_LIST {
    struct RE_LIST* next;
    struct RE_LIST* prev;
} RE_LIST;

// One red pupil, owned by the list.
typedef struct RE_REGION {
    RE_LIST link;
    int32_t frameWidth, frameHeight;  // the image size the coordinates below refer to
    int32_t centreX, centreY, radius;
    int32_t confidence;               // 0..100
} RE_REGION;

typedef uint32_t (*RE_PROGRESS)(void* userData, uint32_t done, uint32_t total);

enum { RE_OK = 0, RE_ERR_ARGUMENT = 0x80000057u, RE_ERR_MEMORY = 0x8007000Eu, RE_NO_DETECTOR = 0x80004005u };

#define RE_API __attribute__((visibility("default")))

// Finds red pupils inside the eyes of the faces in the image and appends one region per eye.
RE_API uint32_t ReDetectAutoEx(const RE_IMAGE* image, const RE_EXTRA* extra, const RE_RECT* roi,
                               RE_PROGRESS progress, void* userData, uint32_t flags, RE_LIST* result);
// Finds and corrects in one step.
RE_API uint32_t ReCorrectAuto(RE_IMAGE* image, const RE_RECT* roi, RE_PROGRESS progress, void* userData,
                              uint32_t flags, uint32_t reserved);
// Corrects the listed regions in place: the pupil loses its redness and darkens.
RE_API uint32_t ReCorrectRegions(RE_IMAGE* image, RE_LIST* regions, RE_PROGRESS progress, void* userData,
                                 uint32_t flags);
// Frees every region and leaves the list empty.
RE_API uint32_t ReListEmpty(RE_LIST* list);

#ifdef __cplusplus
}
static_assert(sizeof(RE_IMAGE) == 96, "RE_IMAGE is 96 bytes");
static_assert(__builtin_offsetof(RE_IMAGE, pixels) == 24, "pixels at 24");
static_assert(__builtin_offsetof(RE_IMAGE, frameWidth) == 72, "frame size at 72");
static_assert(sizeof(RE_EXTRA) == 16, "RE_EXTRA is 16 bytes");
#endif

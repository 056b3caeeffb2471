#include "LmvFaces.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "FdDetector.h"

namespace {

void __fd_heapdestroy(FD_HEAP*) {}
void* __fd_heapalloc(FD_HEAP*, unsigned size) { return size ? malloc(size) : nullptr; }
void __fd_heapfree(FD_HEAP*, void* block)
{
    if (block)
        free(block);
}

const FdHeapVft fdHeapVft = {__fd_heapdestroy, __fd_heapalloc, __fd_heapfree};
FD_HEAP fdHeap = {&fdHeapVft};

constexpr uint32_t kFlagsFull = 2562;  // faces, eyes, smile and blink scores
constexpr uint32_t kFlagsPlain = 2050; // the same without the scores

// Clamps a left, top, width, height rectangle to a width x height image; an empty result is all 0.
void clampRect(int32_t* r, int width, int height)
{
    const int64_t x0 = std::clamp<int64_t>(r[0], 0, width);
    const int64_t y0 = std::clamp<int64_t>(r[1], 0, height);
    const int64_t x1 = std::clamp<int64_t>((int64_t)r[0] + std::max<int32_t>(r[2], 0), 0, width);
    const int64_t y1 = std::clamp<int64_t>((int64_t)r[1] + std::max<int32_t>(r[3], 0), 0, height);
    if (x1 <= x0 || y1 <= y0) {
        r[0] = r[1] = r[2] = r[3] = 0;
        return;
    }
    r[0] = (int32_t)x0;
    r[1] = (int32_t)y0;
    r[2] = (int32_t)(x1 - x0);
    r[3] = (int32_t)(y1 - y0);
}

void clampPoint(int32_t* p, int width, int height)
{
    p[0] = std::clamp<int32_t>(p[0], 0, width > 0 ? width - 1 : 0);
    p[1] = std::clamp<int32_t>(p[1], 0, height > 0 ? height - 1 : 0);
}

}  // namespace

int fd_heapCreate(FD_HEAP** out)
{
    *out = &fdHeap;
    return 0;
}

LMVFACEINFO* FreeFaceInfoList(LMVFACEINFO* head)
{
    while (head) {
        LMVFACEINFO* next = head->pNext;
        free(head);
        head = next;
    }
    return nullptr;
}

int TR_RGB_To_UYVY422(LumivantImageTransfer* image)
{
    const int width = image->iWidth, height = image->iHeight;
    const int step = image->iColumnStep;
    uint8_t* out = std::min(image->pRed, image->pBlue);
    // Each output row is no longer than its input row and starts no later, and each pair is read
    // before it is written, so the conversion runs in place from the first row on.
    for (int y = 0; y < height; ++y) {
        const ptrdiff_t in = (ptrdiff_t)y * image->iStride;
        const uint8_t* r = image->pRed + in;
        const uint8_t* g = image->pGreen + in;
        const uint8_t* b = image->pBlue + in;
        uint8_t* o = out + (ptrdiff_t)2 * width * y;
        int x = 0;
        for (; x + 1 < width; x += 2) {
            const ptrdiff_t a = (ptrdiff_t)x * step, c = a + step;
            const int ra = r[a], ga = g[a], ba = b[a];
            const int rb = r[c], gb = g[c], bb = b[c];
            o[2 * x] = (uint8_t)UyvyU(ra, ga, ba);
            o[2 * x + 1] = (uint8_t)UyvyY(ra, ga, ba);
            o[2 * x + 2] = (uint8_t)UyvyV(rb, gb, bb);
            o[2 * x + 3] = (uint8_t)UyvyY(rb, gb, bb);
        }
        if (x < width) {
            const ptrdiff_t a = (ptrdiff_t)x * step;
            const int ra = r[a], ga = g[a], ba = b[a];
            o[2 * x] = (uint8_t)UyvyU(ra, ga, ba);
            o[2 * x + 1] = (uint8_t)UyvyY(ra, ga, ba);
        }
    }
    return 0;
}

LMVFACEINFO* CreateFaceList(int /*mode*/, LumivantImageTransfer image)
{
    if (image.iFormat != 0 || image.iWidth <= 0 || image.iHeight <= 0 || image.iColumnStep < 3 ||
        !image.pRed || !image.pGreen || !image.pBlue)
        return nullptr;
    const int width = image.iWidth, height = image.iHeight;

    // 1.-3. The packed copy, the heap, the detector (without scores when they cannot be had).
    TR_RGB_To_UYVY422(&image);
    FD_HEAP* heap = nullptr;
    fd_heapCreate(&heap);
    FdConfig config;
    std::memset(&config, 0, sizeof config);
    config.size = sizeof config;
    config.flags = kFlagsFull;
    config.value40 = 5;
    config.value44 = 50;
    FdDetector* detector = nullptr;
    if (FdDetectorCreate(heap, &config, &detector) != 0 || !detector) {
        config.flags = kFlagsPlain;
        detector = nullptr;
        if (FdDetectorCreate(heap, &config, &detector) != 0 || !detector)
            return nullptr;
    }

    // 4. Detection on the packed pixels.
    FdRequest request;
    std::memset(&request, 0, sizeof request);
    request.size = sizeof request;
    request.width = (uint32_t)width;
    request.height = (uint32_t)height;
    request.rowBytes = 2u * (uint32_t)width;
    request.layout = kFdLayoutUYVY;
    request.pixels = (uint64_t)(uintptr_t)std::min(image.pRed, image.pBlue);
    if (detector->vft->detect(detector, &request, nullptr, nullptr) != 0) {
        detector->vft->destroy(detector);
        return nullptr;
    }

    // 5. One record per result, in the detector's order. A face that cannot be recorded ends the
    // walk: the faces recorded so far are kept.
    LMVFACEINFO* head = nullptr;
    LMVFACEINFO** tail = &head;
    for (const int32_t* w = detector->vft->next(detector, nullptr); w; w = detector->vft->next(detector, w)) {
        int32_t face[4] = {w[0], w[1], w[2], w[3]};
        clampRect(face, width, height);
        if (face[2] <= 0 || face[3] <= 0)
            continue;  // wholly outside the image
        auto* f = static_cast<LMVFACEINFO*>(malloc(sizeof(LMVFACEINFO)));
        if (!f)
            break;
        std::memset(f, 0, sizeof *f);
        std::memcpy(f->face, face, sizeof face);
        std::memcpy(f->eye1, w + 13, sizeof f->eye1);
        std::memcpy(f->eye2, w + 17, sizeof f->eye2);
        std::memcpy(f->rect3, w + 21, sizeof f->rect3);
        std::memcpy(f->points, w + 28, sizeof f->points);
        clampRect(f->eye1, width, height);
        clampRect(f->eye2, width, height);
        clampRect(f->rect3, width, height);
        clampPoint(f->points, width, height);
        clampPoint(f->points + 2, width, height);
        f->iValueA = w[4];
        f->iBlinkScore = w[10];
        f->iValueB = w[11];
        f->iValueC = w[12];
        f->iValueD = w[26];
        f->iValueE = w[5];
        f->iSmileScore = w[9];
        f->iValueF = w[27];
        f->iAnalysedWidth = width;
        f->iAnalysedHeight = height;
        f->pNext = nullptr;
        *tail = f;
        tail = &f->pNext;
    }

    // 6.
    detector->vft->destroy(detector);
    return head;
}

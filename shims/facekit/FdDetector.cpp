// The detector kit over the Haar-cascade detection core: luma plane out of UYVY, faces in
// reading order, results packed into 32-word records held in the detector's heap.
#include "FdDetector.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <new>
#include <vector>

#include "FaceDetector.h"

namespace {

// Null means the cascade detector is built. Atomic, because FdSetCreateHook can swap it on one
// thread while FdDetectorCreate reads it on another.
std::atomic<FdCreateHook> g_hook{nullptr};

using lmv::facekit::DetectedFace;
using lmv::facekit::FaceDetector;
using lmv::facekit::Rect;


// Callers hold a pointer to base; as the first member it shares the record's address, which the
// reinterpret_casts in the operations below depend on.
struct CascadeDetector {
    FdDetector base;  // first: the operations table
    // Supplies the record itself as well as the results, so it must outlive the detector.
    FD_HEAP* heap;
    bool eyes;
    bool scores;
    // Null exactly when count is 0. A record handed out by cascadeNext lasts until the next
    // accepted detect or the destroy.
    int32_t* results;  // count x 32 words, from the heap
    int count;
};

// The rectangle cut to the image; all 0 when nothing is left.
Rect inside(const Rect& r, int width, int height)
{
    // Clamps each edge on its own, so a rectangle hanging over the border shrinks instead of
    // moving: x -10, width 30 becomes x 0, width 20.
    const int x0 = std::clamp(r.x, 0, width), y0 = std::clamp(r.y, 0, height);
    const int x1 = std::clamp(r.x + std::max(r.width, 0), 0, width);
    const int y1 = std::clamp(r.y + std::max(r.height, 0), 0, height);
    if (x1 <= x0 || y1 <= y0)
        return Rect{};
    return Rect{x0, y0, x1 - x0, y1 - y0};
}

void putRect(int32_t* words, int at, const Rect& r)
{
    words[at] = r.x;
    words[at + 1] = r.y;
    words[at + 2] = r.width;
    words[at + 3] = r.height;
}

void releaseResults(CascadeDetector* d)
{
    if (d->results)
        d->heap->vft->free(d->heap, d->results);
    d->results = nullptr;
    d->count = 0;
}

void cascadeDestroy(FdDetector* detector)
{
    auto* d = reinterpret_cast<CascadeDetector*>(detector);
    if (!d)
        return;
    releaseResults(d);
    // Copied out first, because d may not be read once its destructor has run.
    FD_HEAP* heap = d->heap;
    d->~CascadeDetector();
    heap->vft->free(heap, d);
}

int cascadeDetect(FdDetector* detector, const void* requestPtr, void*, void*)
{
    auto* d = reinterpret_cast<CascadeDetector*>(detector);
    if (!d || !requestPtr)
        return 1;
    FdRequest request;
    std::memcpy(&request, requestPtr, sizeof request);
    // These checks come before releaseResults, so a refused request keeps the previous results.
    // The 65535 limit also keeps 2 * width from wrapping in 32 bits.
    if (request.size != sizeof(FdRequest) || request.layout != kFdLayoutUYVY || request.width == 0 ||
        request.height == 0 || request.width > 65535 || request.height > 65535 ||
        request.rowBytes < 2 * request.width || request.pixels == 0)
        return 2;
    releaseResults(d);

    const int width = (int)request.width, height = (int)request.height;
    std::vector<uint8_t> luma;
    try {
        luma.resize((size_t)width * height);
    } catch (const std::bad_alloc&) {
        return 3;
    }
    const auto* packed = reinterpret_cast<const uint8_t*>((uintptr_t)request.pixels);
    for (int y = 0; y < height; ++y) {
        // Steps by rowBytes, which may exceed 2 * width; luma is packed without padding, hence the
        // width passed as stride below.
        const uint8_t* row = packed + (size_t)y * request.rowBytes;
        uint8_t* out = luma.data() + (size_t)y * width;
        for (int x = 0; x < width; ++x)
            out[x] = row[2 * x + 1];  // U Ya V Yb: every pixel's Y is the odd byte
    }

    std::vector<DetectedFace> faces = FaceDetector::shared().detect(luma.data(), width, height, width);
    // Faces wholly outside the image are dropped before numbering, so kFdFaceIndex runs from 0 to
    // count - 1 without gaps.
    faces.erase(std::remove_if(faces.begin(), faces.end(),
                               [&](const DetectedFace& f) { return inside(f.face, width, height).width == 0; }),
                faces.end());
    if (faces.empty())
        return 0;
    const unsigned bytes = (unsigned)(faces.size() * kFdResultWords * sizeof(int32_t));
    d->results = static_cast<int32_t*>(d->heap->vft->alloc(d->heap, bytes));
    if (!d->results)
        return 3;
    // Words not written below, such as those of a missing eye or mouth, must read as 0.
    std::memset(d->results, 0, bytes);
    d->count = (int)faces.size();
    for (int i = 0; i < d->count; ++i) {
        const DetectedFace& f = faces[i];
        int32_t* w = d->results + (size_t)i * kFdResultWords;
        putRect(w, kFdFaceLeft, inside(f.face, width, height));
        w[kFdFaceIndex] = i;
        const int eyeCount = d->eyes ? (int)std::min<size_t>(f.eyes.size(), 2) : 0;
        w[kFdEyeCount] = eyeCount;
        for (int e = 0; e < eyeCount; ++e) {
            const Rect eye = inside(f.eyes[e], width, height);
            putRect(w, e == 0 ? kFdEye1 : kFdEye2, eye);
            if (eye.width > 0) {
                w[kFdPoints + 2 * e] = eye.centreX();
                w[kFdPoints + 2 * e + 1] = eye.centreY();
            }
        }
        if (f.mouthFound)
            putRect(w, kFdMouth, inside(f.mouth, width, height));
        if (d->scores) {
            // A found smile scores above the threshold of 50; found eyes are open, none reads as closed.
            w[kFdSmile] = f.mouthFound ? 75 : 0;
            if (d->eyes)
                w[kFdBlink] = eyeCount == 2 ? 0 : eyeCount == 1 ? 25 : 60;
        }
    }
    return 0;
}

const int32_t* cascadeNext(FdDetector* detector, const int32_t* previous)
{
    auto* d = reinterpret_cast<CascadeDetector*>(detector);
    if (!d || !d->results)
        return nullptr;
    if (!previous)
        return d->results;
    // With 3 faces, the second record lies 32 words in: 32 / 32 + 1 = 2, the third record. From
    // there the index is 3 and the walk ends.
    const std::ptrdiff_t index = (previous - d->results) / kFdResultWords + 1;
    if (previous < d->results || index >= d->count)
        return nullptr;
    return d->results + index * kFdResultWords;
}

const FdDetectorVft kCascadeVft = {cascadeDestroy, cascadeDetect, cascadeNext};

int cascadeCreate(FD_HEAP* heap, void* configPtr, FdDetector** out)
{
    if (!out)
        return 1;
    *out = nullptr;
    if (!heap || !heap->vft || !configPtr)
        return 1;
    FdConfig config;
    std::memcpy(&config, configPtr, sizeof config);
    if (config.size != sizeof(FdConfig) || !(config.flags & kFdFlagFaces))
        return 2;
    const bool scores = (config.flags & kFdFlagScores) != 0;
    // Tested before anything is allocated, so this failure has nothing to give back.
    if (!FaceDetector::shared().isReady())
        return 4;
    void* memory = heap->vft->alloc(heap, sizeof(CascadeDetector));
    if (!memory)
        return 3;
    // Built in place in heap memory, which is why cascadeDestroy runs the destructor itself and
    // frees through the heap.
    auto* d = new (memory) CascadeDetector();
    d->base.vft = &kCascadeVft;
    d->heap = heap;
    d->eyes = (config.flags & kFdFlagEyes) != 0;
    d->scores = scores;
    d->results = nullptr;
    d->count = 0;
    *out = &d->base;
    return 0;
}

}  // namespace

int FdDetectorCreate(FD_HEAP* heap, void* config, FdDetector** out)
{
    // Loaded once, so the pointer tested is the one called even if the hook is swapped meanwhile.
    if (FdCreateHook hook = g_hook.load())
        return hook(heap, config, out);
    return cascadeCreate(heap, config, out);
}

FdCreateHook FdSetCreateHook(FdCreateHook hook) { return g_hook.exchange(hook); }

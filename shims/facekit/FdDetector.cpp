// The detector kit over the Haar-cascade core: luma plane out of UYVY, faces in a stable order,
// results packed into 32-word records held in the detector's heap.
#include "FdDetector.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <new>
#include <vector>

#include "FaceDetectCore.h"

namespace {

std::atomic<FdCreateHook> g_hook{nullptr};

struct CascadeDetector {
    FdDetector base;  // first: the operations table
    FD_HEAP* heap;
    facekit::DetectOptions options;
    bool scores;
    int32_t* results;  // count x 32 words, from the heap
    int count;
};

void putRect(int32_t* words, int at, const facekit::Rect& r)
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
        const uint8_t* row = packed + (size_t)y * request.rowBytes;
        uint8_t* out = luma.data() + (size_t)y * width;
        for (int x = 0; x < width; ++x)
            out[x] = row[2 * x + 1];  // U Ya V Yb: every pixel's Y is the odd byte
    }

    const std::vector<facekit::FoundFace> faces = facekit::DetectFaces(luma.data(), width, height, width, d->options);
    if (faces.empty())
        return 0;
    const unsigned bytes = (unsigned)(faces.size() * kFdResultWords * sizeof(int32_t));
    d->results = static_cast<int32_t*>(d->heap->vft->alloc(d->heap, bytes));
    if (!d->results)
        return 3;
    std::memset(d->results, 0, bytes);
    d->count = (int)faces.size();
    for (int i = 0; i < d->count; ++i) {
        const facekit::FoundFace& f = faces[i];
        int32_t* w = d->results + (size_t)i * kFdResultWords;
        putRect(w, kFdFaceLeft, f.face);
        w[kFdConfidence] = f.hits;
        w[kFdFaceIndex] = i;
        w[kFdEyeCount] = f.eyeCount;
        putRect(w, kFdEye1, f.eyes[0]);
        putRect(w, kFdEye2, f.eyes[1]);
        putRect(w, kFdMouth, f.smile);
        for (int e = 0; e < 2; ++e) {
            if (f.eyes[e].width > 0) {
                w[kFdPoints + 2 * e] = f.eyes[e].x + f.eyes[e].width / 2;
                w[kFdPoints + 2 * e + 1] = f.eyes[e].y + f.eyes[e].height / 2;
            }
        }
        if (d->scores) {
            // A smile hit is a smile (above 50); found eyes are open, none at all reads as closed.
            w[kFdSmile] = f.smileHits > 0 ? std::min(100, 50 + f.smileHits) : 0;
            if (d->options.eyes)
                w[kFdBlink] = f.eyeCount == 2 ? 0 : f.eyeCount == 1 ? 25 : 60;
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
    if (!facekit::CascadesAvailable(scores))
        return 4;
    void* memory = heap->vft->alloc(heap, sizeof(CascadeDetector));
    if (!memory)
        return 3;
    auto* d = new (memory) CascadeDetector();
    d->base.vft = &kCascadeVft;
    d->heap = heap;
    d->options.minNeighbours = config.minNeighbours ? (int)config.minNeighbours : 5;
    d->options.minFacePermille = (int)std::min<uint32_t>(config.minFacePermille, 1000);
    d->options.eyes = (config.flags & kFdFlagEyes) != 0;
    d->options.smiles = scores;
    d->scores = scores;
    d->results = nullptr;
    d->count = 0;
    *out = &d->base;
    return 0;
}

}  // namespace

int FdDetectorCreate(FD_HEAP* heap, void* config, FdDetector** out)
{
    if (FdCreateHook hook = g_hook.load())
        return hook(heap, config, out);
    return cascadeCreate(heap, config, out);
}

FdCreateHook FdSetCreateHook(FdCreateHook hook) { return g_hook.exchange(hook); }

/*
 * Plays a script through the detector kit's operations table. ScopedFake publishes the script in
 * g_script and installs fakeCreate as the creation hook; a detector made then keeps its own script
 * pointer, logs requests there and steps through the scripted results. The script must therefore
 * outlive its detectors, and its results must not be reallocated while a caller walks them, since
 * records are handed out and recognised by address.
 */
#include "FdFake.h"

#include <cstring>
#include <new>

namespace fdfake {
namespace {

Script* g_script = nullptr;

struct FakeDetector {
    FdDetector base;
    FD_HEAP* heap;
    Script* script;
    bool detected;
};

void fakeDestroy(FdDetector* detector)
{
    auto* d = reinterpret_cast<FakeDetector*>(detector);
    if (!d)
        return;
    --d->script->alive;
    d->heap->vft->free(d->heap, d);
}

int fakeDetect(FdDetector* detector, const void* requestPtr, void*, void*)
{
    auto* d = reinterpret_cast<FakeDetector*>(detector);
    FdRequest request;
    std::memcpy(&request, requestPtr, sizeof request);
    // Logged before failDetect is looked at, so a failing detection leaves its request and pixels
    // in the script too.
    d->script->requests.push_back(request);
    const auto* pixels = reinterpret_cast<const uint8_t*>((uintptr_t)request.pixels);
    d->script->packed.assign(pixels, pixels + (size_t)request.rowBytes * request.height);
    if (d->script->failDetect)
        return 1;
    d->detected = true;
    return 0;
}

const int32_t* fakeNext(FdDetector* detector, const int32_t* previous)
{
    auto* d = reinterpret_cast<FakeDetector*>(detector);
    const std::vector<Result>& results = d->script->results;
    if (!d->detected || results.empty())
        return nullptr;
    if (!previous)
        return results.front().data();
    // Looks previous up by address; the last record, or a pointer that is no record, ends the
    // walk.
    for (size_t i = 0; i + 1 < results.size(); ++i)
        if (previous == results[i].data())
            return results[i + 1].data();
    return nullptr;
}

const FdDetectorVft kFakeVft = {fakeDestroy, fakeDetect, fakeNext};

int fakeCreate(FD_HEAP* heap, void* configPtr, FdDetector** out)
{
    *out = nullptr;
    Script* script = g_script;
    FdConfig config;
    std::memcpy(&config, configPtr, sizeof config);
    // Logged ahead of the scripted failure, so refused attempts show up as well.
    script->createFlags.push_back(config.flags);
    if (script->failCreates > 0) {
        --script->failCreates;
        return 1;
    }
    void* memory = heap->vft->alloc(heap, sizeof(FakeDetector));
    if (!memory)
        return 3;
    auto* d = new (memory) FakeDetector();
    d->base.vft = &kFakeVft;
    d->heap = heap;
    d->script = script;
    d->detected = false;
    ++script->alive;
    *out = &d->base;
    return 0;
}

}  // namespace

Result Face(int left, int top, int width, int height)
{
    Result r{};
    r[kFdFaceLeft] = left;
    r[kFdFaceTop] = top;
    r[kFdFaceWidth] = width;
    r[kFdFaceHeight] = height;
    return r;
}

Result Face(int left, int top, int width, int height, const int eye1[4], const int eye2[4], int smile, int blink)
{
    Result r = Face(left, top, width, height);
    for (int i = 0; i < 4; ++i) {
        r[kFdEye1 + i] = eye1[i];
        r[kFdEye2 + i] = eye2[i];
    }
    r[kFdSmile] = smile;
    r[kFdBlink] = blink;
    return r;
}

ScopedFake::ScopedFake(Script& script)
{
    // Set before the hook goes in, because fakeCreate reaches the script through g_script; the
    // destructor undoes both in the opposite order.
    g_script = &script;
    m_previous = FdSetCreateHook(fakeCreate);
}

ScopedFake::~ScopedFake()
{
    FdSetCreateHook(m_previous);
    g_script = nullptr;
}

}  // namespace fdfake

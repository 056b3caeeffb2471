// Noise analysis block, presets, and removal on overlapping strips.
#include "LMVNoise.h"

#include "nr.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>

#include "BufferPool.h"
#include "LmvWorkThreads.h"
#include <vector>

namespace {

char* copyModel(const char* model) {
    if (!model) return nullptr;
    const size_t n = std::strlen(model) + 1;
    char* copy = static_cast<char*>(std::malloc(n));
    if (copy) std::memcpy(copy, model, n);
    return copy;
}

LMVNBLOCK* newBlock(LMVIMAGE* image, int iso, const char* model) {
    LMVNBLOCK* b = new (std::nothrow) LMVNBLOCK{};
    if (!b) return nullptr;
    b->iISO = iso;
    b->pCameraModel = copyModel(model);
    b->baseProfile = new (std::nothrow) LMVNProfile{};
    b->sensitiveProfile = new (std::nothrow) LMVNProfile{};
    b->baseStatus = b->sensitiveStatus = 4;
    b->analysisWidth = image ? image->width : 0;
    if (!b->baseProfile || !b->sensitiveProfile) {
        ReleaseLMVNBLOCK(b);
        return nullptr;
    }
    return b;
}

// Runs one detection on the image; 3 when the image record cannot be read.
int detect(LMVIMAGE* image, LMVNParams& params, LMVNProfile* out, int threads) {
    if (!image || !image->data || image->width <= 0 || image->height <= 0) return 3;
    const unsigned long layout = datatypeFromLMVFormat(image->format);
    return NoiseDetectThreaded(&params, static_cast<unsigned char*>(image->data), layout,
                               image->width, image->height, image->stride, nullptr, out, threads);
}

}  // namespace

void PrefillParams(LMVNParams* params, int preset) {
    if (!params) return;
    const int c = params->pCameraModel ? CameraTypeFromModelString(params->pCameraModel) : 0;
    const int iso = params->iISO;
    int n;
    switch (c) {
        case 1: n = 0; break;
        case 2: n = iso > 800 ? 1 : 0; break;
        case 3: n = iso <= 0 ? 1 : iso <= 400 ? 0 : iso <= 1250 ? 1 : 2; break;
        default: n = iso <= 0 ? 1 : iso <= 100 ? 0 : iso <= 250 ? 1 : 2; break;
    }
    static const int kSensitivity[3] = {0, 0, 1};
    static const int kStrength[3] = {55, 60, 65};
    static const int kDetail[3] = {15, 10, 5};
    params->iSensitivity = kSensitivity[n];
    params->iStrength = kStrength[n];
    params->iDetail = kDetail[n];
    switch (preset) {
        case 1: params->iStrength = 75; params->iDetail = 4; break;
        case 2: params->iStrength = 60; params->iDetail = 10; break;
        case 3: params->iSensitivity = 5; params->iStrength = 50; params->iDetail = 7; break;
        case 4: params->iSensitivity = 5; break;
        default: break;
    }
}

LMVNBLOCK* PrecalcNoise(LMVIMAGE* image, int iso, char* cameraModel) {
    return PrecalcNoiseThreaded(image, iso, cameraModel, 1);
}

LMVNBLOCK* PrecalcNoiseThreaded(LMVIMAGE* image, int iso, char* cameraModel, int threads) {
    LMVNBLOCK* b = newBlock(image, iso, cameraModel);
    if (!b) return nullptr;
    LMVNParams base{iso, 0, 60, 10, b->pCameraModel};
    LMVNParams sensitive{iso, 5, 60, 10, b->pCameraModel};
    if (!image || !image->data || image->width <= 0 || image->height <= 0) {
        b->baseStatus = b->sensitiveStatus = 3;
        return b;
    }
    // The two detections differ only in how a measured block is judged: the image is read and
    // measured once for both, on all the threads (the result does not depend on their number).
    LMVNParams* params[2] = {&base, &sensitive};
    LMVNProfile* out[2] = {b->baseProfile, b->sensitiveProfile};
    int result[2];
    NoiseDetectPair(params, static_cast<unsigned char*>(image->data), datatypeFromLMVFormat(image->format),
                    image->width, image->height, image->stride, out, result, threads);
    b->baseStatus = result[0];
    b->sensitiveStatus = result[1];
    return b;
}

LMVNBLOCK* PrecalcNoisePreset(LMVIMAGE* image, int preset, int iso, char* cameraModel) {
    return PrecalcNoisePresetThreaded(image, preset, iso, cameraModel, 1);
}

LMVNBLOCK* PrecalcNoisePresetThreaded(LMVIMAGE* image, int preset, int iso, char* cameraModel,
                                      int threads) {
    LMVNBLOCK* b = newBlock(image, iso, cameraModel);
    if (!b) return nullptr;
    LMVNParams params{iso, 0, 0, 0, b->pCameraModel};
    PrefillParams(&params, preset);
    b->baseStatus = detect(image, params, b->baseProfile, threads);
    // The one result serves whichever detector a later preset asks for.
    b->sensitiveStatus = b->baseStatus;
    *b->sensitiveProfile = *b->baseProfile;
    return b;
}

bool IsNoiseDetected(void* block, int preset) {
    const LMVNBLOCK* b = static_cast<const LMVNBLOCK*>(block);
    if (!b) return false;
    LMVNParams params{-1, 0, 0, 0, nullptr};
    PrefillParams(&params, preset);
    return (params.iSensitivity == 5 ? b->sensitiveStatus : b->baseStatus) == 0;
}

int32_t NoiseBlockResult(const LMVNBLOCK* block, int sensitive) {
    if (!block) return 4;
    return sensitive ? block->sensitiveStatus : block->baseStatus;
}

void AdjustNoiseParams(LMVNParams* params, int strengthOffset, int detailOffset) {
    if (!params) return;
    params->iStrength = std::min(std::max(params->iStrength + strengthOffset, 0), 100);
    params->iDetail = std::min(std::max(params->iDetail + detailOffset, 0), 10);
}

int GetProfile(int level, LMVNProfile* out, LMVNBLOCK* block) {
    if (level < 0 || level > 5) return -1;
    if (!out || !block || !block->baseProfile || !block->sensitiveProfile) return -1;
    // The weight uses the single-precision constant 0.2, widened.
    const double weight = level * static_cast<double>(0.2f);
    const double* base = &block->baseProfile->sigma[0][0][0];
    const double* sens = &block->sensitiveProfile->sigma[0][0][0];
    double* o = &out->sigma[0][0][0];
    for (int i = 0; i < 120; ++i) o[i] = base[i] * (1.0 - weight) + sens[i] * weight;
    return 0;
}

void* ApplyFilterThread(void* arg) {
    NoiseStripJob* job = static_cast<NoiseStripJob*>(arg);
    NoiseStripJob local = *job;
    if (local.source)
        for (int r = 0; r < local.rows; ++r)
            std::memcpy(local.data + static_cast<size_t>(r) * local.stride,
                        local.source + static_cast<size_t>(r) * local.stride, local.rowBytes);
    job->result = NoiseFilter(local.params, local.mode, local.data, local.layout, local.width,
                              local.rows, 0.0, local.stride, nullptr, nullptr,
                              reinterpret_cast<double*>(local.profile));
    return nullptr;
}

namespace {

struct JobQueue {
    std::vector<NoiseStripJob>* jobs;
    std::atomic<size_t> next{0};
};

void* takeJobs(void* arg) {
    JobQueue* q = static_cast<JobQueue*>(arg);
    for (size_t i = q->next++; i < q->jobs->size(); i = q->next++) ApplyFilterThread(&(*q->jobs)[i]);
    return nullptr;
}

// Runs the jobs on at most `workers` threads, each taking the next job left; joins them all.
// False when a worker could not be started (the started ones go on taking jobs until none is left).
bool runJobs(std::vector<NoiseStripJob>& jobs, int workers) {
    JobQueue queue{&jobs};
    const size_t count = std::min(jobs.size(), static_cast<size_t>(std::max(workers, 1)));
    std::vector<pthread_t> threads(count);
    size_t started = 0;
    bool ok = true;
    for (; started < count; ++started) {
        if (pthread_create(&threads[started], nullptr, takeJobs, &queue) != 0) {
            ok = false;
            break;
        }
    }
    for (size_t i = 0; i < started; ++i) pthread_join(threads[i], nullptr);
    return ok;
}

// Runs task(i) for i in [0, count) on at most `workers` threads (the calling thread when none can
// be started), each taking the next index left.
template <typename Task>
void runTasks(size_t count, int workers, Task& task) {
    struct Queue {
        Task* task;
        size_t count;
        std::atomic<size_t> next{0};
        static void* take(void* arg) {
            Queue* q = static_cast<Queue*>(arg);
            for (size_t i = q->next++; i < q->count; i = q->next++) (*q->task)(i);
            return nullptr;
        }
    } queue;
    queue.task = &task;
    queue.count = count;
    const size_t n = std::min(count, static_cast<size_t>(std::max(workers, 1)));
    std::vector<pthread_t> threads(n);
    size_t started = 0;
    for (; started < n; ++started)
        if (pthread_create(&threads[started], nullptr, Queue::take, &queue) != 0) break;
    if (started == 0) Queue::take(&queue);
    for (size_t i = 0; i < started; ++i) pthread_join(threads[i], nullptr);
}

inline int statusOfFilter(int r) { return r == 0 ? kNoiseRemoved : r == 2 ? kNoiseImageTooLarge : kNoiseRemovalFailed; }

}  // namespace

std::vector<NoiseStrip> PlanNoiseStrips(int height, int stride, int workers, size_t* bytes) {
    std::vector<NoiseStrip> strips;
    size_t offset = 0;
    if (workers > 1 && height > 0 && stride > 0) {
        const int S = ((height / (workers - 1) - 1) / 32) * 32;
        for (int start = 0; start < height && S > 0;) {
            NoiseStrip s{start, std::min(S, height - start), 0, offset};
            const int after = height - start - s.own;
            const bool last = after <= 16;
            s.extra = last ? after : 16;
            // In size_t: the buffer of a large 16-bit image exceeds the range of int.
            offset += static_cast<size_t>(s.own + s.extra) * static_cast<size_t>(stride);
            strips.push_back(s);
            if (last) break;
            start += s.own;
        }
    }
    if (bytes) *bytes = offset;
    return strips;
}

int NoiseFilterMT(LMVNParams* params, int mode, unsigned char* data, unsigned long layout,
                  int width, int height, int stride, LMVNProgress progress, void* host,
                  LMVNProfile* profile) {
    if (!params || !data || !profile || width <= 0 || height <= 0) return 3;
    int stripRows = height / 8;
    if (stripRows % 32 != 0) stripRows = std::max((stripRows - 1) / 32, 0) * 32;
    if (stripRows <= 0) stripRows = height;  // small images: one strip
    std::vector<NoiseStripJob> jobs;
    for (int start = 0; start < height; start += stripRows) {
        const bool last = jobs.size() == 7 || start + stripRows >= height;
        const int rows = last ? height - start : stripRows;
        jobs.push_back({params, mode, data + static_cast<size_t>(start) * stride, layout, width,
                        rows, stride, profile, 0});
        if (last) break;
    }
    if (!runJobs(jobs, static_cast<int>(jobs.size()))) return 3;
    for (const NoiseStripJob& j : jobs)
        if (j.result != 0) return 3;
    return 0;
}

int RemoveNoisePreset(LMVIMAGE* image, void* blockPtr, int preset, int strengthOffset,
                      int detailOffset, int threadCount) {
    LMVNBLOCK* block = static_cast<LMVNBLOCK*>(blockPtr);
    if (!block || (block->baseStatus != 0 && block->sensitiveStatus != 0)) return kNoiseNotMeasured;
    if (!image || !image->data || image->width <= 0 || image->height <= 0) return kNoiseRemovalFailed;

    int pixelBytes = 0;
    bool sixteen = false, alpha = false;
    const unsigned long layout = datatypeFromLMVFormat(image->format, &pixelBytes, &sixteen, &alpha);
    const int width = image->width, height = image->height, stride = image->stride;
    if (stride < static_cast<long long>(width) * pixelBytes) return kNoiseRemovalFailed;
    unsigned char* data = static_cast<unsigned char*>(image->data);

    char* model = copyModel(block->pCameraModel);
    LMVNParams params{block->iISO, 0, 0, 0, model};
    PrefillParams(&params, preset);

    const double scale = block->analysisWidth > 0
                             ? static_cast<double>(width) / block->analysisWidth : 1.0;
    // The preset's detection, or the other one when the preset's measured nothing: a detection
    // that measured nothing wrote no noise levels, and the image is left only when neither did.
    const bool sensitive = params.iSensitivity != 0;
    const bool useSensitive = sensitive ? block->sensitiveStatus == 0 : block->baseStatus != 0;
    LMVNProfile* measured = useSensitive ? block->sensitiveProfile : block->baseProfile;
    LMVNProfile profile;
    ScaledownNoiseProfile(&profile, reinterpret_cast<double*>(measured), scale);
    AdjustNoiseParams(&params, strengthOffset, detailOffset);

    int n = threadCount >= 2 ? 8 : 1;
    n = std::min(n, height / 128);
    int status = kNoiseRemoved;

    std::vector<NoiseStrip> strips;
    unsigned char* buffer = nullptr;
    size_t bufferBytes = 0;
    if (n > 1) {
        size_t bytes = 0;
        strips = PlanNoiseStrips(height, stride, n, &bytes);
        // Every row of the buffer is copied in before it is read.
        buffer = strips.empty() ? nullptr : static_cast<unsigned char*>(LmvBufferTake(bytes));
        bufferBytes = bytes;
        if (!buffer) n = 1;
    }

    const size_t rowBytes = static_cast<size_t>(width) * pixelBytes;
    int workers = 1;
    if (n > 1) {
        std::vector<NoiseStripJob> jobs;
        jobs.reserve(strips.size());
        for (const NoiseStrip& s : strips) {
            const int rows = s.own + s.extra;
            // Each worker copies its strip in: the image is only read until every strip is done.
            jobs.push_back({&params, preset, buffer + s.offset, layout, width, rows, stride,
                            &profile, 0, data + static_cast<size_t>(s.start) * stride, rowBytes});
        }
        // The strips fix the result. Each strip at work holds about two frames' worth of planes,
        // so no more run at once than the engine's own count: more would raise the peak.
        workers = std::min(LmvWorkThreads(), std::max(threadCount, 1));
        if (!runJobs(jobs, workers)) {
            status = kNoiseRemovalFailed;
        } else {
            // A strip that failed leaves the whole image untouched and is reported.
            for (const NoiseStripJob& j : jobs)
                if (j.result != 0) {
                    status = statusOfFilter(j.result);
                    break;
                }
        }
        if (status == kNoiseRemoved) {
            const int sampleBytes = sixteen ? 2 : 1;
            // Strip k writes its own rows and the 16 blended rows below its boundary; no two strips
            // write the same row, and all read only the buffer, so they are written back at once.
            auto writeBack = [&](size_t k) {
                const NoiseStrip& s = strips[k];
                const bool last = k + 1 == strips.size();
                const int from = k == 0 ? 0 : 16;
                const int to = last ? s.own + s.extra : s.own;
                for (int r = from; r < to; ++r)
                    std::memcpy(data + static_cast<size_t>(s.start + r) * stride,
                                buffer + s.offset + static_cast<size_t>(r) * stride, rowBytes);
                if (last) return;
                // Blend the 16 rows below the boundary from the upper strip into the lower one.
                const NoiseStrip& lower = strips[k + 1];
                for (int m = 0; m < 16; ++m) {
                    const int w = 255 - m * 255 / 16;
                    const unsigned char* a = buffer + s.offset + static_cast<size_t>(s.own + m) * stride;
                    const unsigned char* b = buffer + lower.offset + static_cast<size_t>(m) * stride;
                    unsigned char* o = data + static_cast<size_t>(lower.start + m) * stride;
                    for (int x = 0; x < width; ++x) {
                        const size_t p = static_cast<size_t>(x) * pixelBytes;
                        for (int c = 0; c < 3; ++c) {
                            const size_t at = p + static_cast<size_t>(c) * sampleBytes;
                            if (sampleBytes == 1) {
                                o[at] = static_cast<unsigned char>((a[at] * w + b[at] * (255 - w)) / 255);
                            } else {
                                uint16_t va, vb;
                                std::memcpy(&va, a + at, 2);
                                std::memcpy(&vb, b + at, 2);
                                const uint16_t v = static_cast<uint16_t>(
                                    (static_cast<uint32_t>(va) * w + static_cast<uint32_t>(vb) * (255 - w)) / 255);
                                std::memcpy(o + at, &v, 2);
                            }
                        }
                    }
                }
            };
            runTasks(strips.size(), workers, writeBack);
        }
        LmvBufferGive(buffer, bufferBytes);
    } else {
        const int r = NoiseFilter(&params, preset, data, layout, width, height, 0.0, stride,
                                  nullptr, nullptr, reinterpret_cast<double*>(&profile));
        status = statusOfFilter(r);
    }
    std::free(model);
    return status;
}

int RemoveNoise(LMVIMAGE* image, void* block, int preset, int strengthOffset, int detailOffset,
                int threadCount) {
    return RemoveNoisePreset(image, block, preset, strengthOffset, detailOffset, threadCount);
}

void ReleaseLMVNBLOCK(void* blockPtr) {
    LMVNBLOCK* b = static_cast<LMVNBLOCK*>(blockPtr);
    if (!b) return;
    delete b->baseProfile;
    delete b->sensitiveProfile;
    std::free(b->pCameraModel);
    delete b;
}

// Noise analysis block, presets, and removal on overlapping strips.
#include "LMVNoise.h"

#include "nr.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "LmvWorkThreads.h"
#include "WorkPool.h"
#include "UninitializedBuffer.h"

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

// Runs task(i, who) for i in [0, count) on the calling thread (who 0) and up to `participants` - 1
// work threads (who 1 ..), each taking the next index left; a participant that cannot be had
// leaves its share to the others.
template <typename Task>
void runParticipants(size_t count, size_t participants, Task task) {
    std::atomic<size_t> next{0};
    const size_t n = std::max<size_t>(std::min(count, participants), 1);
    LmvWorkJobs(static_cast<int>(n), [&](int who) {
        for (size_t i = next++; i < count; i = next++) task(i, static_cast<size_t>(who));
    });
}

// Threads beside the strips' own that take parts of the strips' row work: whichever strip asks
// next is helped by every one that is free, so that the strips' working planes stay as many as
// the strips filtered at once. Helpers get the thread names `firstWho` and on.
class RowHelpers {
public:
    // `callers`: the threads that hand parts out, each with one batch open at a time.
    RowHelpers(int count, int firstWho, int callers) {
        try {
            starts_.resize(static_cast<size_t>(std::max(count, 0)));
            threads_.reserve(starts_.size());
            open_.reserve(static_cast<size_t>(std::max(callers, 1)));  // run() allocates nothing
        } catch (const std::bad_alloc&) {
            starts_.clear();
        }
        for (size_t i = 0; i < starts_.size(); ++i) {
            starts_[i] = {this, firstWho + static_cast<int>(i)};
            void* t = LmvWorkStart(Start::run, &starts_[i]);
            if (!t) break;  // the others do its share
            threads_.push_back(t);
        }
    }
    ~RowHelpers() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        for (void* t : threads_) LmvWorkWait(t);
    }
    int started() const { return static_cast<int>(threads_.size()); }

    // task(i, who) for i in [0, parts) on the calling thread (named `who`) and any free helper.
    void run(int parts, const std::function<void(int, int)>& task, int who) {
        Batch batch{&task, parts};
        const bool shared = !threads_.empty() && parts > 1;
        if (shared) {
            std::lock_guard<std::mutex> lock(mutex_);
            open_.push_back(&batch);
        }
        // As many helpers as there are parts beside the caller's: the others sleep on.
        if (shared)
            for (int i = 1; i < parts; ++i) wake_.notify_one();
        for (int i = batch.next++; i < parts; i = batch.next++) task(i, who);
        if (!shared) return;
        std::unique_lock<std::mutex> lock(mutex_);
        close(&batch);
        // No helper keeps the batch once it has left it, and none takes it once it is closed.
        finished_.wait(lock, [&] { return batch.users == 0; });
    }

private:
    struct Batch {
        const std::function<void(int, int)>* task;
        int parts;
        std::atomic<int> next{0};
        int users = 0;  // helpers inside it, under the mutex
        Batch(const std::function<void(int, int)>* t, int n) : task(t), parts(n) {}
    };
    struct Start {
        RowHelpers* helpers;
        int who;
        static void* run(void* arg) {
            Start* s = static_cast<Start*>(arg);
            s->helpers->serve(s->who);
            return nullptr;
        }
    };
    void close(Batch* b) {
        for (size_t i = 0; i < open_.size(); ++i)
            if (open_[i] == b) {
                open_.erase(open_.begin() + static_cast<std::ptrdiff_t>(i));
                return;
            }
    }
    void serve(int who) {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stop_ || !open_.empty(); });
            if (stop_) return;
            Batch* b = open_.front();
            ++b->users;
            lock.unlock();
            for (int i = b->next++; i < b->parts; i = b->next++) (*b->task)(i, who);
            lock.lock();
            close(b);  // every part is taken
            if (--b->users == 0) finished_.notify_all();
        }
    }
    std::mutex mutex_;
    std::condition_variable wake_, finished_;
    std::vector<Batch*> open_;  // batches with parts still to take, oldest first
    bool stop_ = false;
    std::vector<Start> starts_;
    std::vector<void*> threads_;  // the work threads' tickets
};

struct RowScratchRelease {
    void operator()(NoiseRowScratch* s) const { ReleaseNoiseRowScratch(s); }
};

inline int statusOfFilter(int r) { return r == 0 ? kNoiseRemoved : r == 2 ? kNoiseImageTooLarge : kNoiseRemovalFailed; }

constexpr int kBlendRows = 16;

// The working planes of the strips filtered at once, together: more strips at once would raise
// the peak of a large photograph's removal, fewer leave the small ones' strips waiting.
constexpr size_t kStripPlanes = size_t(64) << 20;

// Blends the 16 rows below a strip boundary from the upper strip's result into the lower one's.
void blendBoundary(const unsigned char* upper, const unsigned char* lower, unsigned char* image, size_t stride,
                   size_t rowBytes, int width, int pixelBytes, bool sixteen) {
    const int sampleBytes = sixteen ? 2 : 1;
    for (int m = 0; m < kBlendRows; ++m) {
        const int w = 255 - m * 255 / 16;
        const unsigned char* a = upper + static_cast<size_t>(m) * rowBytes;
        const unsigned char* b = lower + static_cast<size_t>(m) * rowBytes;
        unsigned char* o = image + static_cast<size_t>(m) * stride;
        if (sampleBytes == 1) {
            for (int x = 0; x < width; ++x) {
                const size_t p = static_cast<size_t>(x) * pixelBytes;
                for (int c = 0; c < 3; ++c)
                    o[p + c] = static_cast<unsigned char>((a[p + c] * w + b[p + c] * (255 - w)) / 255);
            }
            continue;
        }
        for (int x = 0; x < width; ++x) {
            const size_t p = static_cast<size_t>(x) * pixelBytes;
            for (int c = 0; c < 3; ++c) {
                const size_t at = p + static_cast<size_t>(c) * 2;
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

struct ScratchRelease {
    void operator()(NoiseFilterScratch* s) const { ReleaseNoiseFilterScratch(s); }
};

// Removal on overlapping strips, filtered straight from the image into it. A strip's own rows are
// read by no other strip and are written as soon as it is filtered; the 16 rows below each
// boundary, which both strips beside it read, are filtered into rows of their own and blended
// into the image by whichever of the two strips finishes second. What could fail (a refused
// strip, memory) is found before any row is written, so a failure leaves the image as it was.
// `workers` strips are filtered at once, each with its own working planes; the work threads beyond
// them (`threads` in all) help with the strips' rows.
int removeInStrips(LMVNParams& params, int preset, LMVNProfile& profile, unsigned char* data, unsigned long layout,
                   int width, int stride, int pixelBytes, bool sixteen, const std::vector<NoiseStrip>& strips,
                   int workers, int threads) {
    const size_t count = strips.size();
    for (const NoiseStrip& s : strips)
        if (const int refused = NoiseFilterRefusal(&params, layout, width, s.own + s.extra, stride))
            return statusOfFilter(refused);
    const size_t rowBytes = static_cast<size_t>(width) * pixelBytes;
    const size_t n = std::min(count, static_cast<size_t>(std::max(workers, 1)));
    // Strip k's first rows (k > 0) at head[k], its rows below its own (all but the last) at tail[k].
    std::vector<unsigned char*> head(count, nullptr), tail(count, nullptr);
    std::vector<std::vector<unsigned char*>> rows(count);
    ScratchBytes sides;
    std::vector<std::unique_ptr<NoiseFilterScratch, ScratchRelease>> scratch;
    std::vector<int> result;
    std::unique_ptr<RowHelpers> helpers;
    std::vector<std::unique_ptr<NoiseRowScratch, RowScratchRelease>> rowScratch;
    std::vector<NoiseRowScratch*> rowPointers;
    std::vector<NoiseCrew> crews;
    try {
        scratch.resize(n);
        result.assign(count, 3);
        SharedNoiseTables();  // made once a process: a strip that found it missing would fail alone
        sides.resize((2 * count - 2) * kBlendRows * rowBytes);
        unsigned char* side = sides.data();
        for (size_t k = 0; k < count; ++k) {
            const NoiseStrip& s = strips[k];
            std::vector<unsigned char*>& r = rows[k];
            r.resize(static_cast<size_t>(s.own + s.extra));
            for (size_t i = 0; i < r.size(); ++i) r[i] = data + static_cast<size_t>(s.start + static_cast<int>(i)) * stride;
            if (k > 0) {
                head[k] = side;
                for (int i = 0; i < kBlendRows; ++i) r[i] = side + i * rowBytes;
                side += kBlendRows * rowBytes;
            }
            if (k + 1 < count) {
                tail[k] = side;
                for (int i = 0; i < kBlendRows; ++i) r[static_cast<size_t>(s.own + i)] = side + i * rowBytes;
                side += kBlendRows * rowBytes;
            }
        }
        if (threads > static_cast<int>(n)) {
            helpers.reset(new RowHelpers(threads - static_cast<int>(n), static_cast<int>(n), static_cast<int>(n)));
            const int all = static_cast<int>(n) + helpers->started();
            for (int i = 0; i < all && helpers->started() > 0; ++i) {
                rowScratch.emplace_back(CreateNoiseRowScratch());
                if (!rowScratch.back() || !ReserveNoiseRowScratch(rowScratch.back().get(), width))
                    return kNoiseRemovalFailed;
                rowPointers.push_back(rowScratch.back().get());
            }
            if (!rowPointers.empty()) {
                crews.resize(n);
                for (size_t who = 0; who < n; ++who) {
                    NoiseCrew& crew = crews[who];
                    crew.parts = (all + static_cast<int>(n) - 1) / static_cast<int>(n);
                    crew.threads = all;
                    crew.rows = rowPointers.data();
                    RowHelpers* h = helpers.get();
                    const int me = static_cast<int>(who);
                    crew.run = [h, me](int parts, const std::function<void(int, int)>& task) { h->run(parts, task, me); };
                }
            }
        }
        for (size_t who = 0; who < n; ++who) {
            auto& sc = scratch[who];
            sc.reset(CreateNoiseFilterScratch());
            if (!sc) return kNoiseRemovalFailed;
            if (!crews.empty()) SetNoiseFilterCrew(sc.get(), &crews[who]);
            for (const NoiseStrip& s : strips)
                if (!ReserveNoiseFilterScratch(sc.get(), width, s.own + s.extra, stride, 0.0)) return kNoiseRemovalFailed;
        }
    } catch (const std::bad_alloc&) {
        return kNoiseRemovalFailed;
    }

    std::unique_ptr<std::atomic<int>[]> finished(new (std::nothrow) std::atomic<int>[count]);
    if (!finished) return kNoiseRemovalFailed;
    for (size_t k = 0; k < count; ++k) finished[k] = 0;
    auto boundaryDone = [&](size_t b) {  // between strips b and b + 1
        if (finished[b].fetch_add(1, std::memory_order_acq_rel) != 1) return;
        if (result[b] != 0 || result[b + 1] != 0) return;
        blendBoundary(tail[b], head[b + 1], data + static_cast<size_t>(strips[b + 1].start) * stride, stride,
                      rowBytes, width, pixelBytes, sixteen);
    };
    auto strip = [&](size_t k, NoiseFilterScratch* sc) {
        const NoiseStrip& s = strips[k];
        const unsigned char* in = data + static_cast<size_t>(s.start) * stride;
        // The rows filtered apart start as the image's, for the bytes the filter leaves.
        if (head[k])
            for (int i = 0; i < kBlendRows; ++i) std::memcpy(head[k] + i * rowBytes, in + static_cast<size_t>(i) * stride, rowBytes);
        if (tail[k])
            for (int i = 0; i < kBlendRows; ++i)
                std::memcpy(tail[k] + i * rowBytes, in + static_cast<size_t>(s.own + i) * stride, rowBytes);
        result[k] = NoiseFilterRows(&params, preset, in, rows[k].data(), layout, width, s.own + s.extra, stride, 0.0,
                                    nullptr, reinterpret_cast<double*>(&profile), sc);
        if (k > 0) boundaryDone(k - 1);
        if (k + 1 < count) boundaryDone(k);
    };
    runParticipants(count, n, [&](size_t k, size_t who) { strip(k, scratch[who].get()); });
    for (size_t k = 0; k < count; ++k)
        if (result[k] != 0) return statusOfFilter(result[k]);
    return kNoiseRemoved;
}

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

int NoiseStripsAtOnce(const std::vector<NoiseStrip>& strips, int width, int stride, int threadCount, int threads) {
    size_t stripBytes = 0;
    for (const NoiseStrip& s : strips)
        stripBytes = std::max(stripBytes, NoiseFilterScratchBytes(width, s.own + s.extra, stride, true));
    const int fit = stripBytes > 0 ? static_cast<int>(std::min<size_t>(kStripPlanes / stripBytes, 64)) : 1;
    const int wanted = std::max(std::max(threadCount, 1), fit);
    return std::max(1, std::min({wanted, threads, static_cast<int>(strips.size())}));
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
    std::vector<NoiseStrip> strips;
    if (n > 1) strips = PlanNoiseStrips(height, stride, n, nullptr);
    int status;
    if (strips.size() > 1) {
        // The strips filtered at once each keep their working planes, within a bound (all of a
        // small photograph's, four of a 24 MP one's); every other work thread helps with their
        // rows, so that all of them take part without more planes.
        const int threads = LmvWorkThreads();
        const int workers = NoiseStripsAtOnce(strips, width, stride, threadCount, threads);
        status = removeInStrips(params, preset, profile, data, layout, width, stride, pixelBytes, sixteen, strips,
                                workers, threads);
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

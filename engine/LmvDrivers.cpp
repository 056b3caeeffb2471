/*
 * Analyses an image into a profile and then corrects the pixels from it, in place. Calc runs
 * noise, core statistics, face beautification and red eyes in that order, storing in the profile a
 * block, a status and a failure bit for each. ApplySingleLayer and ApplyLocal turn those blocks
 * into corrections through CoreCorrection, which builds a view of the pixels and hands over the
 * parameter record. The status fields are shared state: analysis leaves cancel codes in them that
 * the apply step respects, and LmvStatusWord packs them into one result. AutoCorrect chains the
 * whole path with an engine and profile of its own.
 */
#include "LmvDrivers.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <chrono>
#include <future>
#include <initializer_list>
#include <memory>
#include <system_error>
#include <thread>

#include "Core.h"
#include "LmvWorkThreads.h"
#include "Lumivant.h"
#include "WorkPool.h"

// ---- Views and status words ----------------------------------------------------------------------

bool LmvLayoutOf(int format, LmvPixelLayout* l)
{
    // Each row gives bytes per pixel, bytes per sample, then the byte offsets of red, green, blue
    // and the fourth channel, -1 where there is none. Format 4, for instance, has 8 bytes per
    // pixel in 2-byte samples, with blue at 0, green at 2, red at 4 and the fourth channel at 6.
    // An unknown format returns false and leaves *l untouched.
    switch (format) {
    case 0: *l = {3, 1, 2, 1, 0, -1}; return true;
    case 1: *l = {3, 1, 0, 1, 2, -1}; return true;
    case 2: *l = {4, 1, 0, 1, 2, 3}; return true;
    case 3: *l = {6, 2, 4, 2, 0, -1}; return true;
    case 4: *l = {8, 2, 4, 2, 0, 6}; return true;
    case 5: *l = {4, 1, 2, 1, 0, 3}; return true;
    case 6: *l = {6, 2, 0, 2, 4, -1}; return true;
    case 7: *l = {8, 2, 0, 2, 4, 6}; return true;
    default: return false;
    }
}

// Shrinks without copying: stride and column step are multiplied by f, so the view visits each
// f-th pixel of each f-th row. The view points into the image, which must outlive it.
void LmvAnalysisView(const LMVIMAGE* image, int f, LumivantImageTransfer* view)
{
    const int bpp = (image->format == 2 || image->format == 5) ? 4 : 3;
    const bool rgb = image->format == 1 || image->format == 2;
    auto* data = static_cast<uint8_t*>(image->data);
    view->iFormat = 0;
    // Rounded up so that a partial last step still counts. With a width of 4001 and f = 2 the view
    // is 2001 wide, and its last column reads pixel 4000, still inside the row.
    view->iWidth = (image->width + f - 1) / f;
    view->iHeight = (image->height + f - 1) / f;
    view->iStride = image->stride * f;
    view->iColumnStep = bpp * f;
    view->pRed = data + (rgb ? 0 : 2);
    view->pGreen = data + 1;
    view->pBlue = data + (rgb ? 2 : 0);
}

// Full-size view for correction, so whatever is written through it lands in the image itself. An
// unknown format is treated as format 0.
void LmvApplyView(const LMVIMAGE* image, LumivantImageTransfer* view)
{
    LmvPixelLayout l;
    if (!LmvLayoutOf(image->format, &l))
        LmvLayoutOf(0, &l);
    auto* data = static_cast<uint8_t*>(image->data);
    // Format 1 of a view means 16-bit samples. ApplyLMVLocal picks its 16-bit or 8-bit routine by
    // this value.
    view->iFormat = l.bytesPerSample == 2 ? 1 : 0;
    view->iWidth = image->width;
    view->iHeight = image->height;
    view->iStride = image->stride;
    view->iColumnStep = l.bytesPerPixel;
    view->pRed = data + l.redByte;
    view->pGreen = data + l.greenByte;
    view->pBlue = data + l.blueByte;
}

// Packs one status per byte: noise in bits 0-7, core 8-15, face beautification 16-23, red eyes
// 24-31. Codes that are no failure, such as 1 for a step that did not run, become 0, so a word of
// 0 means nothing to report. An image too small for Calc has the statuses 3, 6, 4 and 7, which
// give 0x07040603.
int LmvStatusWord(const LMVPROFILE* p)
{
    const int noise = (p->iNoiseStatus == 7 || p->iNoiseStatus == 1) ? 0 : p->iNoiseStatus;
    const int core = p->iCoreStatus == 1 ? 0 : p->iCoreStatus;
    const int fb = (p->iFBStatus == 1 || p->iFBStatus == 2) ? 0 : p->iFBStatus;
    const int re = (p->iRedEyeStatus == 1 || p->iRedEyeStatus == 3) ? 0 : p->iRedEyeStatus;
    return int(uint32_t(noise & 0xFF) | uint32_t(core & 0xFF) << 8 | uint32_t(fb & 0xFF) << 16 |
               uint32_t(re & 0xFF) << 24);
}

// Falls back to one thread without an engine or settings, so callers can pass a null engine.
int LmvEngineThreads(const LMVENGINE* engine)
{
    return (engine && engine->pSettings) ? engine->pSettings->iThreadCount : 1;
}

namespace {

// Each step has its own code for a cancelled analysis. ApplySingleLayer tests for these same four
// values and then leaves the step and its status alone, so they must change together.
void SetCancelled(LMVPROFILE* p)
{
    p->iCoreStatus = 2;
    p->iNoiseStatus = 3;
    p->iFBStatus = 4;
    p->iRedEyeStatus = 7;
}

// Without a callback nothing is ever cancelled; with one, any non-zero return stops the work.
bool Cancelled(LMVPROGRESSCALLBACK callback, int percent) { return callback && callback(percent) != 0; }

// Copy of the pixels for a blend; NULL when memory runs out.
uint8_t* CopyPixels(const LMVIMAGE* image)
{
    // Negative dimensions count as 0. An empty image still allocates one byte, so that a null
    // result can be read as out of memory alone.
    const size_t bytes = size_t(image->height > 0 ? image->height : 0) * size_t(image->stride > 0 ? image->stride : 0);
    auto* copy = static_cast<uint8_t*>(malloc(bytes ? bytes : 1));
    if (copy && bytes)
        memcpy(copy, image->data, bytes);
    return copy;
}

}  // namespace

// Mixes the untouched input back into the corrected pixels; strength is the percentage of the
// corrected side. At 25 an input of 100 and a corrected 200 give 0.75 * 100 + 0.25 * 200 = 125.
// The buffer must have the layout and stride of the image. Formats without a known layout are left
// as they are.
void LmvBlend(LMVIMAGE* image, const uint8_t* input, int strength)
{
    LmvPixelLayout l;
    if (!LmvLayoutOf(image->format, &l))
        return;
    const float s = float(strength) / 100.0f;
    auto* out = static_cast<uint8_t*>(image->data);
    for (int y = 0; y < image->height; ++y) {
        const size_t row = size_t(y) * size_t(image->stride);
        for (int x = 0; x < image->width; ++x) {
            const size_t at = row + size_t(x) * size_t(l.bytesPerPixel);
            // In every layout the three colour samples come first and the fourth channel last, so
            // the order of red and blue does not matter and the fourth channel keeps its corrected
            // value.
            for (int c = 0; c < 3; ++c) {
                if (l.bytesPerSample == 1) {
                    const float v = (1.0f - s) * float(input[at + c]) + s * float(out[at + c]);
                    // The cast drops the fraction: 150.5 becomes 150. For a strength from 0 to 100
                    // the mix lies between its two inputs, so it fits the sample type.
                    out[at + c] = uint8_t(v);
                } else {
                    uint16_t a, b;
                    // The samples go through memcpy because a byte buffer need not be aligned for
                    // 16-bit access.
                    memcpy(&a, input + at + 2 * c, 2);
                    memcpy(&b, out + at + 2 * c, 2);
                    const uint16_t v = uint16_t((1.0f - s) * float(a) + s * float(b));
                    memcpy(out + at + 2 * c, &v, 2);
                }
            }
        }
    }
}

namespace {

// Merges the results of one or two detectors by precedence. Status 7 needs a 4 from both; a 2 from
// either then gives status 4, and a 3 from either gives 5. Results of 4 and 0 therefore give 0,
// since one detector's 4 is outweighed by the other's success. With a single detector its result
// stands for both.
int NoiseStatusOf(const LMVNBLOCK* block, bool twoDetectors)
{
    if (!block)
        return 4;  // nothing could be analysed
    const int a = NoiseBlockResult(block, 0);
    const int b = twoDetectors ? NoiseBlockResult(block, 1) : a;
    if (a == 4 && b == 4)
        return 7;
    if (a == 2 || b == 2)
        return 4;
    if (a == 3 || b == 3)
        return 5;
    return 0;
}

}  // namespace

// ---- Analysis --------------------------------------------------------------------------------------

namespace {

// PrecalcLMV whose statistics may borrow threads for their kernel run (CalcImageBlobParamLent).
LVIMAGEPARAM* PrecalcLent(LumivantImageTransfer* view, int options, bool tintAnalysis, int faeMode, bool faceClipArt,
                          int threads, const std::function<int()>& moreThreads,
                          const LaterThreads& later = {})
{
    // The faces depend on the image alone: with a thread to spare they are found while the
    // statistics are computed (neither result depends on the other or on the thread count).
    // The thread is its own, not a kept work thread: what the face finder's library keeps for
    // each thread that ran it stays with a kept thread (the export session's peak crept up from
    // photograph to photograph, some 20-50 MiB in 4 rounds, as more kept threads had run it).
    FaeFaces found;
    // While this thread runs it writes to `found` and reads the view, so neither may be touched or
    // go out of scope before the join below.
    std::thread faceThread;
    bool facesAside = false;
    if (faeMode != 0 && threads >= 2) {
        try {
            faceThread = std::thread([view, faeMode, &found] { FindFaeFaces(view, faeMode == 2, &found); });
            facesAside = true;
        } catch (const std::system_error&) {
            // no thread to spare: the faces are found after the statistics
        }
    }
    LUMIVANTIMAGEBLOB* blob = AllocImageBlob(view);
    // facesAside counts as 1 here, which takes the face thread out of the share for the
    // statistics: with 4 threads they get 3. The result is either a block or a small code from 0
    // to 3 in place of a pointer.
    void* result =
        blob ? CalcImageBlobParamLent(blob, options, tintAnalysis ? 1 : 0, nullptr, nullptr, threads - facesAside,
                                      moreThreads, later)
             : nullptr;
    FreeImageBlob(blob);
    // Joined before the result is looked at, because the error path below also releases `found`.
    // Destroying a thread that is still joinable would end the process.
    if (faceThread.joinable())
        faceThread.join();
    const uintptr_t code = reinterpret_cast<uintptr_t>(result);
    // No block will use the faces, so they are released here. The code is passed on in the pointer
    // for Calc to translate into a core status.
    if (!blob || code <= 3) {
        ReleaseFaeFaces(&found);
        return static_cast<LVIMAGEPARAM*>(result);
    }
    auto* block = static_cast<LVIMAGEPARAM*>(result);
    // Faces found aside are used as they are; otherwise they are searched for now, on this thread.
    // With faeMode 0 no thread was started, so that case takes the second branch, which is told
    // that the mode is off.
    if (facesAside)
        FaceAwareExposureOf(block, 0, &found);
    else
        FaceAwareExposure(view, block, faeMode == 2, faeMode == 0);
    PrecalcCorvaneVibDr(view, block);
    // moreThreads blocks until the noise analysis has finished, then returns its thread count.
    // With 4 of its own and 4 lent, the check gets 8. Without a lender it adds 0.
    if (faceClipArt) {
        // The face crop's check has the lent threads too, once they are free.
        const int lent = moreThreads ? moreThreads() : 0;
        LumivantImageTransfer copy = *view;
        detectCartoonInFaceCrop(block, &copy, threads + lent);
    }
    return block;
}

}  // namespace

// The same analysis with no threads to borrow. Callers must check that the returned value is above
// 3 before using it as a pointer, since 0 to 3 are error codes.
LVIMAGEPARAM* PrecalcLMV(LumivantImageTransfer* view, int options, bool tintAnalysis, int faeMode, bool faceClipArt,
                         int threads)
{
    return PrecalcLent(view, options, tintAnalysis, faeMode, faceClipArt, threads, {});
}

// Repackages the view for the vibrance routine without copying pixels. The outcome goes into the
// block, and the return value is 0 whatever happens.
int PrecalcCorvaneVibDr(LumivantImageTransfer* view, LVIMAGEPARAM* block)
{
    LumivantImageData image;
    image.depth = 0;
    image.channels = 3;
    image.width = view->iWidth;
    image.height = view->iHeight;
    image.stride = view->iStride;
    image.step = view->iColumnStep;
    image.red = view->pRed;
    image.green = view->pGreen;
    image.blue = view->pBlue;
    s_pre__calc_vibr_dynr_v7___adpt(&image, nullptr, block);
    return 0;
}

// The face list is reached through the block, so it has to be freed before the block is. Null is
// accepted, but the small error codes of PrecalcLMV are not filtered out and must not be passed
// in.
void ReleaseLMVBlock(LVIMAGEPARAM* block)
{
    if (!block)
        return;
    if (LMVFACEINFO** faces = LvFAEFacesSlot(block)) {
        FreeFaceInfoList(*faces);
        *faces = nullptr;
    }
    FreeImageParam(block);
}

// Returns the reused profile or a new one that the caller has to release. Null means cancelled
// before the first step or out of memory; a later cancel or a failed step still returns the
// profile, with the outcome in its statuses and failure bits.
LMVPROFILE* Calc(LMVIMAGE* image, LMVIMAGE* reduced, LMVENGINE* engine, int mask, int noisePreset, int iso,
                 const char* cameraModel, LMVPROFILE* reuse, LMVPROGRESSCALLBACK callback, int options)
{
    // Asked before anything is allocated or changed, so a reused profile is untouched when this
    // returns null.
    if (Cancelled(callback, 0))
        return nullptr;

    LMVPROFILE* profile = reuse;
    if (profile) {
        // Bits accumulate over calls with the same profile. CoreCorrection later reads the no-tint
        // bit from here, so once set it holds for later analyses too.
        profile->iFeatureMask |= mask;
    } else {
        profile = static_cast<LMVPROFILE*>(calloc(1, sizeof(LMVPROFILE)));
        if (!profile)
            return nullptr;
        profile->pAnalysedSize = static_cast<int32_t*>(calloc(2, sizeof(int32_t)));
        if (!profile->pAnalysedSize) {
            free(profile);
            return nullptr;
        }
        profile->iFeatureMask = mask;
    }
    // The bits describe this call alone, even when the profile still holds blocks from an earlier
    // one.
    profile->iFailureBits = 0;

    // Size checks. An extreme aspect ratio turns off the face-based steps for this analysis only.
    bool extreme = false;
    for (LMVIMAGE* img : {image, reduced}) {
        if (!img)
            continue;
        const int small = img->width < img->height ? img->width : img->height;
        // A side under 32 pixels in either image ends the analysis with all four failure bits set.
        // It also guarantees that the divisions below never have a zero divisor.
        if (small < 32) {
            profile->iCoreStatus = 6;
            profile->iNoiseStatus = 3;
            profile->iFBStatus = 4;
            profile->iRedEyeStatus = 7;
            profile->iFailureBits = 0xF;
            return profile;
        }
        // Integer division, so 2099 x 100 gives 20 and passes while 2100 x 100 gives 21 and counts
        // as extreme. One such image of the two is enough.
        if (img->width / img->height > 20 || img->height / img->width > 20)
            extreme = true;
    }
    // Changes the local mask; the profile keeps the bits the caller asked for.
    if (extreme)
        mask = (mask & ~(LMV_MASK_FB | LMV_MASK_REDEYE)) | LMV_MASK_FAE_OFF;
    const int threads = LmvEngineThreads(engine);

    // Noise.
    profile->iNoiseStatus = 1;
    const bool noiseRuns = (mask & LMV_MASK_NOISE) && image;
    if ((mask & LMV_MASK_NOISE) && !image) {
        profile->iNoiseStatus = 2;
        profile->iFailureBits |= LMV_FAIL_NOISE;
    }
    // The old block goes before the new measurement starts, so the two are never held at the same
    // time.
    if (noiseRuns && profile->pNoise) {
        ReleaseLMVNBLOCK(profile->pNoise);
        profile->pNoise = nullptr;
    }
    const bool twoDetectors = noisePreset == -1;
    char* model = const_cast<char*>(cameraModel);
    // The measurement does not depend on its number of threads: beside the statistics it takes
    // twice its share of the engine's threads (each thread of it keeps rows of the full image: all
    // the work threads raised the session's peak over a 24 MP photograph by some 10-20 MiB).
    auto detectNoise = [=](int workers) {
        // Capped by the number of work threads and at least 1: with 4 workers and 6 work threads
        // the measurement gets min(6, 8) = 6.
        const int measuring = std::max(1, std::min(LmvWorkThreads(), 2 * workers));
        return twoDetectors ? PrecalcNoiseThreaded(image, iso, model, measuring)
                            : PrecalcNoisePresetThreaded(image, noisePreset, iso, model, measuring);
    };
    // Statuses 4 and 5 count as failures; 0 and 7 do not, and LmvStatusWord reports both as 0. On
    // the parallel path this runs after the wait, so the profile is written by the calling thread
    // alone.
    auto keepNoise = [&](LMVNBLOCK* block) {
        profile->pNoise = block;
        profile->iNoiseStatus = NoiseStatusOf(block, twoDetectors);
        if (profile->iNoiseStatus == 4 || profile->iNoiseStatus == 5)
            profile->iFailureBits |= LMV_FAIL_NOISE;
    };
    // Both analyses only read the image and neither depends on the other's result or thread
    // count, so without progress reports (which must come in step order) the noise analysis runs
    // beside the core analysis, the threads split between them.
    const bool coreRuns = (mask & (LMV_MASK_CORE | LMV_MASK_V8_CLIPART | LMV_MASK_SHARPNESS)) != 0;
    // The noise analysis runs on a work thread; the statistics count its share of the engine's
    // threads as theirs once it is done (the face crop's check takes them then).
    int coreThreads = threads;
    // Rounded down, the odd thread going to the statistics: 5 threads split into 2 and 3. The
    // parallel path needs at least 2 threads, so neither side ends up with none.
    const int noiseThreads = threads / 2;
    LMVNBLOCK* asideBlock = nullptr;
    std::promise<void> noiseMeasured;
    // Shared because two callables below each keep a copy of the future, and std::function needs
    // its target to be copyable.
    std::shared_future<void> noiseDone = noiseMeasured.get_future().share();
    // asideBlock is set before the promise, so whoever has waited on the future sees the finished
    // block. Both are captured by reference, which ties the work to this stack frame.
    const auto measureNoise = [&asideBlock, &noiseMeasured, detectNoise, noiseThreads] {
        asideBlock = detectNoise(noiseThreads);
        noiseMeasured.set_value();
    };
    std::unique_ptr<LmvWorkAside<decltype(measureNoise)>> noiseThread;
    if (noiseRuns && coreRuns && !callback && threads >= 2) {
        try {
            noiseThread.reset(new LmvWorkAside<decltype(measureNoise)>(measureNoise));
        } catch (const std::bad_alloc&) {
        }
        // The statistics give up part of their threads once the noise work has really started. If
        // it has not, they keep all of them and the noise analysis runs first, further down.
        if (noiseThread && noiseThread->started())
            coreThreads = threads - noiseThreads;
        else
            noiseThread.reset();  // no thread to spare: one after the other
    }
    const bool noiseAside = noiseThread != nullptr;
    std::function<int()> noiseThreadsWhenFree;
    LaterThreads noiseThreadsLater;
    if (noiseAside) {
        // Waits without limit, then names the number of threads that became free. The face crop's
        // check calls it.
        noiseThreadsWhenFree = [noiseDone, noiseThreads] {
            noiseDone.wait();
            return noiseThreads;
        };
        noiseThreadsLater.count = noiseThreads;
        // The counterpart with a time limit: it says whether the noise threads came free within
        // `ms` milliseconds, so the statistics can go on without them.
        noiseThreadsLater.freeWithin = [noiseDone](int ms) {
            return noiseDone.wait_for(std::chrono::milliseconds(ms)) == std::future_status::ready;
        };
    }
    // With nothing running beside it, the noise analysis gets the full thread count.
    if (noiseRuns && !noiseAside)
        keepNoise(detectNoise(threads));
    // Returning here cannot abandon a running noise analysis: cancelling takes a callback, and
    // with a callback the parallel path is never chosen. The same holds for the later checks.
    if (Cancelled(callback, 25)) {
        SetCancelled(profile);
        return profile;
    }

    // Core statistics.
    profile->iCoreStatus = 1;
    if (mask & (LMV_MASK_CORE | LMV_MASK_V8_CLIPART | LMV_MASK_SHARPNESS)) {
        const bool tintAnalysis = !(mask & LMV_MASK_NO_TINT);
        // Switching the faces off wins over the second mode when both bits are set; an extreme
        // aspect ratio relies on this.
        const int faeMode = (mask & LMV_MASK_FAE_OFF) ? 0 : (mask & LMV_MASK_FAE_SECOND) ? 2 : 1;
        if (profile->pCore) {
            ReleaseLMVBlock(profile->pCore);
            profile->pCore = nullptr;
        }
        if (!image && !reduced) {
            profile->iCoreStatus = 3;
            profile->iFailureBits |= LMV_FAIL_CORE;
        } else {
            LumivantImageTransfer view;
            // A reduced image is preferred and taken pixel for pixel, as the caller has already
            // chosen its size.
            if (reduced) {
                LmvAnalysisView(reduced, 1, &view);
            } else {
                const int larger = image->width > image->height ? image->width : image->height;
                // Keeps the analysed size moderate: a larger side below 2048 is read in full,
                // below 3072 at every second pixel, beyond that at every third. An image of 6000 x
                // 4000 is analysed as 2000 x 1334.
                LmvAnalysisView(image, larger < 2048 ? 1 : larger < 3072 ? 2 : 3, &view);
            }
            // ScaleToAnalysed later divides the width to be corrected by this one, so it must be
            // the size of the view and not of the image.
            profile->pAnalysedSize[0] = view.iWidth;
            profile->pAnalysedSize[1] = view.iHeight;
            int calcOptions = options;
            if (mask & LMV_MASK_V8_CLIPART)
                calcOptions |= 0x80;
            LVIMAGEPARAM* block = PrecalcLent(&view, calcOptions, tintAnalysis, faeMode,
                                              (mask & LMV_MASK_V8_CLIPART) != 0, coreThreads, noiseThreadsWhenFree,
                                              noiseThreadsLater);
            const uintptr_t code = reinterpret_cast<uintptr_t>(block);
            // Values up to 3 are codes and must not be dereferenced: 2 becomes status 5, 3 becomes
            // 7, and 0 and 1 become 4.
            if (code <= 3) {
                profile->iCoreStatus = code == 2 ? 5 : code == 3 ? 7 : 4;
                profile->iFailureBits |= LMV_FAIL_CORE;
            } else {
                profile->iCoreStatus = 0;
                // Measured on the full image even when the statistics came from the reduced one,
                // and skipped when there is no full image. The value is stored inside the block,
                // so it lives as long as the block does.
                if ((mask & LMV_MASK_SHARPNESS) && image) {
                    float sharpness = -1.0f, edge = -1.0f, noise = -1.0f;
                    CalcAutoSharpness(image, &sharpness, &edge, &noise, nullptr, 0);
                    if (float* slot = LvAutoSharpnessSlot(block))
                        *slot = sharpness;
                }
                profile->pCore = block;
            }
        }
    }
    // The wait is needed even if the core analysis failed, because the noise work writes to local
    // variables of this call.
    if (noiseAside) {
        noiseThread->wait();
        keepNoise(asideBlock);
    }
    if (Cancelled(callback, 50)) {
        SetCancelled(profile);
        return profile;
    }

    // Face beautification.
    profile->iFBStatus = 1;
    // An engine without face beautification is no failure: the status stays 1, and a block from an
    // earlier analysis is kept.
    if ((mask & LMV_MASK_FB) && engine && LMV_HasFaceBeautification(engine)) {
        if (!image) {
            profile->iFBStatus = 3;
            profile->iFailureBits |= LMV_FAIL_FB;
        } else {
            if (profile->pFB) {
                ReleaseDOCFBBLOCK(profile->pFB);
                profile->pFB = nullptr;
            }
            LumivantImageAlphaTransfer view;
            LmvAnalysisView(image, 1, &view.image);
            // Formats 2 and 5 differ in the order of red and blue, but both have their fourth
            // channel at byte 3.
            view.pAlpha = (image->format == 2 || image->format == 5) ? static_cast<uint8_t*>(image->data) + 3
                                                                       : nullptr;
            profile->pFB = PrecalcSFB(&view, engine);
            if (!profile->pFB) {
                profile->iFBStatus = 6;
                profile->iFailureBits |= LMV_FAIL_FB;
            } else {
                profile->iFBStatus = SfbBlockStatus(profile->pFB);
                // Statuses 0 and 8 are both accepted without a failure bit.
                if (profile->iFBStatus != 0 && profile->iFBStatus != 8)
                    profile->iFailureBits |= LMV_FAIL_FB;
            }
        }
    }
    if (Cancelled(callback, 75)) {
        SetCancelled(profile);
        return profile;
    }

    // Red eyes.
    profile->iRedEyeStatus = 1;
    if (mask & LMV_MASK_REDEYE) {
        if (profile->pRedEye) {
            ReleaseDOCREBLOCK(profile->pRedEye);
            profile->pRedEye = nullptr;
        }
        if (!image) {
            profile->iRedEyeStatus = 2;
            profile->iFailureBits |= LMV_FAIL_REDEYE;
        } else {
            // One code and one pixel size describe both images in the call below, so the reduced
            // image has to be in the same format as the full one.
            int code = 2, bpp = 3;
            bool swapped = false;
            switch (image->format) {
            case 1: code = 5; break;
            case 2: code = 21; bpp = 4; break;
            case 5:
                // Format 5 is rearranged in place so that it can use the code of format 2. The
                // caller's pixels are changed until the swap back, so no other thread may use them
                // meanwhile; the noise analysis has been waited for by now.
                code = 21;
                bpp = 4;
                ARGB2ABGR(image);
                if (reduced)
                    ARGB2ABGR(reduced);
                swapped = true;
                break;
            default: break;
            }
            profile->pRedEye = PrecalcRedEye(image->width, image->height, image->stride, bpp, image->data,
                                             reduced ? reduced->width : 0, reduced ? reduced->height : 0,
                                             reduced ? reduced->stride : 0, reduced ? reduced->data : nullptr, code);
            // Swapped back before the result is examined, so the caller gets the original order
            // whether the detection succeeded or not.
            if (swapped) {
                ABGR2ARGB(image);
                if (reduced)
                    ABGR2ARGB(reduced);
            }
            if (profile->pRedEye) {
                uint32_t result;
                // The result is the first 32-bit word of the block.
                memcpy(&result, profile->pRedEye, sizeof(result));
                switch (result) {
                case 0: profile->iRedEyeStatus = 0; break;
                case 0x40000001u: profile->iRedEyeStatus = 3; break;
                case 0xC0000001u:
                case 0xC0000002u:
                case 0xC0000003u:
                case 0xC0000004u:
                case 0xC0000005u:
                    // Consecutive error results map to consecutive statuses from 4 up: 0xC0000003
                    // gives 4 + 2 = 6.
                    profile->iRedEyeStatus = 4 + int(result - 0xC0000001u);
                    profile->iFailureBits |= LMV_FAIL_REDEYE;
                    break;
                default: break;
                }
            }
        }
    }
    // The answer is ignored, since nothing is left to cancel.
    if (callback)
        callback(100);
    return profile;
}

// ---- Apply -------------------------------------------------------------------------------------------

int ApplyLMV(LumivantImageTransfer* view, LVIMAGEPARAM* block, float scale, int tint, TINTCORRECTION tintMode,
             float tintScale, int blackEnhancement, int vibrancy, int vibrancyIndex, int* strength, int contrast,
             CONTRASTMODE contrastMode, int contrastAmount, BIASMODE biasMode, float biasScale, int highlightAmount,
             int highlightOn, int sharpen, float sharpenScale, int autoStrength, int useFAE,
             AGGRESSIVENESS aggressiveness, int maxStrength, int infrared, float infraredStrength, int lightDiffusion,
             float lightDiffusionStrength, int dynamicRange, int dcf, DCFMODE dcfMode, float dcfStrength, int threads)
{
    // strength is read and written: with automatic selection the caller gets back the value that
    // was chosen. The flag is then cleared, so that the routine below takes this value instead of
    // choosing again.
    int used = *strength;
    if (autoStrength) {
        used = getAutoStrength(block, useFAE, aggressiveness, tint, tintMode, tintScale, maxStrength);
        autoStrength = 0;
    }
    *strength = used;
    int bias = biasMode;
    float scaleOfBias = biasScale;
    // Automatic bias is resolved to an explicit mode and scale before the correction; any other
    // mode passes through with the scale given.
    if (biasMode == BIAS_AUTO)
        getAutoBias(block, useFAE, aggressiveness, tint, tintMode, tintScale, maxStrength, &bias, &scaleOfBias);
    const int r = _ApplyImageParamMT(view, block, scale, tint, tintMode, tintScale, vibrancy, vibrancyIndex,
                                     autoStrength, aggressiveness, maxStrength, &used, contrast,
                                     float(contrastAmount / 100.0), contrastMode, blackEnhancement, bias,
                                     scaleOfBias, highlightAmount, highlightOn, sharpen, sharpenScale, infrared, 0,
                                     infraredStrength, dcf, dcfMode, dcfStrength, lightDiffusion,
                                     lightDiffusionStrength, dynamicRange, threads);
    // Any failure becomes 4, which the callers store as the core status.
    return r == 0 ? 0 : 4;
}

// Corrects a tile whose top left corner lies at (left, top) of the full image. Strength and bias
// are resolved as in ApplyLMV, from the block of the whole image and not from the tile, so
// neighbouring tiles get the same values.
int ApplyLMVLocal(LumivantImageTransfer* view, LVIMAGEPARAM* block, int left, int top, float scale, int tint,
                  TINTCORRECTION tintMode, float tintScale, int blackEnhancement, int vibrancy, int vibrancyIndex,
                  int* strength, int contrast, CONTRASTMODE contrastMode, int contrastAmount, BIASMODE biasMode,
                  float biasScale, int highlightAmount, int highlightOn, int sharpen, float sharpenScale,
                  int autoStrength, int useFAE, AGGRESSIVENESS aggressiveness, int maxStrength, int infrared,
                  float infraredStrength, int lightDiffusion, float lightDiffusionStrength, int dynamicRange, int dcf,
                  DCFMODE dcfMode, float dcfStrength, int threads)
{
    int used = *strength;
    if (autoStrength) {
        used = getAutoStrength(block, useFAE, aggressiveness, tint, tintMode, tintScale, maxStrength);
        autoStrength = 0;
    }
    *strength = used;
    int bias = biasMode;
    float scaleOfBias = biasScale;
    if (biasMode == BIAS_AUTO)
        getAutoBias(block, useFAE, aggressiveness, tint, tintMode, tintScale, maxStrength, &bias, &scaleOfBias);
    const int curveKind = contrastMode == HIGH_DEFINITION ? 18 : 2;
    // Percent to fraction: 50 becomes 0.5.
    const float amount = float(contrastAmount / 100.0);
    int ok;
    // The 16-bit routine takes no thread count, so `threads` matters for 8-bit tiles alone.
    if (view->iFormat == 1)
        ok = ApplyImageUnifiedParam16(view, nullptr, block, left, top, scale, 1, tint, tintMode, tintScale, vibrancy,
                                      vibrancyIndex, blackEnhancement, autoStrength, aggressiveness, maxStrength,
                                      &used, contrast, amount, sharpen, sharpenScale, infrared, 0, infraredStrength,
                                      dcf, dcfMode, dcfStrength, lightDiffusion, lightDiffusionStrength, curveKind,
                                      bias, scaleOfBias, highlightAmount, highlightOn, dynamicRange, nullptr,
                                      nullptr);
    else
        ok = ApplyImageUnifiedParam8(view, nullptr, block, left, top, scale, 1, tint, tintMode, tintScale, vibrancy,
                                     vibrancyIndex, blackEnhancement, autoStrength, aggressiveness, maxStrength,
                                     &used, contrast, amount, sharpen, sharpenScale, infrared, 0, infraredStrength,
                                     dcf, dcfMode, dcfStrength, lightDiffusion, lightDiffusionStrength, curveKind,
                                     bias, scaleOfBias, highlightAmount, highlightOn, dynamicRange, threads, nullptr,
                                     nullptr);
    // These routines return non-zero on success, the reverse of the one behind ApplyLMV; both ways
    // end as 0 or 4.
    return ok ? 0 : 4;
}

namespace {

// The core correction of one image with the core group of a parameter record.
int CoreCorrection(LMVIMAGE* image, LMVPROFILE* profile, LMVPARAM* param, float scale, int left, int top, bool local,
                   int threads)
{
    LumivantImageTransfer view;
    LmvApplyView(image, &view);
    const LMVCOREPARAM& c = param->core;
    // A profile analysed without tint forces tint removal off, whatever the parameters ask for.
    const int tint = (profile->iFeatureMask & LMV_MASK_NO_TINT) ? 0 : c.bAbnormalTintRemoval;
    int strength = c.iStrength;
    int status;
    if (local)
        status = ApplyLMVLocal(&view, profile->pCore, left, top, scale, tint, c.eTintMode, c.fTintScale,
                               c.iBlackEnhancement, c.bVibrancy, c.iVibrancy, &strength, c.bContrast,
                               c.eContrastMode, c.iContrast, c.eBiasMode, c.fBiasScale, c.iHighlightPreservation,
                               c.bHighlightPreservation, c.bSharpen, c.fSharpenScale,
                               c.bUseAutomaticStrengthSelection, c.bUseFAE, c.eAggressiveness, c.iMaxStrength,
                               c.bInfrared, c.fInfrared, c.bLightDiffusion, c.fLightDiffusion, c.bDynamicRange, c.bDCF,
                               c.eDCFMode, c.fDCF, threads);
    else
        status = ApplyLMV(&view, profile->pCore, scale, tint, c.eTintMode, c.fTintScale, c.iBlackEnhancement,
                          c.bVibrancy, c.iVibrancy, &strength, c.bContrast, c.eContrastMode, c.iContrast,
                          c.eBiasMode, c.fBiasScale, c.iHighlightPreservation, c.bHighlightPreservation, c.bSharpen,
                          c.fSharpenScale, c.bUseAutomaticStrengthSelection, c.bUseFAE, c.eAggressiveness,
                          c.iMaxStrength, c.bInfrared, c.fInfrared, c.bLightDiffusion, c.fLightDiffusion,
                          c.bDynamicRange, c.bDCF, c.eDCFMode, c.fDCF, threads);
    // Writes the strength used back into the caller's record, so the record changes under
    // automatic selection and must not be shared between concurrent calls.
    param->core.iStrength = strength;
    return status;
}

// Ratio of the width being corrected to the width that was analysed: 6000 over 2000 gives 3. With
// no recorded size it is 1.
float ScaleToAnalysed(const LMVPROFILE* profile, int width)
{
    const int analysed = profile->pAnalysedSize ? profile->pAnalysedSize[0] : 0;
    return analysed > 0 ? float(width) / float(analysed) : 1.0f;
}

}  // namespace

// One layer at full strength, so no copy for blending is made. The last two arguments are not
// read, and noise removal takes the preset route.
int Apply(LMVIMAGE* image, LMVENGINE* engine, LMVPROFILE* profile, LMVPARAM* param, LMVPROGRESSCALLBACK callback,
          bool, int)
{
    return ApplySingleLayer(image, engine, profile, param, callback, true, 100, 0, 1);
}

// Removes noise, applies the core correction and then blends the result with the input, all in
// place. Returns an error code or the packed statuses. After a cancel the image keeps the changes
// made so far, without the blend.
int ApplySingleLayer(LMVIMAGE* image, LMVENGINE* engine, LMVPROFILE* profile, LMVPARAM* param,
                     LMVPROGRESSCALLBACK callback, bool presetNoise, int strength, int layerIndex, int layerCount)
{
    if (!profile)
        return LMV_ERR_NO_PROFILE;
    if (!engine)
        return LMV_ERR_NO_ENGINE;
    if (!param)
        return LMV_ERR_NO_PARAM;
    if (layerCount < 1)
        layerCount = 1;
    // Each layer gets an equal part of the 100 percent, in steps of a quarter. The second of two
    // layers has a step of 12 and reports 51, 63, 75 and 87, then 100.
    const int step = 25 / layerCount;
    int progress = layerIndex * 100 / layerCount + 1;
    const int last = (layerIndex + 1) * 100 / layerCount;
    const int threads = LmvEngineThreads(engine);

    if (Cancelled(callback, progress))
        return LMV_ERR_CANCELLED;

    uint8_t* input = nullptr;
    // The copy has to be taken before noise removal, as the blend weighs both corrections against
    // the untouched pixels.
    if (strength < 100) {
        input = CopyPixels(image);
        if (!input) {
            // Without the input pixels no blend is possible: correct nothing rather than at full strength.
            profile->iCoreStatus = 4;
            return LmvStatusWord(profile);
        }
    }

    // Status 3 comes from a cancelled analysis or an image that was too small, and is kept for the
    // result. Otherwise the status starts again at 1, so that it tells about this run and not
    // about the analysis.
    if (profile->iNoiseStatus != 3) {
        profile->iNoiseStatus = 1;
        if (param->nr.bEnabled && profile->pNoise) {
            profile->iNoiseStatus =
                presetNoise ? RemoveNoisePreset(image, profile->pNoise, param->nr.iPreset, param->nr.iStrengthOffset,
                                                param->nr.iDetailOffset, threads)
                            : RemoveNoise(image, profile->pNoise, param->nr.iPreset, param->nr.iStrengthOffset,
                                          param->nr.iDetailOffset, threads);
        }
    }
    progress += step;
    if (Cancelled(callback, progress)) {
        free(input);
        return LMV_ERR_CANCELLED;
    }

    // The same rule as for noise, with 2 as the cancelled code. A disabled step or a missing block
    // leaves 1, which the status word shows as 0.
    if (profile->iCoreStatus != 2) {
        profile->iCoreStatus = 1;
        if (param->core.bEnabled && profile->pCore)
            profile->iCoreStatus =
                CoreCorrection(image, profile, param, ScaleToAnalysed(profile, image->width), 0, 0, false, threads);
    }
    progress += step;
    if (Cancelled(callback, progress)) {
        free(input);
        return LMV_ERR_CANCELLED;
    }

    // Freed here, so the cancel checks further down have nothing to release; those above must free
    // the copy themselves.
    if (input) {
        LmvBlend(image, input, strength);
        free(input);
    }

    // No pixels change for faces or red eyes here. A cancelled status is kept and anything else is
    // reset to 1, so an analysis failure of these steps does not reach the returned word.
    if (profile->iFBStatus != 4)
        profile->iFBStatus = 1;
    progress += step;
    if (Cancelled(callback, progress))
        return LMV_ERR_CANCELLED;
    if (profile->iRedEyeStatus != 7)
        profile->iRedEyeStatus = 1;
    if (Cancelled(callback, last))
        return LMV_ERR_CANCELLED;
    return LmvStatusWord(profile);
}

// Applies the core correction alone to one tile, with no noise removal and no progress reports.
// Returns a core status or an error code, not a packed word.
int ApplyLocal(LMVIMAGE* tile, int left, int top, int fullWidth, int, LMVENGINE* engine, LMVPROFILE* profile,
               LMVPARAM* param, int strength)
{
    if (!profile)
        return LMV_ERR_NO_PROFILE;
    if (!engine)
        return LMV_ERR_NO_ENGINE;
    if (!param)
        return LMV_ERR_NO_PARAM;
    // Uses the width of the full image: a 512-pixel tile of a 6000-pixel image analysed at 2000
    // still gets a scale of 3, the same as its neighbours.
    const float scale = ScaleToAnalysed(profile, fullWidth);
    uint8_t* input = nullptr;
    if (strength < 100) {
        input = CopyPixels(tile);
        // Leaves before anything has changed, with the code of a failed core correction.
        if (!input)
            return 4;
    }
    if (profile->iCoreStatus != 2 && param->core.bEnabled && profile->pCore)
        profile->iCoreStatus =
            CoreCorrection(tile, profile, param, scale, left, top, true, LmvEngineThreads(engine));
    if (input) {
        LmvBlend(tile, input, strength);
        free(input);
    }
    // Status 1, a step that did not run, is reported as success; other statuses, including a
    // cancelled 2, go out as they are.
    return profile->iCoreStatus == 1 ? 0 : profile->iCoreStatus;
}

// Analysis and correction in one call. The enabled parameter groups decide which steps are
// analysed, and the engine and profile live no longer than the call.
int AutoCorrect(LMVIMAGE* image, LMVIMAGE* reduced, LMVPARAM* param, int iso, const char* cameraModel,
                bool faeSecondMode, LMVPROGRESSCALLBACK callback)
{
    if (!param)
        return LMV_ERR_NO_PARAM;
    LMVENGINE* engine = LMV_CreateEngine();
    if (!engine)
        return LMV_ERR_NO_ENGINE;
    int mask = 0;
    if (param->nr.bEnabled) mask |= LMV_MASK_NOISE;
    if (param->core.bEnabled) mask |= LMV_MASK_CORE;
    if (param->fb.bEnabled) mask |= LMV_MASK_FB;
    if (param->re.bEnabled) mask |= LMV_MASK_REDEYE;
    if (!param->core.bAbnormalTintRemoval) mask |= LMV_MASK_NO_TINT;
    if (!param->core.bUseFAE)
        mask |= LMV_MASK_FAE_OFF;
    else if (faeSecondMode)
        mask |= LMV_MASK_FAE_SECOND;

    const int noisePreset = param->nr.bEnabled ? param->nr.iPreset : -1;
    LMVPROFILE* profile =
        Calc(image, reduced, engine, mask, noisePreset, iso, cameraModel, nullptr, callback, 2);
    // A single failure bit stops the run before any pixel is changed, and the statuses tell which
    // step failed. A cancel during the analysis sets no bit, so Apply is still called, but its
    // noise and core steps see their cancelled codes and do nothing.
    int result;
    if (!profile)
        result = LMV_ERR_NO_PROFILE;  // cancelled before the first step, or out of memory
    else if (profile->iFailureBits != 0)
        result = LmvStatusWord(profile);
    else
        result = Apply(image, engine, profile, param, callback, false, 0);
    // Reached on every path once the engine exists, so early results also have to pass through
    // here.
    LMV_ReleaseProfile(profile);
    LMV_DestroyEngine(engine);
    return result;
}

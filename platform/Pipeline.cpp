/*
 * Corrects the pixels of one layer in place. applyCorrectionToBuffer drives the sequence:
 * preprocessing and input looks, dynamic and engine correction, opacity blend, red eyes, faces,
 * then output looks, colour deltas and finishing. The order matters because each step reads what
 * the one before left in the same buffer. Lookup tables are borrowed from the layer's lutHandles,
 * while folded tables, analyses and pixel copies made here are released here.
 */
#include "Pipeline.h"

#include "Curves.h"
#include "DynamicCorrection.h"
#include "LMVPlatformImpl.h"
#include "LVV7Param.h"
#include "Lut3D.h"
#include "ParametersLV.h"
#include "PixelFormat.h"
#include "PrecalcParams.h"
#include "PsHost.h"
#include "SFB.h"
#include "ScratchBuffer.h"
#include "WorkThreads.h"

#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// iColumnStep is in bytes, so format 1 halves it to get samples: a step of 8 gives 4, which means
// alpha, and a step of 6 gives 3, which means none.
bool alphaByBytesPerPixel(const LumivantImageTransfer& img)
{
    return img.iColumnStep / (img.iFormat == 1 ? 2 : 1) > 3;
}

// Every pixel is looked up on its own: the rows go to the machine's threads without a change in
// the result (a full-size look is otherwise one long serial step).
int applyLut(AVFilterContext* lut, LumivantImageTransfer* img, bool blueFirst, int strength)
{
    return apply_lut_lmv_in_jobs(
        lut, img->pRed, img->iStride, img->iWidth, img->iHeight, img->iFormat == 1 ? 1 : 0, blueFirst ? 1 : 0,
        alphaByBytesPerPixel(*img) ? 1 : 0, LUT3D_INTERPOLATE_TETRAHEDRAL, strength,
        [](Lut3dSliceWorker worker, AVFilterContext* ctx, Lut3dSlice* slice) {
            const int jobs = lmvplatform::jobsFor(slice->height, 64);
            // Several jobs may set this at once, hence the atomic. It only goes from 0 to 1, so
            // one failed job is enough to make the whole lookup report failure. Both failed and
            // slice are used by reference, so inJobs must not return before its last job has
            // ended.
            std::atomic<int> failed{0};
            lmvplatform::inJobs(jobs, [&](int job) {
                if (worker(ctx, slice, job, jobs) != 0)
                    failed = 1;
            });
            return failed.load();
        });
}

struct LookEntry {
    void* lut;
    int strength;
};

// One group of looks: folded into one table and applied once when every table folds,
// otherwise applied one after another.
void applyLookGroup(LumivantImageTransfer* img, const LookEntry* looks, int count)
{
    // Folding touches no pixels. If the context can't be created or one table won't fold, the
    // partial result is dropped and the fallback starts from unchanged pixels.
    AVFilterContext* combined = createLutContext();
    bool allFolded = combined != nullptr;
    for (int i = 0; allFolded && i < count; ++i)
        allFolded = combineWithLutContext(combined, static_cast<AVFilterContext*>(looks[i].lut), looks[i].strength) == 1;
    if (allFolded) {
        // Each look's strength went in while folding, so the folded table itself is applied at
        // 100.
        applyLut(combined, img, false, 100);
    } else {
        for (int i = 0; i < count; ++i)
            applyLut(static_cast<AVFilterContext*>(looks[i].lut), img, false, looks[i].strength);
    }
    // Only the folded table is freed; the tables in looks belong to the LUT cache.
    if (combined)
        deleteLutContext(combined);
}

// Picks the table by sign and passes the magnitude as strength: -30 gives the minus table at 30,
// and 45 the plus table at 45. Zero takes the minus table at strength 0.
LookEntry finishingPair(const ParametersLV& l, int value, LMVLutSlot minus, LMVLutSlot plus)
{
    if (value < 1)
        return {l.lutHandles[minus], -value};
    return {l.lutHandles[plus], value};
}

// A temporary analysis of the working pixels for the dynamic correction.
std::unique_ptr<PrecalcParams> dynamicAnalysis(PrecalcParams* precalc, LumivantImageTransfer* img, void* filterRecord,
                                               bool runAnalysis)
{
    auto tmp = std::make_unique<PrecalcParams>(precalc->getPlatform());
    // The analysis keeps no dynamic-analysis engine of its own: none is supplied in this suite.
    tmp->precalculateParams(img, img, nullptr, -1, "", false, filterRecord, runAnalysis, false, false, false, false,
                            false, false, 0, nullptr, 0, "", nullptr);
    return tmp;
}

}  // namespace

// Runs the engine on the image with the profile held by precalc. *strength is written only when
// the engine succeeds and autoStrength is set; otherwise the caller's value stays.
bool DoLumivant(ParametersLV layer, LumivantImageTransfer* image, PrecalcParams* precalc, void*, bool autoStrength,
                int* strength, bool blueFirst, bool)
{
    if (!precalc || !precalc->getLMVProfile() || !image)
        return false;
    LMVPlatformImpl* platform = precalc->getPlatform();
    if (!platform || !platform->LMV_Apply)
        return false;
    LMVIMAGE img{};
    img.width = image->iWidth;
    img.height = image->iHeight;
    img.stride = image->iStride;
    img.format = static_cast<LMVPIXELFORMAT>(getLVFmt(image, blueFirst));
    img.data = image->pRed;
    LMVPARAM param;
    setLVV7Param(&param, &layer);
    // These two switches must be cleared after setLVV7Param has filled param from the layer, or
    // the layer's own settings would come back.
    param.core.bLocalContrast = 0;
    param.core.bSharpen = 0;
    const int result =
        platform->LMV_Apply(&img, platform->getLMV_Engine(), precalc->getLMVProfile(), &param, nullptr, 100, nullptr);
    if (result == 0 && autoStrength && strength)
        *strength = param.core.iStrength;
    return result == 0;
}

// Returns false when detection has not been run, but true when it ran and found nothing, since
// there is then nothing to correct.
bool DoRedEye(PrecalcParams* precalc, LumivantImageTransfer* image, bool blueFirst)
{
    if (!precalc || !image || !precalc->redeyeDetected())
        return false;
    RE_IMAGE record;
    fillReImage(&record, image, blueFirst);
    RE_LIST* list = precalc->getReList();
    // The list is circular: a head that points to itself means it is empty.
    if (list->next == list)
        return true;
    LMVPlatformImpl* platform = precalc->getPlatform();
    if (!platform)
        return false;
    // The second call undoes this swap. It runs before the result is looked at, so the caller gets
    // its channel order back even when the correction fails.
    swapRBinBGRA16(image, blueFirst);
    const uint32_t result = platform->fnReCorrectRegions(&record, list, nullptr, nullptr, 0);
    swapRBinBGRA16(image, blueFirst);
    return result == 0;
}

bool DoSFB(const ParametersLV& layer, LumivantImageTransfer* image, bool bgr, bool useAnalysedConfigs,
           bool relativeToAnalysis, PrecalcParams* precalc)
{
    return SFB_Process(layer, image, bgr, useAnalysedConfigs, relativeToAnalysis, precalc);
}

bool DoLUT(void* lut, LumivantImageTransfer* image, bool blueFirst, int strength)
{
    if (!image)
        return false;
    return applyLut(static_cast<AVFilterContext*>(lut), image, blueFirst, strength) == 0;
}

// combineWithLutContext reports success as 1, whereas applyLut reports it as 0.
bool CombineLuts(void* into, void* lut, int strength)
{
    return combineWithLutContext(static_cast<AVFilterContext*>(into), static_cast<AVFilterContext*>(lut), strength) == 1;
}

// Deltas are in 8-bit units. A format other than 0 or 1 leaves the pixels alone, and swap
// exchanges the red and blue deltas to suit blue-first pixels.
void DoDeltaCorrection(LumivantImageTransfer* image, int dR, int dG, int dB, bool swap)
{
    if (!image || !image->pRed || (dR == 0 && dG == 0 && dB == 0))
        return;
    int d[3] = {dR, dG, dB};
    if (swap)
        std::swap(d[0], d[2]);
    const int W = image->iWidth, H = image->iHeight;
    if (image->iFormat == 0) {
        // The step counts samples per pixel. A fourth sample is stepped over and never changed.
        const int step = image->iColumnStep > 3 ? 4 : 3;
        for (int y = 0; y < H; ++y) {
            uint8_t* p = image->pRed + size_t(y) * image->iStride;
            for (int x = 0; x < W; ++x, p += step)
                for (int c = 0; c < 3; ++c)
                    p[c] = uint8_t(std::clamp(int(p[c]) + d[c], 0, 255));
        }
    } else if (image->iFormat == 1) {
        // Here p moves in 16-bit samples while iColumnStep is in bytes: 8 bytes make a step of 4,
        // 6 bytes a step of 3.
        const int step = image->iColumnStep >= 7 ? 4 : 3;
        for (int y = 0; y < H; ++y) {
            auto* p = reinterpret_cast<uint16_t*>(image->pRed + size_t(y) * image->iStride);
            // Scaling by 256 keeps the shift the same size as in 8 bits: a delta of 10 adds 2560.
            // The sum is formed in int and clamped, so 65000 + 2560 ends at 65535 instead of
            // wrapping round.
            for (int x = 0; x < W; ++x, p += step)
                for (int c = 0; c < 3; ++c)
                    p[c] = uint16_t(std::clamp(int(p[c]) + d[c] * 256, 0, 65535));
        }
    }
}

// Writes height * stride bytes, row padding included, and puts the geometry in the name because
// the raw data has no header. Path "a" and tag "in" with 640x480 and stride 2560 give
// "a_in_640x480_stride_2560.raw".
void dump_data(const char* path, void* data, const char* tag, int width, int height, int stride)
{
    char name[4096];
    snprintf(name, sizeof name, "%s_%s_%dx%d_stride_%d.raw", path, tag, width, height, stride);
    FILE* f = fopen(name, "wb");
    if (!f) {
        printf("ERR: File not found: %s\n", path);
        return;
    }
    // A debugging dump: nothing of the user's depends on it.
    (void)fwrite(data, 1, size_t(height) * size_t(stride), f);
    (void)fclose(f);
}

// Returns false only when the callback cancelled; a null layer or null pixels count as nothing to
// do and give true. Failures of single steps are not passed on. image is a copy of the descriptor,
// but its pointers lead to the caller's pixels. before, when given, holds the uncorrected pixels
// in the same layout as image and saves making a copy.
bool applyCorrectionToBuffer(LumivantImageTransfer image, void* before, ParametersLV* layer, PrecalcParams* precalc,
                             LMVDetector* detector, int, const char*, void* filterRecord, int base, int total,
                             LMVProgressCallback callback, void* userData)
{
    if (!layer || !image.pRed)
        return true;
    ParametersLV& l = *layer;
    bool cancelled = false;
    // Inside the host, progress goes to its progress procedure, which is never asked whether to
    // stop; elsewhere the callback may cancel.
    auto* host = static_cast<pshost::FilterRecord*>(filterRecord);
    // Reports step k as base + k of total. The callback is first asked at step 2, and a non-zero
    // answer sets cancelled, which is never cleared, so the later correction steps are passed
    // over.
    auto report = [&](int k) {
        if (host) {
            if (host->progressProc)
                host->progressProc(base + k, total);
            return;
        }
        if (callback && k >= 2 && callback(base + k, total, userData))
            cancelled = true;
    };
    const int opacity = l.lvOpacity;
    // An opacity below 1 switches off red eyes and the engine's correction, but not the faces.
    const bool doRedEyes = l.redeye != 0 && opacity >= 1;
    const bool doCore = l.doLV() && opacity >= 1;
    const bool doFaces = l.doFB();
    const bool is16 = image.iFormat == 1;
    const bool alphaBpp = alphaByBytesPerPixel(image);
    const size_t bytes = size_t(image.iHeight) * size_t(image.iStride);

    // 1. A copy of the uncorrected pixels for the opacity blend.
    std::unique_ptr<pshost::ScratchBuffer> copy;
    // Only 1 to 99 needs a blend. The copy has to be taken before the first step that changes
    // pixels, since the blend also weakens preprocessing and input looks.
    if (!before && opacity >= 1 && opacity <= 99) {
        copy = std::make_unique<pshost::ScratchBuffer>(host, bytes);
        if (*copy) {
            std::memcpy(copy->data(), image.pRed, bytes);
        } else {
            // Without the uncorrected pixels the layer is applied at full strength.
            qWarning("No memory for a copy of %zu bytes%s: the layer's opacity is not applied", bytes,
                     copy->fromHost() ? " from the host" : "");
            copy.reset();
        }
    }
    report(1);

    if (!cancelled && l.bPreprocessEV)
        applyEV(image.pRed, image.iStride, image.iWidth, image.iHeight, is16, false, alphaBpp, l.iPreprocessEV);
    if (!cancelled) {
        const LookEntry in[] = {{l.lutHandles[LUT_SLOT_NEUTRAL_DENSITY], l.iNeutralDensity},
                                {l.lutHandles[LUT_SLOT_INPUT], l.iInLUTstrength},
                                {l.lutHandles[LUT_SLOT_SKY], l.iBuiltinInLutSky},
                                {l.lutHandles[LUT_SLOT_FOLIAGE_GREEN], l.iBuiltinInLutFoliageGreen},
                                {l.lutHandles[LUT_SLOT_FOLIAGE_BROWN], l.iBuiltinInLutFoliageBrown}};
        // When the tables don't fold, they are applied in the order listed above.
        applyLookGroup(&image, in, 5);
    }
    report(2);

    // 2. Dynamic correction around the engine's correction, and the correction itself.
    const int mode = l.iDynamicLMVStackMode;
    std::unique_ptr<PrecalcParams> corrected;
    // Modes 1 and 3 run the dynamic correction before the engine, mode 2 after it. The inner scope
    // frees the first analysis before mode 3 makes another.
    if (!cancelled && l.bDynamic && (mode == 1 || mode == 3) && precalc) {
        {
            auto tmp = dynamicAnalysis(precalc, &image, filterRecord, false);
            DoDynamic(&image, tmp.get(), l.iDynamic, false, l.iDynamicWB);
        }
        // The dynamic correction has changed the pixels, so in mode 3 the engine gets a fresh
        // analysis of them. Mode 1 keeps the caller's precalc.
        if (mode == 3)
            corrected = dynamicAnalysis(precalc, &image, filterRecord, true);
    }
    if (!cancelled && doCore) {
        // With both switches on, DoLumivant replaces strength with the value the engine left in
        // its parameters, and detector hands it on to the caller.
        const bool autoStrength = l.exposureOn && l.ASSOn;
        int strength = (!l.ASSOn && l.exposureOn) ? l.strength : 0;
        DoLumivant(ParametersLV(&l), &image, corrected ? corrected.get() : precalc, nullptr, autoStrength, &strength,
                   false, false);
        if (detector && autoStrength) {
            detector->bAutoExposureDone = true;
            detector->nAutoexposure = strength;
        }
    }
    // Only the engine call needs this analysis, so it is not held through the later steps.
    corrected.reset();
    if (!cancelled && l.bDynamic && mode == 2 && precalc) {
        auto tmp = dynamicAnalysis(precalc, &image, filterRecord, true);
        DoDynamic(&image, tmp.get(), l.iDynamic, false, l.iDynamicWB);
    }
    report(3);

    // 3. Opacity.
    if (!cancelled && opacity >= 1 && opacity <= 99 && (before || copy)) {
        // Describes the uncorrected pixels with the geometry of image. Only the channel pointers
        // change, one sample apart: 0, 2 and 4 bytes in 16-bit data, 0, 1 and 2 otherwise.
        LumivantImageTransfer old = image;
        uint8_t* p = before ? static_cast<uint8_t*>(before) : copy->data();
        const int sample = is16 ? 2 : 1;
        old.pRed = p;
        old.pGreen = p + sample;
        old.pBlue = p + 2 * sample;
        DoBlend(&old, &image, opacity, nullptr, false);
    }
    // Frees the full-size copy before the red-eye and face steps start.
    copy.reset();
    report(4);

    // Red eyes and faces come after the blend, so the layer's opacity doesn't weaken them.
    if (!cancelled && doRedEyes)
        DoRedEye(precalc, &image, false);
    report(5);
    if (!cancelled && doFaces && precalc)
        SFB_Process(ParametersLV(&l), &image, false, true, true, precalc);
    report(6);
    // The last point at which a cancel takes effect; from here on the work runs to its end. After
    // a cancel the buffer keeps whatever the finished steps wrote, as nothing is rolled back.
    if (cancelled)
        return false;

    // 4. After the faces: output looks, colour deltas, finishing curves and finishing looks.
    const LookEntry out[] = {{l.lutHandles[LUT_SLOT_VIBRANCY], l.iBuiltinOutLutVibrancy},
                             {l.lutHandles[LUT_SLOT_OUTPUT], l.iOutLUTstrength}};
    applyLookGroup(&image, out, 2);
    DoDeltaCorrection(&image, l.iDeltaR, l.iDeltaG, l.iDeltaB, false);
    if (l.bFinishExposure || l.bFinishContrast || l.bFinishShadows || l.bFinishBlacks || l.bFinishWhites ||
        l.bFinishHighlights || l.bFinishPositiveContrast) {
        // The curves take their values from the record form of the layer. One call covers all
        // seven controls, and a control that is switched off passes 0.
        LMVParams p;
        l.ToLMVParams(&p);
        applyFinishingCurves(image.pRed, image.iStride, image.iWidth, image.iHeight, is16, false, alphaBpp,
                             p.bFinishExposure ? p.iFinishExposure : 0, p.bFinishContrast ? p.iFinishContrast : 0,
                             p.bFinishShadows ? p.iFinishShadows : 0, p.bFinishBlacks ? p.iFinishBlacks : 0,
                             p.bFinishWhites ? p.iFinishWhites : 0, p.bFinishHighlights ? p.iFinishHighlights : 0,
                             p.bFinishPositiveContrast ? p.iFinishPositiveContrast : 0);
    }
    // Four signed values each choose one table of their pair, so the group always has four
    // entries.
    const LookEntry finishing[] = {
        finishingPair(l, l.iFinishSaturation, LUT_SLOT_SATURATION_MINUS, LUT_SLOT_SATURATION_PLUS),
        finishingPair(l, l.iFinishTemp, LUT_SLOT_TEMP_MINUS, LUT_SLOT_TEMP_PLUS),
        finishingPair(l, l.iFinishTint, LUT_SLOT_TINT_MINUS, LUT_SLOT_TINT_PLUS),
        finishingPair(l, l.iFinishVibrancy, LUT_SLOT_VIBRANCE_MINUS, LUT_SLOT_VIBRANCE_PLUS)};
    applyLookGroup(&image, finishing, 4);
    return true;
}

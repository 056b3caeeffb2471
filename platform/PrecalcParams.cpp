/*
 * Analyses one image and keeps what was found for later queries: noise, tint, cartoon, faces and
 * red eyes. precalculateParams first records a key of its inputs, then analyse runs the engine on
 * the calling thread, with the face analysis and the red-eye detection on threads beside it where
 * they cannot disturb each other. Those threads are joined before analyse returns, and their
 * results are kept or dropped according to how the engine fared. madeFrom then tells whether the
 * kept results belong to a given input, and the fingerprint ties stored faces to the image they
 * came from.
 */
#include "PrecalcParams.h"

#include "LMVPlatformImpl.h"
#include "PixelFormat.h"
#include "SFB.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>
#include <type_traits>

PrecalcParams::PrecalcParams(LMVPlatformImpl* owner) : platform(owner) {}

// The platform is called here to release the profile and the eye lists, so it must outlive this
// object.
PrecalcParams::~PrecalcParams()
{
    if (profile && platform && platform->LMV_ReleaseProfile)
        platform->LMV_ReleaseProfile(profile);
    profile = nullptr;
    // Until keepIn has run once, the list heads hold no regions of an analysis and are left alone.
    if (reListsInitialised && platform) {
        platform->fnReListEmpty(&reList);
        platform->fnReListEmpty(&tagReList);
    }
    SFB_Free(this);
    // Whatever the face kit still holds when beautification was never asked for (face edits
    // may have made an engine all the same).
    SFB_DestroyFaceSet(this);
    if (sfbEngine)
        sfbEngine->Destroy();
    sfbEngine = nullptr;
    free(sfbFaceConfigs);
    sfbFaceConfigs = nullptr;
    SFB_FreeFullYUV(this);
    free(sfbFaceList);
    releaseFaceRects();
    free(cartoonDescriptors);
    freeDynamic();
}

void PrecalcParams::releaseFaceRects()
{
    // Pointer and count are reset together, so that no reader walks the old count over freed
    // memory.
    free(faceRectsFD);
    faceRectsFD = nullptr;
    faceRectCount = 0;
}

void PrecalcParams::destroyFullYUV() { SFB_FreeFullYUV(this); }

void PrecalcParams::freeDynamic()
{
    // Each slot is cleared after its free, which lets this run again, as the destructor does,
    // without freeing twice.
    for (void*& buffer : dynamicBuffers) {
        free(buffer);
        buffer = nullptr;
    }
}

void* PrecalcParams::getFilterRecord() const
{
    return platform && platform->getUsePSMM() ? filterRecord : nullptr;
}

bool PrecalcParams::noiseDetectedForPreset(int preset) const
{
    // Slot 1 holds the engine's answer for mode 4, slot 0 its answer for mode 0; analyse fills
    // both.
    return (preset == 3 || preset == 4) ? m_noiseDetected[1] : m_noiseDetected[0];
}

// The numbering differs from noiseDetectedForPreset: here only 5 reads slot 1, so a preset of 4
// reads slot 0 here and slot 1 there.
bool PrecalcParams::noiseDetected(int preset) const { return preset == 5 ? m_noiseDetected[1] : m_noiseDetected[0]; }

bool PrecalcParams::tintDetected(int mode) const
{
    // Without a profile, before an analysis or after one that produced none, the answer is false.
    if (!profile || !platform || !platform->LMV_AbnormalTintDetected)
        return false;
    return platform->LMV_AbnormalTintDetected(profile, mode);
}

void PrecalcParams::getCartoonDetection(float* descriptors, float* threshold, float* value, int* version,
                                        bool* detected, bool* monolith) const
{
    // A null descriptors leaves the other outputs untouched. Otherwise it must have room for 90
    // floats, and the remaining pointers are written without a check.
    if (!descriptors)
        return;
    // With no descriptors kept, the numbers are zero but both flags come back true, so callers
    // cannot take a true flag as proof that a detection ran.
    if (cartoonDescriptors) {
        *threshold = cartoonThreshold;
        *value = cartoonValue;
        *version = cartoonVersion;
        *detected = cartoonValue > cartoonThreshold;
        *monolith = cartoonMonolith == 1;
        memcpy(descriptors, cartoonDescriptors, 90 * sizeof(float));
    } else {
        *threshold = 0;
        *value = 0;
        *version = 0;
        *detected = true;
        *monolith = true;
        memset(descriptors, 0, 90 * sizeof(float));
    }
}

// ---- fingerprint ---------------------------------------------------------------------------

void PrecalcParams::calcImageFingerprint(const LumivantImageTransfer* image)
{
    // Holds 64 bits, one for each point of an 8 by 8 grid, set where the point is brighter than
    // the one visited before it. Comparing neighbours instead of storing levels lets the hash
    // survive small changes of brightness.
    unsigned long long h = 0;
    int width = 0, height = 0;
    if (image) {
        width = image->iWidth;
        height = image->iHeight;
    }
    // An image under 9 pixels in either direction keeps a hash of 0; its size still goes into the
    // text.
    if (image && image->pRed && height >= 9) {
        const bool is16 = image->iFormat == 1;
        // A 900 by 450 image is sampled every 100 columns and 50 rows, at columns 0 to 700 and
        // rows 0 to 350, which stays inside the buffer.
        const int rowStep = height / 9, columnStep = width / 9;
        unsigned previous = 0;
        for (int k = 0; k < 8; ++k) {
            if (width < 9)
                break;
            const uint8_t* row = image->pRed + size_t(k) * size_t(rowStep) * size_t(image->iStride);
            for (int j = 0; j < 8; ++j) {
                const uint8_t* px = row + size_t(j) * size_t(columnStep) * size_t(image->iColumnStep);
                unsigned b;
                if (is16) {
                    uint16_t s[3];
                    memcpy(s, px, sizeof s);
                    // Dividing by 768 is the average of three samples brought down to 8 bits:
                    // three times 65535 gives 255, the same scale as the 8-bit branch.
                    b = (unsigned(s[0]) + s[1] + s[2]) / 768;
                } else {
                    b = (unsigned(px[0]) + px[1] + px[2]) / 3;
                }
                // The previous value is carried from the end of one grid row to the start of the
                // next. The very first point is compared with 0.
                h = h * 2 + (previous < b ? 1 : 0);
                previous = b;
            }
        }
    }
    char text[64];
    // The text is 8 + 8 + 16 = 32 characters, the length parseFingerprint insists on. The hash is
    // padded with spaces, not zeros, and sscanf skips those when reading it back.
    snprintf(text, sizeof text, "%08x%08x%16llx", unsigned(width), unsigned(height), h);
    fingerprint = text;
}

namespace {
bool parseFingerprint(const char* text, unsigned* width, unsigned* height, unsigned long long* hash)
{
    if (!text || strlen(text) != 32)
        return false;
    // Each field is read from its own columns so that a short hash cannot borrow digits.
    char w[9], hgt[9], hash16[17];
    memcpy(w, text, 8);
    w[8] = 0;
    memcpy(hgt, text + 8, 8);
    hgt[8] = 0;
    memcpy(hash16, text + 16, 16);
    hash16[16] = 0;
    char rest;
    // The trailing %c must find nothing. A field such as "12g" would convert two items instead of
    // one and is refused.
    return sscanf(w, "%8x%c", width, &rest) == 1 && sscanf(hgt, "%8x%c", height, &rest) == 1 &&
           sscanf(hash16, "%16llx%c", hash, &rest) == 1;
}
}  // namespace

bool PrecalcParams::compareToImageFingerprint(const char* text) const
{
    unsigned w1, h1, w2, h2;
    unsigned long long a, b;
    // A fingerprint not yet calculated is empty, fails the length test and matches nothing.
    if (!parseFingerprint(text, &w1, &h1, &a) || !parseFingerprint(fingerprint.c_str(), &w2, &h2, &b))
        return false;
    // Sizes must be equal, while the hashes may differ in up to two of their 64 bits: endings 0
    // and 3 match, 0 and 7 do not.
    return w1 == w2 && h1 == h2 && __builtin_popcountll(a ^ b) <= 2;
}

// ---- the analysis --------------------------------------------------------------------------

std::string PrecalcParams::inputKey(const LumivantImageTransfer* image, const LumivantImageTransfer* reImage,
                                    const LumivantImageTransfer* sfbPreview, int isoValue, const char* camera,
                                    bool noFlash, const void* hostRecord, bool runAnalysis, bool noise, bool redEye,
                                    bool sfb, bool faceDetection, bool analyse16, bool bgr, int iCalcValue,
                                    const LMV_FACE* faces, int faceCount, const char* fingerprintText)
{
    // The key is raw bytes meant for comparison within one run of the program. It describes the
    // shape of the buffers, not their contents; madeFrom compares a separate id for the pixels.
    std::string key;
    auto add = [&key](const void* p, size_t n) { key.append(static_cast<const char*>(p), n); };
    auto geometry = [&](const LumivantImageTransfer* t) {
        // A missing image is written as five times -1, which keeps it apart from a real one and
        // the key layout fixed.
        const int32_t g[5] = {t ? t->iWidth : -1, t ? t->iHeight : -1, t ? t->iStride : -1,
                              t ? t->iColumnStep : -1, t ? t->iFormat : -1};
        add(g, sizeof g);
    };
    geometry(image);
    geometry(reImage);
    geometry(sfbPreview);
    const int32_t values[3] = {isoValue, iCalcValue, faces ? faceCount : 0};
    add(values, sizeof values);
    const char flags[9] = {noFlash, hostRecord != nullptr, runAnalysis, noise, redEye, sfb, faceDetection, analyse16,
                           bgr};
    add(flags, sizeof flags);
    // The record's address goes in, not what it holds: a change made inside the same record does
    // not change the key.
    add(&hostRecord, sizeof hostRecord);
    // The face count was written above, so the length of this variable part is already fixed by
    // the key.
    if (faces && faceCount > 0)
        add(faces, sizeof(LMV_FACE) * size_t(faceCount));
    const std::string model = camera ? camera : "", text = fingerprintText ? fingerprintText : "";
    key += model;
    // The zero byte keeps the two texts apart: "ab" with "c" would otherwise give the same key as
    // "a" with "bc".
    key.push_back('\0');
    key += text;
    return key;
}

bool PrecalcParams::madeFrom(const std::string& key, uint64_t id, int* status) const
{
    // An id of 0 means no known input, the state precalculateParams sets before it starts, so
    // results of an unfinished run are never matched. On a mismatch status is not written.
    if (id == 0 || id != m_analysedPixels || key != m_inputKey)
        return false;
    if (status)
        *status = m_analysisStatus;
    return true;
}

int PrecalcParams::precalculateParams(LumivantImageTransfer* image, LumivantImageTransfer* reImage,
                                      LumivantImageTransfer* sfbPreview, int isoValue, const char* camera,
                                      bool noFlash, void* hostRecord, bool runAnalysis, bool noise, bool redEye,
                                      bool sfb, bool faceDetection, bool analyse16, bool bgr, int iCalcValue,
                                      const LMV_FACE* faces, int faceCount, const char* fingerprintText,
                                      void* /*dynamicEngine*/)
{
    // Until the run is over the analysis is of no known input.
    m_analysedPixels = 0;
    m_inputKey = inputKey(image, reImage, sfbPreview, isoValue, camera, noFlash, hostRecord, runAnalysis, noise, redEye,
                          sfb, faceDetection, analyse16, bgr, iCalcValue, faces, faceCount, fingerprintText);
    m_analysisStatus = analyse(image, reImage, sfbPreview, isoValue, camera, noFlash, hostRecord, runAnalysis, noise,
                               redEye, sfb, faceDetection, bgr, iCalcValue, faces, faceCount, fingerprintText);
    return m_analysisStatus;
}

// One analysis's red-eye detection: the eyes of the whole frame (from the reduced copy) and those
// in the reduced copy's own coordinates, into lists of its own until they are kept.
class PrecalcParams::RedEyeRun {
public:
    explicit RedEyeRun(LMVPlatformImpl* platform) : platform_(platform) {}
    ~RedEyeRun()
    {
        // The thread writes into this object, and destroying a std::thread that is still joinable
        // ends the program, so the wait comes before anything else.
        wait();
        if (!kept_ && platform_) {
            platform_->fnReListEmpty(&found_);
            platform_->fnReListEmpty(&tagFound_);
        }
    }
    // A copy would have list heads pointing into the original, and the running thread holds this
    // object's address.
    RedEyeRun(const RedEyeRun&) = delete;
    RedEyeRun& operator=(const RedEyeRun&) = delete;

    // The detection on a thread of its own (at once here when none can be had): like the face
    // analysis's, not a kept work thread, which would keep what the face finder's library holds
    // for each thread that ran it.
    void start(LumivantImageTransfer* image, LumivantImageTransfer* reImage, bool bgr)
    {
        // Set even if the detection ends up running inline, so that analyse only keeps the lists
        // and does not detect a second time.
        ran = true;
        try {
            // Both image pointers are captured as they are: the images must stay alive and
            // unmodified until wait has returned.
            thread_ = std::thread([this, image, reImage, bgr] { detect(image, reImage, bgr); });
        } catch (const std::system_error&) {
            detect(image, reImage, bgr);
        }
    }
    void detect(LumivantImageTransfer* image, LumivantImageTransfer* reImage, bool bgr)
    {
        RE_IMAGE full, reduced;
        fillReImage(&full, image, bgr);
        fillReImage(&reduced, reImage, bgr);
        // The same reduced pixels are searched twice. Here the frame is the full image's size, for
        // found_; before the second pass it becomes the reduced copy's own size, for tagFound_.
        reduced.frameWidth = image->iWidth;
        reduced.frameHeight = image->iHeight;
        const RE_EXTRA extra{sizeof(RE_EXTRA), 0, &full};
        // Swapping one buffer twice would undo the swap.
        const bool sameBuffer = image->pRed == reImage->pRed;
        // The pixels are changed for the length of the detection and put back at the end, so
        // nothing else may read them meanwhile. For buffers other than 16-bit blue-first with
        // alpha the call does nothing.
        swapRBinBGRA16(image, bgr);
        if (!sameBuffer)
            swapRBinBGRA16(reImage, bgr);
        platform_->fnReDetectAutoEx(&reduced, &extra, nullptr, nullptr, nullptr, 0x7000000, &found_);
        reduced.frameWidth = reImage->iWidth;
        reduced.frameHeight = reImage->iHeight;
        // Only this second pass sets the status that keepIn looks at.
        status_ = platform_->fnReDetectAutoEx(&reduced, &extra, nullptr, nullptr, nullptr, 0x7000000, &tagFound_);
        tagWidth_ = reImage->iWidth;
        swapRBinBGRA16(image, bgr);
        if (!sameBuffer)
            swapRBinBGRA16(reImage, bgr);
    }
    // The lists become the analysis's, in place of those of before.
    void keepIn(PrecalcParams& p)
    {
        wait();
        // The old regions have to go first, because moveList overwrites the heads and would lose
        // them.
        if (p.reListsInitialised) {
            platform_->fnReListEmpty(&p.reList);
            platform_->fnReListEmpty(&p.tagReList);
        }
        moveList(found_, p.reList);
        moveList(tagFound_, p.tagReList);
        p.reListsInitialised = true;
        p.reTagWidth = tagWidth_;
        // The flag is only raised here; analyse clears it at the start of a run that asks for red
        // eyes.
        if (status_ == 0)
            p.m_redeyeDetected = true;
        kept_ = true;
    }
    bool ran = false;  // started beside the analysis

private:
    void wait()
    {
        if (thread_.joinable())
            thread_.join();
    }
    // The regions of `from` (a list head) linked into `to`, `from` left empty.
    static void moveList(RE_LIST& from, RE_LIST& to)
    {
        // In these circular lists an empty head points to itself. Copying its pointers would leave
        // the new head pointing at the old one.
        if (from.next == &from) {
            to.next = to.prev = &to;
            return;
        }
        to.next = from.next;
        to.prev = from.prev;
        // The first and last regions still point back at the old head and must be tied to the new
        // one, since the old head goes away with this object.
        to.next->prev = &to;
        to.prev->next = &to;
        from.next = from.prev = &from;
    }
    LMVPlatformImpl* platform_;
    RE_LIST found_{&found_, &found_};
    RE_LIST tagFound_{&tagFound_, &tagFound_};
    // Nonzero from the start, so a detection that never ran is not taken for a success.
    uint32_t status_ = 1;
    int tagWidth_ = 0;
    bool kept_ = false;
    std::thread thread_;
};

int PrecalcParams::analyse(LumivantImageTransfer* image, LumivantImageTransfer* reImage,
                           LumivantImageTransfer* sfbPreview, int isoValue, const char* camera, bool noFlash,
                           void* hostRecord, bool runAnalysis, bool noise, bool redEye, bool sfb, bool faceDetection,
                           bool bgr, int iCalcValue, const LMV_FACE* faces, int faceCount,
                           const char* fingerprintText)
{
    // These switches add up over runs: once a feature has been asked for, a later run without it
    // does not turn it off.
    redEyeEnabled |= redEye;
    noiseEnabled |= noise;
    sfbEnabled |= sfb;
    fdEnabled |= faceDetection;
    iso = isoValue;
    cameraModel = camera ? camera : "";
    flashNotFired = noFlash;
    filterRecord = hostRecord;
    imageWidth = image ? image->iWidth : 0;
    imageHeight = image ? image->iHeight : 0;

    calcImageFingerprint(image);
    // Faces passed in are used freely when there is no host record. With one, their fingerprint
    // must match this image, so the fingerprint has to be calculated first.
    const bool facesMatch = !filterRecord || compareToImageFingerprint(fingerprintText);

    // The old profile goes before the new analysis, so a run that fails early leaves none rather
    // than that of another image.
    if (profile && platform && platform->LMV_ReleaseProfile)
        platform->LMV_ReleaseProfile(profile);
    profile = nullptr;
    precalcNoiseWidth = imageWidth;
    // Only the answers being asked for again are reset; a run without noise or red eyes keeps the
    // earlier ones.
    if (noise)
        m_noiseDetected[0] = m_noiseDetected[1] = false;
    if (redEye)
        m_redeyeDetected = false;
    if (sfb) {
        // The face state is emptied before the face thread can start filling it.
        SFB_Free(this);
        releaseFaceRects();
    }

    LMVIMAGE lmvImage{};
    if (image) {
        lmvImage.width = image->iWidth;
        lmvImage.height = image->iHeight;
        lmvImage.stride = image->iStride;
        // 16-bit buffers are described to the engine as red first, whatever bgr says; only 8-bit
        // ones follow it.
        lmvImage.format = LMVPIXELFORMAT(getLVFmt(image, bgr && image->iFormat != 1));
        lmvImage.data = image->pRed;
    }

    // The face analysis reads only the pixels and writes only the face state, and the engine's
    // analysis and the red-eye detection neither read that state nor write the pixels (unless
    // the red-eye step swaps 16-bit samples in place): it runs beside them, and its result is
    // the one it would have had after them. A failed analysis leaves the face state as the
    // failure always did: freed.
    const bool facesAside = sfb && image && !(redEye && !flashNotFired && bgr && image->iFormat == 1);
    // The face analysis may change this value while the engine is still working, so a failure
    // needs the old one to put back.
    const int longSideBefore = sfbAnalysisLongSide;
    auto analyseFaces = [this, image, sfbPreview, bgr, faces, faceCount, facesMatch] {
        SFB_InitAnalyze(image, sfbPreview, true, bgr, fdEnabled, this, facesMatch ? faces : nullptr,
                        facesMatch ? faceCount : 0);
    };
    struct Aside {
        std::thread thread;
        bool ran = false;
        void join()
        {
            if (thread.joinable())
                thread.join();
        }
        // Joining in the destructor covers every way out of analyse, exceptions included; a thread
        // left joinable would end the program.
        ~Aside() { join(); }
    } aside;
    if (facesAside) {
        try {
            aside.thread = std::thread(analyseFaces);
            aside.ran = true;
        } catch (const std::system_error&) {
            // No thread to be had: the faces are analysed after the rest, as before.
        }
    }
    // The red-eye detection reads the two images only (unless it swaps 16-bit samples in place)
    // and writes only its lists: it runs beside the engine's analysis into lists of its own, kept
    // once the analysis has succeeded (a failed one leaves the lists of before, as when the
    // detection came after it).
    const bool redEyeRuns = redEye && !flashNotFired && platform && image && reImage;
    RedEyeRun redEyes(platform);
    // Without an engine analysis there is nothing to run beside, and blue-first 16-bit pixels may
    // be swapped in place, so both cases wait for the direct detection further down.
    if (redEyeRuns && runAnalysis && !(bgr && image->iFormat == 1))
        redEyes.start(image, reImage, bgr);
    // Every failure after the threads start must return through here. The join comes before
    // SFB_Free, because the face thread may still be writing what is freed. Red-eye lists need no
    // step: the destructor of redEyes waits and empties them.
    auto failed = [&](int code) {
        aside.join();
        if (aside.ran) {
            SFB_Free(this);
            sfbAnalysisLongSide = longSideBefore;
        }
        return code;
    };

    if (runAnalysis) {
        // An engine without its analysis cannot analyse: that is a failure, not an empty success.
        if (!platform || !platform->LMV_Calc || !image)
            return failed(-1);
        const std::string model = cameraModel;  // a terminated copy for the engine
        // Asking for noise adds one bit, 2, to the flags. The profile returned is owned by this
        // object until the next run or the destructor.
        profile = platform->LMV_Calc(&lmvImage, nullptr, platform->getLMV_Engine(), noise ? 0x83 : 0x81, iso,
                                     model.c_str(), nullptr, nullptr, iCalcValue);
        if (!profile)
            return failed(-1);
        // When the noise part failed, the engine is not asked and both flags keep the false set
        // above.
        const bool noiseRan = (profile->iFailureBits & LMV_FAIL_NOISE) == 0;
        auto queryNoise = [&] {
            if (noise && noiseRan && platform->LMV_IsNoiseDetected) {
                m_noiseDetected[0] = platform->LMV_IsNoiseDetected(profile, 0);
                m_noiseDetected[1] = platform->LMV_IsNoiseDetected(profile, 4);
            }
        };
        // The status bit and the error code both mark a failed core analysis.
        if ((profile->iFailureBits & LMV_FAIL_CORE) || profile->iCoreStatus != 0) {
            // Core statuses 5 and 7 have return codes of their own and skip the noise query. Any
            // other core failure still records the noise answers before returning -1. The profile
            // stays held in all three cases.
            if (profile->iCoreStatus == 5)
                return failed(-9);
            if (profile->iCoreStatus == 7)
                return failed(-10);
            queryNoise();
            return failed(-1);
        }
        queryNoise();

        const int n = platform->LMV_FAEFaceCount ? platform->LMV_FAEFaceCount(profile) : 0;
        if (n > 0 && platform->LMV_EnumFAEFaceRect) {
            faceRectsFD = static_cast<LMV_FACE_FD*>(calloc(size_t(n), sizeof(LMV_FACE_FD)));
            int filled = 0;
            // The loop stops at n even if the engine lists more faces, and does not start if the
            // allocation failed.
            for (LMVFACEINFO* f = platform->LMV_EnumFAEFaceRect(profile, nullptr); f && faceRectsFD && filled < n;
                 f = platform->LMV_EnumFAEFaceRect(profile, f)) {
                // Rectangles come in the coordinates of the analysed copy. With an image 4000 wide
                // analysed at 1000 the scale is 4, and an edge at 150 becomes 600. The width's
                // ratio serves both directions, and fractions are cut off.
                const double scale = f->iAnalysedWidth > 0 ? double(imageWidth) / f->iAnalysedWidth : 1.0;
                LMV_FACE_FD& out = faceRectsFD[filled++];
                for (int i = 0; i < 4; ++i) {
                    out.face[i] = int32_t(f->face[i] * scale);
                    out.eye1[i] = int32_t(f->eye1[i] * scale);
                    out.eye2[i] = int32_t(f->eye2[i] * scale);
                }
                // A score of exactly 50 leaves the flag unset; 51 sets it.
                out.flag1 = f->iBlinkScore > 50;
                out.flag2 = f->iSmileScore > 50;
            }
            faceRectCount = faceRectsFD ? filled : 0;
        }

        if (platform->LMV_GetCartoonDetectionDescriptors) {
            int count = 0, monolith = 0, version = 0;
            float threshold = 0, value = 0;
            // The first call passes no array and only learns the count. The second fills the array
            // and the fields, and happens only for 90 values, the number getCartoonDetection
            // copies.
            platform->LMV_GetCartoonDetectionDescriptors(profile, nullptr, &count, &threshold, &value, &monolith,
                                                         &version);
            if (count == 90) {
                free(cartoonDescriptors);
                cartoonDescriptors = static_cast<float*>(calloc(90, sizeof(float)));
                if (cartoonDescriptors)
                    platform->LMV_GetCartoonDetectionDescriptors(profile, cartoonDescriptors, &count,
                                                                 &cartoonThreshold, &cartoonValue, &cartoonMonolith,
                                                                 &cartoonVersion);
            }
        }
    }

    // Reached only when the analysis succeeded or was not requested. keepIn waits for the thread
    // itself; a detection not started earlier runs here, when the engine has finished with the
    // pixels.
    if (redEyes.ran)
        redEyes.keepIn(*this);
    else if (redEyeRuns)
    {
        redEyes.detect(image, reImage, bgr);
        redEyes.keepIn(*this);
    }

    aside.join();
    // Faces are analysed here if no thread could be started or if the red-eye step might have
    // swapped the pixels under it.
    if (sfb && image && !aside.ran)
        analyseFaces();
    return 0;
}

// ---- 16-bit helpers ------------------------------------------------------------------------

namespace {
template <typename T>
T* rowAt(T* base, int row, int stride)
{
    // Strides count bytes, so the offset is added to a byte pointer that keeps the const of T.
    // Clearing the lowest bit keeps 16-bit alignment: row 3 at stride 101 starts at 302, not 303.
    auto* bytes = reinterpret_cast<typename std::conditional<std::is_const<T>::value, const uint8_t, uint8_t>::type*>(base);
    return reinterpret_cast<T*>(bytes + ((size_t(row) * size_t(stride)) & ~size_t(1)));
}
}  // namespace

void get8From16(const uint16_t* src16, uint8_t* dst8, int width, int height, int dstStride, int srcStride)
{
    if (!src16 || !dst8)
        return;
    for (int y = 0; y < height; ++y) {
        const uint16_t* s = rowAt(src16, y, srcStride);
        uint8_t* d = dst8 + size_t(y) * size_t(dstStride);
        // Three samples a pixel, tightly packed, on both sides. Only the high byte is kept: 0x12FF
        // becomes 0x12.
        for (int i = 0; i < width * 3; ++i)
            d[i] = uint8_t(s[i] >> 8);
    }
}

void blend8on16ifChanged(uint16_t* dst16, const uint8_t* src8, int width, int height, int srcStride, int dstStride)
{
    if (!src8 || !dst16)
        return;
    for (int y = 0; y < height; ++y) {
        uint16_t* d = rowAt(dst16, y, dstStride);
        const uint8_t* s = src8 + size_t(y) * size_t(srcStride);
        for (int i = 0; i < width * 3; ++i)
            if ((d[i] >> 8) != s[i])
                d[i] = uint16_t(s[i] * 256);
    }
}

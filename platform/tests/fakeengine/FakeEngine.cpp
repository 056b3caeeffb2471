/*
 * Answers the engine's calls from one global configuration instead of looking at pixels. LMV_Calc
 * notes its arguments there and builds a profile with up to four linked faces in a single heap
 * block. The queries after it read the noise, cartoon and face count settings as they stand when
 * asked, so a change made after the analysis still shows. LMV_ReleaseProfile frees the block and
 * takes back the profilesAlive count that LMV_Calc raised.
 */
#include "FakeEngine.h"

#include "LMV.h"

#include <cstdlib>
#include <cstring>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

FAKE_EXPORT FakeEngineConfig fakeEngineConfig;
FakeEngineConfig fakeEngineConfig{};

namespace {
// The profile comes first, so its address is also that of the block: LMV_ReleaseProfile can free
// it and LMV_EnumFAEFaceRect can cast it back to reach the faces.
struct FakeProfile {
    LMVPROFILE profile;
    LMVFACEINFO faces[4];
};
}  // namespace

LMVENGINE* LMV_CreateEngine() { return static_cast<LMVENGINE*>(calloc(1, sizeof(LMVENGINE))); }
void LMV_DestroyEngine(LMVENGINE* engine) { free(engine); }

LMVPROFILE* LMV_Calc(LMVIMAGE* image, LMVIMAGE*, LMVENGINE*, int mask, int iso, const char* model, LMVPROFILE*,
                     LMVPROGRESSCALLBACK, int options)
{
    FakeEngineConfig& c = fakeEngineConfig;
    c.lastMask = mask;
    c.lastIso = iso;
    c.lastOptions = options;
    c.lastFormat = image ? image->format : -1;
    c.lastWidth = image ? image->width : -1;
    strncpy(c.lastModel, model ? model : "(null)", sizeof c.lastModel - 1);
    if (!c.returnProfile)
        return nullptr;
    auto* p = static_cast<FakeProfile*>(calloc(1, sizeof(FakeProfile)));
    p->profile.iFailureBits = c.failureBits;
    p->profile.iCoreStatus = c.coreStatus;
    // A non-null core block marks the profile as analysed; it is never read through.
    p->profile.pCore = reinterpret_cast<LVIMAGEPARAM*>(p);
    // With facesListed 0 and faceCount 6, four faces are linked while LMV_FAEFaceCount answers 6.
    const int listed = c.facesListed ? c.facesListed : c.faceCount;
    const int n = listed < 4 ? listed : 4;
    for (int i = 0; i < n; ++i) {
        LMVFACEINFO& f = p->faces[i];
        // Face 0 gets the values 10 to 21 and face 1 gets 30 to 41, so no two rectangles share a
        // number.
        const int32_t base = 10 + 20 * i;
        for (int k = 0; k < 4; ++k) {
            f.face[k] = base + k;
            f.eye1[k] = base + 4 + k;
            f.eye2[k] = base + 8 + k;
        }
        f.iBlinkScore = i == 0 ? 51 : 50;
        f.iSmileScore = i == 0 ? 10 : 90;
        f.iAnalysedWidth = 100;
        f.pNext = i + 1 < n ? &p->faces[i + 1] : nullptr;
    }
    ++c.profilesAlive;
    return &p->profile;
}

void LMV_ReleaseProfile(LMVPROFILE* profile)
{
    if (profile) {
        --fakeEngineConfig.profilesAlive;
        free(profile);
    }
}

bool LMV_IsNoiseDetected(LMVPROFILE* profile, int preset)
{
    return profile && preset >= 0 && preset < 8 && fakeEngineConfig.noise[preset];
}

bool LMV_AbnormalTintDetected(LMVPROFILE* profile, int mode) { return profile && mode == 2; }

int LMV_FAEFaceCount(LMVPROFILE* profile) { return profile ? fakeEngineConfig.faceCount : 0; }

LMVFACEINFO* LMV_EnumFAEFaceRect(LMVPROFILE* profile, LMVFACEINFO* previous)
{
    // A faceCount of 0 hides even the faces that facesListed had linked.
    if (!profile || fakeEngineConfig.faceCount <= 0)
        return nullptr;
    if (previous)
        return previous->pNext;
    return &reinterpret_cast<FakeProfile*>(profile)->faces[0];
}

void LMV_GetCartoonDetectionDescriptors(LMVPROFILE* profile, float* values, int* count, float* threshold, float* score,
                                        int* monolith, int* version)
{
    *count = profile && fakeEngineConfig.cartoon ? 90 : 0;
    // The count is written before this test, so a caller may pass null values to ask for it alone.
    if (!values || *count != 90)
        return;
    for (int i = 0; i < 90; ++i)
        values[i] = float(i) / 2;
    *threshold = 0.25f;
    *score = 0.75f;
    *monolith = 1;
    *version = 1;
}

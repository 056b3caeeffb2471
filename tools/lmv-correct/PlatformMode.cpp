#include "PlatformMode.h"

#include "Environment.h"
#include "LMVPlatform.h"
#include "LMVPlatformImpl.h"
#include "LMVRecords.h"
#include "Preset.h"
#include "PresetFile.h"
#include "PresetGroup.h"
#include "QLMVParams.h"
#include "lmv/PrintableText.h"
#include "FaceDetector.h"
#include "WorkPool.h"

#include <QDir>

#include <cstdio>
#include <cstring>

namespace {

// The save's status when the analysis found the picture flat (the engine's error 5).
constexpr int kFlatPicture = -9;

int fail(const std::string& message)
{
    fprintf(stderr, "lmv-correct: %s\n", lmv::printableText(message).c_str());
    return 1;
}

// Releases the platform object on every way out.
struct PlatformHandle {
    ILMVPlatform* p;
    ~PlatformHandle()
    {
        if (p)
            p->Release();
    }
    // Every platform object is this class; it keeps the reason of its last failure.
    std::string failure() const { return static_cast<LMVPlatformImpl*>(p)->lastFailure(); }
};

// The platform's own messages go to the suite's log, as in the applications; standard error
// carries only this program's one line.
void logToTheLog()
{
    Environment::initApp("Orvalis", "lmv-correct", "");
    // A folder that cannot be made fails the write into it, which says so.
    (void)QDir().mkpath(Environment::lumivantSharedlocation(false));
    Environment::initLogging();
}

// The preset the application and the export session start with, from the same built-in file.
struct StartingPreset {
    QList<PresetGroup*> groups = PresetFile::fromFile(QStringLiteral(":/presets/corevia.preset"), true, false).groups();
    QSharedPointer<Preset> preset;
    StartingPreset()
    {
        for (PresetGroup* group : groups)
            if (!preset)
                preset = group->preset(QStringLiteral("Zentro '21"), QStringLiteral("en"));
    }
    ~StartingPreset() { qDeleteAll(groups); }
    StartingPreset(const StartingPreset&) = delete;
    StartingPreset& operator=(const StartingPreset&) = delete;
};

// The face cascade read on a work thread while the libraries load and the photograph is decoded:
// the analysis's face finders would otherwise wait for it. Waited for on every way out.
struct FaceCascadeRead {
    void* ticket = LmvWorkStart(&FaceCascadeRead::read, nullptr);
    static void* read(void*)
    {
        lmv::facekit::FaceDetector::shared();
        return nullptr;
    }
    ~FaceCascadeRead() { LmvWorkWait(ticket); }
    FaceCascadeRead() = default;
    FaceCascadeRead(const FaceCascadeRead&) = delete;
    FaceCascadeRead& operator=(const FaceCascadeRead&) = delete;
};

}  // namespace

int runThroughPlatform(const std::string& libraryDir, const std::string& input, const std::string& output, bool json)
{
    const FaceCascadeRead faceCascade;
    logToTheLog();
    const std::string work = QDir::tempPath().toStdString();
    PlatformHandle platform{LmvPlatformCreate("lmv-correct", libraryDir.c_str(), work.c_str(), "", false, false)};
    if (!platform.p)
        return fail("cannot create the platform object");
    if (static_cast<LMVPlatformImpl*>(platform.p)->isReleased())
        return fail("cannot open the engine and red-eye libraries in " + libraryDir);
    float scaling = 0;
    if (platform.p->LoadImageFromPath(input.c_str(), nullptr, 1200, &scaling, nullptr, nullptr, nullptr) !=
        LMVSTATUS_OK)
        return fail(platform.failure());

    const StartingPreset starting;
    if (!starting.preset)
        return fail("the built-in preset \"Zentro '21\" is missing");
    LMVParamsStack stack{};
    starting.preset->paramsStack()->ToLMVParamsStack(&stack);
    LMVCropSettings crop{false, false, 0.0f, 0.5f, 0.5f, 1.0f, 1.0f};

    // The preview's render is what the JSON reports; the save makes its own from the analysis,
    // so without --json nothing reads it.
    LMVDetector detector{};
    const int preview = json ? platform.p->ApplyCorrection(&stack, &detector, false) : LMVSTATUS_OK;
    // Nothing reads the loaded image after the save: it takes the pixels instead of a copy.
    static_cast<LMVPlatformImpl*>(platform.p)->giveLoadedImageToNextSave();
    // The save dialog's defaults: its JPEG quality, the original's colour space (sRGB where it has none).
    LMVSaveSettings save{};
    save.fJpegQuality = 0.93f;
    save.iColorSpace = 3;
    int saved = platform.p->ProcessImageFromPath(input.c_str(), output.c_str(),
                                                     &stack, false, &save, &crop,
                                                       true, "", nullptr, nullptr, nullptr, 1, 1, nullptr, nullptr,
                                                       nullptr);
    if (saved == kFlatPicture) {
        // A flat picture (one level throughout, or too few for the analysis: a blank page, a
        // uniform grey) has nothing the correction could measure: it is written as it is.
        saved = platform.p->ProcessImageFromPath(input.c_str(), output.c_str(), nullptr, false, &save, nullptr, true,
                                                 "", nullptr, nullptr, nullptr, 1, 1, nullptr, nullptr, nullptr);
        if (saved == LMVSTATUS_OK)
            fprintf(stderr, "lmv-correct: %s\n",
                    lmv::printableText("'" + input + "' is a flat picture, with too few levels to correct; written "
                                       "as it is")
                        .c_str());
    }
    if (saved != LMVSTATUS_OK) {
        const std::string why = platform.failure();
        return fail(why.empty() ? "the save of '" + output + "' failed with code " + std::to_string(saved) : why);
    }
    if (json) {
        std::string fingerprint;
        platform.p->GetImageFingerprint(fingerprint);
        printf("{\"mode\":\"platform\",\"preview_scaling\":%.4f,\"preview_render\":%d,\"noise_detected\":%s,"
               "\"tint_detected\":%s,\"clipart\":%s,\"fingerprint\":\"%s\",\"save\":%d}\n",
               double(scaling), preview, detector.bNoiseDetected ? "true" : "false",
               detector.bTintDetected ? "true" : "false", detector.CartoonDetected ? "true" : "false",
               fingerprint.c_str(), saved);
    }
    return 0;
}

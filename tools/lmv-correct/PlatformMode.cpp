#include "PlatformMode.h"

#include "Environment.h"
#include "LMVParamsDefaults.h"
#include "LMVPlatform.h"
#include "LMVPlatformImpl.h"
#include "LMVRecords.h"
#include "lmv/PrintableText.h"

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
    QDir().mkpath(Environment::lumivantSharedlocation(false));
    Environment::initLogging();
}

}  // namespace

int runThroughPlatform(const std::string& libraryDir, const std::string& input, const std::string& output, bool json)
{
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

    // The application's default correction with every group of settings switched on.
    DefaultCorrectionStack correction;

    LMVDetector detector{};
    const int preview = platform.p->ApplyCorrection(&correction.stack, &detector, false);
    // Nothing reads the loaded image after the save: it takes the pixels instead of a copy.
    static_cast<LMVPlatformImpl*>(platform.p)->giveLoadedImageToNextSave();
    LMVSaveSettings save{};
    save.fJpegQuality = 0.92f;
    int saved = platform.p->ProcessImageFromPath(input.c_str(), output.c_str(),
                                                     &correction.stack, false, &save, &correction.crop,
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

// Both staged engine builds export the interface entry points under their bare names, as the
// platform layer binds them at run time.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

#include "LmvLibraryNames.h"

namespace {

// Loads each of the two staged engine libraries and looks up the entry points by their unmangled
// names, then checks that an internal symbol cannot be found. The list is shared by both
// parameterised runs, so a name added here is required of both builds.
const char* const kEntryPoints[] = {
    "LMV_CreateEngine", "LMV_DestroyEngine", "LMV_SetSingleThreadedEngine", "LMV_Calc", "LMV_Apply",
    "LMV_ApplyLocal", "LMV_AutoCorrect", "LMV_AutoCorrectPreset", "LMV_ReleaseProfile",
    "LMV_HasFaceBeautification", "LMV_FBFaceCount", "LMV_GetFaceInfo", "LMV_AbnormalTintDetected",
    "LMV_FAEFaceCount", "LMV_EnumFAEFaceRect", "LMV_IsNoiseDetected", "LMV_GetVersion", "LMV_SetAddonPath",
    "LMV_ReleaseAddonPath", "_addonPath", "myCallBack", "DupLMVImageTransfer", "DownSampleLMVImageTransfer",
    "FreeLMVImageTransfer", "getPropertiesFromFormat", "ARGB2ABGR", "ABGR2ARGB",
    // parameters, drivers and the older blob interface
    "LMV_SetParam", "LMV_GetRecommendedParam", "uber", "LMV_ApplyStrengthToParam", "Calc", "PrecalcLMV",
    "ReleaseLMVBlock", "PrecalcCorvaneVibDr", "Apply", "ApplySingleLayer", "ApplyLocal", "ApplyLMV",
    "ApplyLMVLocal", "AutoCorrect", "_AllocImageBlob", "_FreeImageBlob", "_FreeImageParam", "_CalcImageBlobParam",
    "_ApplyImageParamMT", "NeedTintCorrection", "_SetFilterRecord", "_CopyTintParam",
};

class Exports : public ::testing::TestWithParam<const char*> {};

TEST_P(Exports, EveryEntryPointIsBound)
{
    const std::string path = std::string(LMV_STAGE_DIR) + "/lib/lumivant/" + GetParam();
    // RTLD_LOCAL keeps one build's symbols from being used to resolve libraries loaded later.
    void* lib = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    // Must end the test on failure: a null handle given to dlsym would not mean this library.
    ASSERT_NE(lib, nullptr) << dlerror();
    // EXPECT rather than ASSERT, so a single run lists all missing names.
    for (const char* name : kEntryPoints)
        EXPECT_NE(dlsym(lib, name), nullptr) << name << " in " << GetParam();
    // Module internals stay hidden.
    EXPECT_EQ(dlsym(lib, "g_FilterRecord"), nullptr);
    dlclose(lib);
}

INSTANTIATE_TEST_SUITE_P(Builds, Exports, ::testing::Values(LMV_ENGINE_LIB_NAME, LMV_ENGINE_AVX_LIB_NAME));

}  // namespace

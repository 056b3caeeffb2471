// The engine library opened at run time as the applications open it, with the entry points the
// command-line programs bind.
#pragma once

#include <string>

#include "LMV.h"

// The folder of the running program.
std::string executableDir();

struct EngineLibrary {
    decltype(&LMV_CreateEngine) CreateEngine = nullptr;
    decltype(&LMV_DestroyEngine) DestroyEngine = nullptr;
    decltype(&LMV_SetSingleThreadedEngine) SetSingleThreadedEngine = nullptr;
    decltype(&LMV_SetParam) SetParam = nullptr;
    decltype(&LMV_Calc) Calc = nullptr;
    decltype(&LMV_Apply) Apply = nullptr;
    decltype(&LMV_ReleaseProfile) ReleaseProfile = nullptr;
    decltype(&LMV_AbnormalTintDetected) AbnormalTintDetected = nullptr;
    decltype(&LMV_IsNoiseDetected) IsNoiseDetected = nullptr;
    decltype(&LMV_FAEFaceCount) FAEFaceCount = nullptr;
    decltype(&LMV_EnumFAEFaceRect) EnumFAEFaceRect = nullptr;
    decltype(&LMV_GetRecommendedParam) GetRecommendedParam = nullptr;

    ~EngineLibrary();
    // Opens <folder>/<engine library> (the AVX2 build when the processor has AVX2, as the
    // applications choose) and binds every entry point; false with a one-line error otherwise.
    // The folder defaults to the installed layout's <exe dir>/../lib/lumivant.
    bool load(std::string& error, const std::string& folder = executableDir() + "/../lib/lumivant");
    std::string path;
    bool avx2 = false;

private:
    void* m_handle = nullptr;
};

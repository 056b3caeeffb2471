// The state the filter plug-in keeps between the host's calls: one set per loaded plug-in, used
// on the host's thread only.
#pragma once

#include "LMVPlatform.h"
#include "LMVRecords.h"
#include "PsHost.h"

#include <cstdint>
#include <memory>
#include <string>

namespace psplugin {

constexpr const char* kProductId = "Lumivant Omnis v3";
constexpr int kPreviewSize = 1200;
constexpr int32_t kParametersHandleSize = 616;  // one LMVParams layer; never filled
constexpr int32_t kDataHandleSize = 64;         // byte 0: the show-window flag
constexpr int kLayerCount = 4;

// The folders of the install: the libraries beside the plug-in, and the user's looks.
struct AutoDirCookie {
    std::string libraryFolder;
    std::string looksFolder;
};

struct Globals {
    pshost::FilterRecord* filterRecord = nullptr;  // the about record for selector 0
    intptr_t* dataHandle = nullptr;                // the host's slot holding the data handle
    int16_t* result = nullptr;
    pshost::BasicSuite* sSPBasic = nullptr;
    uint8_t* data = nullptr;                       // the locked data block, or null
    LMVParamsStack* params = nullptr;
    ILMVPlatform* platform = nullptr;
    // Kept for the life of the loaded plug-in; freed with it when the host unloads it.
    std::unique_ptr<AutoDirCookie> dirs;
};

extern Globals g;

inline pshost::Handle dataHandleOf(const Globals& globals)
{
    return globals.dataHandle ? reinterpret_cast<pshost::Handle>(*globals.dataHandle) : nullptr;
}

inline void setResult(int16_t code)
{
    if (g.result)
        *g.result = code;
}

}  // namespace psplugin

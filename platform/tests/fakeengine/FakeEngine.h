// A stand-in correction engine for the analysis-cache tests: LMV_Calc returns a profile whose
// status, faces, noise and clip-art findings come from the configuration below.
#pragma once

#include <cstdint>

struct FakeEngineConfig {
    bool returnProfile;
    int32_t failureBits;   // the profile's status word
    int32_t coreStatus;    // its error code
    bool noise[8];         // LMV_IsNoiseDetected answers per preset
    int faceCount;         // faces found at an analysed width of 100 pixels
    int facesListed;       // faces the enumeration gives when not 0: an engine whose count and list disagree
    bool cartoon;          // clip-art descriptors offered
    // What the last LMV_Calc received.
    int lastMask, lastIso, lastOptions, lastFormat, lastWidth;
    char lastModel[64];
    int profilesAlive;
};

#define FAKE_ENGINE_CONFIG "fakeEngineConfig"

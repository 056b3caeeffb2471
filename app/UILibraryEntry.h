// The UI library's entries for a host without a Qt event loop of its own: the correction window
// and the about box, each run modally inside the call. Exported under their plain names; hosts
// look them up by name, so the pointer types below are the contract.
#pragma once

#include "LMVPlatform.h"
#include "LMVRecords.h"

extern "C" {

// Runs the correction window on the host's platform object (which holds the image). The window
// edits the stack's layers, masks and crop in place. readBack: the stack holds parameters the host
// replayed (true) or only defaults. The reserved arguments are not read (pass null and 0).
// True when the user applied; false when cancelled or closed, and at once when platform is null.
LMV_PLATFORM_API bool DoUI(const char* productId, void* reserved1, void* reserved2, bool readBack,
                           ILMVPlatform* platform, LMVParamsStack* stack, void* reserved3, int reserved4);

// Shows the about box with the version text; returns when it is closed. Only productId and
// version are read.
LMV_PLATFORM_API bool DoAbout(const char* productId, void* reserved1, void* reserved2, const char* version,
                              void* reserved3, int reserved4, int reserved5, void* reserved6);
}

typedef bool (*DoUIFunction)(const char* productId, void* reserved1, void* reserved2, bool readBack,
                             ILMVPlatform* platform, LMVParamsStack* stack, void* reserved3, int reserved4);
typedef bool (*DoAboutFunction)(const char* productId, void* reserved1, void* reserved2, const char* version,
                                void* reserved3, int reserved4, int reserved5, void* reserved6);

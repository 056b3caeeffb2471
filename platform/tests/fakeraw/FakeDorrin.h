// A stand-in raw library for the bridge tests: it exports the dorrin functions the bridge looks
// up, records every call it receives (one line each) and answers as its configuration says.
// Tests open it by path and reach the configuration and the log with dlsym.
//
// A file whose bytes are a binary PPM ("P6", 8-bit) is developed from its own pixels: it is the
// size of the picture, exposure scales the samples by 2^EV, and the white balance tints them
// (see dorrinDeliverImage). Any other file gets the configured size and the x/y gradient.
// Calls may come from several threads at once (a loader decodes on the pool): the log and the
// files' states are guarded by one lock.
#pragma once

#include <cstdint>

struct FakeDorrinConfig {
    bool initOk;
    bool handlesFile;
    bool openOk;
    bool lensInfo;
    int makeLength;              // 0: "Fakemaker"; else a make text of this many 'M's
    int width, height;           // size of the prepared image
    int finalWidth, finalHeight;
    bool previewOkWhen[2];       // dorrinPreparePreviewImage answers for the flag false / true
    bool thumbnailOkWhen[2];
    bool finalOk;
    bool deliverOk;
    bool wbOn;
    int32_t wbMode, wbTint, wbTemperature;
    int exifCount;               // items served from the built-in table (at most its size)
    const char* model;           // null: "FX-1"
    const char* lens;            // null: "50mm F1.8"
    bool wbFollowsSettings;      // dorrinGetWB reports the white balance the file was developed with
    int orientation;             // 0: the table's orientation (6); else the one served
};

// The symbols the tests look up.
#define FAKE_DORRIN_CONFIG "fakeDorrinConfig"      // FakeDorrinConfig*
#define FAKE_DORRIN_RESET "fakeDorrinReset"        // void(): default configuration, empty log
#define FAKE_DORRIN_LOG "fakeDorrinLog"            // const char*(): the calls so far, '\n' after each
#define FAKE_DORRIN_LIVE_ITEMS "fakeDorrinLiveTexts"  // int(): texts handed out and not yet released

typedef void (*FakeDorrinResetFn)();
typedef const char* (*FakeDorrinLogFn)();
typedef int (*FakeDorrinLiveFn)();

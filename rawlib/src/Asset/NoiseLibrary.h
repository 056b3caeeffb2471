#pragma once
// The noise library as the raw library sees it: its parameter and profile records, the pixel of
// its buffers, and the binding (handle and entry points) kept in the globals. The binding is
// filled at start-up with the engine's own noise module, which is linked in.

#include <cstddef>
#include <cstdint>

struct LMVNParams {
    int iISO;           // -1 unknown, else at most 3200
    int iSensitivity;   // filled by setDefaults; part of the engine cache name
    int iStrength;      // the user's strength
    int iDetail;        // the user's detail
    char* pCameraModel; // local 8-bit text, or null
};
static_assert(sizeof(LMVNParams) == 24, "the noise library reads a 24-byte parameter record");

// Opaque to everything but the library: copied, compared and handed back.
struct LMVNProfile {
    unsigned char bytes[960];
};
static_assert(sizeof(LMVNProfile) == 960, "noise profiles are 960 bytes");

struct LmvNPixel {
    uint16_t red;
    uint16_t green;
    uint16_t blue;
};
static_assert(sizeof(LmvNPixel) == 6, "the library's buffer holds 6 bytes a pixel");

// Pixel-format flags of the library's buffers: 16-bit samples, red first.
constexpr unsigned long kNoiseFlags16 = 25;

namespace NoiseLibraryEntries {
using SetDefaults = void (*)(LMVNParams* params, int preset);
using MeasureProfile = int (*)(LMVNParams* params, unsigned char* pixels, unsigned long flags, int width, int height,
                               int stride, void* progress, void* host, LMVNProfile* out);
using FilterImage = int (*)(LMVNParams* params, int mode, unsigned char* pixels, unsigned long flags, int width,
                            int height, double megapixels, int stride, void* progress, void* host,
                            LMVNProfile* profile);

// Null while the library is not loaded.
void* handle();
SetDefaults setDefaults();
MeasureProfile measureProfile();
FilterImage filterImage();

// Fills a binding with the engine's noise module (the handle is a non-null marker).
void fill(void** handle, void* entries[3]);
} // namespace NoiseLibraryEntries

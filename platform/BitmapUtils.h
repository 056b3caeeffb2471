// Image-file operations of the platform layer: telling raw files from ordinary ones, decoding a
// file into an upright-able RGBA bitmap in sRGB with the metadata the corrections need, turning
// and scaling for an EXIF orientation, and the full-scale save path that corrects a file at full
// size and writes it as TIFF, JPEG, BMP or PNG. Every operation is static; the class keeps no
// state.
#pragma once

#include "ImageIO.h"
#include "LMV.h"
#include "LMVPlatform.h"

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

namespace lmvplatform { class CropSettings; }
class LMVPlatformImpl;
class ParametersLVStack;
class PrecalcParams;
class SaveSettings;

// Interleaved RGBA, 8 or 16 bits a sample (16-bit samples native-endian), rows `stride` apart.
using LmvBitmap = lmv::imageio::Image;

// A source file that a loaded image already holds: its pixels upright as 4-sample 8-bit sRGB,
// decoded from the same file unchanged since, with what the decoder said of it. A save handed
// one takes these pixels instead of decoding the file again.
struct LoadedSource {
    LmvBitmap upright;                   // the save's own copy
    lmv::imageio::SourceInfo info;
    int decodedBits = 0;                 // the file's bits a sample as decoded
    uint64_t pixelsId = 0;               // the analysis made from these pixels (PrecalcParams), 0: none
};

class BitmapUtils {
public:
    // While one lives on a thread, the saves of that thread leave the pages the allocator holds
    // free to the caller, who gives them back (LmvTrimAllocator) once what waits for the save has
    // its answer: an export session answers its sender first.
    class TrimDeferred {
    public:
        TrimDeferred();
        ~TrimDeferred();
        TrimDeferred(const TrimDeferred&) = delete;
        TrimDeferred& operator=(const TrimDeferred&) = delete;
    };

    // ---- reading --------------------------------------------------------------------------
    static bool isRaw(const QString& path);
    // A camera's raw file (DNG and the makers' types) by its extension, unless its first bytes
    // are another image type's: only the raw library can develop it.
    static bool isCameraRaw(const QString& path);
    // Why a camera raw file cannot be corrected where no raw library is loaded, in one line.
    static QString cameraRawRefusal(const QString& path);
    // The first image of a file as stored (RGB or RGBA, 8 or 16 bits) with what the decoder
    // learnt about it. Grey and CMYK JPEG files are refused. false with `error` set on failure.
    static bool CreateImageFromPath(const std::string& path, LmvBitmap& out, lmv::imageio::SourceInfo& info,
                                    std::string& error);
    // The picture as 8-bit RGBA in sRGB, in its stored layout, with the metadata values. Non-RGB
    // files are refused. `cameraModel` becomes "make model" or is cleared when neither exists
    // (`hasCameraModel` tells which). The ISO is written only when the file has one.
    static bool sRGBA8imageFromFileName(const std::string& path, LmvBitmap& out, int* iso, int* orientation,
                                        bool* flashNotFired, std::string* cameraModel, bool* hasCameraModel,
                                        std::string* error = nullptr, lmv::imageio::SourceInfo* info = nullptr,
                                        int* decodedBits = nullptr);
    // The colour models a correction window opens: a greyscale or CMYK picture is refused, by the
    // window's loader above and by the application's save alike. Empty when the model is taken,
    // else the reason as the window says it.
    static std::string colourModelRefusal(const std::string& path, const lmv::imageio::SourceInfo& info);
    // Whether the save of the file would write a photograph whose colour model the window refuses:
    // false, with that reason in `why`, when it would. The save's own decoder takes such pictures,
    // so a file of a type that can hold one is decoded here; a JPEG (the save's decoder refuses it
    // itself), a camera raw and a file that cannot be read (the save says why) are left to the save.
    static bool saveKeepsTheWindowsColourModels(const std::string& path, std::string& why);
    static bool getExifOrientation(int* orientation, int* iso, const std::string& path);
    // Converts decoded pixels into 4-sample sRGB of `bits` bits a sample.
    static bool toSRGBA(LmvBitmap& image, const std::vector<uint8_t>& icc, int bits, std::string& error);

    // ---- orientation and scaling --------------------------------------------------------------
    // The bitmap shown upright for EXIF `orientation` (negative: the inverse, upright back to the
    // stored layout), scaled down to fit `maxSide`, with `bitsPerSample` bits a sample.
    static LmvBitmap scaledImageRep(const LmvBitmap& source, int orientation, int maxSide, int bitsPerSample);
    // The same from a source the caller gives up: when there is nothing to convert, turn or
    // scale, its buffer is passed on instead of copied.
    static LmvBitmap scaledImageRep(LmvBitmap&& source, int orientation, int maxSide, int bitsPerSample);
    static void bitmapExifCompensated(LmvBitmap& bitmap, int orientation, bool invert);
    // A copy with 8 or 16 bits a sample.
    static LmvBitmap convertedBits(const LmvBitmap& source, int bits);
    // The same from a source the caller gives up (passed on as it is when it has those bits).
    static LmvBitmap convertedBits(LmvBitmap&& source, int bits);
    // A resampled copy of width x height (tent filter, widened when reducing), in up to `bands`
    // bands of rows on threads of their own (0: the machine's threads); the pixels are the same for
    // any number.
    static LmvBitmap resampled(const LmvBitmap& source, int width, int height, int bands = 0);

    // ---- full-scale processing and saving -------------------------------------------------------
    static int processImageFromPath(const QString& sourcePath, const QString& destinationPath,
                                    ParametersLVStack* stack, PrecalcParams* precalc, const SaveSettings& settings,
                                    const lmvplatform::CropSettings* crop, bool fixOrientation, const QString& comment,
                                    int fileNumber, int fileTotal, LMVPlatformImpl* platform, void* rawLibHandle,
                                    LMVRAWParams* rawParams, void* aiEngine);
    // The same with the paths as the file system's bytes (any name, UTF-8 or not).
    // `loaded`, when given, stands for the decode of a file that is not raw.
    static int processImageFromPath(const std::string& sourcePath, const std::string& destinationPath,
                                    ParametersLVStack* stack, PrecalcParams* precalc, const SaveSettings& settings,
                                    const lmvplatform::CropSettings* crop, bool fixOrientation, const QString& comment,
                                    int fileNumber, int fileTotal, LMVPlatformImpl* platform, void* rawLibHandle,
                                    LMVRAWParams* rawParams, void* aiEngine, LoadedSource* loaded = nullptr);
    // `pixelsId` names the bitmap's pixels (0: unknown): a given precalc made from them with the
    // same arguments is used as it is.
    static int processFullScaleImage(LmvBitmap& bitmap, ParametersLVStack* stack, int iso, const std::string& camera,
                                     bool flashNotFired, PrecalcParams* precalc, LMVPlatformImpl* platform,
                                     void* aiEngine, uint64_t pixelsId = 0);
    // Crops, turns and mirrors `source` (a null crop: the whole frame) and scales it to the save
    // settings' size; the result keeps the source's bits when `keepBits`, else has 8.
    static bool createCropRotatedBitmapImageRep(const LmvBitmap& source, const lmvplatform::CropSettings* crop,
                                                const SaveSettings* settings, bool keepBits, LmvBitmap& out);
    // The same from a source the caller gives up: without a crop, turn or resize it becomes `out`.
    static bool createCropRotatedBitmapImageRep(LmvBitmap&& source, const lmvplatform::CropSettings* crop,
                                                const SaveSettings* settings, bool keepBits, LmvBitmap& out);
    // The same in 8 bits without save settings.
    static bool createCropRotatedBitmapImageRepWithCurrentSettings(const LmvBitmap& source, const lmvplatform::CropSettings* crop,
                                                                   LmvBitmap& out);
    static void fillLMVIMAGE(LMVIMAGE* out, LmvBitmap& bitmap);
    static bool createLMVResizedBitmap(LmvBitmap& bitmap, int width, int height, bool fill,
                                       LMVPlatformImpl* platform, LmvBitmap& out);
    static bool applyLMVSharpen(LmvBitmap& bitmap, int amount, bool automatic, LMVPlatformImpl* platform);
    // false when a requested engine resize failed (the bitmap is then emptied).
    static bool applyLMVResizeAndSharp(LmvBitmap& bitmap, const SaveSettings& settings, LMVPlatformImpl* platform);

    static LumivantImageTransfer transferOf(LmvBitmap& bitmap);
};

// Test-only raw library; see FakeDorrin.h. Built twice: complete, and with FAKE_DORRIN_MINIMAL
// without a few setters and readers, to show that the bridge skips names that are missing.
#include "FakeDorrin.h"

#include "../../DorrinInterface.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <mutex>
#include <string>
#include <vector>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Not recursive: record, newText and freeText take it themselves, so they must not be called while
// it is held.
std::mutex g_lock;
std::string g_log;
int g_liveTexts = 0;
// One callback serves the whole library, whichever file is being delivered.
DorrinProgressCallback g_callback = nullptr;
void* g_callbackData = nullptr;

// One opened file: its pixels when it holds a PPM picture, and the settings it was given.
struct FakeFile {
    // Empty means the file is not a picture; width and height are then 0 and the getters fall back
    // to the configured size.
    std::vector<unsigned char> rgb;
    int width = 0, height = 0;
    float exposure = 0;
    // The last mode given to dorrinSetWB, kept for dorrinGetWB to report. The pixels depend on
    // tint and temperature, not on this.
    int32_t wb = 0;
    int32_t tint = 0, temperature = 0;
};

// White balance presets 1..6 as the fake reports them (tint, kelvin).
const int32_t kPresetTemperature[6] = {2850, 3800, 5200, 6000, 7000, 5500};

FakeFile* fileOf(void* handle) { return static_cast<FakeFile*>(handle); }

// Reads a binary 8-bit PPM; false for anything else (the bytes stay a plain fake raw file).
bool readPpm(const std::string& path, FakeFile* file)
{
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return false;
    int w = 0, h = 0, maxval = 0;
    char magic[3] = {0, 0, 0};
    // The fgetc takes the single whitespace byte between the header and the samples; without it
    // every sample would be read one byte early. A header with a comment line fails in fscanf, so
    // such a file counts as no picture. The size limits hold the buffer to 1.2 billion bytes.
    bool ok = fread(magic, 1, 2, f) == 2 && magic[0] == 'P' && magic[1] == '6' &&
              fscanf(f, "%d %d %d", &w, &h, &maxval) == 3 && w > 0 && h > 0 && w <= 20000 && h <= 20000 &&
              maxval == 255 && fgetc(f) != EOF;
    if (ok) {
        file->rgb.resize(size_t(w) * size_t(h) * 3);
        ok = fread(file->rgb.data(), 1, file->rgb.size(), f) == file->rgb.size();
        file->width = w;
        file->height = h;
    }
    fclose(f);
    // A picture cut short has already set its size here. The size getters go by width and height
    // but dorrinDeliverImage goes by rgb, so all three are cleared together to keep them in
    // agreement.
    if (!ok) {
        file->rgb.clear();
        file->width = file->height = 0;
    }
    return ok;
}

// The attribute sits on a separate declaration because GCC does not accept it in this place on a
// definition. It lets the compiler check the arguments of the record calls against their format.
void record(const char* format, ...) __attribute__((format(printf, 1, 2)));
void record(const char* format, ...)
{
    char line[512];
    va_list args;
    va_start(args, format);
    // Text beyond 511 characters is cut, but the newline is added afterwards, so a long path still
    // ends its own log line. Formatting happens before the lock is taken, which keeps the locked
    // part short.
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::lock_guard<std::mutex> hold(g_lock);
    g_log += line;
    g_log += '\n';
}

// For the log only: a character outside ASCII becomes one '?', and a null text becomes an empty
// one. dorrinOpenFileW does its own conversion, since this one would lose the real path.
std::string narrow(const wchar_t* text)
{
    std::string out;
    for (; text && *text; ++text)
        out += char(*text < 128 ? *text : '?');
    return out;
}

// The copy is counted until freeText gets it back, so a text the caller forgets keeps
// fakeDorrinLiveTexts above 0.
char* newText(const char* text)
{
    std::lock_guard<std::mutex> hold(g_lock);
    ++g_liveTexts;
    return strdup(text);
}

void freeText(char* text)
{
    // A null must not lower the count, because newText never counted it; table rows without a text
    // rely on this.
    if (text) {
        std::lock_guard<std::mutex> hold(g_lock);
        --g_liveTexts;
        free(text);
    }
}

// The type tells which field carries the value: in the table below, 1 goes with intValue, 2 with
// number and 3 with text.
struct ExifRow {
    const char* name;
    int32_t type;
    int32_t intValue;
    float number;
    const char* text;
};
const ExifRow kExif[] = {
    {"TIFFTAG_MAKE", 3, 0, 0, "Fakemaker"},
    {"TIFFTAG_ISO", 1, 400, 0, nullptr},
    {"TIFFTAG_FNUMBER", 2, 0, 2.8f, nullptr},
    {"TIFFTAG_ORIENTATION", 1, 6, 0, nullptr},
    {"TIFFTAG_EXPOSUREBIAS", 2, 0, -0.333333f, nullptr},
    {"EL_FILETYPE", 3, 0, 0, "raw"},
};

}  // namespace

// With extern "C" directly in front, this line only declares the object, so the next one has to
// define it. The definition takes over the C name and the visibility that dlsym needs.
FAKE_EXPORT FakeDorrinConfig fakeDorrinConfig;
FakeDorrinConfig fakeDorrinConfig{};

// Fields not named here return to zero or null, which selects the built-in make, model, lens and
// orientation. The count of live texts is left alone, so texts still held from before a reset stay
// visible. The configuration is written outside the lock, so a reset must not overlap calls from
// other threads.
FAKE_EXPORT void fakeDorrinReset()
{
    fakeDorrinConfig = FakeDorrinConfig{};
    fakeDorrinConfig.initOk = true;
    fakeDorrinConfig.handlesFile = true;
    fakeDorrinConfig.openOk = true;
    fakeDorrinConfig.lensInfo = true;
    fakeDorrinConfig.width = 8;
    fakeDorrinConfig.height = 5;
    // Four times the prepared size, which tells the two apart. dorrinDeliverImage uses the
    // prepared 8 by 5 for a file that is not a picture, even after dorrinPrepareFinalImage.
    fakeDorrinConfig.finalWidth = 32;
    fakeDorrinConfig.finalHeight = 20;
    fakeDorrinConfig.previewOkWhen[0] = fakeDorrinConfig.previewOkWhen[1] = true;
    fakeDorrinConfig.thumbnailOkWhen[0] = fakeDorrinConfig.thumbnailOkWhen[1] = true;
    fakeDorrinConfig.finalOk = true;
    fakeDorrinConfig.deliverOk = true;
    fakeDorrinConfig.wbOn = true;
    fakeDorrinConfig.wbMode = 1;
    fakeDorrinConfig.wbTint = 7;
    fakeDorrinConfig.wbTemperature = 5100;
    fakeDorrinConfig.exifCount = int(sizeof kExif / sizeof kExif[0]);
    std::lock_guard<std::mutex> hold(g_lock);
    g_log.clear();
    g_callback = nullptr;
    g_callbackData = nullptr;
}

FAKE_EXPORT const char* fakeDorrinLog()
{
    // The lock covers fetching the pointer, not reading through it. The text has to be read or
    // copied before the next recorded call or reset, either of which may move or clear it.
    std::lock_guard<std::mutex> hold(g_lock);
    return g_log.c_str();
}
FAKE_EXPORT int fakeDorrinLiveTexts() { return g_liveTexts; }

// ---- the library's functions ---------------------------------------------------------------

FAKE_EXPORT bool dorrinInitLibraryExW(const wchar_t* support, const wchar_t* user, const wchar_t* catalogue,
                                      const wchar_t* log)
{
    // A null log path is written as "(null)" to tell it from an empty one; the other three paths
    // show nothing in both cases. The strings from narrow live until the whole call ends, so their
    // c_str pointers hold.
    record("dorrinInitLibraryExW %s %s %s %s", narrow(support).c_str(), narrow(user).c_str(),
           narrow(catalogue).c_str(), log ? narrow(log).c_str() : "(null)");
    return fakeDorrinConfig.initOk;
}

FAKE_EXPORT void dorrinTerminateLibrary() { record("dorrinTerminateLibrary"); }

FAKE_EXPORT bool dorrinSetCallBack(DorrinProgressCallback callback, void* userData)
{
    record("dorrinSetCallBack");
    g_callback = callback;
    g_callbackData = userData;
    return true;
}

FAKE_EXPORT bool dorrinHandlesFileW(const wchar_t* path)
{
    record("dorrinHandlesFileW %s", narrow(path).c_str());
    return fakeDorrinConfig.handlesFile;
}

// Looked up by the bridge's owners in other builds; never called with 8-bit paths here.
FAKE_EXPORT bool dorrinHandlesFile(const char* path)
{
    record("dorrinHandlesFile %s", path);
    return false;
}

FAKE_EXPORT void* dorrinOpenFileW(const wchar_t* path)
{
    record("dorrinOpenFileW %s", narrow(path).c_str());
    if (!fakeDorrinConfig.openOk)
        return nullptr;
    auto* file = new FakeFile;
    // The as-shot values are copied now, but dorrinDeliverImage compares them with the
    // configuration at delivery. Changing the configured white balance in between therefore tints
    // a picture that received no setting.
    file->tint = fakeDorrinConfig.wbTint;
    file->temperature = fakeDorrinConfig.wbTemperature;
    std::string bytes;
    for (; path && *path; ++path) {  // UTF-32 to UTF-8, for fopen
        const uint32_t c = uint32_t(*path);
        if (c < 0x80) {
            bytes += char(c);
        } else if (c < 0x800) {
            // U+00E9 gives 3 from its top bits and 0x29 from its low six, so the bytes are C3 A9.
            bytes += char(0xC0 | (c >> 6));
            bytes += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            bytes += char(0xE0 | (c >> 12));
            bytes += char(0x80 | ((c >> 6) & 0x3F));
            bytes += char(0x80 | (c & 0x3F));
        } else {
            // U+1F600 becomes F0 9F 98 80.
            bytes += char(0xF0 | (c >> 18));
            bytes += char(0x80 | ((c >> 12) & 0x3F));
            bytes += char(0x80 | ((c >> 6) & 0x3F));
            bytes += char(0x80 | (c & 0x3F));
        }
    }
    // The result is not looked at: a path that is missing or holds something else still opens, as
    // a file without pixels.
    readPpm(bytes, file);
    return file;
}

FAKE_EXPORT void dorrinCloseFile(void* handle)
{
    record("dorrinCloseFile %s", handle ? "file" : "(null)");
    delete fileOf(handle);
}

#ifndef FAKE_DORRIN_MINIMAL
FAKE_EXPORT int32_t dorrinGetExifCount(void*)
{
    record("dorrinGetExifCount");
    return fakeDorrinConfig.exifCount;
}
#endif

FAKE_EXPORT int32_t dorrinGetFirstExifIndex(void*)
{
    record("dorrinGetFirstExifIndex");
    return fakeDorrinConfig.exifCount > 0 ? 0 : -1;
}

// Serves one row and returns the index to ask for next: with the default six rows, 0 answers 1 and
// 5 answers -1, the end. A null item or a bad index answers -2. The item is overwritten without
// being released, so a caller that reuses it must release it first.
FAKE_EXPORT int32_t dorrinGetExif(void*, int32_t index, DorrinTagItem* item)
{
    record("dorrinGetExif %d", index);
    if (!item)
        return -2;
    const int count = fakeDorrinConfig.exifCount;
    // The last test keeps the read inside kExif when exifCount is set above the size of the table.
    if (index < 0 || index >= count || index >= int(sizeof kExif / sizeof kExif[0]))
        return -2;
    const ExifRow& row = kExif[index];
    *item = DorrinTagItem{};
    item->index = index;
    item->name = newText(row.name);
    item->type = row.type;
    item->intValue = row.intValue;
    if (fakeDorrinConfig.orientation != 0 && std::strcmp(row.name, "TIFFTAG_ORIENTATION") == 0)
        item->intValue = fakeDorrinConfig.orientation;
    item->numberValue = row.number;
    if (row.text)
        item->text = newText(row.text);
    return index + 1 < count ? index + 1 : -1;
}

FAKE_EXPORT void dorrinReleaseTagItem(DorrinTagItem* item)
{
    if (!item)
        return;
    // Frees the texts but not the item, which belongs to the caller. The pointers are set to null
    // so that a second release changes neither memory nor the count.
    freeText(item->text);
    item->text = nullptr;
    freeText(item->name);
    item->name = nullptr;
}

// The result is one block plus three counted texts, and dorrinDestroyLensInfo has to take all of
// it back. Numbers after the first keep the zeros from calloc.
FAKE_EXPORT DorrinLensInfo* dorrinGetLensInfo(void*)
{
    record("dorrinGetLensInfo");
    if (!fakeDorrinConfig.lensInfo)
        return nullptr;
    auto* info = static_cast<DorrinLensInfo*>(calloc(1, sizeof(DorrinLensInfo)));
    if (fakeDorrinConfig.makeLength > 0)
        info->make = newText(std::string(size_t(fakeDorrinConfig.makeLength), 'M').c_str());
    else
        info->make = newText("Fakemaker");
    info->model = newText(fakeDorrinConfig.model ? fakeDorrinConfig.model : "FX-1");
    info->lens = newText(fakeDorrinConfig.lens ? fakeDorrinConfig.lens : "50mm F1.8");
    info->numbers[0] = 50.0;
    return info;
}

FAKE_EXPORT void dorrinDestroyLensInfo(DorrinLensInfo* info)
{
    record("dorrinDestroyLensInfo");
    if (!info)
        return;
    freeText(info->make);
    freeText(info->model);
    freeText(info->lens);
    free(info);
}

// Most setters just log and succeed. The delivered pixels react to dorrinSetExposure, dorrinSetWB
// and dorrinSetWB_Tint_and_Temperature.
FAKE_EXPORT bool dorrinSetLensCorrectionEnabled(void*, bool v)
{
    record("dorrinSetLensCorrectionEnabled %d", int(v));
    return true;
}
FAKE_EXPORT bool dorrinSetBlacks(void*, double v)
{
    // %g drops trailing zeros and keeps six significant digits, so 5.0 is logged as 5; tests that
    // compare log text depend on it.
    record("dorrinSetBlacks %g", v);
    return true;
}
#ifndef FAKE_DORRIN_MINIMAL
FAKE_EXPORT bool dorrinSetExposure(void* handle, float v)
{
    record("dorrinSetExposure %g", double(v));
    if (handle)
        fileOf(handle)->exposure = v;
    return true;
}
FAKE_EXPORT bool dorrinSetHighlights(void*, int32_t v)
{
    record("dorrinSetHighlights %d", v);
    return true;
}
#endif
FAKE_EXPORT bool dorrinSetHighlightRange(void*, int32_t v)
{
    record("dorrinSetHighlightRange %d", v);
    return true;
}
FAKE_EXPORT bool dorrinSetFillLight(void*, double v)
{
    record("dorrinSetFillLight %g", v);
    return true;
}
FAKE_EXPORT bool dorrinSetFillRange(void*, double v)
{
    record("dorrinSetFillRange %g", v);
    return true;
}
FAKE_EXPORT bool dorrinSetContrast(void*, int32_t v)
{
    record("dorrinSetContrast %d", v);
    return true;
}
FAKE_EXPORT bool dorrinSetSharpen(void*, int32_t v)
{
    record("dorrinSetSharpen %d", v);
    return true;
}
FAKE_EXPORT bool dorrinSetWB(void* handle, int32_t v)
{
    record("dorrinSetWB %d", v);
    if (FakeFile* file = fileOf(handle)) {
        file->wb = v;
        // Mode 3 gives tint 0 and 5200 kelvin. 129 leaves both values alone, so a pair set earlier
        // survives it. Other modes go back to the as-shot pair, 7 and 5100 by default.
        if (v >= 1 && v <= 6) {
            file->tint = 0;
            file->temperature = kPresetTemperature[v - 1];
        } else if (v != 129) {
            file->tint = fakeDorrinConfig.wbTint;
            file->temperature = fakeDorrinConfig.wbTemperature;
        }
    }
    return true;
}
FAKE_EXPORT bool dorrinSetProfile(void*, int32_t v)
{
    record("dorrinSetProfile %d", v);
    return true;
}
FAKE_EXPORT bool dorrinSetCustomWB(void*, int32_t x, int32_t y)
{
    record("dorrinSetCustomWB %d %d", x, y);
    return true;
}
FAKE_EXPORT bool dorrinSetWB_Tint_and_Temperature(void* handle, int32_t tint, int32_t temperature)
{
    record("dorrinSetWB_Tint_and_Temperature %d %d", tint, temperature);
    // The mode in wb stays as it was, so dorrinGetWB can report the new pair beside the mode set
    // before.
    if (FakeFile* file = fileOf(handle)) {
        file->tint = tint;
        file->temperature = temperature;
    }
    return true;
}

// The prepare calls keep no state: dorrinDeliverImage gives the same pixels whichever of them ran.
FAKE_EXPORT bool dorrinPreparePreviewImage(void*, bool usePreview)
{
    record("dorrinPreparePreviewImage %d", int(usePreview));
    return fakeDorrinConfig.previewOkWhen[usePreview ? 1 : 0];
}
FAKE_EXPORT bool dorrinPrepareThumbnailImage(void*, bool useThumbnail)
{
    record("dorrinPrepareThumbnailImage %d", int(useThumbnail));
    return fakeDorrinConfig.thumbnailOkWhen[useThumbnail ? 1 : 0];
}
FAKE_EXPORT bool dorrinPrepareFinalImage(void*)
{
    record("dorrinPrepareFinalImage");
    return fakeDorrinConfig.finalOk;
}

FAKE_EXPORT int32_t dorrinGetImageWidth(void* handle)
{
    record("dorrinGetImageWidth");
    const FakeFile* file = fileOf(handle);
    return file && file->width ? file->width : fakeDorrinConfig.width;
}
FAKE_EXPORT int32_t dorrinGetImageHeight(void* handle)
{
    record("dorrinGetImageHeight");
    const FakeFile* file = fileOf(handle);
    return file && file->height ? file->height : fakeDorrinConfig.height;
}
FAKE_EXPORT int32_t dorrinGetFinalWidth(void* handle)
{
    record("dorrinGetFinalWidth");
    const FakeFile* file = fileOf(handle);
    return file && file->width ? file->width : fakeDorrinConfig.finalWidth;
}
FAKE_EXPORT int32_t dorrinGetFinalHeight(void* handle)
{
    record("dorrinGetFinalHeight");
    const FakeFile* file = fileOf(handle);
    return file && file->height ? file->height : fakeDorrinConfig.finalHeight;
}

// Pixel (x, y) gets red x, green y, blue 200 (times 257 with 16-bit samples); a PPM file gives its
// own pixels, scaled by 2^exposure and tinted by the white balance against the as-shot one
// (warmer kelvin: more red, less blue; positive tint: less green). Progress after each row,
// stopping when the callback answers false.
FAKE_EXPORT bool dorrinDeliverImage(void* handle, const DorrinRowTransfer* t)
{
    if (!t) {
        record("dorrinDeliverImage (null)");
        return false;
    }
    record("dorrinDeliverImage stride=%d pixel=%d first=%d rows=%d bits=%d", t->rowStride, t->pixelStride,
           t->firstRow, t->rowCount, t->bitsPerSample);
    if (!fakeDorrinConfig.deliverOk || t->firstRow < 0)
        return false;
    const FakeFile* file = fileOf(handle);
    const bool picture = file && !file->rgb.empty();
    const int width = picture ? file->width : fakeDorrinConfig.width;
    const int height = picture ? file->height : fakeDorrinConfig.height;
    double gain[3] = {1, 1, 1};
    if (picture) {
        const double e = std::pow(2.0, double(file->exposure));
        // Values of 0 or less count as 1, which avoids a division by zero. A file still at the
        // as-shot pair gets k = 1 and is not tinted.
        const double k = double(file->temperature > 0 ? file->temperature : 1) /
                         double(fakeDorrinConfig.wbTemperature > 0 ? fakeDorrinConfig.wbTemperature : 1);
        // Preset 5 at exposure 0 against the default as-shot pair: k is 7000 / 5100, about 1.37,
        // so red is multiplied by about 1.21, green by 1.02 and blue by 0.83.
        gain[0] = e * std::pow(k, 0.6);
        gain[1] = e * (1.0 - double(file->tint - fakeDorrinConfig.wbTint) / 300.0);
        gain[2] = e / std::pow(k, 0.6);
    }
    // Asking for more rows than the image has is fine, but the width is not limited by the
    // request: the caller's planes need room for whole rows.
    const int rows = t->rowCount < height ? t->rowCount : height;
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < width; ++x) {
            // Strides are in bytes: with a row stride of 24 and a pixel stride of 3, pixel (2, 1)
            // is at 30. The same offset serves all three planes, so interleaved output is three
            // pointers one sample apart.
            const size_t at = size_t(y) * size_t(t->rowStride) + size_t(x) * size_t(t->pixelStride);
            int values[3] = {x, y, 200};
            if (picture) {
                const unsigned char* src = &file->rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
                for (int c = 0; c < 3; ++c) {
                    const double v = double(src[c]) * gain[c];
                    // A sample of 200 at exposure 1 reaches 400 and is held at 255; the rest round
                    // to the nearest whole number.
                    values[c] = v > 255.0 ? 255 : (v < 0.0 ? 0 : int(v + 0.5));
                }
            }
            unsigned char* dst[3] = {t->red + at, t->green + at, t->blue + at};
            for (int c = 0; c < 3; ++c) {
                if (t->bitsPerSample == 16) {
                    // 257 stretches 255 to exactly 65535, and 200 becomes 51400. The value is
                    // copied with memcpy because the target may not be aligned for 16 bits.
                    const uint16_t v = uint16_t(values[c] * 257);
                    memcpy(dst[c], &v, 2);
                } else {
                    *dst[c] = uint8_t(values[c]);
                }
            }
        }
        // The lock is not held here, so the callback may call back into the library. Rows written
        // before a stop stay in the caller's buffer.
        if (g_callback && !g_callback(handle, y + 1, rows, g_callbackData))
            return false;
    }
    return true;
}

#ifndef FAKE_DORRIN_MINIMAL
FAKE_EXPORT bool dorrinGetWB(void* handle, bool* on, int32_t* mode, int32_t* tint, int32_t* temperature)
{
    // Logs what the caller passed in before it is overwritten, so tint and temperature must point
    // to set values on entry.
    record("dorrinGetWB tint=%d temperature=%d", *tint, *temperature);
    const FakeFile* file = fileOf(handle);
    if (fakeDorrinConfig.wbFollowsSettings && file) {
        *on = true;
        *mode = file->wb;
        *tint = file->tint;
        *temperature = file->temperature;
        return true;
    }
    *on = fakeDorrinConfig.wbOn;
    *mode = fakeDorrinConfig.wbMode;
    *tint = fakeDorrinConfig.wbTint;
    *temperature = fakeDorrinConfig.wbTemperature;
    return true;
}
#endif

// After every global above is constructed (same file, so in order).
static const bool g_configured = (fakeDorrinReset(), true);

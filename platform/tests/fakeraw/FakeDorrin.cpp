// Test-only raw library; see FakeDorrin.h. Built twice: complete, and with FAKE_DORRIN_MINIMAL
// without a few setters and readers, to show that the bridge skips names that are missing.
#include "FakeDorrin.h"

#include "../../DorrinInterface.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::string g_log;
int g_liveTexts = 0;
DorrinProgressCallback g_callback = nullptr;
void* g_callbackData = nullptr;
int g_fileToken = 0;

void record(const char* format, ...) __attribute__((format(printf, 1, 2)));
void record(const char* format, ...)
{
    char line[512];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    g_log += line;
    g_log += '\n';
}

std::string narrow(const wchar_t* text)
{
    std::string out;
    for (; text && *text; ++text)
        out += char(*text < 128 ? *text : '?');
    return out;
}

char* newText(const char* text)
{
    ++g_liveTexts;
    return strdup(text);
}

void freeText(char* text)
{
    if (text) {
        --g_liveTexts;
        free(text);
    }
}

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

FAKE_EXPORT FakeDorrinConfig fakeDorrinConfig;
FakeDorrinConfig fakeDorrinConfig{};

FAKE_EXPORT void fakeDorrinReset()
{
    fakeDorrinConfig = FakeDorrinConfig{};
    fakeDorrinConfig.initOk = true;
    fakeDorrinConfig.handlesFile = true;
    fakeDorrinConfig.openOk = true;
    fakeDorrinConfig.lensInfo = true;
    fakeDorrinConfig.width = 8;
    fakeDorrinConfig.height = 5;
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
    g_log.clear();
    g_callback = nullptr;
    g_callbackData = nullptr;
}

FAKE_EXPORT const char* fakeDorrinLog() { return g_log.c_str(); }
FAKE_EXPORT int fakeDorrinLiveTexts() { return g_liveTexts; }

// ---- the library's functions ---------------------------------------------------------------

FAKE_EXPORT bool dorrinInitLibraryExW(const wchar_t* support, const wchar_t* user, const wchar_t* catalogue,
                                      const wchar_t* log)
{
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
    return fakeDorrinConfig.openOk ? &g_fileToken : nullptr;
}

FAKE_EXPORT void dorrinCloseFile(void* handle) { record("dorrinCloseFile %s", handle ? "file" : "(null)"); }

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

FAKE_EXPORT int32_t dorrinGetExif(void*, int32_t index, DorrinTagItem* item)
{
    record("dorrinGetExif %d", index);
    if (!item)
        return -2;
    const int count = fakeDorrinConfig.exifCount;
    if (index < 0 || index >= count || index >= int(sizeof kExif / sizeof kExif[0]))
        return -2;
    const ExifRow& row = kExif[index];
    *item = DorrinTagItem{};
    item->index = index;
    item->name = newText(row.name);
    item->type = row.type;
    item->intValue = row.intValue;
    item->numberValue = row.number;
    if (row.text)
        item->text = newText(row.text);
    return index + 1 < count ? index + 1 : -1;
}

FAKE_EXPORT void dorrinReleaseTagItem(DorrinTagItem* item)
{
    if (!item)
        return;
    freeText(item->text);
    item->text = nullptr;
    freeText(item->name);
    item->name = nullptr;
}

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
    info->model = newText("FX-1");
    info->lens = newText("50mm F1.8");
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

FAKE_EXPORT bool dorrinSetLensCorrectionEnabled(void*, bool v)
{
    record("dorrinSetLensCorrectionEnabled %d", int(v));
    return true;
}
FAKE_EXPORT bool dorrinSetBlacks(void*, double v)
{
    record("dorrinSetBlacks %g", v);
    return true;
}
#ifndef FAKE_DORRIN_MINIMAL
FAKE_EXPORT bool dorrinSetExposure(void*, float v)
{
    record("dorrinSetExposure %g", double(v));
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
FAKE_EXPORT bool dorrinSetWB(void*, int32_t v)
{
    record("dorrinSetWB %d", v);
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
FAKE_EXPORT bool dorrinSetWB_Tint_and_Temperature(void*, int32_t tint, int32_t temperature)
{
    record("dorrinSetWB_Tint_and_Temperature %d %d", tint, temperature);
    return true;
}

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

FAKE_EXPORT int32_t dorrinGetImageWidth(void*)
{
    record("dorrinGetImageWidth");
    return fakeDorrinConfig.width;
}
FAKE_EXPORT int32_t dorrinGetImageHeight(void*)
{
    record("dorrinGetImageHeight");
    return fakeDorrinConfig.height;
}
FAKE_EXPORT int32_t dorrinGetFinalWidth(void*)
{
    record("dorrinGetFinalWidth");
    return fakeDorrinConfig.finalWidth;
}
FAKE_EXPORT int32_t dorrinGetFinalHeight(void*)
{
    record("dorrinGetFinalHeight");
    return fakeDorrinConfig.finalHeight;
}

// Pixel (x, y) gets red x, green y, blue 200 (times 257 with 16-bit samples); progress after
// each row, stopping when the callback answers false.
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
    const int rows = t->rowCount < fakeDorrinConfig.height ? t->rowCount : fakeDorrinConfig.height;
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < fakeDorrinConfig.width; ++x) {
            const size_t at = size_t(y) * size_t(t->rowStride) + size_t(x) * size_t(t->pixelStride);
            const int values[3] = {x, y, 200};
            unsigned char* dst[3] = {t->red + at, t->green + at, t->blue + at};
            for (int c = 0; c < 3; ++c) {
                if (t->bitsPerSample == 16) {
                    const uint16_t v = uint16_t(values[c] * 257);
                    memcpy(dst[c], &v, 2);
                } else {
                    *dst[c] = uint8_t(values[c]);
                }
            }
        }
        if (g_callback && !g_callback(handle, y + 1, rows, g_callbackData))
            return false;
    }
    return true;
}

#ifndef FAKE_DORRIN_MINIMAL
FAKE_EXPORT bool dorrinGetWB(void*, bool* on, int32_t* mode, int32_t* tint, int32_t* temperature)
{
    record("dorrinGetWB tint=%d temperature=%d", *tint, *temperature);
    *on = fakeDorrinConfig.wbOn;
    *mode = fakeDorrinConfig.wbMode;
    *tint = fakeDorrinConfig.wbTint;
    *temperature = fakeDorrinConfig.wbTemperature;
    return true;
}
#endif

// After every global above is constructed (same file, so in order).
static const bool g_configured = (fakeDorrinReset(), true);

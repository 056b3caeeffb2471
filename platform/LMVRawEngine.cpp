/*
 * Loads a raw-decoding library at run time and drives it to open a raw file, read its tags and
 * lens data, and deliver its pixels as interleaved RGB. VeltroRawEngine owns a library handle for
 * its lifetime, while the exported entries hand the handle to the caller. LMVRawEngine only
 * borrows one and calls into the library from its destructor, so it must be gone before the
 * library is terminated. On an engine, initWithFile comes first: the other calls on a file answer
 * false or 0 without it. Library functions are found by name and tested for null before use.
 */
#include "LMVRawEngine.h"

#include <QString>

#include <dlfcn.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace {

// The library calls this after each delivered part; the user's callback decides whether to go on.
bool progressVeltro(void* /*handle*/, int32_t current, int32_t total, void* data)
{
    const auto* callback = static_cast<const LMVCallbackWithData*>(data);
    // With no user callback the answer is true, so delivery goes on.
    if (!callback || !callback->callback)
        return true;
    return callback->callback(current, total, callback->userData);
}

// The library keeps the user data pointer for all later deliveries, so it must outlive the call
// that installed it: one copy per process, like the library's own single registration.
LMVCallbackWithData g_rawCallback{};

// T must be the exact function pointer type of the export, which nothing checks. A null `lib` is
// caught here because dlsym may take a null handle as a request to search everything already
// loaded.
template <typename T>
T lookUp(LMVLIBHANDLE lib, const char* name)
{
    return lib ? reinterpret_cast<T>(dlsym(lib, name)) : nullptr;
}

// Deduces the pointer type from the slot, so the cast follows the slot's declaration; a name the
// library does not export leaves the slot null.
template <typename T>
void bind(LMVLIBHANDLE lib, T& slot, const char* name)
{
    slot = lookUp<T>(lib, name);
}

// Cuts text that is too long and still terminates it: 70 characters copied into a 64-byte field
// keep the first 63. A null source gives an empty string.
void copyText(char* dst, size_t size, const char* src)
{
    if (!size)
        return;
    snprintf(dst, size, "%s", src ? src : "");
}

}  // namespace

// ---- the library ---------------------------------------------------------------------------

LMVLIBHANDLE VeltroRawEngine::initDorrin(const char* libPath, const wchar_t* supportPath, const wchar_t* cachePath,
                                         const LMVCallbackWithData* callback)
{
    // A null path is refused here because dlopen would answer it with a handle to the running
    // program. RTLD_LOCAL keeps the library's symbols out of the global scope, so they are reached
    // only through this handle.
    void* lib = libPath ? dlopen(libPath, RTLD_LAZY | RTLD_LOCAL) : nullptr;
    if (!lib) {
        qInfo("FAILED libpath=%s", libPath ? libPath : "(null)");
        return nullptr;
    }
    qInfo("OK libpath=%s", libPath);

    auto init = lookUp<PFN_dorrinInitLibraryExW>(lib, "dorrinInitLibraryExW");
    // An init that is absent or refuses closes the library again, so callers get either a working
    // handle or null.
    if (!init || !init(supportPath, cachePath, cachePath, nullptr)) {
        qInfo("Dorrin NOT LOADED");
        dlclose(lib);
        return nullptr;
    }
    qInfo("Dorrin LOADED");
    // A library without this entry is still usable; the user simply gets no progress calls.
    if (callback) {
        if (auto setCallBack = lookUp<PFN_dorrinSetCallBack>(lib, "dorrinSetCallBack")) {
            // Copied before it is registered, since the library is given the address of the copy.
            // A later initDorrin with a callback replaces it for the whole process.
            g_rawCallback = *callback;
            setCallBack(progressVeltro, &g_rawCallback);
        }
    }
    return lib;
}

// Returns 0 for a null handle, otherwise the result of dlclose, which is 0 on success.
int VeltroRawEngine::terminateDorrin(LMVLIBHANDLE handle)
{
    if (!handle)
        return 0;
    // Must come before dlclose, which may unmap the code being called.
    if (auto terminate = lookUp<PFN_dorrinTerminateLibrary>(handle, "dorrinTerminateLibrary"))
        terminate();
    return dlclose(handle);
}

// A failed load does not throw: m_handle stays null and the destructor then has nothing to do.
VeltroRawEngine::VeltroRawEngine(const char* libPath, const wchar_t* supportPath, const wchar_t* cachePath,
                                 const LMVCallbackWithData* callback)
    : m_handle(initDorrin(libPath, supportPath, cachePath, callback))
{
}

VeltroRawEngine::~VeltroRawEngine()
{
    terminateDorrin(m_handle);
    m_handle = nullptr;
}

// ---- one raw file --------------------------------------------------------------------------

LMVRawEngine::LMVRawEngine(int type, LMVLIBHANDLE libHandle) : m_type(type), m_lib(libHandle) { bindFunctions(); }

// Tags and file go back through the library, tags first, in the order initWithFile also keeps. The
// lens record and the path are this object's own copies, from new and wcsdup, hence delete and
// free. The library handle is borrowed and stays open.
LMVRawEngine::~LMVRawEngine()
{
    releaseTags();
    if (m_file && m_fn.dorrinCloseFile)
        m_fn.dorrinCloseFile(m_file);
    delete m_lens;
    free(m_path);
}

// The strings are the exported symbol names. A misspelt one compiles and leaves its slot null,
// after which the callers skip that step or report failure, so a new function needs its field, its
// exact name here and a null test where it is called.
void LMVRawEngine::bindFunctions()
{
    if (m_type != LMVRAWENGINE_DORRIN || !m_lib)
        return;
    DorrinFunctions& f = m_fn;
    bind(m_lib, f.dorrinHandlesFileW, "dorrinHandlesFileW");
    bind(m_lib, f.dorrinOpenFileW, "dorrinOpenFileW");
    bind(m_lib, f.dorrinCloseFile, "dorrinCloseFile");
    bind(m_lib, f.dorrinGetExifCount, "dorrinGetExifCount");
    bind(m_lib, f.dorrinGetFirstExifIndex, "dorrinGetFirstExifIndex");
    bind(m_lib, f.dorrinGetExif, "dorrinGetExif");
    bind(m_lib, f.dorrinReleaseTagItem, "dorrinReleaseTagItem");
    bind(m_lib, f.dorrinGetLensInfo, "dorrinGetLensInfo");
    bind(m_lib, f.dorrinDestroyLensInfo, "dorrinDestroyLensInfo");
    bind(m_lib, f.dorrinGetImageWidth, "dorrinGetImageWidth");
    bind(m_lib, f.dorrinGetImageHeight, "dorrinGetImageHeight");
    bind(m_lib, f.dorrinGetFinalWidth, "dorrinGetFinalWidth");
    bind(m_lib, f.dorrinGetFinalHeight, "dorrinGetFinalHeight");
    bind(m_lib, f.dorrinSetLensCorrectionEnabled, "dorrinSetLensCorrectionEnabled");
    bind(m_lib, f.dorrinSetBlacks, "dorrinSetBlacks");
    bind(m_lib, f.dorrinSetExposure, "dorrinSetExposure");
    bind(m_lib, f.dorrinSetHighlights, "dorrinSetHighlights");
    bind(m_lib, f.dorrinSetHighlightRange, "dorrinSetHighlightRange");
    bind(m_lib, f.dorrinSetFillLight, "dorrinSetFillLight");
    bind(m_lib, f.dorrinSetFillRange, "dorrinSetFillRange");
    bind(m_lib, f.dorrinSetContrast, "dorrinSetContrast");
    bind(m_lib, f.dorrinSetSharpen, "dorrinSetSharpen");
    bind(m_lib, f.dorrinSetWB, "dorrinSetWB");
    bind(m_lib, f.dorrinSetProfile, "dorrinSetProfile");
    bind(m_lib, f.dorrinSetCustomWB, "dorrinSetCustomWB");
    bind(m_lib, f.dorrinSetWB_Tint_and_Temperature, "dorrinSetWB_Tint_and_Temperature");
    bind(m_lib, f.dorrinPreparePreviewImage, "dorrinPreparePreviewImage");
    bind(m_lib, f.dorrinPrepareFinalImage, "dorrinPrepareFinalImage");
    bind(m_lib, f.dorrinPrepareThumbnailImage, "dorrinPrepareThumbnailImage");
    bind(m_lib, f.dorrinDeliverImage, "dorrinDeliverImage");
    bind(m_lib, f.dorrinGetWB, "dorrinGetWB");
}

// Each item is handed back to the library before the array itself is freed. Resetting both members
// makes a second call harmless, and tags are not read again until initWithFile sets a new count.
void LMVRawEngine::releaseTags()
{
    if (m_tags) {
        if (m_fn.dorrinReleaseTagItem)
            for (int i = 0; i < m_tagCount; ++i)
                m_fn.dorrinReleaseTagItem(&m_tags[i]);
        free(m_tags);
    }
    m_tags = nullptr;
    m_tagCount = 0;
}

// Opens a file and takes its tag count and lens record. The engine can be used again for another
// file; when the new one is refused, the file opened before stays open with its tags and lens
// data.
bool LMVRawEngine::initWithFile(const char* widePath)
{
    if (m_type != LMVRAWENGINE_DORRIN || !m_lib || !widePath)
        return false;
    // The bytes are taken as wchar_t text without conversion, so the caller must pass a terminated
    // wide string behind the char pointer.
    const auto* path = reinterpret_cast<const wchar_t*>(widePath);
    free(m_path);
    m_path = wcsdup(path);
    qInfo("LMVRawEngine::initWithFile: %s", QString::fromWCharArray(path).toUtf8().constData());

    if (!m_fn.dorrinHandlesFileW || !m_fn.dorrinHandlesFileW(path)) {
        qInfo("dorrinHandlesFile fails");
        return false;
    }
    // The new file is opened before the old one is closed, so a failed open loses nothing.
    void* file = m_fn.dorrinOpenFileW ? m_fn.dorrinOpenFileW(path) : nullptr;
    if (!file) {
        qInfo("dorrinOpenFileW FAILS");
        return false;
    }
    // The tags read from a file opened before are that file's: released with it.
    releaseTags();
    if (m_file && m_fn.dorrinCloseFile)
        m_fn.dorrinCloseFile(m_file);
    m_file = file;
    qInfo("dorrinOpenFileW OK");

    // Asks about m_file, so it has to follow the assignment. Only the count is taken now;
    // fillExifTagArray reads the tags when first needed.
    m_tagCount = getExifCount();
    delete m_lens;
    m_lens = nullptr;
    // The record is copied so that the library's own can be destroyed at once. A file without one
    // still opens, but m_lens stays null, and then getCameraModelString and deliverImage refuse.
    if (DorrinLensInfo* info = m_fn.dorrinGetLensInfo ? m_fn.dorrinGetLensInfo(m_file) : nullptr) {
        m_lens = new LensInfo;
        copyText(m_lens->make, sizeof m_lens->make, info->make);
        copyText(m_lens->model, sizeof m_lens->model, info->model);
        copyText(m_lens->lens, sizeof m_lens->lens, info->lens);
        // The size is that of the destination, so the library's array must be at least as large.
        memcpy(m_lens->numbers, info->numbers, sizeof m_lens->numbers);
        if (m_fn.dorrinDestroyLensInfo)
            m_fn.dorrinDestroyLensInfo(info);
    }
    return true;
}

// Gives make and model joined by a space. Text cut to fit the buffer still counts as success.
bool LMVRawEngine::getCameraModelString(char* buffer, size_t size)
{
    if (m_type != LMVRAWENGINE_DORRIN || !m_lens || !buffer || !size)
        return false;
    snprintf(buffer, size, "%s %s", m_lens->make, m_lens->model);
    return true;
}

// Needs only an open file, unlike getCameraModelString: without a lens record both texts come out
// empty and the answer is true. A null or zero-sized buffer is skipped.
bool LMVRawEngine::getRawProperties(char* camera, size_t cameraSize, char* lens, size_t lensSize)
{
    if (m_type != LMVRAWENGINE_DORRIN || !m_file)
        return false;
    if (camera && cameraSize) {
        if (m_lens)
            snprintf(camera, cameraSize, "%s %s", m_lens->make, m_lens->model);
        else
            camera[0] = '\0';
    }
    if (lens && lensSize)
        copyText(lens, lensSize, m_lens ? m_lens->lens : "");
    return true;
}

// Reads the tags once per file. A non-null m_tags marks the work as done, even when no item was
// filled.
void LMVRawEngine::fillExifTagArray()
{
    if (m_tags || m_tagCount <= 0 || !m_file)
        return;
    m_tags = static_cast<DorrinTagItem*>(calloc(size_t(m_tagCount), sizeof(DorrinTagItem)));
    if (!m_tags) {
        m_tagCount = 0;
        return;
    }
    const PFN_dorrinGetExif get = m_fn.dorrinGetExif;
    int index = m_fn.dorrinGetFirstExifIndex ? m_fn.dorrinGetFirstExifIndex(m_file) : -1;
    int filled = 0;
    // The library returns the index of the next tag and a negative one ends the walk. The bound on
    // `filled` keeps writes inside the array if the walk is longer than the count announced.
    while (get && index >= 0 && filled < m_tagCount) {
        index = get(m_file, index, &m_tags[filled]);
        ++filled;
        // A failed read leaves the item as the library left it; it is still released below.
    }
    // Cut to the items visited, so lookups and releaseTags go no further: with 5 announced and 3
    // visited, the count becomes 3.
    m_tagCount = filled;
}

// True means that a file is open, not that a tag was found. `iso` and `orientation` are written
// only when their tag turns up, so callers should preset them; if a tag occurs twice, the later
// one wins.
bool LMVRawEngine::getExif(int* iso, bool* flashNotFired, int* orientation)
{
    if (m_type != LMVRAWENGINE_DORRIN || !m_file)
        return false;
    fillExifTagArray();
    for (int i = 0; i < m_tagCount; ++i) {
        const DorrinTagItem& item = m_tags[i];
        if (item.type != 1 || !item.name)
            continue;
        if (iso && strcmp(item.name, "TIFFTAG_ISO") == 0)
            *iso = item.intValue;
        else if (orientation && strcmp(item.name, "TIFFTAG_ORIENTATION") == 0)
            *orientation = item.intValue;
    }
    if (flashNotFired)
        *flashNotFired = false;
    return true;
}

namespace {
// 0 stands for an absent function, no open file and a true zero alike, which is why deliverImage
// refuses sizes of 0 or less.
int callInt(PFN_dorrinGetInt fn, void* file) { return (fn && file) ? fn(file) : 0; }
}  // namespace

int LMVRawEngine::getExifCount() { return callInt(m_fn.dorrinGetExifCount, m_file); }
// deliverImage sizes its buffer from imageW and imageH, and asks for them only after the prepare
// step.
int LMVRawEngine::imageW() { return callInt(m_fn.dorrinGetImageWidth, m_file); }
int LMVRawEngine::imageH() { return callInt(m_fn.dorrinGetImageHeight, m_file); }
int LMVRawEngine::imageFinalW() { return callInt(m_fn.dorrinGetFinalWidth, m_file); }
int LMVRawEngine::imageFinalH() { return callInt(m_fn.dorrinGetFinalHeight, m_file); }

// Fields not set here keep their value-initialised state, and the bit depth is reset too, so
// applyFlagsToParams saves it around the call.
void LMVRawEngine::setToDefault(LMVRAWParams* p)
{
    if (!p)
        return;
    *p = LMVRAWParams{};
    p->bUseParams = true;
    p->bLensCorrection = true;
    p->iHighlightRange = 25;
    p->dFillRange = 0.25;
    p->iSharpen = 3;
    p->iProfile = 1;
    p->iTemperature = 6500;
}

// Turns the caller's switches into plain values: with bExposure off, an fExposure of 1.5 becomes
// 0. Blacks, contrast, sharpening and the other fields without a test here pass through unchanged.
// With bUseParams off, all settings but the bit depth give way to the defaults, for example
// sharpening 3 and highlight range 25.
void LMVRawEngine::applyFlagsToParams(LMVRAWParams* out, const LMVRAWParams* in)
{
    if (!out || !in)
        return;
    if (in->bUseParams) {
        *out = *in;
        if (!out->bExposure)
            out->fExposure = 0;
        if (!out->bHighlights)
            out->iHighlights = 0;
        if (!out->bFillLight)
            out->dFillLight = 0;
        if (!out->bWB)
            out->iWB = 0;
    } else {
        // Read before the defaults are written, so the call also works when `out` and `in` are the
        // same object.
        const int bitDepth = in->iBitDepth;
        setToDefault(out);
        out->iBitDepth = bitDepth;
    }
}

namespace {
// The second and third channel pointers point into the first one's block, so there is one free for
// all three. The block must come from malloc. Height and stride are left as they were, so only the
// null pointer tells that the buffer is gone.
void dropBuffer(LMVImageTransfer* t)
{
    free(t->channels[0]);
    t->channels[0] = t->channels[1] = t->channels[2] = nullptr;
}
}  // namespace

// Sends the settings, prepares the image, sizes the buffer, has the pixels delivered and reads
// back the white balance, in that order. The refusal of bad arguments leaves `transfer` untouched;
// later failures free its buffer, even one the caller brought. On success the caller owns
// channels[0] and releases it with free.
bool LMVRawEngine::deliverImage(int mode, int size, LMVImageTransfer* transfer, LMVRAWParams* params)
{
    bool previewFlag = true;
    // A final request with bPreview set is served as a preview, but tries the prepare flag in the
    // opposite order: false then true, where a plain preview tries true then false.
    if (mode == LMVRAWDELIVERY_FINAL && params && params->bPreview) {
        mode = LMVRAWDELIVERY_PREVIEW;
        previewFlag = false;
    }
    if (m_type != LMVRAWENGINE_DORRIN || !m_file || !m_lens || !transfer || !params)
        return false;

    // The library gets this working copy, so the caller's own settings stay as given, apart from
    // tint and temperature at the end.
    LMVRAWParams s{};
    applyFlagsToParams(&s, params);

    bool answer = true;  // the answer of the last library call
    // Calls a setter the library has, keeping its answer; a missing one is skipped.
    auto set = [&](auto fn, auto... values) {
        if (fn)
            answer = fn(m_file, values...);
    };
    const DorrinFunctions& f = m_fn;
    set(f.dorrinSetLensCorrectionEnabled, bool(s.bLensCorrection));
    set(f.dorrinSetBlacks, double(s.dBlacks));
    set(f.dorrinSetExposure, float(s.fExposure));
    set(f.dorrinSetHighlights, int32_t(s.iHighlights));
    set(f.dorrinSetHighlightRange, int32_t(s.iHighlightRange));
    set(f.dorrinSetFillLight, double(s.dFillLight));
    set(f.dorrinSetFillRange, double(s.dFillRange));
    set(f.dorrinSetContrast, int32_t(s.iContrast));
    set(f.dorrinSetSharpen, int32_t(s.iSharpen));
    set(f.dorrinSetWB, int32_t(s.iWB));
    set(f.dorrinSetProfile, int32_t(s.iProfile));
    // These two modes need values besides the mode number, sent after the mode itself has been
    // set.
    if (s.iWB == LMVRAWWB_CUSTOM)
        set(f.dorrinSetCustomWB, int32_t(s.iCustomWBX), int32_t(s.iCustomWBY));
    else if (s.iWB == LMVRAWWB_TINT_TEMPERATURE)
        set(f.dorrinSetWB_Tint_and_Temperature, int32_t(s.iTint), int32_t(s.iTemperature));

    if (mode == LMVRAWDELIVERY_PREVIEW) {
        if (auto prepare = f.dorrinPreparePreviewImage) {
            answer = prepare(m_file, previewFlag);
            if (!answer)
                answer = prepare(m_file, !previewFlag);
        }
    } else if (mode == LMVRAWDELIVERY_FINAL) {
        if (auto prepare = f.dorrinPrepareFinalImage)
            answer = prepare(m_file);
    } else {
        if (auto prepare = f.dorrinPrepareThumbnailImage) {
            // `size` matters only for this delivery; the first flag is true and a refusal is tried
            // once more with false.
            answer = prepare(m_file, true, size);
            if (!answer)
                answer = prepare(m_file, false, size);
        }
    }
    // Each call overwrote `answer`, so this is normally the verdict of the prepare call. A refused
    // setter counts only if no later function was there to answer.
    if (!answer) {
        dropBuffer(transfer);
        return false;
    }

    qInfo("dorrin Deliver start");
    // Bytes per sample: depth code 1 means 16-bit samples and any other value 8-bit ones.
    const int b = s.iBitDepth == 1 ? 2 : 1;
    const int width = imageW();
    const int height = imageH();
    if (width <= 0 || height <= 0) {
        dropBuffer(transfer);
        return false;
    }
    // For 6000 x 4000 pixels at 16 bits the stride is 6000 * 3 * 2 = 36000 bytes and the whole
    // buffer 144,000,000.
    const size_t stride = size_t(width) * 3 * size_t(b);
    const size_t needed = stride * size_t(height);
    // The stride is stored below in 32-bit signed fields, which a larger value would overflow.
    if (stride > size_t(INT32_MAX)) {
        dropBuffer(transfer);
        return false;
    }
    // The room in the caller's buffer is judged from its recorded height times stride, so these
    // must describe the block truthfully. A smaller picture overwrites them with its own size,
    // after which a larger one gets a new block even if the old one would have held it.
    const bool keep = transfer->channels[0] && transfer->iHeight > 0 && transfer->iStride > 0 &&
                      size_t(transfer->iHeight) * size_t(transfer->iStride) >= needed;
    if (!keep) {
        dropBuffer(transfer);
        transfer->channels[0] = static_cast<unsigned char*>(malloc(needed));
        if (!transfer->channels[0])
            return false;
    }
    unsigned char* buffer = transfer->channels[0];
    // Samples are interleaved, so each channel starts one sample after the last: at 16 bits the
    // offsets are 0, 2 and 4, and a pixel takes 6 bytes.
    transfer->channels[1] = buffer + b;
    transfer->channels[2] = buffer + 2 * b;
    transfer->iWidth = width;
    transfer->iHeight = height;
    transfer->iBytesPerPixel = 3 * b;
    // Keeps the caller's depth code, while bitsPerSample in the row transfer below is the real 16
    // or 8.
    transfer->iDepth = s.iBitDepth;
    transfer->bAlpha = false;
    transfer->bBGR = false;
    transfer->iStride = int32_t(stride);

    // Describes the same block to the library, with all rows asked for in one delivery.
    DorrinRowTransfer rows{};
    rows.rowStride = int32_t(stride);
    rows.pixelStride = 3 * b;
    rows.firstRow = 0;
    rows.rowCount = height;
    rows.red = buffer;
    rows.green = buffer + b;
    rows.blue = buffer + 2 * b;
    rows.bitsPerSample = b == 2 ? 16 : 8;
    if (!f.dorrinDeliverImage || !f.dorrinDeliverImage(m_file, &rows)) {
        dropBuffer(transfer);
        return false;
    }
    qInfo("dorrin Deliver OK");

    // When tint and temperature were chosen by the caller there is nothing to read back. Otherwise
    // the values the library reports are returned in `params`.
    if (s.iWB != LMVRAWWB_TINT_TEMPERATURE) {
        if (auto getWB = f.dorrinGetWB) {
            bool on = false;
            int32_t wbMode = 0;
            // Preset, so a value the library does not write keeps what was sent.
            int32_t tint = s.iTint;
            int32_t temperature = s.iTemperature;
            getWB(m_file, &on, &wbMode, &tint, &temperature);
            // Tests the caller's own iWB, not the working copy: with bWB off and iWB 3 the copy
            // holds 0, but the values are returned only if the library reports `on`.
            if ((on || params->iWB == 0) && wbMode != LMVRAWWB_TINT_TEMPERATURE) {
                params->iTint = tint;
                params->iTemperature = temperature;
            }
        }
    }
    return true;
}

// `index` runs from 0 to the number of tags read, exclusive, so a caller can count up until the
// answer is false. A tag without a conversion rule still answers true, with `skip` set.
bool LMVRawEngine::getTiffTagItem(TiffTagItem* out, int index)
{
    if (m_type != LMVRAWENGINE_DORRIN || !m_file || !out)
        return false;
    fillExifTagArray();
    if (index < 0 || index >= m_tagCount)
        return false;
    tiffTagItemFromDorrinTagItem(out, &m_tags[index]);
    return true;
}

// ---- tags ----------------------------------------------------------------------------------

void rationalFromFloat(float x, int32_t* numerator, int32_t* denominator)
{
    // The answer for zero, NaN, infinity and values too large is 0/1. Other values are expanded as
    // a continued fraction whose denominator stays at or below 1000.
    int32_t num = 0, den = 1;
    // Zero, and magnitudes that do not fit a 32-bit numerator, have no useful fraction here.
    if (x != 0.0f && std::isfinite(x) && std::fabs(double(x)) < 2147483648.0) {
        const bool negative = x < 0;
        const double v = std::fabs(double(x));
        // Convergents p/q and the one before it, p1/q1 (the sign is restored at the end).
        int64_t p = 1, q = 0, p1 = 0, q1 = 1;
        double r = v;
        // Each round takes the whole part and goes on with the reciprocal of the rest. For 0.5 the
        // first round gives 0/1 and leaves 2, the second gives 1/2 with no rest.
        for (;;) {
            const double term = std::trunc(r);
            const auto a = int64_t(term);
            const int64_t np = a * p + p1;
            const int64_t nq = a * q + q1;
            // Leaves before p and q are replaced, so they still hold the last fraction within the
            // limit.
            if (nq > 1000)
                break;
            p1 = p;
            q1 = q;
            p = np;
            q = nq;
            const double rest = r - term;
            // No rest means the fraction is exact; a tiny one would make the next term exceed 32
            // bits.
            if (rest == 0.0 || 1.0 / rest > 2147483647.0)
                break;
            r = 1.0 / rest;
        }
        if (q != 0) {
            // The largest step that keeps the denominator within 1000 gives a second candidate
            // between convergents. For 2.8 the convergents end at 11/4 and 14/5, so k is (1000 -
            // 4) / 5 = 199 and the candidate is 2797/999.
            const int64_t k = (1000 - q1) / q;
            const int64_t sp = p1 + k * p;
            const int64_t sq = q1 + k * q;
            // Errors are compared in float, the precision of the input, so 14/5 counts as exact
            // for 2.8. The candidate must be strictly closer; a tie keeps the convergent, which
            // has the smaller denominator.
            const float errC = float(v) - float(p) / float(q);
            const float errS = sq ? float(v) - float(sp) / float(sq) : errC;
            if (sq && errS * errS < errC * errC) {
                num = int32_t(sp);
                den = int32_t(sq);
            } else {
                num = int32_t(p);
                den = int32_t(q);
            }
            if (negative)
                num = -num;
        }
    }
    if (numerator)
        *numerator = num;
    if (denominator)
        *denominator = den;
}

namespace {
// Ties a library tag name to a TIFF tag number and to the kind that decides which value field is
// filled.
struct TagRule {
    const char* name;
    int32_t tag;
    int32_t kind;
};
// Names are matched byte for byte, so odd spellings must stay as they are. Some numbers occur
// under two names, such as 37385 and 41992, so one file can yield two items with the same tag.
const TagRule kTagRules[] = {
    {"TIFFTAG_MAKE", 271, TIFFTAGKIND_TEXT},
    {"TIFFTAG_IMAGEWIDTH", 256, TIFFTAGKIND_SHORT},
    {"TIFFTAG_IMAGELENGTH", 257, TIFFTAGKIND_SHORT},
    {"TIFFTAG_DATETIME", 306, TIFFTAGKIND_TEXT},
    {"TIFFTAG_ORIGINALDATETIME", 36867, TIFFTAGKIND_TEXT},
    {"TIFFTAG_DIGITZEDDATETIME", 36868, TIFFTAGKIND_TEXT},
    {"TIFFTAG_COPYRIGHT", 33432, TIFFTAGKIND_TEXT},
    {"TIFFTAG_IMAGEDESCRIPTION", 270, TIFFTAGKIND_TEXT},
    {"TIFFTAG_SOFTWARE", 305, TIFFTAGKIND_TEXT},
    {"TIFFTAG_FLASH", 37385, TIFFTAGKIND_SHORT},
    {"TIFFTAG_FLASHMODE", 37385, TIFFTAGKIND_SHORT},
    {"TIFFTAG_RESOLUTIONUNIT", 296, TIFFTAGKIND_SHORT},
    {"TIFFTAG_ORIENTATION", 274, TIFFTAGKIND_SHORT},
    {"TIFFTAG_XRESOLUTION", 282, TIFFTAGKIND_URATIONAL},
    {"TIFFTAG_YRESOLUTION", 283, TIFFTAGKIND_URATIONAL},
    {"TIFFTAG_EXPOSEURETIME", 33434, TIFFTAGKIND_URATIONAL},
    {"TIFFTAG_SHUTTER", 37377, TIFFTAGKIND_SRATIONAL},
    {"TIFFTAG_FNUMBER", 33437, TIFFTAGKIND_URATIONAL},
    {"TIFFTAG_APERTURE", 37378, TIFFTAGKIND_URATIONAL},
    {"TIFFTAG_MAXAPERTURE", 37381, TIFFTAGKIND_URATIONAL},
    {"TIFFTAG_EXPOSUREBIAS", 37380, TIFFTAGKIND_SRATIONAL},
    {"TIFFTAG_FOCALLENGTH", 37386, TIFFTAGKIND_URATIONAL},
    {"TIFFTAG_EXPOSUREINDEX", 41493, TIFFTAGKIND_URATIONAL},
    {"TIFFTAG_LIGHT", 37384, TIFFTAGKIND_SHORT},
    {"TIFFTAG_BRIGHTNESS", 37379, TIFFTAGKIND_SRATIONAL},
    {"TIFFTAG_SCENETYPE", 41729, TIFFTAGKIND_BYTE},
    {"TIFFTAG_SCENECAPTURETYPE", 41990, TIFFTAGKIND_SHORT},
    {"TIFFTAG_EXPMODE", 41986, TIFFTAGKIND_SHORT},
    {"TIFFTAG_WBMODE", 41987, TIFFTAGKIND_SHORT},
    {"TIFFTAG_FL35", 41989, TIFFTAGKIND_SHORT},
    {"TIFFTAG_CONT", 41992, TIFFTAGKIND_SHORT},
    {"TIFFTAG_OCONTRAST", 41992, TIFFTAGKIND_SHORT},
    {"TIFFTAG_SAT", 41993, TIFFTAGKIND_SHORT},
    {"TIFFTAG_SATURATION", 41993, TIFFTAGKIND_SHORT},
    {"TIFFTAG_DIST", 41996, TIFFTAGKIND_SHORT},
    {"TIFFTAG_EXPOSUREPROGRAM", 34850, TIFFTAGKIND_SHORT},
    {"TIFFTAG_METERINGMODE", 37383, TIFFTAGKIND_SHORT},
    {"TIFFTAG_ISO", 34855, TIFFTAGKIND_SHORT},
    {"TIFFTAG_SUBSECTIME", 37520, TIFFTAGKIND_TEXT},
    {"TIFFTAG_SUBSECTIMEORIGINAL", 37521, TIFFTAGKIND_TEXT},
    {"TIFFTAG_SUBSECTIMEDIGITIZED", 37522, TIFFTAGKIND_TEXT},
};
}  // namespace

void tiffTagItemFromDorrinTagItem(TiffTagItem* out, const DorrinTagItem* item)
{
    if (!out)
        return;
    *out = TiffTagItem{};
    const TagRule* rule = nullptr;
    if (item && item->name)
        for (const TagRule& r : kTagRules)
            if (strcmp(r.name, item->name) == 0) {
                rule = &r;
                break;
            }
    // A null item, a nameless one and an unlisted name all end here, with only `skip` set in a
    // cleared result.
    if (!rule) {
        out->skip = true;
        return;
    }
    out->kind = rule->kind;
    out->tag = rule->tag;
    switch (rule->kind) {
    case TIFFTAGKIND_TEXT:
        out->text = item->text;
        break;
    case TIFFTAGKIND_SHORT:
        // Keeps the low 16 bits: 70000 becomes 4464.
        out->shortValue = uint16_t(item->intValue);
        break;
    case TIFFTAGKIND_BYTE:
        out->byteValue = uint8_t(item->intValue & 0xFF);
        break;
    case TIFFTAGKIND_URATIONAL: {
        // The fraction is computed signed and then stored unsigned, so this kind expects values
        // that are not negative; those that can be use TIFFTAGKIND_SRATIONAL.
        int32_t n = 0, d = 1;
        rationalFromFloat(item->numberValue, &n, &d);
        out->urationalNum = uint32_t(n);
        out->urationalDen = uint32_t(d);
        break;
    }
    case TIFFTAGKIND_SRATIONAL:
        rationalFromFloat(item->numberValue, &out->srationalNum, &out->srationalDen);
        break;
    default:
        break;
    }
}

// ---- exported entries ----------------------------------------------------------------------

LMVLIBHANDLE LmvPlatformRawInit(const char* libPath, const uint16_t* supportPath, const uint16_t* cachePath,
                                const LMVCallbackWithData* callback)
{
    // The pointers are passed on without conversion, so they must address wchar_t text whatever
    // their declared type.
    return VeltroRawEngine::initDorrin(libPath, reinterpret_cast<const wchar_t*>(supportPath),
                                       reinterpret_cast<const wchar_t*>(cachePath), callback);
}

// The handle is dead afterwards, so engines made on it must be destroyed first.
int LmvPlatformRawTerminate(LMVLIBHANDLE handle) { return VeltroRawEngine::terminateDorrin(handle); }

// A file counts as supported when the library accepts and opens it; without a lens record the
// answer is still true and both texts are empty.
bool LmvPlatformRawIsSupported(const char* path, std::string* camera, std::string* lens, LMVLIBHANDLE handle)
{
    if (!handle || !camera || !lens || !path)
        return false;
    // Local, so its destructor closes the file on each way out while the caller's library is still
    // loaded.
    LMVRawEngine engine(LMVRAWENGINE_DORRIN, handle);
    if (!engine.initWithFile(path))
        return false;
    char cameraText[2048];
    char lensText[1024];
    if (!engine.getRawProperties(cameraText, sizeof cameraText, lensText, sizeof lensText))
        return false;
    // Appended, not assigned: what the strings held before stays in front. Texts longer than 2047
    // and 1023 bytes arrive cut.
    camera->append(cameraText);
    lens->append(lensText);
    return true;
}

// The entry and its selectors: the handles kept with the host, the image modes accepted, the
// request of the document's pixels, and the order of a run: read the recorded correction, create
// the platform object, show the window or not, correct the document, record the correction.
#include "PluginMain.h"

#include "HostImage.h"
#include "PluginGlobals.h"
#include "ScriptParameters.h"
#include "UILibraryBinding.h"

#include <QLoggingCategory>

#include <cstdlib>
#include <cstring>
#include <string>

namespace psplugin {

// The run's trace (each selector's result, the window's answer) is for whoever debugs a host:
// off unless QT_LOGGING_RULES="lmv.psplugin.debug=true".
Q_LOGGING_CATEGORY(lcPlugin, "lmv.psplugin", QtInfoMsg)

using namespace pshost;

Globals g;

namespace {

// Anything the plug-in needs that could not be loaded or created: the host must not take the
// untouched document for a finished run.
constexpr int16_t kResultCannotRun = -1;

HandleProcs* handles()
{
    HandleProcs* h = g.filterRecord ? g.filterRecord->handleProcs : nullptr;
    return h && h->newProc && h->lockProc && h->unlockProc ? h : nullptr;
}

void CreateParametersHandle()
{
    HandleProcs* h = handles();
    Handle p = h ? h->newProc(kParametersHandleSize) : nullptr;
    if (!p) {
        setResult(resultOutOfMemory);
        return;
    }
    g.filterRecord->parameters = p;
}

void CreateDataHandle()
{
    HandleProcs* h = handles();
    Handle d = h && g.dataHandle ? h->newProc(kDataHandleSize) : nullptr;
    if (!d) {
        setResult(resultOutOfMemory);
        return;
    }
    *g.dataHandle = reinterpret_cast<intptr_t>(d);
}

bool LockHandles()
{
    Handle data = dataHandleOf(g);
    if (!g.filterRecord->parameters || !data || !handles()) {
        setResult(resultBadParameters);
        return false;
    }
    g.data = static_cast<uint8_t*>(handles()->lockProc(data, true));
    if (!g.data) {
        setResult(resultOutOfMemory);
        return false;
    }
    return true;
}

void UnlockHandles()
{
    HandleProcs* h = handles();
    if (!h)
        return;
    if (Handle data = dataHandleOf(g))
        h->unlockProc(data);
    if (g.filterRecord->parameters)
        h->unlockProc(g.filterRecord->parameters);
    g.data = nullptr;
}

void InitData()
{
    if (g.data)
        g.data[0] = 1;
}

void InitParameters()
{
    if (g.params)
        return;
    auto* stack = static_cast<LMVParamsStack*>(std::calloc(1, sizeof(LMVParamsStack)));
    if (!stack)
        return;
    stack->count = kLayerCount;
    stack->params = static_cast<LMVParams*>(std::calloc(kLayerCount, sizeof(LMVParams)));
    stack->masks = static_cast<LMVMask*>(std::calloc(kLayerCount, sizeof(LMVMask)));
    stack->crop = static_cast<LMVCropSettings*>(std::calloc(1, sizeof(LMVCropSettings)));
    if (!stack->params || !stack->masks || !stack->crop) {
        std::free(stack->params);
        std::free(stack->masks);
        std::free(stack->crop);
        std::free(stack);
        return;
    }
    g.params = stack;
}

void DeleteParameters()
{
    if (!g.params)
        return;
    std::free(g.params->crop);
    std::free(g.params->params);
    std::free(g.params->masks);
    std::free(g.params->faces);
    std::free(g.params);
    g.params = nullptr;
}

void releasePlatform()
{
    if (g.platform)
        g.platform->Release();
    g.platform = nullptr;
}

bool CheckIfCorrectInput(int16_t mode)
{
    return mode == modeRGBColor || mode == modeRGB48 || mode == modeRGB96;
}

void DoParameters()
{
    if (!g.filterRecord->parameters)
        CreateParametersHandle();
    if (!dataHandleOf(g))
        CreateDataHandle();
    if (*g.result == 0 && LockHandles())
        InitData();
}

void DoPrepare()
{
    if (g.filterRecord->parameters && dataHandleOf(g))
        LockHandles();
    else
        DoParameters();
    FilterRecord* fr = g.filterRecord;
    fr->bufferSpace = 0;
    const VPoint size = imageSize(fr);
    // In 64 bits: a large document's size overflows 32.
    const int64_t total = int64_t(size.h) * int64_t(size.v) * (int64_t(fr->planes) + (fr->maskData ? 1 : 0));
    if (int64_t(fr->maxSpace) > 2 * total)
        fr->maxSpace = int32_t(2 * total);
}

void DoContinue()
{
    const VRect empty{0, 0, 0, 0};
    setInRect(g.filterRecord, empty);
    setOutRect(g.filterRecord, empty);
    setMaskRect(g.filterRecord, empty);
}

void DoFinish()
{
    UnlockHandles();
    if (g.platform) {
        if (g.params)
            WriteScriptParameters(*g.params, g.platform);
        releasePlatform();
    }
    DeleteParameters();
}

ILMVPlatform* newPlatform()
{
    return LmvPlatformCreate(kProductId, g.dirs->libraryFolder.c_str(), "", g.dirs->looksFolder.c_str(), false,
                             false);
}

// Load: the host's document into the platform object. False (platform released) when it failed.
bool load(bool showWindow, const std::string& fingerprint)
{
    float scaling = 0.0f;
    if (g.platform->LoadImageFromPhotoshop(g.filterRecord, g.params, kPreviewSize, &scaling, showWindow,
                                           fingerprint.c_str()) >= 0)
        return true;
    releasePlatform();
    if (*g.result == 0)
        setResult(kResultCannotRun);
    return false;
}

bool renewPlatform()
{
    releasePlatform();
    g.platform = newPlatform();
    if (!g.platform)
        setResult(kResultCannotRun);
    return g.platform != nullptr;
}

void process(bool precalculate, const std::string& fingerprint)
{
    qCDebug(lcPlugin, "wasNotCanceled");
    if (g.platform->ProcessImageForPhotoshop(g.filterRecord, g.params, precalculate, kPreviewSize,
                                             fingerprint.c_str()) < 0)
        setResult(resultUserCancelled);
}

void clearShowWindowFlag()
{
    if (g.data)
        g.data[0] = 0;
}

void DoStart()
{
    if (!g.dirs)
        g.dirs.reset(new AutoDirCookie{libraryFolder(), looksFolder()});
    FilterRecord* fr = g.filterRecord;
    if (!CheckIfCorrectInput(fr->imageMode))
        return;
    // The show-window flag is read and cleared here: hold the data block locked meanwhile.
    if (Handle data = dataHandleOf(g); data && handles() && !g.data)
        g.data = static_cast<uint8_t*>(handles()->lockProc(data, true));
    // A run the host never finished (it stops after a failed start) leaves its platform object
    // and stack behind: each run starts with its own.
    releasePlatform();
    DeleteParameters();
    InitParameters();
    if (!g.params) {
        setResult(resultOutOfMemory);
        return;
    }

    uint8_t showWindow = 1;
    uint8_t readBack = 0;
    std::string fingerprint;
    ReadScriptParameters(*g.params, &showWindow, &readBack, &fingerprint);

    g.platform = newPlatform();
    if (!g.platform) {
        setResult(kResultCannotRun);
        return;
    }

    const VRect whole = GetWholeImageRect(fr);
    setInRect(fr, whole);
    setOutRect(fr, VRect{0, 0, 0, 0});
    fr->inLoPlane = 0;
    fr->inHiPlane = 2;
    fr->inputRate = 1;  // the raw fixed-point value, as the host expects it here
    fr->maskRate = 1;
    setResult(fr->advanceState ? fr->advanceState(fr) : OSErr(resultBadParameters));
    if (fr->depth == 16 && fr->inData)
        TweakInData(fr);

    const bool deep = fr->depth == 16 || fr->depth == 32;
    if (!showWindow) {
        if (!deep && !load(false, fingerprint))
            return;
        clearShowWindowFlag();
        if (deep && !renewPlatform())
            return;
        process(deep, fingerprint);
        return;
    }

    if (!load(true, fingerprint))
        return;
    const WindowResult answer = psplugin::showWindow(readBack != 0, g.platform, g.params);
    if (answer == WindowResult::Unavailable) {
        // Without the window nothing the user asked for can be shown: the document stays as it is.
        releasePlatform();
        DeleteParameters();
        setResult(kResultCannotRun);
        return;
    }
    fingerprint.clear();
    g.platform->GetImageFingerprint(fingerprint);
    clearShowWindowFlag();
    if (answer == WindowResult::Cancelled) {
        qCDebug(lcPlugin, "wasCanceled");
        WriteScriptParameters(*g.params, g.platform);
        setResult(resultUserCancelled);
        releasePlatform();
        DeleteParameters();
        return;
    }
    if (fr->depth == 16 && !renewPlatform())
        return;
    process(fr->depth == 16, fingerprint);
}

}  // namespace

void resetPluginState()
{
    releasePlatform();
    DeleteParameters();
    g = Globals();
}

}  // namespace psplugin

using namespace psplugin;

extern "C" void PluginMain(int16_t selector, void* record, intptr_t* data, int16_t* result)
{
    static int16_t ignoredResult = 0;
    g.filterRecord = static_cast<FilterRecord*>(record);
    g.dataHandle = data;
    g.result = result ? result : &ignoredResult;
    if (selector == selectorAbout) {
        g.sSPBasic = record ? static_cast<AboutRecord*>(record)->sSPBasic : nullptr;
        onAbout();
    } else if (g.filterRecord) {
        g.sSPBasic = g.filterRecord->sSPBasic;
        if (g.filterRecord->bigDocumentData)
            g.filterRecord->bigDocumentData->PluginUsing32BitCoordinates = 1;
        switch (selector) {
        case selectorParameters:
            DoParameters();
            break;
        case selectorPrepare:
            DoPrepare();
            break;
        case selectorStart:
            DoStart();
            break;
        case selectorContinue:
            DoContinue();
            break;
        case selectorFinish:
            DoFinish();
            break;
        default:
            break;
        }
    }
    qCDebug(lcPlugin, "Exiting PluginMain with result = %d", int(*g.result));
    if (selector != selectorAbout && g.filterRecord)
        UnlockHandles();
}

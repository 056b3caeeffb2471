#include "LMVPlatformImpl.h"

#include "LMVPlatformObject.h"
#include "LMVRawEngine.h"
#include "LmvLibraryNames.h"

#include <dlfcn.h>
#include <libyuv/cpu_id.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>

namespace {
std::atomic<int> g_liveObjects{0};
}

LMVPlatformImpl::LMVPlatformImpl() { ++g_liveObjects; }

LMVPlatformImpl::~LMVPlatformImpl()
{
    --g_liveObjects;
    delete mac;
    removeAllThumbnails();
}

// ---- creation ------------------------------------------------------------------------------

void LMVPlatformImpl::init(const char* productId, const char* binDirectory, const char* workDirectory,
                           const char* lutDirectory, bool modeResolution, bool modePrecalc)
{
    productID.clear();
    binDir.clear();
    workDir.clear();
    lutDir.clear();
    sourceFilePath.clear();
    lowRes = modeResolution;
    lowResPrecalc = modeResolution && modePrecalc;
    if (productId)
        productID = productId;
    if (binDirectory)
        binDir = binDirectory;
    if (workDirectory)
        workDir = workDirectory;
    if (lutDirectory)
        lutDir = lutDirectory;
    filterRecord = nullptr;
    usePSMM = true;
    released = !LoadDynamicLibs();
    // The worker exists even when the libraries did not open: it answers as an empty object. It
    // gets the combined analysis mode: without the resolution mode a preview-only analysis would
    // leave full-size requests without a full-size image.
    mac = new LMVPlatformObject(productID, binDir, workDir, lutDir, this, lowRes, lowResPrecalc);
}

void LMVPlatformImpl::initWithPlatform(LMVPlatformImpl* source, int previewSize, bool lowResolution,
                                       bool lowResolutionPrecalc)
{
    if (!source)
        return;
    binDir = source->binDir;
    workDir = source->workDir;
    lutDir = source->lutDir;
    productID = source->productID;
    filterRecord = source->filterRecord;
    usePSMM = source->usePSMM;
    sourceFilePath = source->sourceFilePath;
    lowRes = lowResolution || source->lowRes;
    lowResPrecalc = lowResolutionPrecalc && lowRes;
    // The copy opens both libraries and creates an engine of its own.
    released = !LoadDynamicLibs();
    mac = new LMVPlatformObject(productID, binDir, workDir, lutDir, this, lowRes, lowResPrecalc);
    mac->setSourceFilePath(sourceFilePath);
    // The copy shows the source's image without reading the file again.
    const LmvBitmap preview = source->getOriginalRep(false);
    const LmvBitmap full = source->getOriginalRep(!lowRes);
    if (!preview.pixels.empty() && !full.pixels.empty())
        mac->LoadImageFromImageData(&preview, &full, filterRecord, previewSize);
}

LmvBitmap LMVPlatformImpl::getOriginalRep(bool fullSize)
{
    return mac ? mac->getOriginalRep(fullSize) : LmvBitmap();
}

unsigned char* LMVPlatformImpl::getBGMask(const LMVParamsStack* params, bool fullRes, int* width, int* height)
{
    return mac ? mac->getBGMaskforParams(params, fullRes, width, height) : nullptr;
}

const char* LMVPlatformImpl::engineLibraryName(bool avx2)
{
    return avx2 ? LMV_ENGINE_AVX_LIB_NAME : LMV_ENGINE_LIB_NAME;
}

// The AVX build of the engine is compiled for AVX2. libyuv detects the processor once and keeps
// the answer.
bool LMVPlatformImpl::processorHasAvx2() { return libyuv::TestCpuFlag(libyuv::kCpuHasAVX2) != 0; }

namespace {

// Libraries are opened only by absolute path inside the library folder: a relative or empty
// folder would let the loader search the working folder and the library path instead.
bool usableFolder(const std::string& folder) { return !folder.empty() && folder[0] == '/'; }

void* openIn(const std::string& folder, const char* file)
{
    std::string path = folder;
    if (path.back() != '/')
        path += '/';
    path += file;
    return dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
}

template <typename T>
void bind(void* lib, T& slot, const char* name)
{
    slot = reinterpret_cast<T>(dlsym(lib, name));
}

}  // namespace

bool LMVPlatformImpl::LoadDynamicLibs()
{
    reLib = nullptr;
    ReDetectAutoEx = nullptr;
    ReCorrectAuto = nullptr;
    ReCorrectRegions = nullptr;
    ReListEmpty = nullptr;
    const bool folderOk = usableFolder(binDir);
    if (folderOk)
        reLib = openIn(binDir, LMV_REDEYE_LIB_NAME);
    if (reLib) {
        bind(reLib, ReDetectAutoEx, "ReDetectAutoEx");
        bind(reLib, ReCorrectAuto, "ReCorrectAuto");
        bind(reLib, ReCorrectRegions, "ReCorrectRegions");
        bind(reLib, ReListEmpty, "ReListEmpty");
    }

    engineLib = nullptr;
    engine = nullptr;
    LMV_SetParam = nullptr;
    LMV_Apply = nullptr;
    LMV_Calc = nullptr;
    LMV_CreateEngine = nullptr;
    LMV_DestroyEngine = nullptr;
    LMV_ReleaseProfile = nullptr;
    LMV_AbnormalTintDetected = nullptr;
    LMV_IsNoiseDetected = nullptr;
    LMV_FAEFaceCount = nullptr;
    LMV_EnumFAEFaceRect = nullptr;
    LMV_SetSingleThreadedEngine = nullptr;
    LMV_BGSyncCalc = nullptr;
    LMV_BGSyncApply = nullptr;
    LMV_FillBGMask = nullptr;
    LMV_GetCartoonDetectionDescriptors = nullptr;
    LMV_CreateBGProfile = nullptr;
    LMV_ReleaseBGProfile = nullptr;
    LMV_RGBFromBGProfile = nullptr;
    LMV_Resize = nullptr;
    LMV_CalcAutoSharpness = nullptr;
    LMV_Sharpen = nullptr;
    LMV_CropToFill = nullptr;

    if (!folderOk)
        return false;
    engineLib = openIn(binDir, engineLibraryName(processorHasAvx2()));
    if (!engineLib)
        return false;
    bind(engineLib, LMV_SetParam, "LMV_SetParam");
    bind(engineLib, LMV_Apply, "LMV_Apply");
    bind(engineLib, LMV_Calc, "LMV_Calc");
    bind(engineLib, LMV_CreateEngine, "LMV_CreateEngine");
    bind(engineLib, LMV_DestroyEngine, "LMV_DestroyEngine");
    bind(engineLib, LMV_ReleaseProfile, "LMV_ReleaseProfile");
    bind(engineLib, LMV_AbnormalTintDetected, "LMV_AbnormalTintDetected");
    bind(engineLib, LMV_IsNoiseDetected, "LMV_IsNoiseDetected");
    bind(engineLib, LMV_FAEFaceCount, "LMV_FAEFaceCount");
    bind(engineLib, LMV_EnumFAEFaceRect, "LMV_EnumFAEFaceRect");
    bind(engineLib, LMV_SetSingleThreadedEngine, "LMV_SetSingleThreadedEngine");
    bind(engineLib, LMV_BGSyncCalc, "LMV_BGSyncCalc");
    bind(engineLib, LMV_BGSyncApply, "LMV_BGSyncApply");
    bind(engineLib, LMV_FillBGMask, "LMV_FillBGMask");
    bind(engineLib, LMV_GetCartoonDetectionDescriptors, "LMV_GetCartoonDetectionDescriptors");
    bind(engineLib, LMV_CreateBGProfile, "LMV_CreateBGProfile");
    bind(engineLib, LMV_ReleaseBGProfile, "LMV_ReleaseBGProfile");
    bind(engineLib, LMV_RGBFromBGProfile, "LMV_RGBFromBGProfile");
    bind(engineLib, LMV_Resize, "LMV_Resize");
    bind(engineLib, LMV_CalcAutoSharpness, "LMV_CalcAutoSharpness");
    bind(engineLib, LMV_Sharpen, "LMV_Sharpen");
    bind(engineLib, LMV_CropToFill, "LMV_CropToFill");
    if (LMV_CreateEngine)
        engine = LMV_CreateEngine();
    return engineLib && reLib;
}

void LMVPlatformImpl::closeLibraries()
{
    if (reLib)
        dlclose(reLib);
    reLib = nullptr;
    ReDetectAutoEx = nullptr;
    ReCorrectAuto = nullptr;
    ReCorrectRegions = nullptr;
    ReListEmpty = nullptr;
    if (engineLib)
        dlclose(engineLib);
    engineLib = nullptr;
}

LMVRawEngine* LMVPlatformImpl::createRawEngine(int type, LMVLIBHANDLE rawLibHandle)
{
    return new LMVRawEngine(type, rawLibHandle);
}

// ---- red-eye forwarders --------------------------------------------------------------------

uint32_t LMVPlatformImpl::fnReDetectAutoEx(const RE_IMAGE* image, const RE_EXTRA* extra, const RE_RECT* roi,
                                           RE_PROGRESS progress, void* userData, uint32_t flags, RE_LIST* result)
{
    if (!reLib || !ReDetectAutoEx)
        return kNotBound;
    return ReDetectAutoEx(image, extra, roi, progress, userData, flags, result);
}

uint32_t LMVPlatformImpl::fnReCorrectAuto(RE_IMAGE* image, const RE_RECT* roi, RE_PROGRESS progress, void* userData,
                                          uint32_t a, uint32_t b)
{
    if (!reLib || !ReCorrectAuto)
        return kNotBound;
    return ReCorrectAuto(image, roi, progress, userData, a, b);
}

uint32_t LMVPlatformImpl::fnReCorrectRegions(RE_IMAGE* image, RE_LIST* regions, RE_PROGRESS progress,
                                             void* userData, uint32_t flags)
{
    if (!reLib || !ReCorrectRegions)
        return kNotBound;
    return ReCorrectRegions(image, regions, progress, userData, flags);
}

uint32_t LMVPlatformImpl::fnReListEmpty(RE_LIST* list)
{
    if (!reLib || !ReListEmpty)
        return kNotBound;
    return ReListEmpty(list);
}

// ---- release -------------------------------------------------------------------------------

namespace {
// The photo-editor host's released objects. The plug-in that created one may still call it (its
// loads answer -1) as long as the plug-in's code, which is this code, stays loaded; so they are
// freed when this code is unloaded or the process ends, never while a caller could reach them.
struct HostKeeper {
    std::mutex lock;
    std::vector<LMVPlatformImpl*> kept;
    ~HostKeeper() { LMVPlatformImpl::freeReleasedHostObjects(); }
} g_hostKeeper;
}  // namespace

int LMVPlatformImpl::liveObjects() { return g_liveObjects.load(); }

void LMVPlatformImpl::freeReleasedHostObjects()
{
    std::vector<LMVPlatformImpl*> kept;
    {
        std::lock_guard<std::mutex> guard(g_hostKeeper.lock);
        kept.swap(g_hostKeeper.kept);
    }
    for (LMVPlatformImpl* p : kept)
        delete p;
}

void LMVPlatformImpl::Release()
{
    {
        // A host's object released before is kept as it is; releasing it again frees nothing twice.
        std::lock_guard<std::mutex> guard(g_hostKeeper.lock);
        const auto& kept = g_hostKeeper.kept;
        if (std::find(kept.begin(), kept.end(), this) != kept.end())
            return;
    }
    // A load running on another thread notices this and returns before the lock is taken here.
    if (mac)
        mac->setDestroyed();
    {
        std::lock_guard<std::mutex> guard(platformLock);
        released = true;
        if (mac)
            mac->Destroy(true);
        if (engine && LMV_DestroyEngine)
            LMV_DestroyEngine(engine);
        engine = nullptr;
        closeLibraries();
        removeAllThumbnails();
    }
    // Inside the photo-editor host the object stays, released, for the plug-in that created it.
    if (mac && mac->isPhotoshopPlugin()) {
        std::lock_guard<std::mutex> guard(g_hostKeeper.lock);
        g_hostKeeper.kept.push_back(this);
    } else {
        delete this;
    }
}

// ---- exported entries ----------------------------------------------------------------------

ILMVPlatform* LmvPlatformCreate(const char* productId, const char* binDir, const char* workDir, const char* lutDir,
                                bool modeResolution, bool modePrecalc)
{
    auto* platform = new LMVPlatformImpl;
    platform->init(productId, binDir, workDir, lutDir, modeResolution, modePrecalc);
    return platform;
}

ILMVPlatform* LmvPlatformCreateCopy(ILMVPlatform* source, int previewSize, bool lowRes, bool lowResPrecalc)
{
    auto* platform = new LMVPlatformImpl;
    // Every build of the interface implements it with this same class.
    platform->initWithPlatform(static_cast<LMVPlatformImpl*>(source), previewSize, lowRes, lowResPrecalc);
    return platform;
}

void LmvPlatformUpdateFaceRectAndAngle(LMV_FACE* face)
{
    if (!face)
        return;
    const float x1 = float(face->eye1X), y1 = float(face->eye1Y);
    const float dx = float(face->eye2X) - x1;
    const float dy = y1 - float(face->eye2Y);
    float a = std::atan2(dy, dx) * 360.0f / 6.2831853f;
    if (a < 0)
        a += 360.0f;
    face->angle = int(a <= 180.0f ? -a : 360.0f - a);
    const float s = std::sqrt(dx * dx + dy * dy) * 2.2f;
    face->left = int((dx + dy) * 0.5f + x1 - s * 0.5f);
    face->top = int(y1 - (dy - dx) * 0.5f - s * 0.5f);
    face->width = int(s);
    face->height = int(s);
}

// The platform object: opening and binding the engine and the red-eye library (missing
// libraries, missing names, the AVX2 choice, unusable folders), copies and release, the face
// rule and the order of the interface's operations.
#include "LMVPlatformImpl.h"
#include "LmvLibraryNames.h"
#include "PsHost.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <libyuv/cpu_id.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <string>

namespace {

// Serves both as the target of the links and as a library folder of its own. From LMV_STAGE_DIR
// the same folder is lib/lumivant, which the test of relative folders relies on.
const std::string kStageLib = std::string(LMV_STAGE_DIR) + "/lib/lumivant";

// A library folder holding the given files, each a link to a real library.
class Folder {
public:
    // EXPECT rather than ASSERT, because a fatal assertion returns from its function and cannot be
    // used in a constructor.
    Folder() { EXPECT_TRUE(m_dir.isValid()); }
    void link(const std::string& target, const char* name)
    {
        // A failed assertion here leaves only link(), not the calling test, which goes on with a
        // library absent from the folder.
        ASSERT_TRUE(QFile::link(QString::fromStdString(target), m_dir.filePath(name)));
    }
    void stageEngines()
    {
        link(kStageLib + "/" LMV_ENGINE_LIB_NAME, LMV_ENGINE_LIB_NAME);
        link(kStageLib + "/" LMV_ENGINE_AVX_LIB_NAME, LMV_ENGINE_AVX_LIB_NAME);
    }
    void stageRedEye() { link(kStageLib + "/" LMV_REDEYE_LIB_NAME, LMV_REDEYE_LIB_NAME); }
    std::string path() const { return m_dir.path().toStdString(); }

private:
    // Removes the folder and its links when the Folder goes; the staged libraries they point to
    // stay.
    QTemporaryDir m_dir;
};

// Returns the implementation type so that tests can read the bound pointers and the public fields.
// The caller owns the object and ends it with Release(). The fixed texts are compared again in the
// first test.
LMVPlatformImpl* create(const std::string& binDir, bool lowRes = false, bool lowResPrecalc = false)
{
    return static_cast<LMVPlatformImpl*>(
        LmvPlatformCreate("product", binDir.c_str(), "/work", "/luts", lowRes, lowResPrecalc));
}

// The file a bound function lives in.
std::string fileOf(void* function)
{
    Dl_info info{};
    // A null or unresolvable function gives an empty name, so a comparison with a library name
    // fails instead of crashing.
    if (!function || !dladdr(function, &info) || !info.dli_fname)
        return {};
    // Only the file name is kept, since the folder changes from test to test.
    return QFileInfo(QString::fromUtf8(info.dli_fname)).fileName().toStdString();
}

// Limits the processor features libyuv reports for as long as the object lives. The mask is
// process-wide, so the destructor lifts it with -1 (all bits set); otherwise later tests would run
// as if the feature were absent.
struct CpuMask {
    explicit CpuMask(int mask) { libyuv::MaskCpuFlags(mask); }
    ~CpuMask() { libyuv::MaskCpuFlags(-1); }
};

TEST(PlatformObject, BindsEveryEngineAndRedEyeNameFromTheStagedLibraries)
{
    LMVPlatformImpl* p = create(kStageLib);
    EXPECT_FALSE(p->isReleased());
    EXPECT_NE(p->getLMV_Engine(), nullptr);
    // Each name is bound exactly when the library exports it (the engine is still growing).
    const std::pair<const char*, void*> engineEntries[] = {
        {"LMV_FAEFaceCount", (void*)p->LMV_FAEFaceCount},
        {"LMV_EnumFAEFaceRect", (void*)p->LMV_EnumFAEFaceRect},
        {"LMV_AbnormalTintDetected", (void*)p->LMV_AbnormalTintDetected},
        {"LMV_IsNoiseDetected", (void*)p->LMV_IsNoiseDetected},
        {"LMV_SetParam", (void*)p->LMV_SetParam},
        {"LMV_Apply", (void*)p->LMV_Apply},
        {"LMV_Calc", (void*)p->LMV_Calc},
        {"LMV_CreateEngine", (void*)p->LMV_CreateEngine},
        {"LMV_DestroyEngine", (void*)p->LMV_DestroyEngine},
        {"LMV_ReleaseProfile", (void*)p->LMV_ReleaseProfile},
        {"LMV_SetSingleThreadedEngine", (void*)p->LMV_SetSingleThreadedEngine},
        {"LMV_BGSyncCalc", (void*)p->LMV_BGSyncCalc},
        {"LMV_BGSyncApply", (void*)p->LMV_BGSyncApply},
        {"LMV_GetCartoonDetectionDescriptors", (void*)p->LMV_GetCartoonDetectionDescriptors},
        {"LMV_CreateBGProfile", (void*)p->LMV_CreateBGProfile},
        {"LMV_ReleaseBGProfile", (void*)p->LMV_ReleaseBGProfile},
        {"LMV_RGBFromBGProfile", (void*)p->LMV_RGBFromBGProfile},
        {"LMV_FillBGMask", (void*)p->LMV_FillBGMask},
        {"LMV_Resize", (void*)p->LMV_Resize},
        {"LMV_CalcAutoSharpness", (void*)p->LMV_CalcAutoSharpness},
        {"LMV_Sharpen", (void*)p->LMV_Sharpen},
        {"LMV_CropToFill", (void*)p->LMV_CropToFill},
    };
    // A name the library lacks gives null on both sides and passes, so this loop finds wrong
    // bindings but not missing exports.
    for (const auto& [name, bound] : engineEntries)
        EXPECT_EQ(bound, dlsym(p->engineLib, name)) << name;
    // These five must really be exported; the comparison above would accept them as null.
    for (const char* name : {"LMV_Apply", "LMV_Calc", "LMV_CreateEngine", "LMV_DestroyEngine", "LMV_ReleaseProfile"})
        EXPECT_NE(dlsym(p->engineLib, name), nullptr) << name;
    const std::pair<const char*, void*> redEyeEntries[] = {
        {"ReDetectAutoEx", (void*)p->ReDetectAutoEx},
        {"ReCorrectAuto", (void*)p->ReCorrectAuto},
        {"ReCorrectRegions", (void*)p->ReCorrectRegions},
        {"ReListEmpty", (void*)p->ReListEmpty},
    };
    // Stricter than the engine's check: here a null pointer fails even when the library lacks the
    // name too.
    for (const auto& [name, bound] : redEyeEntries)
        EXPECT_TRUE(bound && bound == dlsym(p->reLib, name)) << name;
    EXPECT_EQ(fileOf((void*)p->ReListEmpty), LMV_REDEYE_LIB_NAME);
    // The single-thread switch reaches the engine handle.
    p->setSingleThreaded(true);
    // Read through the handle's own settings, which shows that the switch arrived in the engine: 1
    // thread when on, 4 when off.
    EXPECT_EQ(p->getLMV_Engine()->pSettings->iThreadCount, 1);
    p->setSingleThreaded(false);
    EXPECT_EQ(p->getLMV_Engine()->pSettings->iThreadCount, 4);
    EXPECT_EQ(p->productID, "product");
    EXPECT_EQ(p->workDir, "/work");
    EXPECT_EQ(p->lutDir, "/luts");
    p->Release();
}

TEST(PlatformObject, WithoutTheRedEyeLibraryTheObjectIsUnusableButHasAnEngine)
{
    Folder folder;
    folder.stageEngines();
    LMVPlatformImpl* p = create(folder.path());
    // The object counts as released as soon as one library is missing, although the engine half is
    // bound and has its handle. Callers must ask isReleased() and not judge by the handle.
    EXPECT_TRUE(p->isReleased());
    EXPECT_NE(p->getLMV_Engine(), nullptr);
    EXPECT_NE(p->LMV_Calc, nullptr);
    // Both links point at the list itself, the form of an empty circular list.
    RE_LIST list{&list, &list};
    // The fnRe forwarders check their pointer and answer kNotBound, so they can be called on an
    // object that has no red-eye library.
    EXPECT_EQ(p->fnReListEmpty(&list), LMVPlatformImpl::kNotBound);
    EXPECT_EQ(p->fnReDetectAutoEx(nullptr, nullptr, nullptr, nullptr, nullptr, 0, &list), LMVPlatformImpl::kNotBound);
    float scaling = 0;
    EXPECT_EQ(p->LoadImageFromPath("/x.jpg", nullptr, 800, &scaling, nullptr, nullptr, nullptr), LMVSTATUS_FAIL);
    p->Release();
}

TEST(PlatformObject, WithoutTheEngineLibraryNothingIsBound)
{
    Folder folder;
    folder.stageRedEye();
    LMVPlatformImpl* p = create(folder.path());
    EXPECT_TRUE(p->isReleased());
    // The handle comes from the engine library's own LMV_CreateEngine, so without that library
    // there is none.
    EXPECT_EQ(p->getLMV_Engine(), nullptr);
    EXPECT_EQ(p->LMV_Apply, nullptr);
    EXPECT_EQ(p->LMV_CreateEngine, nullptr);
    EXPECT_NE(p->ReDetectAutoEx, nullptr);  // the red-eye library itself opened
    p->setSingleThreaded(true);             // no engine function: nothing happens
    p->Release();
}

TEST(PlatformObject, MissingNamesStayNullAndForwardersAnswerNotBound)
{
    Folder folder;
    // One small library stands under all three names, so the object opens whichever engine build
    // the processor calls for.
    folder.link(PARTIAL_LIBRARY_PATH, LMV_ENGINE_LIB_NAME);
    folder.link(PARTIAL_LIBRARY_PATH, LMV_ENGINE_AVX_LIB_NAME);
    folder.link(PARTIAL_LIBRARY_PATH, LMV_REDEYE_LIB_NAME);
    LMVPlatformImpl* p = create(folder.path());
    // Both libraries opened: the object is usable even with names missing.
    EXPECT_FALSE(p->isReleased());
    EXPECT_NE(p->LMV_CreateEngine, nullptr);
    EXPECT_NE(p->getLMV_Engine(), nullptr);
    EXPECT_EQ(p->LMV_Apply, nullptr);
    EXPECT_EQ(p->LMV_Calc, nullptr);
    EXPECT_EQ(p->LMV_GetCartoonDetectionDescriptors, nullptr);
    EXPECT_EQ(p->LMV_SetSingleThreadedEngine, nullptr);
    p->setSingleThreaded(true);
    RE_LIST list{&list, &list};
    // The answer 7 comes from the partial library's own function: a bound forwarder passes the
    // result on. The three calls after it have no function behind them.
    EXPECT_EQ(p->fnReDetectAutoEx(nullptr, nullptr, nullptr, nullptr, nullptr, 0, &list), 7u);
    EXPECT_EQ(p->fnReCorrectRegions(nullptr, &list, nullptr, nullptr, 0), LMVPlatformImpl::kNotBound);
    EXPECT_EQ(p->fnReCorrectAuto(nullptr, nullptr, nullptr, nullptr, 0, 0), LMVPlatformImpl::kNotBound);
    EXPECT_EQ(p->fnReListEmpty(&list), LMVPlatformImpl::kNotBound);

    // The engine handle is destroyed on release.
    void* partial = dlopen(PARTIAL_LIBRARY_PATH, RTLD_LAZY | RTLD_LOCAL);
    // Opening the same file again gives the copy already loaded, so the counter read here is the
    // one the object's engine changed. This extra handle also keeps the library in memory after
    // Release(), without which reading the counter afterwards would touch unmapped memory.
    ASSERT_NE(partial, nullptr);
    auto* alive = static_cast<int*>(dlsym(partial, "partialEnginesAlive"));
    ASSERT_NE(alive, nullptr);
    EXPECT_EQ(*alive, 1);
    p->Release();
    EXPECT_EQ(*alive, 0);
    // Comes last, because the counter's address may be invalid once this handle is closed.
    dlclose(partial);
}

TEST(PlatformObject, EmptyOrRelativeLibraryFoldersAreRefused)
{
    // Even with the libraries reachable from the working folder, nothing is opened.
    const std::string previous = QDir::currentPath().toStdString();
    // The working folder belongs to the whole process. The checks that follow are non-fatal, so a
    // failure among them still reaches the chdir back at the end.
    ASSERT_EQ(chdir(LMV_STAGE_DIR), 0);
    // From this folder both relative paths lead to the real libraries, so a null engineLib shows a
    // refusal and not a file that could not be found.
    for (const char* folder : {"", "lib/lumivant", "./lib/lumivant"}) {
        SCOPED_TRACE(folder);
        LMVPlatformImpl* p = create(folder);
        EXPECT_TRUE(p->isReleased());
        EXPECT_EQ(p->engineLib, nullptr);
        EXPECT_EQ(p->reLib, nullptr);
        EXPECT_EQ(p->getLMV_Engine(), nullptr);
        p->Release();
    }
    // Null texts are taken as empty ones, and the factory still returns an object that needs its
    // Release().
    auto* p = static_cast<LMVPlatformImpl*>(LmvPlatformCreate(nullptr, nullptr, nullptr, nullptr, false, false));
    EXPECT_TRUE(p->isReleased());
    EXPECT_TRUE(p->binDir.empty() && p->productID.empty());
    p->Release();
    ASSERT_EQ(chdir(previous.c_str()), 0);
}

TEST(PlatformObject, TheAvx2BuildIsChosenOnlyWhenTheProcessorHasIt)
{
    EXPECT_STREQ(LMVPlatformImpl::engineLibraryName(true), LMV_ENGINE_AVX_LIB_NAME);
    EXPECT_STREQ(LMVPlatformImpl::engineLibraryName(false), LMV_ENGINE_LIB_NAME);

    // Each folder holds the red-eye library and just one engine build, so a failure to open can
    // only come from the choice of engine.
    Folder plainOnly, avxOnly;
    plainOnly.link(kStageLib + "/" LMV_ENGINE_LIB_NAME, LMV_ENGINE_LIB_NAME);
    plainOnly.stageRedEye();
    avxOnly.link(kStageLib + "/" LMV_ENGINE_AVX_LIB_NAME, LMV_ENGINE_AVX_LIB_NAME);
    avxOnly.stageRedEye();
    {
        // A processor without AVX2: the plain build, and never the other.
        CpuMask noAvx2(~libyuv::kCpuHasAVX2);
        EXPECT_FALSE(LMVPlatformImpl::processorHasAvx2());
        LMVPlatformImpl* p = create(plainOnly.path());
        EXPECT_FALSE(p->isReleased());
        EXPECT_EQ(fileOf((void*)p->LMV_Apply), LMV_ENGINE_LIB_NAME);
        p->Release();
        p = create(avxOnly.path());
        // There is no falling back: without AVX2 the plain name is the one tried, and this folder
        // does not have it.
        EXPECT_TRUE(p->isReleased());
        p->Release();
    }
    // The skip ends the test here, after the checks for a masked processor have run. The mask went
    // with its block, so this asks about the real processor.
    if (!LMVPlatformImpl::processorHasAvx2())
        GTEST_SKIP() << "this processor has no AVX2";
    LMVPlatformImpl* p = create(avxOnly.path());
    EXPECT_FALSE(p->isReleased());
    EXPECT_EQ(fileOf((void*)p->LMV_Apply), LMV_ENGINE_AVX_LIB_NAME);
    p->Release();
    // With AVX2 only the suffixed file is tried.
    p = create(plainOnly.path());
    EXPECT_TRUE(p->isReleased());
    p->Release();
}

TEST(PlatformObject, ACopyOpensItsOwnLibrariesAndTakesTheSourcesTexts)
{
    LMVPlatformImpl* source = create(kStageLib, true, false);
    // Set after creation and away from what the factory was given, so the copy can only have these
    // values from the source object.
    source->sourceFilePath = "/photos/one.jpg";
    source->setUsePSMM(false);
    struct Case {
        bool lowRes, lowResPrecalc;
        bool expectLowRes, expectPrecalc;
    };
    // The source is low-resolution, so every copy is; the precalculation flag is the argument's.
    for (const Case& c : {Case{false, false, true, false}, Case{false, true, true, true}, Case{true, true, true, true}}) {
        auto* copy = static_cast<LMVPlatformImpl*>(LmvPlatformCreateCopy(source, 800, c.lowRes, c.lowResPrecalc));
        EXPECT_FALSE(copy->isReleased());
        EXPECT_EQ(copy->isLowRes(), c.expectLowRes);
        EXPECT_EQ(copy->isLowResPrecalc(), c.expectPrecalc);
        EXPECT_EQ(copy->binDir, kStageLib);
        EXPECT_EQ(copy->productID, "product");
        EXPECT_EQ(copy->sourceFilePath, "/photos/one.jpg");
        EXPECT_FALSE(copy->getUsePSMM());
        EXPECT_NE(copy->getLMV_Engine(), nullptr);
        // Each object has a handle of its own, which is what lets a copy go on working after its
        // source is released.
        EXPECT_NE(copy->getLMV_Engine(), source->getLMV_Engine());
        copy->Release();
    }
    // A copy outlives its source.
    auto* copy = static_cast<LMVPlatformImpl*>(LmvPlatformCreateCopy(source, 800, false, false));
    source->Release();
    copy->setSingleThreaded(true);
    EXPECT_EQ(copy->getLMV_Engine()->pSettings->iThreadCount, 1);
    copy->Release();

    // Without a source there is nothing to copy.
    auto* empty = static_cast<LMVPlatformImpl*>(LmvPlatformCreateCopy(nullptr, 800, false, false));
    EXPECT_EQ(empty->engineLib, nullptr);
    EXPECT_EQ(empty->getLMV_Engine(), nullptr);
    empty->Release();

    // A plain object never precalculates at preview size.
    LMVPlatformImpl* plain = create(kStageLib, false, true);
    // The precalculation flag counts only together with low resolution: true was passed in, false
    // is read back.
    EXPECT_FALSE(plain->isLowResPrecalc());
    plain->Release();
}

TEST(PlatformObject, ReleaseFreesHandedOutBuffersAndKeepsAHostsObject)
{
    LMVPlatformImpl* p = create(kStageLib);
    LMVImageTransfer thumb{};
    // From here the block belongs to the object, which frees it on Release(); the test must not
    // free it as well.
    thumb.channels[0] = static_cast<unsigned char*>(malloc(300));
    // Points inside the first channel's block and is no allocation of its own, so it may be
    // cleared but never freed.
    thumb.channels[1] = thumb.channels[0] + 1;
    // The list keeps the address of the record, whose channels Release() sets to null, so the
    // record has to live until then.
    p->thumbnails.push_back(&thumb);
    // The object belongs to a host once its worker holds the host's filter record: a load from
    // a host that refuses the pixels still leaves the record there.
    pshost::FilterRecord host{};
    host.filterRect = {0, 0, 4, 4};
    // Any result other than 0 is an error to the host interface, so the load stops before it has
    // pixels.
    host.advanceState = [](pshost::FilterRecord*) -> pshost::OSErr { return -1; };
    float ignored = 0;
    EXPECT_EQ(p->LoadImageFromPhotoshop(&host, nullptr, 100, &ignored, true, nullptr), LMVSTATUS_FAIL);
    // Unlike an object outside a host, this one can still be read after Release().
    p->Release();
    // The host's object still exists, released, with its buffers and libraries gone.
    EXPECT_TRUE(p->isReleased());
    EXPECT_EQ(thumb.channels[0], nullptr);
    EXPECT_EQ(thumb.channels[1], nullptr);
    EXPECT_EQ(p->engineLib, nullptr);
    EXPECT_EQ(p->getLMV_Engine(), nullptr);
    float scaling = 0;
    EXPECT_EQ(p->LoadImageFromPath("/x.jpg", nullptr, 800, &scaling, nullptr, nullptr, nullptr), LMVSTATUS_FAIL);
    // The host's plug-in keeps the released object; it goes when this code does (here, at exit).
}

TEST(PlatformObject, AHostsReleasedObjectsStayCallableUntilTheirCodeGoesAndAreFreedThen)
{
    pshost::FilterRecord host{};
    host.filterRect = {0, 0, 4, 4};
    host.advanceState = [](pshost::FilterRecord*) -> pshost::OSErr { return -1; };
    float scaling = 0;
    // Makes an object that belongs to the host: the refused load fails but leaves the host's
    // record with it.
    auto hostObject = [&] {
        LMVPlatformImpl* p = create(kStageLib);
        EXPECT_EQ(p->LoadImageFromPhotoshop(&host, nullptr, 100, &scaling, true, nullptr), LMVSTATUS_FAIL);
        return p;
    };
    // Earlier tests may have left released host objects, as the one above does. They are freed
    // first so that the later call changes the count only by this test's own objects.
    LMVPlatformImpl::freeReleasedHostObjects();
    const int before = LMVPlatformImpl::liveObjects();

    // An object outside the host goes at once.
    create(kStageLib)->Release();
    EXPECT_EQ(LMVPlatformImpl::liveObjects(), before);

    // Two host objects (a plug-in's and a copy's, say): releasing the second leaves the first
    // callable, and a second Release of either frees nothing twice.
    LMVPlatformImpl* first = hostObject();
    LMVPlatformImpl* second = hostObject();
    first->Release();
    second->Release();
    first->Release();
    second->Release();
    // Each object is counted once although it was released twice: the second Release() neither
    // frees it nor lists it again.
    EXPECT_EQ(LMVPlatformImpl::liveObjects(), before + 2);
    for (LMVPlatformImpl* p : {first, second}) {
        EXPECT_TRUE(p->isReleased());
        EXPECT_EQ(p->LoadImageFromPhotoshop(&host, nullptr, 100, &scaling, true, nullptr), LMVSTATUS_FAIL);
        EXPECT_EQ(p->LoadImageFromPath("/x.jpg", nullptr, 800, &scaling, nullptr, nullptr, nullptr), LMVSTATUS_FAIL);
    }

    // What unloading the code does frees them all.
    LMVPlatformImpl::freeReleasedHostObjects();
    EXPECT_EQ(LMVPlatformImpl::liveObjects(), before);
}

TEST(FaceRule, RectangleAndAngleFollowTheEyes)
{
    struct Case {
        int x1, y1, x2, y2;
        int left, top, size, angle;
    };
    // The square's side is 2.2 times the eye distance, cut to a whole number, and its centre lies
    // half that distance below the middle of the eyes, at right angles to their line. In the first
    // row the distance is 40: side 88, centre (120, 220), corner (76, 176). In the third it is
    // 70.7: side 155, centre (150, 200), corner (72, 122).
    const Case cases[] = {
        {100, 200, 140, 200, 76, 176, 88, 0},
        {100, 200, 200, 200, 40, 140, 220, 0},
        {100, 200, 150, 150, 72, 122, 155, -45},  // second eye 45 degrees higher
        {100, 150, 150, 200, 22, 122, 155, 45},   // and lower
    };
    for (const Case& c : cases) {
        LMV_FACE face{};
        face.id = 3;
        face.eye1X = c.x1;
        face.eye1Y = c.y1;
        face.eye2X = c.x2;
        face.eye2Y = c.y2;
        LmvPlatformUpdateFaceRectAndAngle(&face);
        SCOPED_TRACE(::testing::Message() << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2);
        EXPECT_EQ(face.left, c.left);
        EXPECT_EQ(face.top, c.top);
        EXPECT_EQ(face.width, c.size);
        EXPECT_EQ(face.height, c.size);
        EXPECT_EQ(face.angle, c.angle);
        EXPECT_EQ(face.id, 3);
    }
    // A null face must be accepted and do nothing; the check is that the call returns.
    LmvPlatformUpdateFaceRectAndAngle(nullptr);
}

// The position of each operation in the interface's table of virtual functions: callers built
// separately reach the operations by these positions.
template <typename F>
size_t slotOf(F member)
{
    // The layout read below holds two words: the function's and an adjustment of the object
    // pointer. Another size would mean another ABI.
    static_assert(sizeof(F) == 2 * sizeof(uintptr_t), "Itanium member function pointer");
    uintptr_t words[2];
    memcpy(words, &member, sizeof words);
    // For a virtual function the first word is the byte offset in the table plus 1. With 8-byte
    // pointers the third operation holds 17, and (17 - 1) / 8 gives position 2.
    return (words[0] - 1) / sizeof(void*);
}

TEST(PlatformInterface, OperationsKeepTheirPositions)
{
    // Inserting, removing or moving an operation shifts all those after it, and separately built
    // callers would then reach the wrong one. These numbers must not be adapted to a changed
    // order.
    EXPECT_EQ(slotOf(&ILMVPlatform::LoadImageFromPath), 0u);
    EXPECT_EQ(slotOf(&ILMVPlatform::LoadImageFromPhotoshop), 1u);
    EXPECT_EQ(slotOf(&ILMVPlatform::GetImage), 2u);
    EXPECT_EQ(slotOf(&ILMVPlatform::ApplyCorrection), 3u);
    EXPECT_EQ(slotOf(&ILMVPlatform::ApplyCorrectionFullAsync), 4u);
    EXPECT_EQ(slotOf(&ILMVPlatform::ApplyPhotoshopColorCorrection), 5u);
    EXPECT_EQ(slotOf(&ILMVPlatform::CopyImageResizedForAI), 6u);
    EXPECT_EQ(slotOf(&ILMVPlatform::ProcessImageFromPath), 7u);
    EXPECT_EQ(slotOf(&ILMVPlatform::ProcessImageForPhotoshop), 8u);
    EXPECT_EQ(slotOf(&ILMVPlatform::GetListOfLuts), 9u);
    EXPECT_EQ(slotOf(&ILMVPlatform::GetFaceList), 10u);
    EXPECT_EQ(slotOf(&ILMVPlatform::GetFaceListFD), 11u);
    EXPECT_EQ(slotOf(&ILMVPlatform::ReplaceFace), 12u);
    EXPECT_EQ(slotOf(&ILMVPlatform::AddFaces), 13u);
    EXPECT_EQ(slotOf(&ILMVPlatform::ResetFaces), 14u);
    EXPECT_EQ(slotOf(&ILMVPlatform::GetHistogram), 15u);
    EXPECT_EQ(slotOf(&ILMVPlatform::Reserved1), 16u);
    // Reserved1 at 16 and Reserved5 at 20 hold five places, which is why GetImageProperties comes
    // at 21.
    EXPECT_EQ(slotOf(&ILMVPlatform::Reserved5), 20u);
    EXPECT_EQ(slotOf(&ILMVPlatform::GetImageProperties), 21u);
    EXPECT_EQ(slotOf(&ILMVPlatform::CreateThumbnail), 22u);
    EXPECT_EQ(slotOf(&ILMVPlatform::CreateMask), 23u);
    EXPECT_EQ(slotOf(&ILMVPlatform::ReleaseThumbnail), 24u);
    EXPECT_EQ(slotOf(&ILMVPlatform::GetFinishingLut), 25u);
    EXPECT_EQ(slotOf(&ILMVPlatform::GetImageFingerprint), 26u);
    EXPECT_EQ(slotOf(&ILMVPlatform::toLowRes), 27u);
    EXPECT_EQ(slotOf(&ILMVPlatform::setSingleThreaded), 28u);
    EXPECT_EQ(slotOf(&ILMVPlatform::Release), 29u);
}

TEST(PlatformInterface, RecordLayouts)
{
    EXPECT_EQ(offsetof(LMVImageTransfer, bAlpha), 20u);
    EXPECT_EQ(offsetof(LMVImageTransfer, channels), 24u);
    EXPECT_EQ(sizeof(LMV_FACE_FD), 52u);
    // Four tables of 256 one-byte bins: red, green, blue and luminance.
    EXPECT_EQ(sizeof(LMV_HISTOGRAM), 1024u);
    EXPECT_EQ(offsetof(LMVDetector, CartoonDetectors), 16u);
    EXPECT_EQ(offsetof(LMVRAWParams, dBlacks), 8u);
    EXPECT_EQ(offsetof(LMVRAWParams, bPreview), offsetof(LMVRAWParams, iBitDepth) + 4);
}

}  // namespace

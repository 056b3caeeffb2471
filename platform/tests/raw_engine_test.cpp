// The raw library bridge against the recording stand-in library: the order and arguments of the
// calls it makes, white-balance read-back, buffers, tags and the exported entries.
#include "LMVRawEngine.h"
#include "fakeraw/FakeDorrin.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Drives the raw engine against a library that logs its calls, then compares that log and the
// engine's results with expected text and numbers. The fixture reaches one loaded library by two
// handles: the engine works through the one from LmvPlatformRawInit, while the tests set the
// configuration and read the log through dlsym on the other. A delivery test opens a file, clears
// the log, fills the raw settings and a transfer record, delivers, then checks log and pixels and
// frees channels[0]. The configuration and the log belong to the library, not to an engine, so
// what a test sets there holds for every engine it makes. The later tests check settings,
// rationals and tag conversion without any library.
std::vector<std::string> lines(const char* text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    // getline yields no empty last element for text that ends in a newline, so back() on the
    // result is the last logged call, and an empty log gives an empty vector.
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

class RawBridge : public ::testing::Test {
protected:
    // An ASSERT that fails here returns from this method only. The handles not yet obtained stay
    // null, which TearDown relies on, and gtest skips the test body after a fatal failure in
    // SetUp.
    void open(const char* path)
    {
        const std::wstring support = L"/support", cache = L"/cache";
        // The paths are wide strings whose pointers are only recast to the parameter type. The
        // characters are not converted, and the logged paths show that they are read back as wide
        // text.
        lib = LmvPlatformRawInit(path, reinterpret_cast<const uint16_t*>(support.c_str()),
                                 reinterpret_cast<const uint16_t*>(cache.c_str()), nullptr);
        ASSERT_NE(lib, nullptr);
        // The same library object, reached directly to configure it and read its log.
        self = dlopen(path, RTLD_LAZY | RTLD_LOCAL);
        ASSERT_NE(self, nullptr);
        config = static_cast<FakeDorrinConfig*>(dlsym(self, FAKE_DORRIN_CONFIG));
        reset = reinterpret_cast<FakeDorrinResetFn>(dlsym(self, FAKE_DORRIN_RESET));
        log = reinterpret_cast<FakeDorrinLogFn>(dlsym(self, FAKE_DORRIN_LOG));
        live = reinterpret_cast<FakeDorrinLiveFn>(dlsym(self, FAKE_DORRIN_LIVE_ITEMS));
        ASSERT_TRUE(config && reset && log && live);
        // Drops the initialisation call from the log, so that a test's log begins with the calls
        // of its own engine.
        reset();
    }
    void SetUp() override { open(FAKE_DORRIN_PATH); }
    void TearDown() override
    {
        // Terminating comes first, while the second handle still keeps the library loaded. Each
        // handle is closed only if open() got as far as obtaining it.
        if (lib)
            LmvPlatformRawTerminate(lib);
        if (self)
            dlclose(self);
    }
    // A call log without the lines that only read sizes.
    std::vector<std::string> calls()
    {
        std::vector<std::string> out;
        // rfind with position 0 can match only at the start of the line, so this is a prefix test.
        // Tests that need the size reads as well must use log() directly.
        for (auto& l : lines(log()))
            if (l.rfind("dorrinGetImage", 0) != 0)
                out.push_back(l);
        return out;
    }
    const char* path() { return reinterpret_cast<const char*>(widePath.c_str()); }

    LMVLIBHANDLE lib = nullptr;
    void* self = nullptr;
    FakeDorrinConfig* config = nullptr;
    FakeDorrinResetFn reset = nullptr;
    FakeDorrinLogFn log = nullptr;
    FakeDorrinLiveFn live = nullptr;
    // Kept as a member because path() hands out a pointer into it, which has to stay valid for the
    // whole test.
    std::wstring widePath = L"/photos/a.raw";
};

TEST_F(RawBridge, OpeningReadsCountAndLensAndHandsTheLensRecordBack)
{
    LMVRawEngine engine(LMVRAWENGINE_DORRIN, lib);
    ASSERT_TRUE(engine.initWithFile(path()));
    // The whole list is compared, so an extra, missing or reordered call fails. The lens record is
    // destroyed within initWithFile, which is why no live item remains afterwards.
    EXPECT_EQ(calls(), (std::vector<std::string>{"dorrinHandlesFileW /photos/a.raw", "dorrinOpenFileW /photos/a.raw",
                                                 "dorrinGetExifCount", "dorrinGetLensInfo",
                                                 "dorrinDestroyLensInfo"}));
    EXPECT_EQ(live(), 0);
    char camera[64], lens[64];
    ASSERT_TRUE(engine.getRawProperties(camera, sizeof camera, lens, sizeof lens));
    EXPECT_STREQ(camera, "Fakemaker FX-1");
    EXPECT_STREQ(lens, "50mm F1.8");
}

TEST_F(RawBridge, DeliveryCallsTheSettersInOrderThenPreparesDeliversAndReadsWhiteBalance)
{
    LMVRawEngine engine(LMVRAWENGINE_DORRIN, lib);
    ASSERT_TRUE(engine.initWithFile(path()));
    // Clears the calls made while opening, so the list below starts with the first setter of the
    // delivery.
    reset();
    LMVRAWParams p{};
    // The defaults go in first and the overrides after them, otherwise the defaults would
    // overwrite them. In the list below 0.5 and white balance 3 come from the overrides, while
    // values such as highlight range 25 and sharpen 3 are defaults.
    LMVRawEngine::setToDefault(&p);
    p.bExposure = true;
    p.fExposure = 0.5f;
    p.bWB = true;
    p.iWB = 3;
    LMVImageTransfer t{};
    ASSERT_TRUE(engine.deliverImage(LMVRAWDELIVERY_FINAL, 0, &t, &p));
    // The setters must all come before the preparation, and the white balance is read only after
    // the pixels are delivered. The stride is 8 pixels * 3 bytes = 24, without padding. The tint 0
    // and temperature 6500 logged with dorrinGetWB differ from the 7 and 5100 that end up in p.
    EXPECT_EQ(calls(),
              (std::vector<std::string>{
                  "dorrinSetLensCorrectionEnabled 1", "dorrinSetBlacks 0", "dorrinSetExposure 0.5",
                  "dorrinSetHighlights 0", "dorrinSetHighlightRange 25", "dorrinSetFillLight 0",
                  "dorrinSetFillRange 0.25", "dorrinSetContrast 0", "dorrinSetSharpen 3", "dorrinSetWB 3",
                  "dorrinSetProfile 1", "dorrinPrepareFinalImage",
                  "dorrinDeliverImage stride=24 pixel=3 first=0 rows=5 bits=8",
                  "dorrinGetWB tint=0 temperature=6500"}));
    EXPECT_EQ(t.iWidth, 8);
    EXPECT_EQ(t.iHeight, 5);
    EXPECT_EQ(t.iStride, 24);
    EXPECT_EQ(t.iBytesPerPixel, 3);
    EXPECT_FALSE(t.bAlpha || t.bBGR);
    // Pixel (3, 2): red 3, green 2, blue 200.
    const unsigned char* px = t.channels[0] + 2 * 24 + 3 * 3;
    // The offset is 2 * 24 + 3 * 3 = 57 bytes, with red, green and blue following each other.
    EXPECT_EQ(px[0], 3);
    EXPECT_EQ(px[1], 2);
    EXPECT_EQ(px[2], 200);
    // The channels are interleaved views into one allocation, so channels[0] alone is freed, and
    // it is freed with free().
    EXPECT_EQ(t.channels[1], t.channels[0] + 1);
    EXPECT_EQ(t.channels[2], t.channels[0] + 2);
    // The library's white balance is in force: the caller gets its tint and temperature.
    EXPECT_EQ(p.iTint, 7);
    EXPECT_EQ(p.iTemperature, 5100);
    free(t.channels[0]);
}

// Separates two outcomes: whether dorrinGetWB is called at all, and whether its answer reaches the
// caller. With "preset not in force" the call is made, yet p keeps -3 and 4000. Only a request for
// mode 129, where the caller supplies both values, omits the call.
TEST_F(RawBridge, WhiteBalanceReadBack)
{
    struct Case {
        const char* what;
        bool useParams;
        // The mode the caller asks for: 0 is the file's own balance, 128 a custom point and 129 an
        // explicit tint and temperature.
        int wb;
        // Whether the library reports its white balance as on. The file's own balance is copied
        // back even when this is false, but a preset is not.
        bool libraryOn;
        int libraryMode;
        bool readBack;
        // True if p must end with the library's 7 and 5100, false if it must keep the -3 and 4000
        // it was given.
        bool copied;
    };
    const Case cases[] = {
        {"file's own balance", true, 0, false, 1, true, true},
        {"preset in force", true, 2, true, 1, true, true},
        {"preset not in force", true, 2, false, 1, true, false},
        {"library in tint mode", true, 0, true, 129, true, false},
        {"tint and temperature asked", true, 129, true, 1, false, false},
        {"custom point", true, 128, true, 128, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new engine for each case, so no engine state carries over from the case before.
        LMVRawEngine engine(LMVRAWENGINE_DORRIN, lib);
        ASSERT_TRUE(engine.initWithFile(path()));
        reset();
        config->wbOn = c.libraryOn;
        config->wbMode = c.libraryMode;
        LMVRAWParams p{};
        LMVRawEngine::setToDefault(&p);
        p.bWB = true;
        p.iWB = c.wb;
        p.iCustomWBX = 11;
        p.iCustomWBY = 12;
        // Chosen to differ from the library's 7 and 5100, so an untouched value cannot be mistaken
        // for a copied one.
        p.iTint = -3;
        p.iTemperature = 4000;
        LMVImageTransfer t{};
        ASSERT_TRUE(engine.deliverImage(LMVRAWDELIVERY_PREVIEW, 0, &t, &p));
        const std::string all = log();
        EXPECT_EQ(all.find("dorrinGetWB") != std::string::npos, c.readBack);
        EXPECT_EQ(p.iTint, c.copied ? 7 : -3);
        EXPECT_EQ(p.iTemperature, c.copied ? 5100 : 4000);
        if (c.wb == 128) {
            // The newline inside the searched text ties two log lines together: the custom point
            // must be the last setter, directly before the preparation.
            EXPECT_NE(all.find("dorrinSetCustomWB 11 12\ndorrinPreparePreviewImage"), std::string::npos);
        }
        if (c.wb == 129) {
            // The same adjacency holds for mode 129, and the caller's own -3 and 4000 are what the
            // library receives.
            EXPECT_NE(all.find("dorrinSetWB_Tint_and_Temperature -3 4000\ndorrinPreparePreviewImage"),
                      std::string::npos);
        }
        free(t.channels[0]);
    }
}

// A preview or thumbnail request first prepares with flag 1, a final request with bPreview set
// with flag 0. One refusal leads to a single further attempt with the opposite flag, and the
// delivery fails only if both are refused. A first success ends the attempts, so the list then
// holds one call.
TEST_F(RawBridge, PreparationRetriesWithTheOtherFlag)
{
    struct Case {
        int mode;
        bool bPreview;
        // Whether a preparation called with flag 0, respectively flag 1, succeeds.
        bool okFalse, okTrue;
        std::vector<std::string> prepares;
        bool delivered;
    };
    const Case cases[] = {
        {LMVRAWDELIVERY_PREVIEW, false, true, true, {"dorrinPreparePreviewImage 1"}, true},
        {LMVRAWDELIVERY_PREVIEW, false, true, false, {"dorrinPreparePreviewImage 1", "dorrinPreparePreviewImage 0"}, true},
        // A final request developed as a preview starts from the developed image.
        {LMVRAWDELIVERY_FINAL, true, false, true, {"dorrinPreparePreviewImage 0", "dorrinPreparePreviewImage 1"}, true},
        {LMVRAWDELIVERY_FINAL, true, true, true, {"dorrinPreparePreviewImage 0"}, true},
        {LMVRAWDELIVERY_THUMBNAIL, false, true, false, {"dorrinPrepareThumbnailImage 1", "dorrinPrepareThumbnailImage 0"}, true},
        {LMVRAWDELIVERY_THUMBNAIL, false, false, false, {"dorrinPrepareThumbnailImage 1", "dorrinPrepareThumbnailImage 0"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " preview " << c.bPreview);
        LMVRawEngine engine(LMVRAWENGINE_DORRIN, lib);
        ASSERT_TRUE(engine.initWithFile(path()));
        reset();
        // The array index is the flag value passed to the preparation, so okFalse goes to index 0
        // and okTrue to index 1.
        config->previewOkWhen[0] = config->thumbnailOkWhen[0] = c.okFalse;
        config->previewOkWhen[1] = config->thumbnailOkWhen[1] = c.okTrue;
        LMVRAWParams p{};
        LMVRawEngine::setToDefault(&p);
        p.bPreview = c.bPreview;
        LMVImageTransfer t{};
        t.channels[0] = static_cast<unsigned char*>(malloc(10));  // too small: replaced or freed
        // Rows times stride is how the engine learns the buffer's size, here 1 * 10 bytes. The
        // engine may release this buffer itself, so it has to come from malloc.
        t.iHeight = 1;
        t.iStride = 10;
        EXPECT_EQ(engine.deliverImage(c.mode, 256, &t, &p), c.delivered);
        std::vector<std::string> prepares;
        for (auto& l : calls())
            if (l.find("Prepare") != std::string::npos)
                prepares.push_back(l);
        EXPECT_EQ(prepares, c.prepares);
        // A failed delivery also gives up the caller's buffer and leaves the pointer null. The
        // free below is then harmless, whereas a caller that kept its own copy of the pointer
        // would hold a dangling one.
        if (!c.delivered) {
            EXPECT_EQ(t.channels[0], nullptr);
        }
        free(t.channels[0]);
    }
}

TEST_F(RawBridge, ALargeEnoughBufferIsFilledInPlaceAndSixteenBitsAreHonoured)
{
    LMVRawEngine engine(LMVRAWENGINE_DORRIN, lib);
    ASSERT_TRUE(engine.initWithFile(path()));
    LMVRAWParams p{};
    p.bUseParams = false;  // engine defaults, but the caller's bit depth stays
    p.iBitDepth = 1;
    // Ignored because bUseParams is false: the log must show white balance 0, not 5.
    p.iWB = 5;
    LMVImageTransfer t{};
    // A 16-bit picture takes 8 * 6 * 5 = 240 bytes, so this is 340. It is described as one row of
    // 340 bytes, and the delivery replaces that stride with the picture's own 48.
    const int big = 8 * 6 * 5 + 100;
    auto* mine = static_cast<unsigned char*>(malloc(big));
    t.channels[0] = mine;
    t.iHeight = 1;
    t.iStride = big;
    reset();
    ASSERT_TRUE(engine.deliverImage(LMVRAWDELIVERY_FINAL, 0, &t, &p));
    EXPECT_EQ(t.channels[0], mine);
    EXPECT_EQ(t.iDepth, 1);
    EXPECT_EQ(t.iBytesPerPixel, 6);
    EXPECT_EQ(t.iStride, 48);
    uint16_t green;
    // Green of the last pixel, (7, 4), lies at 4 * 48 + 7 * 6 + 2 = 236. Its 8-bit value 4 widens
    // to 4 * 257 = 1028, which repeats the byte in both halves of the sample. memcpy reads it
    // without alignment or aliasing concerns.
    memcpy(&green, mine + 4 * 48 + 7 * 6 + 2, 2);
    EXPECT_EQ(green, 4 * 257);
    const std::string all = log();
    EXPECT_NE(all.find("bits=16"), std::string::npos);
    EXPECT_NE(all.find("dorrinSetWB 0\n"), std::string::npos);       // defaults: the file's own balance
    EXPECT_NE(all.find("dorrinSetSharpen 3\n"), std::string::npos);
    free(t.channels[0]);
}

TEST_F(RawBridge, NoLensInformationMeansNoDelivery)
{
    // Set before initWithFile, because the lens record is requested while the file is opened.
    config->lensInfo = false;
    LMVRawEngine engine(LMVRAWENGINE_DORRIN, lib);
    ASSERT_TRUE(engine.initWithFile(path()));
    LMVRAWParams p{};
    LMVRawEngine::setToDefault(&p);
    LMVImageTransfer t{};
    // A file without a lens record still opens. The refusal comes at delivery, so a successful
    // initWithFile does not promise a picture.
    EXPECT_FALSE(engine.deliverImage(LMVRAWDELIVERY_FINAL, 0, &t, &p));
    char camera[16] = "x";
    EXPECT_FALSE(engine.getCameraModelString(camera, sizeof camera));
    char lens[16] = "x";
    // Unlike getCameraModelString, this succeeds without a lens record and reports empty names.
    // The buffers start as "x" to show that they are really overwritten.
    EXPECT_TRUE(engine.getRawProperties(camera, sizeof camera, lens, sizeof lens));
    EXPECT_STREQ(camera, "");
    EXPECT_STREQ(lens, "");
}

TEST_F(RawBridge, AnOverlongMakeIsCutToTheBuffer)
{
    config->makeLength = 5000;
    LMVRawEngine engine(LMVRAWENGINE_DORRIN, lib);
    ASSERT_TRUE(engine.initWithFile(path()));
    char small[32];
    memset(small, 'z', sizeof small);
    // The call is told 20 bytes although the array has 32: 19 characters and the terminator fit,
    // and the 'z' at index 20 shows that nothing is written past the stated size.
    ASSERT_TRUE(engine.getCameraModelString(small, 20));
    EXPECT_EQ(strlen(small), 19u);
    EXPECT_EQ(small[20], 'z');
    std::string camera, lens;
    ASSERT_TRUE(LmvPlatformRawIsSupported(path(), &camera, &lens, lib));
    // The make keeps at most 999 bytes, then " FX-1".
    EXPECT_EQ(camera, std::string(999, 'M') + " FX-1");
}

TEST_F(RawBridge, ExifValuesAndTagsAreReadOnceAndReleased)
{
    {
        // The inner block ends the engine's life before the last two checks, which look at what
        // its destruction releases.
        LMVRawEngine engine(LMVRAWENGINE_DORRIN, lib);
        ASSERT_TRUE(engine.initWithFile(path()));
        int iso = -1, orientation = 1;
        // Starts as true, so the false expected below must have been written by getExif.
        bool flashNotFired = true;
        ASSERT_TRUE(engine.getExif(&iso, &flashNotFired, &orientation));
        EXPECT_EQ(iso, 400);
        EXPECT_EQ(orientation, 6);
        EXPECT_FALSE(flashNotFired);
        TiffTagItem tag{};
        ASSERT_TRUE(engine.getTiffTagItem(&tag, 2));  // TIFFTAG_FNUMBER 2.8
        EXPECT_EQ(tag.tag, 33437);
        EXPECT_EQ(tag.kind, TIFFTAGKIND_URATIONAL);
        // 2.8 arrives as the fraction 14/5.
        EXPECT_EQ(tag.urationalNum, 14u);
        EXPECT_EQ(tag.urationalDen, 5u);
        ASSERT_TRUE(engine.getTiffTagItem(&tag, 0));
        EXPECT_STREQ(tag.text, "Fakemaker");
        // The table has six items, at indices 0 to 5, so 6 is the first index refused.
        EXPECT_FALSE(engine.getTiffTagItem(&tag, 6));
        size_t reads = 0;
        for (auto& l : calls())
            reads += l.rfind("dorrinGetExif ", 0) == 0;
        // One read for each of the six items, although getExif and several tag requests ran: later
        // requests are answered from what the engine holds.
        EXPECT_EQ(reads, 6u);
        // The engine keeps the library's items until it is destroyed, and the count returns to 0
        // after the block.
        EXPECT_GT(live(), 0);
    }
    EXPECT_EQ(live(), 0);
    EXPECT_EQ(calls().back(), "dorrinCloseFile file");
}

TEST_F(RawBridge, ASecondFileOpenedWithTheSameEngineReadsItsOwnTagsAndReleasesTheFirstOnes)
{
    {
        LMVRawEngine engine(LMVRAWENGINE_DORRIN, lib);
        ASSERT_TRUE(engine.initWithFile(path()));
        int iso = -1, orientation = 1;
        bool flashNotFired = true;
        ASSERT_TRUE(engine.getExif(&iso, &flashNotFired, &orientation));
        // Changed between the two openings, so items kept from the first file would show up as
        // extra tags or as an ISO value.
        config->exifCount = 1;  // the second file holds its make only
        ASSERT_TRUE(engine.initWithFile(path()));
        iso = -1;
        ASSERT_TRUE(engine.getExif(&iso, &flashNotFired, &orientation));
        // getExif still returns true when the file has no ISO item, and it leaves the output as
        // the caller set it. Callers must therefore initialise their variables.
        EXPECT_EQ(iso, -1) << "the first file's ISO";
        TiffTagItem tag{};
        EXPECT_TRUE(engine.getTiffTagItem(&tag, 0));
        EXPECT_FALSE(engine.getTiffTagItem(&tag, 1));
        size_t reads = 0;
        for (auto& l : calls())
            reads += l.rfind("dorrinGetExif ", 0) == 0;
        // Six reads for the first file and one for the second: the cache is refilled on reopening,
        // not reused.
        EXPECT_EQ(reads, 6u + 1u);
    }
    EXPECT_EQ(live(), 0);
}

TEST_F(RawBridge, IsSupportedAnswersFalseForRefusedFilesAndBadArguments)
{
    std::string camera, lens;
    EXPECT_FALSE(LmvPlatformRawIsSupported(path(), &camera, &lens, nullptr));
    EXPECT_FALSE(LmvPlatformRawIsSupported(path(), nullptr, &lens, lib));
    config->handlesFile = false;
    EXPECT_FALSE(LmvPlatformRawIsSupported(path(), &camera, &lens, lib));
    // A file the library declines is not opened: the question itself is the last call logged.
    EXPECT_EQ(lines(log()).back(), "dorrinHandlesFileW /photos/a.raw");
    config->handlesFile = true;
    config->openOk = false;
    EXPECT_FALSE(LmvPlatformRawIsSupported(path(), &camera, &lens, lib));
    config->openOk = true;
    camera = "cam: ";
    ASSERT_TRUE(LmvPlatformRawIsSupported(path(), &camera, &lens, lib));
    // The camera name is appended to what the string already holds, so a caller that reuses a
    // string has to clear it first.
    EXPECT_EQ(camera, "cam: Fakemaker FX-1");
    EXPECT_EQ(lens, "50mm F1.8");
}

TEST_F(RawBridge, AnEngineOfAnotherTypeDoesNothing)
{
    LMVRawEngine engine(1, lib);
    EXPECT_FALSE(engine.initWithFile(path()));
    EXPECT_EQ(engine.imageFinalW(), 0);
    // The log is completely empty: an engine of another type makes no library call at all, not
    // even the question whether the file is handled.
    EXPECT_STREQ(log(), "");
}

TEST(RawLibrary, InitialisationAndTermination)
{
    const std::wstring support = L"/s", cache = L"/c";
    auto* s = reinterpret_cast<const uint16_t*>(support.c_str());
    auto* c = reinterpret_cast<const uint16_t*>(cache.c_str());
    EXPECT_EQ(LmvPlatformRawInit("/nonexistent/libdorrin.so", s, c, nullptr), nullptr);
    EXPECT_EQ(LmvPlatformRawTerminate(nullptr), 0);

    // Opened before the initialisation, so that initOk can be set in time. This handle also keeps
    // the log readable after a failed initialisation and after termination.
    void* self = dlopen(FAKE_DORRIN_PATH, RTLD_LAZY | RTLD_LOCAL);
    ASSERT_NE(self, nullptr);
    auto* config = static_cast<FakeDorrinConfig*>(dlsym(self, FAKE_DORRIN_CONFIG));
    auto reset = reinterpret_cast<FakeDorrinResetFn>(dlsym(self, FAKE_DORRIN_RESET));
    auto log = reinterpret_cast<FakeDorrinLogFn>(dlsym(self, FAKE_DORRIN_LOG));
    reset();
    config->initOk = false;
    EXPECT_EQ(LmvPlatformRawInit(FAKE_DORRIN_PATH, s, c, nullptr), nullptr);
    // The log holds the failed initialisation alone, so no termination call follows it.
    EXPECT_STREQ(log(), "dorrinInitLibraryExW /s /c /c (null)\n");

    // With callback data the progress of a delivery reaches the caller, and false stops it.
    reset();
    struct Seen {
        int calls = 0;
        int stopAfter = 100;
    } seen;
    // The lambda captures nothing, since only then does it convert to a plain function pointer.
    // Its state travels through the user pointer, so seen has to outlive the deliveries.
    LMVCallbackWithData cb{[](int current, int, void* user) {
                               auto* s = static_cast<Seen*>(user);
                               ++s->calls;
                               return current < s->stopAfter;
                           },
                           &seen};
    LMVLIBHANDLE lib = LmvPlatformRawInit(FAKE_DORRIN_PATH, s, c, &cb);
    ASSERT_NE(lib, nullptr);
    // The initialisation line is the same as without a callback. The callback is registered by a
    // separate call afterwards.
    EXPECT_STREQ(log(), "dorrinInitLibraryExW /s /c /c (null)\ndorrinSetCallBack\n");
    {
        LMVRawEngine engine(LMVRAWENGINE_DORRIN, lib);
        const std::wstring file = L"/x.raw";
        ASSERT_TRUE(engine.initWithFile(reinterpret_cast<const char*>(file.c_str())));
        LMVRAWParams p{};
        LMVRawEngine::setToDefault(&p);
        LMVImageTransfer t{};
        ASSERT_TRUE(engine.deliverImage(LMVRAWDELIVERY_FINAL, 0, &t, &p));
        EXPECT_EQ(seen.calls, 5);
        seen.calls = 0;
        seen.stopAfter = 2;
        EXPECT_FALSE(engine.deliverImage(LMVRAWDELIVERY_FINAL, 0, &t, &p));
        // Progress counts from 1: the first call gives 1 < 2 and continues, the second 2 < 2 and
        // stops, which makes two calls.
        EXPECT_EQ(seen.calls, 2);
        // The buffer left in t by the first delivery is released when the second is stopped, so
        // nothing remains to free here.
        EXPECT_EQ(t.channels[0], nullptr);
    }
    // Runs after the engine is destroyed, which removes its closing call from the log and leaves
    // only the termination to compare.
    reset();
    EXPECT_EQ(LmvPlatformRawTerminate(lib), 0);
    EXPECT_STREQ(log(), "dorrinTerminateLibrary\n");
    dlclose(self);
}

TEST(RawLibrary, MissingNamesAreSkipped)
{
    const std::wstring support = L"/s", cache = L"/c";
    LMVLIBHANDLE lib = LmvPlatformRawInit(FAKE_DORRIN_MIN_PATH, reinterpret_cast<const uint16_t*>(support.c_str()),
                                          reinterpret_cast<const uint16_t*>(cache.c_str()), nullptr);
    ASSERT_NE(lib, nullptr);
    void* self = dlopen(FAKE_DORRIN_MIN_PATH, RTLD_LAZY | RTLD_LOCAL);
    auto log = reinterpret_cast<FakeDorrinLogFn>(dlsym(self, FAKE_DORRIN_LOG));
    auto reset = reinterpret_cast<FakeDorrinResetFn>(dlsym(self, FAKE_DORRIN_RESET));
    {
        LMVRawEngine engine(LMVRAWENGINE_DORRIN, lib);
        const std::wstring file = L"/x.raw";
        ASSERT_TRUE(engine.initWithFile(reinterpret_cast<const char*>(file.c_str())));
        EXPECT_EQ(engine.getExifCount(), 0);
        reset();
        LMVRAWParams p{};
        LMVRawEngine::setToDefault(&p);
        // A library without the white-balance read leaves the caller's tint alone, so the 9 must
        // survive the delivery.
        p.iTint = 9;
        LMVImageTransfer t{};
        ASSERT_TRUE(engine.deliverImage(LMVRAWDELIVERY_FINAL, 0, &t, &p));
        const std::string all = log();
        EXPECT_EQ(all.find("Exposure"), std::string::npos);
        // With the full library, the exposure and highlights setters stand between these two
        // lines. Here they are passed over, and the remaining setters keep their order.
        EXPECT_NE(all.find("dorrinSetBlacks 0\ndorrinSetHighlightRange 25\n"), std::string::npos);
        EXPECT_EQ(p.iTint, 9);
        free(t.channels[0]);
    }
    LmvPlatformRawTerminate(lib);
    dlclose(self);
}

TEST(RawSettings, FlagsClearTheValuesTheyGuard)
{
    LMVRAWParams in{};
    in.bUseParams = true;
    in.fExposure = 1.5f;
    in.iHighlights = 40;
    in.iHighlightRange = 60;
    in.dFillLight = 0.3;
    in.dFillRange = 0.6;
    in.iWB = 4;
    in.iContrast = 12;
    LMVRAWParams out{};
    // With the four guard flags still false, exposure, highlights, fill light and white balance
    // become 0. The two ranges and the contrast have no guard among them and pass through.
    LMVRawEngine::applyFlagsToParams(&out, &in);
    EXPECT_EQ(out.fExposure, 0.0f);
    EXPECT_EQ(out.iHighlights, 0);
    EXPECT_EQ(out.dFillLight, 0.0);
    EXPECT_EQ(out.iWB, 0);
    EXPECT_EQ(out.iHighlightRange, 60);
    EXPECT_EQ(out.dFillRange, 0.6);
    EXPECT_EQ(out.iContrast, 12);
    in.bExposure = in.bHighlights = in.bFillLight = in.bWB = true;
    // The second pass reuses both records. The source still holds its values after the first pass,
    // and the zeros in out are overwritten.
    LMVRawEngine::applyFlagsToParams(&out, &in);
    EXPECT_EQ(out.fExposure, 1.5f);
    EXPECT_EQ(out.iHighlights, 40);
    EXPECT_EQ(out.dFillLight, 0.3);
    EXPECT_EQ(out.iWB, 4);
}

TEST(RawTags, RationalFromFloat)
{
    struct Case {
        float x;
        int32_t num, den;
    };
    // The search accepts a close fraction, not only an exact one: 0.333333 becomes 1/3 and pi
    // 355/113. The sign stays in the numerator, zero is 0/1, and -3e9, which does not fit in 32
    // bits, also gives 0/1.
    const Case cases[] = {
        {0.5f, 1, 2},      {0.333333f, 1, 3},  {2.0f, 2, 1},   {0.0f, 0, 1},       {2.8f, 14, 5},
        {-0.333333f, -1, 3}, {-3e9f, 0, 1},    {3.14159265f, 355, 113}, {0.001f, 1, 1000}, {1234.5f, 2469, 2},
    };
    for (const Case& c : cases) {
        // 99 matches no expected result, so an output that is not written fails the test.
        int32_t n = 99, d = 99;
        rationalFromFloat(c.x, &n, &d);
        EXPECT_EQ(n, c.num) << c.x;
        EXPECT_EQ(d, c.den) << c.x;
    }
}

TEST(RawTags, TagTable)
{
    struct Case {
        const char* name;
        // Selects which field of the item carries the value: 1 the integer, 2 the floating-point
        // number, 3 the text.
        int type;
        int32_t intValue;
        float number;
        int32_t tag;
        int32_t kind;
    };
    const Case cases[] = {
        {"TIFFTAG_MAKE", 3, 0, 0, 271, TIFFTAGKIND_TEXT},
        {"TIFFTAG_SUBSECTIMEDIGITIZED", 3, 0, 0, 37522, TIFFTAGKIND_TEXT},
        {"TIFFTAG_FLASHMODE", 1, 16, 0, 37385, TIFFTAGKIND_SHORT},
        {"TIFFTAG_OCONTRAST", 1, 2, 0, 41992, TIFFTAGKIND_SHORT},
        {"TIFFTAG_SATURATION", 1, 1, 0, 41993, TIFFTAGKIND_SHORT},
        {"TIFFTAG_ISO", 1, 800, 0, 34855, TIFFTAGKIND_SHORT},
        {"TIFFTAG_SCENETYPE", 1, 0x301, 0, 41729, TIFFTAGKIND_BYTE},
        {"TIFFTAG_EXPOSEURETIME", 2, 0, 0.004f, 33434, TIFFTAGKIND_URATIONAL},
        {"TIFFTAG_EXPOSUREBIAS", 2, 0, -0.5f, 37380, TIFFTAGKIND_SRATIONAL},
        {"TIFFTAG_BRIGHTNESS", 2, 0, 1.25f, 37379, TIFFTAGKIND_SRATIONAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char text[] = "value";
        DorrinTagItem item{c.type, 0, const_cast<char*>(c.name), text, c.intValue, c.number, false};
        TiffTagItem out;
        tiffTagItemFromDorrinTagItem(&out, &item);
        EXPECT_FALSE(out.skip);
        EXPECT_EQ(out.tag, c.tag);
        EXPECT_EQ(out.kind, c.kind);
        switch (c.kind) {
        // Compares addresses, not characters: the converted tag points at the item's own text,
        // which must live as long as the tag is used.
        case TIFFTAGKIND_TEXT: EXPECT_EQ(out.text, text); break;
        case TIFFTAGKIND_SHORT: EXPECT_EQ(out.shortValue, uint16_t(c.intValue)); break;
        // Only the low byte of 0x301 is kept.
        case TIFFTAGKIND_BYTE: EXPECT_EQ(out.byteValue, 0x01); break;
        case TIFFTAGKIND_URATIONAL:
            // 0.004 is expected as exactly 1/250, while the signed tags below are compared by
            // their quotient.
            EXPECT_EQ(out.urationalNum, 1u);
            EXPECT_EQ(out.urationalDen, 250u);
            break;
        default:
            EXPECT_FLOAT_EQ(float(out.srationalNum) / float(out.srationalDen), c.number);
            break;
        }
    }
    for (const char* skipped : {"TIFFTAG_XRESOLUTIONRAT", "EL_FILETYPE", "TIFFTAG_GPS", ""}) {
        // The item has an ordinary integer type and value, so only its name can be the reason for
        // skipping it.
        DorrinTagItem item{1, 0, const_cast<char*>(skipped), nullptr, 1, 0, false};
        TiffTagItem out;
        tiffTagItemFromDorrinTagItem(&out, &item);
        EXPECT_TRUE(out.skip) << skipped;
        EXPECT_EQ(out.tag, 0);
    }
}

// Every name of the tag table carries the tag number the TIFF and Exif standards give it (here from
// the TIFF library's own names).
TEST(RawTags, EveryNameCarriesItsStandardNumber)
{
    const struct {
        const char* name;
        int32_t tag;
    } cases[] = {
        {"TIFFTAG_MAKE", TIFFTAG_MAKE}, {"TIFFTAG_IMAGEWIDTH", TIFFTAG_IMAGEWIDTH},
        {"TIFFTAG_IMAGELENGTH", TIFFTAG_IMAGELENGTH}, {"TIFFTAG_DATETIME", TIFFTAG_DATETIME},
        {"TIFFTAG_ORIGINALDATETIME", EXIFTAG_DATETIMEORIGINAL}, {"TIFFTAG_DIGITZEDDATETIME", EXIFTAG_DATETIMEDIGITIZED},
        {"TIFFTAG_COPYRIGHT", TIFFTAG_COPYRIGHT}, {"TIFFTAG_IMAGEDESCRIPTION", TIFFTAG_IMAGEDESCRIPTION},
        {"TIFFTAG_SOFTWARE", TIFFTAG_SOFTWARE}, {"TIFFTAG_FLASH", EXIFTAG_FLASH}, {"TIFFTAG_FLASHMODE", EXIFTAG_FLASH},
        {"TIFFTAG_RESOLUTIONUNIT", TIFFTAG_RESOLUTIONUNIT}, {"TIFFTAG_ORIENTATION", TIFFTAG_ORIENTATION},
        {"TIFFTAG_XRESOLUTION", TIFFTAG_XRESOLUTION}, {"TIFFTAG_YRESOLUTION", TIFFTAG_YRESOLUTION},
        {"TIFFTAG_EXPOSEURETIME", EXIFTAG_EXPOSURETIME}, {"TIFFTAG_SHUTTER", EXIFTAG_SHUTTERSPEEDVALUE},
        {"TIFFTAG_FNUMBER", EXIFTAG_FNUMBER}, {"TIFFTAG_APERTURE", EXIFTAG_APERTUREVALUE},
        {"TIFFTAG_MAXAPERTURE", EXIFTAG_MAXAPERTUREVALUE}, {"TIFFTAG_EXPOSUREBIAS", EXIFTAG_EXPOSUREBIASVALUE},
        {"TIFFTAG_FOCALLENGTH", EXIFTAG_FOCALLENGTH}, {"TIFFTAG_EXPOSUREINDEX", EXIFTAG_EXPOSUREINDEX},
        {"TIFFTAG_LIGHT", EXIFTAG_LIGHTSOURCE}, {"TIFFTAG_BRIGHTNESS", EXIFTAG_BRIGHTNESSVALUE},
        {"TIFFTAG_SCENETYPE", EXIFTAG_SCENETYPE}, {"TIFFTAG_SCENECAPTURETYPE", EXIFTAG_SCENECAPTURETYPE},
        {"TIFFTAG_EXPMODE", EXIFTAG_EXPOSUREMODE}, {"TIFFTAG_WBMODE", EXIFTAG_WHITEBALANCE},
        {"TIFFTAG_CONT", EXIFTAG_CONTRAST}, {"TIFFTAG_OCONTRAST", EXIFTAG_CONTRAST},
        {"TIFFTAG_SAT", EXIFTAG_SATURATION}, {"TIFFTAG_SATURATION", EXIFTAG_SATURATION},
        {"TIFFTAG_DIST", EXIFTAG_SUBJECTDISTANCERANGE}, {"TIFFTAG_EXPOSUREPROGRAM", EXIFTAG_EXPOSUREPROGRAM},
        {"TIFFTAG_METERINGMODE", EXIFTAG_METERINGMODE}, {"TIFFTAG_ISO", EXIFTAG_ISOSPEEDRATINGS},
        {"TIFFTAG_SUBSECTIME", EXIFTAG_SUBSECTIME}, {"TIFFTAG_SUBSECTIMEORIGINAL", EXIFTAG_SUBSECTIMEORIGINAL},
        {"TIFFTAG_SUBSECTIMEDIGITIZED", EXIFTAG_SUBSECTIMEDIGITIZED},
    };
    for (const auto& c : cases) {
        char text[] = "value";
        // Every name is given the integer type, even those that normally carry text or a fraction,
        // so the tag number must depend on the name alone.
        DorrinTagItem item{1, 0, const_cast<char*>(c.name), text, 1, 1.0f, false};
        TiffTagItem out;
        tiffTagItemFromDorrinTagItem(&out, &item);
        EXPECT_FALSE(out.skip) << c.name;
        EXPECT_EQ(out.tag, c.tag) << c.name;
    }
}

}  // namespace

// A buffer of exactly the picture's bytes is large enough: it is filled in place, whether the
// caller sized it as one row or as the picture's rows, in 8 and in 16 bits.
TEST_F(RawBridge, ABufferOfExactlyThePicturesBytesIsFilledInPlace)
{
    // The sizes are 120 bytes in 8 bits and 240 in 16. The last case describes 240 bytes as 2 rows
    // of 120, so only the product of rows and stride counts, not the row number.
    const struct {
        int bitDepth, rows, stride;
    } cases[] = {{0, 1, 8 * 3 * 5}, {0, 5, 8 * 3}, {1, 1, 8 * 6 * 5}, {1, 2, 8 * 6 * 5 / 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "depth " << c.bitDepth << ", " << c.rows << " x " << c.stride);
        LMVRawEngine engine(LMVRAWENGINE_DORRIN, lib);
        ASSERT_TRUE(engine.initWithFile(path()));
        LMVRAWParams p{};
        p.bUseParams = false;
        p.iBitDepth = c.bitDepth;
        LMVImageTransfer t{};
        // Allocated a little larger than it is said to be: a buffer freed and made afresh could
        // otherwise come back at the same address.
        auto* mine = static_cast<unsigned char*>(malloc(size_t(c.rows) * size_t(c.stride) + 256));
        t.channels[0] = mine;
        t.iHeight = c.rows;
        t.iStride = c.stride;
        reset();
        ASSERT_TRUE(engine.deliverImage(LMVRAWDELIVERY_FINAL, 0, &t, &p));
        EXPECT_EQ(t.channels[0], mine);
        // The caller's row count is replaced by the picture's, whatever it was on entry.
        EXPECT_EQ(t.iHeight, 5);
        // Pixel (3, 2): red 3, green 2, blue 200.
        if (c.bitDepth == 0) {
            EXPECT_EQ(t.channels[0][2 * 24 + 3 * 3 + 1], 2);
        } else {
            uint16_t green;
            // Green lies at 2 * 48 + 3 * 6 + 2 = 116, and its value 2 widens to 2 * 257 = 514.
            memcpy(&green, t.channels[0] + 2 * 48 + 3 * 6 + 2, 2);
            EXPECT_EQ(green, 2 * 257);
        }
        free(t.channels[0]);
    }
}

// The plug-in wrapper with a plug-in written in C: the record it gets, byte by byte; the stage
// query; names per stage; and the temp image blended only when the routine says it wrote it.
#include "FilterTestSupport.h"

#include "Utilities/BError.h"
#include "Plugins/FunctionTables.h"
#include "Plugins/Plugin.h"
#include "Pipe/PipeFilterFactories.h"
#include "Pipe/PluginWrapperFilter.h"
#include "Pipe/TileStack.h"

#include <gtest/gtest.h>

#include <cstring>

extern "C" {
extern int testPluginQueryAnswer;
extern int testPluginWantsCopy;
extern int testPluginSetsTemp;
extern int testPluginCalls;
extern unsigned char testPluginLastRecord[336];
extern unsigned char testPluginRecords[2][336];
extern uint16_t testPluginSeen[3];
bool testPluginQuery(DorrinPluginData*, BPluginPipeData*, int*);
int testPluginRoutine(DorrinPluginData*, BPluginPipeData*);
}

using namespace filtertest;

namespace {
// The callback the C plug-in reaches through its interface block.
void fillTemp(void* tile, uint16_t value)
{
    BImage* t = static_cast<StackTile*>(tile)->tempImage();
    const size_t n = size_t(t->planeWords()) * 3;
    for (size_t i = 0; i < n; ++i)
        t->data16[i] = value;
}

// The sample at the tile's pixel (0, 0), all three planes.
void readSample(void* tile, uint16_t* out)
{
    BImage* img = static_cast<StackTile*>(tile)->image();
    for (int c = 0; c < 3; ++c)
        out[c] = img->data16[size_t(c) * img->planeWords() + size_t(img->padLines) * img->rowWords() + img->padWidth];
}

template <class T>
T field(int offset)
{
    T v;
    std::memcpy(&v, testPluginLastRecord + offset, sizeof v);
    return v;
}

// A field of the last record the plug-in got for a layer position.
template <class T>
T fieldAt(int position, int offset)
{
    T v;
    std::memcpy(&v, testPluginRecords[position] + offset, sizeof v);
    return v;
}

class PluginWrapper : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ensureEnvironment();
        testPluginQueryAnswer = 1;
        testPluginWantsCopy = 0;
        testPluginSetsTemp = 0;
        testPluginCalls = 0;
        std::memset(testPluginRecords, 0, sizeof testPluginRecords);
        plugin.data.handle = BHandle(reinterpret_cast<intptr_t>(&fillTemp)); // the test routine reads its helper there
        plugin.stageQuery = &testPluginQuery;
        BRegisterPipeRoutines(long(&plugin), &testPluginRoutine, 50, 10);
        addLayer(ps, 0, 0);
    }
    Plugin plugin{QStringLiteral("Grain")};
    ProcessingSettings ps;
};

TEST_F(PluginWrapper, RegistrationNamesAndQuery)
{
    BRegisterPipeRoutines(long(&plugin), &testPluginRoutine, 651, 1); // beyond the last stage
    BRegisterPipeRoutines(0, &testPluginRoutine, 60, 1);
    BRegisterPipeRoutines(long(&plugin), &testPluginRoutine, 350, 2);
    EXPECT_EQ(plugin.pipeRoutines.keys(), QList<int>({50, 350}));
    PluginWrapperFilter a(&plugin, 50), b(&plugin, 350);
    EXPECT_EQ(a.name(), "Grain:50");
    EXPECT_EQ(b.name(), "Grain:350");
    EXPECT_FALSE(a.needsMainLayerCopy());

    const PipeSettings pipe(1, true, QSize(256, 256), 4, AssetPtr<VersionAsset>(), BString("GenericTiff"), nullptr);
    EXPECT_TRUE(a.needsToRun(ps, pipe));
    testPluginQueryAnswer = 0;
    EXPECT_FALSE(a.needsToRun(ps, pipe));
    testPluginWantsCopy = 1;
    EXPECT_TRUE(PluginWrapperFilter(&plugin, 50).needsMainLayerCopy());

    Plugin silent; // no query function: never runs
    silent.pipeRoutines.insert(50, &testPluginRoutine);
    EXPECT_FALSE(PluginWrapperFilter(&silent, 50).needsToRun(ps, pipe));
    EXPECT_EQ(PluginWrapperFilter(&silent, 50).name(), ":50");
}

TEST_F(PluginWrapper, RecordOffsets)
{
    SettingsLayer* adj = addLayer(ps, 5, 1);
    const Plane3 src = gradient(300, 200);
    const Render r = renderThrough(src, {new PluginWrapperFilter(&plugin, 50)}, 256, "GenericTiff", &ps, nullptr);
    ASSERT_EQ(r.error, 0);
    ASSERT_GT(testPluginCalls, 0);
    // The last record is one of some tile's; every layer gets the same settings fields.
    EXPECT_NE(field<void*>(0), nullptr);
    EXPECT_NE(field<void*>(16), nullptr);
    EXPECT_EQ(field<void*>(24), nullptr); // no main-layer copy asked for
    EXPECT_EQ(field<void*>(32), static_cast<void*>(ps.layers.value(0)->options));
    const int32_t position = field<int32_t>(48);
    EXPECT_EQ(field<void*>(40), static_cast<void*>(position == 1 ? adj->options : ps.layers.value(0)->options));
    EXPECT_EQ(field<int32_t>(52), 2);
    EXPECT_EQ(field<int32_t>(56), 50);
    EXPECT_EQ(field<int32_t>(60), 0);
    EXPECT_EQ(field<int32_t>(68), 300);
    EXPECT_EQ(field<int32_t>(72), 200);
    EXPECT_EQ(field<uint8_t>(76), 1);
    for (int i = 77; i < 336; ++i)
        ASSERT_EQ(testPluginLastRecord[i], 0) << i;
    for (int i = 65; i < 68; ++i)
        EXPECT_EQ(testPluginLastRecord[i], 0) << i;
}

TEST_F(PluginWrapper, EachLayerGetsItsAlphaAndTheCopyOnlyWhenAskedFor)
{
    SettingsLayer* adj = addLayer(ps, 5, 1);
    const Plane3 src = gradient(300, 200);
    struct Case { int wants; bool copyExpected; };
    for (const Case c : {Case{0, false}, Case{1, true}}) {
        SCOPED_TRACE(c.wants);
        testPluginWantsCopy = c.wants;
        std::memset(testPluginRecords, 0, sizeof testPluginRecords);
        const Render r = renderThrough(src, {new PluginWrapperFilter(&plugin, 50)}, 256, "GenericTiff", &ps, nullptr);
        ASSERT_EQ(r.error, 0);
        // The main layer has no alpha image; the adjustment layer its own.
        EXPECT_EQ(fieldAt<void*>(0, 8), nullptr);
        EXPECT_NE(fieldAt<void*>(1, 8), nullptr);
        EXPECT_EQ(fieldAt<void*>(1, 40), static_cast<void*>(adj->options));
        EXPECT_EQ(fieldAt<void*>(0, 40), static_cast<void*>(ps.layers.value(0)->options));
        EXPECT_EQ(fieldAt<int32_t>(1, 48), 1);
        // The main-layer copy goes only to a plug-in that asked for it, for a layer above the main one.
        EXPECT_EQ(fieldAt<void*>(1, 24) != nullptr, c.copyExpected);
        EXPECT_EQ(fieldAt<void*>(0, 16) != nullptr, true);
    }
}

TEST_F(PluginWrapper, AStage350RoutineSeesLabTiles)
{
    BRegisterPipeRoutines(long(&plugin), &testPluginRoutine, 350, 1);
    void* helper = reinterpret_cast<void*>(&readSample); // the test routine's second helper, at offset 8
    std::memcpy(reinterpret_cast<char*>(&plugin.data) + 8, &helper, sizeof helper);
    Plane3 grey(64, 64);
    std::fill(grey.v.begin(), grey.v.end(), uint16_t(5000));
    const Render r = renderThrough(grey, {PipeFilterFactories::createRgbToLabFilter(), new PluginWrapperFilter(&plugin, 350),
                                          PipeFilterFactories::createLabToRgbFilter()},
                                   256, "GenericTiff", &ps, nullptr);
    ASSERT_EQ(r.error, 0);
    // Linear grey 5000 is L* 33.2 (stored x 652.8), a* and b* 0 (stored at 32768); as RGB it was 5000.
    EXPECT_NEAR(testPluginSeen[0], 21674, 400);
    EXPECT_NEAR(testPluginSeen[1], 32768, 600);
    EXPECT_NEAR(testPluginSeen[2], 32768, 600);
}

TEST_F(PluginWrapper, TempImageBlendsOnlyWhenTheRoutineSaysSo)
{
    addLayer(ps, 5, 1);
    const Plane3 src = gradient(300, 200, 30000);
    const Render kept = renderThrough(src, {new PluginWrapperFilter(&plugin, 50)}, 256, "GenericTiff", &ps, nullptr);
    ASSERT_EQ(kept.error, 0);
    EXPECT_EQ(kept.out.v, src.v);
    testPluginSetsTemp = 1;
    const Render blended = renderThrough(src, {new PluginWrapperFilter(&plugin, 50)}, 256, "GenericTiff", &ps, nullptr);
    ASSERT_EQ(blended.error, 0);
    EXPECT_NE(blended.out.v, src.v);
    EXPECT_GT(blended.out.at(10, 10, 0), src.at(10, 10, 0));
}

TEST_F(PluginWrapper, MissingRoutineOrLayerIsAnError)
{
    PluginWrapperFilter f(&plugin, 77); // no routine for 77
    const Plane3 src = gradient(64, 64);
    const Render r = renderThrough(src, {new PluginWrapperFilter(&plugin, 77)}, 256, "GenericTiff", &ps, nullptr);
    EXPECT_NE(r.error, 0);
    EXPECT_EQ(testPluginCalls, 0);
}
} // namespace

// Filters whose work hangs on one option alone: each slider by itself must make its filter run
// and change the picture.
#include "FilterTestSupport.h"

#include "Pipe/ColorFilter.h"
#include "Pipe/Pipe.h"

#include <gtest/gtest.h>

#include <vector>

using namespace filtertest;

namespace {

// Tiles can outlive the test that made them, and their pipe must outlive them.
ImagePipeline* keptPipe()
{
    // The vector is allocated once and never deleted, nor are the pipes in it, so no static
    // destructor can take a pipe from a tile still alive at exit.
    static auto* s_pipes = new std::vector<ImagePipeline*>;
    s_pipes->push_back(new ImagePipeline);
    return s_pipes->back();
}

class FilterSingleSliderTest : public ::testing::Test
{
protected:
    void SetUp() override { ensureEnvironment(); }
};

// The first tile of a stack over [source, filter], filled with one colour.
struct OneTile
{
    AssetPtr<TileStack> stack;
    AssetPtr<StackTile> tile;
    Plane3 plane{8, 8};
    OneTile(PipeFilter* filter, ProcessingSettings* ps, uint16_t r, uint16_t g, uint16_t b)
    {
        // The tile size is static state shared by all stacks, so it is set before this one is
        // built.
        TileSize::s_width = TileSize::s_height = 256;
        auto* pipe = keptPipe();
        // The source goes in ahead of the filter, and the steps are numbered once both are in
        // place.
        pipe->addFilter(new PlaneSource(plane), ImagePipeline::Last);
        pipe->addFilter(filter, ImagePipeline::Last);
        pipe->numberSteps();
        stack = AssetPtr<TileStack>(new TileStack(
            *pipe, nullptr, AssetPtr<VersionAsset>(new TestVersion("GenericTiff", ps, nullptr)), 0, true));
        tile = stack->tileAt(0, 0, 1);
        tile->ensureImageValid(1, stack->pipeSettings(), 3, 2, true);
        tile->image()->clear(r, g, b);
    }
    const PipeSettings& pipe() const { return stack->pipeSettings(); }
    uint16_t at(int paddedX, int paddedY, int c) const
    {
        BImage* img = tile->image();
        // Samples are planar, and x and y count from the corner of the allocated buffer, border
        // included: at(20, 20, 1) skips one plane, 20 rows and 20 words.
        return img->data16[size_t(c) * img->planeWords() + size_t(paddedY) * img->rowWords() + size_t(paddedX)];
    }
};

TEST_F(FilterSingleSliderTest, EachColourSliderAloneRunsTheColourStep)
{
    struct Case
    {
        const char* option;
        int value;
        uint16_t in[3];
        uint16_t out[3];
    };
    // Doubling 32768 would give 65536, one past uint16_t, so 65535 is expected. Full desaturation
    // turns pure red white, not a darker grey.
    const Case cases[] = {
        {"red", 100, {32768, 0, 0}, {65535, 0, 0}},
        {"green", 100, {0, 32768, 0}, {0, 65535, 0}},
        {"blue", 100, {0, 0, 32768}, {0, 0, 65535}},
        {"hue", 120, {65535, 0, 0}, {0, 65535, 0}},
        {"sat", -100, {65535, 0, 0}, {65535, 65535, 65535}},
    };
    for (const Case& c : cases) {
        // Fresh settings for each case keep the previous slider from contributing. Being declared
        // before the tile, they are also destroyed after it.
        ProcessingSettings ps;
        SettingsLayer* main = addLayer(ps, 0, 0);
        main->options->setInt(QString::fromLatin1(c.option), 0, c.value);
        auto* f = new ColorFilter;
        OneTile t(f, &ps, c.in[0], c.in[1], c.in[2]);
        EXPECT_TRUE(f->needsToRunLayer(ps, t.pipe(), main)) << c.option;
        f->runLayer(ps, t.pipe(), *t.tile, main);
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_EQ(t.at(20, 20, ch), c.out[ch]) << c.option << " channel " << ch;
    }
}

} // namespace

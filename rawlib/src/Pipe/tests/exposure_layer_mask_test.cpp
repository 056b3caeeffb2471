// An exposure adjustment layer that needs its lookup table (contrast held) changes the pixels
// inside its mask only, blended by the mask's value.
#include "FilterTestSupport.h"

#include "Asset/ExposureLutAsset.h"
#include "Options/OptionIds.h"
#include "Pipe/ExposureFilter.h"
#include "Pipe/LayerFilter.h"
#include "Pipe/Pipe.h"
#include "Pipe/TileStack.h"

#include <gtest/gtest.h>

using namespace filtertest;

namespace {

// Calls the layer step directly on a hand-filled tile, then compares the result with values worked
// out from the same lookup table the layer uses.
TEST(ExposureLayerMask, TablePathChangesOnlyWhatTheMaskCovers)
{
    ensureEnvironment();
    TestReader reader;
    ProcessingSettings ps;
    addLayer(ps, 0, 0);
    SettingsLayer* layer = addLayer(ps, 1, 1);
    layer->options->setDouble(OptionId::kExposureval, 0, 1.0, false);
    layer->options->setInt(OptionId::kCont, 0, 40, false);

    auto* f = new ExposureFilter;
    // The tile size is static state shared by the whole process, so it is set before the stack is
    // built.
    TileSize::s_width = TileSize::s_height = 256;
    static Plane3 s_plane(8, 8);
    auto* pipe = pipetest::newKeptPipe();
    pipe->addFilter(new PlaneSource(s_plane), ImagePipeline::Last);
    pipe->addFilter(f, ImagePipeline::Last);
    pipe->numberSteps();
    AssetPtr<TileStack> stack(new TileStack(
        *pipe, nullptr, AssetPtr<VersionAsset>(new TestVersion("GenericTiff", &ps, reader.reader.get())), 0, true));
    AssetPtr<StackTile> tile = stack->tileAt(0, 0, 1);
    const PipeSettings& settings = stack->pipeSettings();
    tile->ensureImageValid(1, settings, 3, 2, true);
    BImage* img = tile->image();
    // One flat value in all channels means a single table entry, the one at 20000, predicts every
    // changed pixel.
    img->clear(20000, 20000, 20000);

    // The mask: nothing in the left half of the padded tile, all of it in the right half, half
    // of it in one column.
    BImage* alpha = LayerFilter::newAlphaImage(settings, 0);
    const int cols = alpha->paddedWidth(), half = cols / 2;
    // Columns left of half are not written and keep the 0 that newAlphaImage filled in.
    for (int y = 0; y < alpha->paddedHeight(); ++y)
        for (int x = half; x < cols; ++x)
            alpha->data16[size_t(y) * alpha->rowWords() + size_t(x)] = x == half ? 32768 : 65535;
    tile->setAlphaImage(1, alpha);

    BaseAssetPtr lut = settings.version()->exposureLut(layer, reader.reader.get(), false);
    ASSERT_TRUE(lut.asset());
    AutoUser users;
    // The table is read only after the wait has returned 0.
    ASSERT_EQ(lut.asset()->waitBlock(users), 0);
    const uint16_t target = static_cast<ExposureLutAsset*>(lut.asset())->table()[20000];
    ASSERT_GT(target, 20000 + 1000) << "the table should brighten";

    f->runLayer(ps, settings, *tile, layer);
    // The two weights add up to 65535 but the shift divides by 65536, so results round down: a
    // target of 30000 gives 24999 here. Unsigned 32-bit arithmetic holds the largest possible sum.
    const uint16_t blended = uint16_t((32768u * target + 32767u * 20000u) >> 16);
    for (int c = 0; c < 3; ++c)
        for (int y : {0, 100, img->paddedHeight() - 1})
            for (int x = 0; x < cols; ++x) {
                const uint16_t v =
                    img->data16[size_t(c) * img->planeWords() + size_t(y) * img->rowWords() + size_t(x)];
                // Full mask gives one less than the target, 29999 for 30000. Where the mask is 0
                // the pixel must stay exactly 20000; putting it through the same blend would give
                // 19999.
                const uint16_t want = x < half ? 20000 : (x == half ? blended : uint16_t((65535u * target) >> 16));
                ASSERT_EQ(v, want) << x << "," << y << " channel " << c;
            }
}

} // namespace

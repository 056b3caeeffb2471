// A gradient preset that gives a layer a sky or foliage look switches that layer's colour panel
// on: the looks are applied only with it.
#include "GraduatedFilterPresetManager.h"
#include "QLMVParams.h"

#include <gtest/gtest.h>

TEST(GraduatedFilterLooks, EveryLayerGivenALookHasItsColourPanelOn)
{
    int layersWithSky = 0, layersWithFoliage = 0;
    for (const GraduatedFilterPreset& preset : GraduatedFilterPresetManager::get().presets()) {
        QLMVParams stack(4);
        ASSERT_TRUE(GraduatedFilterPresetManager::get().applyPreset(&stack, preset.name()));
        for (int layer = 1; layer < stack.count(); ++layer) {
            SCOPED_TRACE(preset.name().toStdString() + ", layer " + std::to_string(layer));
            const LMVParams& p = *stack.params(layer);
            layersWithSky += p.bBuiltinInLutSky ? 1 : 0;
            layersWithFoliage += p.bBuiltinInLutFoliage ? 1 : 0;
            if (p.bBuiltinInLutSky || p.bBuiltinInLutFoliage) {
                EXPECT_TRUE(p.bGroupColor);
            }
        }
    }
    // The built-in gradients give both kinds of look (else the rule above was never tried).
    EXPECT_GT(layersWithSky, 0);
    EXPECT_GT(layersWithFoliage, 0);
}

// An adjustment layer of a point filter, laid over the whole picture at half opacity, gives each
// pixel halfway between the picture as it came and what the same settings give on the main layer.
// A filter whose adjustment layer leaves its result unblended (or blends it twice) shows here.
#include "FilterTestSupport.h"

#include "Asset/CSelectiveColorData.h"
#include "Options/OptionArrays.h"
#include "Options/OptionIds.h"
#include "Pipe/ColorFilter.h"
#include "Pipe/CurvesFilter.h"
#include "Pipe/HighlightFilter.h"
#include "Pipe/InvertFilter.h"
#include "Pipe/SelectiveColorFilter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

using namespace filtertest;

namespace {

// One filter under test and the settings that switch it on. `set` is called twice per case, on the
// main layer's options of one settings object and on the adjustment layer's options of another, so
// it must depend on nothing but the options it is handed. `what` names the case in failure
// messages.
struct Case
{
    const char* what;
    std::function<PipeFilter*()> make;
    std::function<void(OptionList*)> set;
};

// The option holds the whole array, so one cell is changed by reading the array, altering the copy
// and storing it back; without the last call the option would keep its old curve. `value` is
// narrowed to 16 bits and must lie within 0 to 65535.
void setCurveCell(OptionList* o, const char* name, int column, int value)
{
    int2Array a = o->getVariant(QString::fromLatin1(name)).value<int2Array>();
    a.set(column, 0, uint16_t(value));
    o->setVariant(QString::fromLatin1(name), 0, QVariant::fromValue(a));
}

// A new case needs settings strong enough to alter the gradient, as the test stops at a filter
// whose full result equals its input.
const Case kCases[] = {
    {"invert", [] { return new InvertFilter; },
     [](OptionList* o) { o->setBool(OptionId::kBInvertOn, 0, true, false); }},
    {"curves", [] { return new CurvesFilter; },
     [](OptionList* o) {
         o->setBool(QStringLiteral("curveson"), 0, true);
         setCurveCell(o, "curves_m_ohi", 0, 30000);
     }},
    {"selective colour", [] { return new SelectiveColorFilter; },
     [](OptionList* o) {
         CSelectiveColorData data;
         // The same shift goes into all six ranges, so the result does not hinge on which range a
         // colour of the gradient falls in.
         for (int r = 0; r < 6; ++r) {
             data.range(r).hue = 20;
             data.range(r).saturation = -40;
         }
         o->setString(QStringLiteral("selective_color"), 0, data.data());
     }},
    {"colour", [] { return new ColorFilter; },
     [](OptionList* o) {
         o->setInt(QStringLiteral("hue"), 0, 40);
         o->setInt(QStringLiteral("sat"), 0, -30);
     }},
    {"highlight recovery", [] { return new HighlightFilter; },
     [](OptionList* o) {
         o->setInt(OptionId::kHighlightrecval, 0, 60, false);
         o->setInt(OptionId::kHighlightrange, 0, 50, false);
     }},
};

// The weights add up to 65535 while the shift divides by 65536, so the result lands just under the
// true mean: 1000 and 3000 give 131069000 >> 16 = 1999. Two full-scale samples sum to 4294836225,
// which still fits 32 unsigned bits.
uint16_t halfway(uint16_t before, uint16_t full)
{
    // The layer's fill at half opacity, blended as the layers are.
    return uint16_t((32768u * before + 32767u * full) >> 16);
}

} // namespace

TEST(AdjustmentLayerOpacity, AHalfOpaqueLayerLandsHalfwayBetweenThePictureAndItsFullResult)
{
    ensureEnvironment();
    const Plane3 plane = gradient(300, 200);
    for (const Case& c : kCases) {
        ProcessingSettings onMain;
        c.set(addLayer(onMain, 0, 0)->options);
        const Render full = renderThrough(plane, {c.make()}, 256, "GenericTiff", &onMain, nullptr);
        ASSERT_EQ(full.error, 0) << c.what;
        // With settings that do nothing, the input, the full result and the half layer would all
        // be equal and the comparison below would pass without testing the blend.
        ASSERT_NE(full.out.v, plane.v) << c.what << ": the settings should change the picture";

        ProcessingSettings onLayer;
        // The main layer keeps its options untouched here, so the filter's settings come in
        // through layer 1 alone.
        addLayer(onLayer, 0, 0);
        SettingsLayer* layer = addLayer(onLayer, 1, 1);
        c.set(layer->options);
        layer->options->setDouble(OptionId::kLayerOpacity, 0, 0.5, false);
        const Render half = renderThrough(plane, {c.make()}, 256, "GenericTiff", &onLayer, nullptr);
        ASSERT_EQ(half.error, 0) << c.what;
        // The loop below indexes the half render by the input's sample count.
        ASSERT_EQ(half.out.v.size(), plane.v.size()) << c.what;

        int worst = 0;
        size_t at = 0;
        for (size_t i = 0; i < plane.v.size(); ++i) {
            const int d = std::abs(int(half.out.v[i]) - int(halfway(plane.v[i], full.out.v[i])));
            if (d > worst)
                worst = d, at = i;
        }
        // A difference of up to two 16-bit levels is allowed for rounding, including the downward
        // rounding in `halfway`. A layer left unblended would miss by about half the filter's
        // whole effect.
        EXPECT_LE(worst, 2) << c.what << ": sample " << at << " was " << plane.v[at] << ", full result "
                            << full.out.v[at] << ", half layer " << half.out.v[at];
    }
}

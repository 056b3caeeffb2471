/*
 * Turns named presets into settings for layers 1 and 2 of a stack, and finds the preset a stack
 * corresponds to. Each preset function hands a mask shape and a small function to applyGraduated,
 * which builds a fresh four-block stack, computes both masks with fillParamsMaskFromUI, lets the
 * function write the adjustments and copies the result over the target. The manager lists these
 * functions by display name. It recognises a preset by applying each one to a copy of the main
 * correction and comparing, so the functions are the only record of a preset's values.
 */
#include "GraduatedFilterPresetManager.h"

#include "ParameterHelpers.h"
#include "QLMVParams.h"
#include "QLMVPlatform.h"

#include <QObject>

#include <cmath>
#include <cstdlib>

// ---- mask arithmetic of the controls ----------------------------------------------------------

float GraduatedFilter::scaleLinearly(float x0, float y0, float x1, float y1, float value)
{
    // Maps value from the range x0..x1 to y0..y1 without clamping: 25 from 0..100 to 0..1 gives
    // 0.25. x0 and x1 must differ, as their difference is the divisor.
    return (value - x0) * (y1 - y0) / (x1 - x0) + y0;
}

// Turns the slider values into mask geometry for one layer; call it for layers 1 and 2 to get a
// matching pair. findPreset compares the results with exact float equality, so even a rearranged
// formula can round differently and stop existing masks from matching.
void GraduatedFilter::fillParamsMaskFromUI(LMVMask* mask, int layer, bool radial, int shape, int size,
                                           int feather, int rotation, float centerX, float centerY, int strength)
{
    if (!mask)
        return;
    mask->centerX = centerX;
    mask->centerY = centerY;
    // Strength 100 gives transparency 0, strength 0 gives 1.
    mask->transparency = float(strength) / -100.0f + 1.0f;
    mask->radius = 0.0f;
    if (radial) {
        mask->type = 2;
        // Both layers get the same ellipse; inverting layer 2 makes it cover the outside while
        // layer 1 covers the inside.
        mask->invert = layer == 2;
        // Two slopes make the ends reciprocal: shape 100 gives a width-to-height ratio m of 10,
        // shape -100 gives 0.1, and 0 gives a circle-like 1.
        const float k = shape >= 0 ? 9.0f : -0.9f;
        const float m = float(std::abs(shape)) * k / 100.0f + 1.0f;
        // Size 0 gives 0.1 and size 200 gives 2.0, so the ellipse never shrinks to nothing. With
        // size 165 and shape 0 the diagonal is 1.6675, and width and height are both about 1.179.
        const float diagonal = float(size) * 1.9f / 200.0f + 0.1f;
        // Width and height keep the diagonal whatever the aspect.
        const float l = float(double(diagonal) / std::sqrt(double(m) * double(m) + 1.0));
        mask->width = m * l;
        mask->height = l;
    } else {
        mask->width = 0.0f;
        mask->invert = false;
        // Both branches reduce to the distance from the centre to one edge, times size / 200. With
        // centerY 0.5 and size 100 each layer gets a height of 0.25; size 200 gives 0.5, size 0
        // gives none. Layer 1 measures 1 - centerY, layer 2 measures centerY.
        if (layer == 1) {
            mask->type = 3;
            const float a = 1.0f - centerY;
            mask->height = a + (0.0f - a) * float(200 - size) / 200.0f;
        } else {
            mask->type = 4;
            mask->height = (0.0f - centerY) * float(200 - size) / 200.0f + centerY;
        }
    }
    mask->feather = 0.0f + float(feather) / 100.0f;
    mask->angle = float(double(rotation));
}

// ---- the presets ------------------------------------------------------------------------------

namespace {

// Slider values as fillParamsMaskFromUI takes them, not mask units. shape has no effect when
// radial is false.
struct MaskShape {
    bool radial;
    int shape;
    int size;
    int feather;
};

// Finishing adjustments of one layer, in the order the table names them.
enum Adjustment { Temp, Exposure, Contrast, Blacks, Shadows, Highlights, Whites, Saturation, Vibrancy };

// Sets switch and value of one adjustment. The pointers start out null, so a new Adjustment needs
// its own case before it is used here.
void finish(LMVParams* p, Adjustment a, int value, bool on = true)
{
    bool* sw = nullptr;
    int32_t* v = nullptr;
    switch (a) {
    case Temp: sw = &p->bFinishTemp, v = &p->iFinishTemp; break;
    case Exposure: sw = &p->bFinishExposure, v = &p->iFinishExposure; break;
    case Contrast: sw = &p->bFinishContrast, v = &p->iFinishContrast; break;
    case Blacks: sw = &p->bFinishBlacks, v = &p->iFinishBlacks; break;
    case Shadows: sw = &p->bFinishShadows, v = &p->iFinishShadows; break;
    case Highlights: sw = &p->bFinishHighlights, v = &p->iFinishHighlights; break;
    case Whites: sw = &p->bFinishWhites, v = &p->iFinishWhites; break;
    case Saturation: sw = &p->bFinishSaturation, v = &p->iFinishSaturation; break;
    case Vibrancy: sw = &p->bFinishVibrancy, v = &p->iFinishVibrancy; break;
    }
    *sw = on;
    *v = value;
}

// Stores a value although the adjustment is off. It still matters: findPreset compares whole
// blocks, and the value is there if the user switches the adjustment on.
void off(LMVParams* p, Adjustment a, int value) { finish(p, a, value, false); }

// Sets the colour group's switch along with the look, as foliage() does, so a preset need not do
// it itself.
void sky(LMVParams* p, const char* guid, int strength)
{
    p->bBuiltinInLutSky = true;
    p->guidBuiltinInlutSky = guidFromString(guid);
    p->iBuiltinInLutSky = strength;
    p->bGroupColor = true;
}

// Green and brown share a single switch, so both are written together; a preset that wants one of
// them passes strength 0 for the other.
void foliage(LMVParams* p, const char* green, int greenStrength, const char* brown, int brownStrength)
{
    p->bBuiltinInLutFoliage = true;
    p->guidBuiltinInlutFoliageGreen = guidFromString(green);
    p->iBuiltinInLutFoliageGreen = greenStrength;
    p->guidBuiltinInlutFoliageBrown = guidFromString(brown);
    p->iBuiltinInLutFoliageBrown = brownStrength;
    p->bGroupColor = true;
}

// The built-in looks the gradients use (sky, green foliage, brown foliage groups).
const char* const kSkyRoyal = "9b898c586addc5d7f27a03b2790523f4";
const char* const kSkySunset = "1e4b9d7a94e52ea08ee4114e99cd5b2f";
const char* const kGreenMax = "acbcb87325e4eeab427daab1ddb6bda3";
const char* const kGreenGoldenrod = "a150dd7b4dd12da3fa540df95dde938f";
const char* const kBrownBurntSienna = "c38430dc8256b608db843e07b649dd98";
const char* const kBrownAutumn = "a5dc5b180d3e730407cdf780dd7e3a8c";
const char* const kZero = "";

// Rewrites layers 1 and 2 of `target` with the masks of `shape` and the settings that
// `adjust` writes into them; block 0 and mask 0 stay, the rest becomes the defaults.
template <typename Adjust>
void applyGraduated(QLMVParams* target, const MaskShape& shape, Adjust adjust)
{
    if (!target)
        return;
    // Built apart from the target, so that the target's block 0 and mask 0 can still be read
    // before CopyParams replaces its contents.
    QLMVParams temp(4);
    QLMVPlatform::initializeEmptyParams(temp.params(1));
    QLMVPlatform::initializeEmptyParams(temp.params(2));
    temp.setGradFiltersEnabled(true);
    if (target->params(0))
        *temp.params(0) = *target->params(0);
    if (target->mask(0))
        *temp.mask(0) = *target->mask(0);
    // Presets always centre the mask at 0.5, 0.5 without rotation and at strength 100, which means
    // transparency 0.
    for (int layer = 1; layer <= 2; ++layer)
        GraduatedFilter::fillParamsMaskFromUI(temp.mask(layer), layer, shape.radial, shape.shape, shape.size,
                                              shape.feather, 0, 0.5f, 0.5f, 100);
    // Switched on for both layers, even when the preset adjusts only one of them.
    temp.params(1)->bGroupFinishing = true;
    temp.params(2)->bGroupFinishing = true;
    adjust(temp.params(1), temp.params(2));
    target->CopyParams(&temp);
}

}  // namespace

// Works on the outside of the ellipse only; the inner layer keeps its empty settings.
void Heavy_Portrait_Vignette(QLMVParams* stack)
{
    applyGraduated(stack, {true, 0, 165, 80}, [](LMVParams*, LMVParams* out) {
        finish(out, Exposure, -50);
        finish(out, Contrast, -50);
        finish(out, Shadows, -50);
        finish(out, Highlights, 25);
        finish(out, Saturation, -40);
    });
}

// The same mask as the heavy one with weaker values. Shadows and whites are switched on at 0,
// which differs from leaving them out when a stack is compared.
void Light_Portrait_Vignette(QLMVParams* stack)
{
    applyGraduated(stack, {true, 0, 165, 80}, [](LMVParams*, LMVParams* out) {
        finish(out, Exposure, -25);
        finish(out, Contrast, -25);
        finish(out, Shadows, 0);
        finish(out, Highlights, 15);
        finish(out, Whites, 0);
        finish(out, Saturation, -20);
    });
}

// Shape -25 gives a ratio of 0.775 and size 160 a diagonal of 1.62, so the ellipse is taller than
// wide: about 0.992 by 1.280.
void Brighten_Edges_Vignette(QLMVParams* stack)
{
    applyGraduated(stack, {true, -25, 160, 75}, [](LMVParams*, LMVParams* out) {
        finish(out, Exposure, 30);
        finish(out, Contrast, -40);
        finish(out, Blacks, -30);
        finish(out, Shadows, -60);
        finish(out, Highlights, 70);
        finish(out, Whites, 70);
        finish(out, Saturation, -25);
        finish(out, Vibrancy, -30);
    });
}

// Highlights carry -75 but are switched off, so the value is only stored.
void Edge_Depth_Vignette(QLMVParams* stack)
{
    applyGraduated(stack, {true, -30, 190, 70}, [](LMVParams*, LMVParams* out) {
        finish(out, Exposure, -100);
        finish(out, Contrast, 100);
        off(out, Blacks, 0);
        finish(out, Shadows, 50);
        off(out, Highlights, -75);
        finish(out, Whites, -40);
        finish(out, Saturation, -20);
        finish(out, Vibrancy, -100);
    });
}

// The counterpart of the edge presets: it adjusts the inner layer and leaves the outer one empty.
void Center_Boost_Vignette(QLMVParams* stack)
{
    applyGraduated(stack, {true, 0, 140, 60}, [](LMVParams* in, LMVParams*) {
        off(in, Exposure, 0);
        finish(in, Contrast, 30);
        off(in, Blacks, 0);
        off(in, Shadows, 0);
        finish(in, Highlights, -15);
        finish(in, Whites, 70);
        finish(in, Saturation, 25);
        finish(in, Vibrancy, 50);
    });
}

// Takes the adjustments back to 0 and off but keeps a radial mask in place, so type() still
// reports a vignette.
void Reset_Vignette(QLMVParams* stack)
{
    applyGraduated(stack, {true, 0, 150, 30}, [](LMVParams* in, LMVParams*) {
        for (Adjustment a : {Exposure, Contrast, Blacks, Shadows, Highlights, Whites, Saturation, Vibrancy})
            off(in, a, 0);
    });
}

// The first block goes with mask type 3 and the second with type 4. At size 100 both masks are
// 0.25 high.
void Blue_Sky_Field_Gradient(QLMVParams* stack)
{
    applyGraduated(stack, {false, 0, 100, 75}, [](LMVParams* top, LMVParams* bottom) {
        finish(top, Exposure, -15);
        finish(top, Contrast, 20);
        finish(top, Highlights, -20);
        finish(top, Whites, 20);
        finish(top, Vibrancy, -25);
        sky(top, kSkyRoyal, 51);
        finish(bottom, Exposure, -5);
        finish(bottom, Highlights, -10);
        finish(bottom, Vibrancy, 20);
        foliage(bottom, kGreenMax, 100, kZero, 0);
    });
}

void Desert_Landscape_Gradient(QLMVParams* stack)
{
    applyGraduated(stack, {false, 0, 100, 100}, [](LMVParams* top, LMVParams* bottom) {
        finish(top, Exposure, -10);
        sky(top, kSkySunset, 50);
        off(bottom, Exposure, 0);
        finish(bottom, Contrast, 30);
        finish(bottom, Saturation, 5);
        finish(bottom, Vibrancy, -25);
        foliage(bottom, kZero, 0, kBrownBurntSienna, 40);
    });
}

// Size 200 gives both masks their full height of 0.5.
void Amber_Filed_Gradient(QLMVParams* stack)
{
    applyGraduated(stack, {false, 0, 200, 50}, [](LMVParams* top, LMVParams* bottom) {
        finish(top, Exposure, -30);
        finish(top, Contrast, 35);
        off(top, Blacks, 100);
        off(top, Shadows, -100);
        finish(top, Highlights, -50);
        finish(top, Whites, -25);
        finish(top, Saturation, 25);
        finish(top, Vibrancy, 50);
        sky(top, kSkyRoyal, 60);
        finish(bottom, Contrast, 25);
        finish(bottom, Highlights, 10);
        finish(bottom, Saturation, -15);
        // Writes the sky fields of the lower layer out as unset; only the upper layer carries a
        // sky look here.
        bottom->bBuiltinInLutSky = false;
        bottom->iBuiltinInLutSky = 0;
        bottom->guidBuiltinInlutSky = zeroGuid();
        foliage(bottom, kGreenGoldenrod, 30, kBrownAutumn, 60);
    });
}

void Waterfront_Gradient(QLMVParams* stack)
{
    applyGraduated(stack, {false, 0, 100, 80}, [](LMVParams* top, LMVParams* bottom) {
        finish(top, Temp, -20);
        finish(top, Exposure, -15);
        finish(top, Contrast, 25);
        finish(top, Blacks, -10);
        finish(top, Shadows, 30);
        off(top, Highlights, 0);
        finish(top, Whites, 30);
        finish(bottom, Exposure, -5);
        off(bottom, Contrast, 0);
        finish(bottom, Highlights, -30);
        finish(bottom, Whites, 30);
        sky(bottom, kSkyRoyal, 75);
    });
}

// Size 30 makes both masks just 0.075 high, and only the second layer is adjusted.
void Shadow_Floor_Gradient(QLMVParams* stack)
{
    applyGraduated(stack, {false, 0, 30, 100}, [](LMVParams*, LMVParams* bottom) {
        finish(bottom, Exposure, -20);
        finish(bottom, Contrast, 40);
        finish(bottom, Blacks, -30);
        finish(bottom, Shadows, -10);
        finish(bottom, Highlights, 35);
        finish(bottom, Whites, 30);
        finish(bottom, Vibrancy, -60);
    });
}

// Writes no adjustments: both layers keep their empty settings under linear masks.
void Reset_Linear_Gradient(QLMVParams* stack)
{
    applyGraduated(stack, {false, 0, 200, 40}, [](LMVParams*, LMVParams*) {});
}

// ---- the manager ------------------------------------------------------------------------------

int GraduatedFilterPreset::type() const
{
    if (!m_apply)
        return 0;
    // The type is read off the result of a trial run, so it cannot disagree with what the preset
    // does. Mask type 2 on layer 1 gives 1, a vignette; types 3 and 4 on layers 1 and 2 give 2, a
    // linear gradient.
    QLMVParams stack(4);
    m_apply(&stack);
    if (stack.mask(1)->type == 2)
        return 1;
    if (stack.mask(1)->type == 3 && stack.mask(2)->type == 4)
        return 2;
    return 0;
}

GraduatedFilterPresetManager& GraduatedFilterPresetManager::get()
{
    // Built at the first call, which is also when the preset names are translated; a translator
    // installed later does not change them.
    static GraduatedFilterPresetManager manager;
    return manager;
}

GraduatedFilterPresetManager::GraduatedFilterPresetManager()
{
    m_presets = {
        {QObject::tr("Heavy Portrait Vignette"), Heavy_Portrait_Vignette},
        {QObject::tr("Light Portrait Vignette"), Light_Portrait_Vignette},
        {QObject::tr("Brighten Edges Vignette"), Brighten_Edges_Vignette},
        {QObject::tr("Edge Depth Vignette"), Edge_Depth_Vignette},
        {QObject::tr("Center Boost Vignette"), Center_Boost_Vignette},
        {QObject::tr("Reset Vignette"), Reset_Vignette},
        {QObject::tr("Blue Sky Field Gradient"), Blue_Sky_Field_Gradient},
        {QObject::tr("Desert Landscape Gradient"), Desert_Landscape_Gradient},
        {QObject::tr("Amber Field Gradient"), Amber_Filed_Gradient},
        {QObject::tr("Waterfront Gradient"), Waterfront_Gradient},
        {QObject::tr("Shadow Floor Gradient"), Shadow_Floor_Gradient},
        {QObject::tr("Reset Linear Gradient"), Reset_Linear_Gradient},
    };
}

// Matches the translated display name exactly. An unknown name returns false and leaves the stack
// alone.
bool GraduatedFilterPresetManager::applyPreset(QLMVParams* stack, const QString& name) const
{
    for (const GraduatedFilterPreset& p : m_presets) {
        if (p.name() == name) {
            p.apply(stack);
            return true;
        }
    }
    return false;
}

// Returns the first preset in table order that would leave the stack as it is, or null. The
// pointer refers to the manager's own list.
const GraduatedFilterPreset* GraduatedFilterPresetManager::findPreset(const QLMVParams* stack) const
{
    if (!stack)
        return nullptr;
    for (const GraduatedFilterPreset& p : m_presets) {
        // The candidate starts from the stack's own block 0 and mask 0, the parts a preset
        // preserves, and then receives the preset's layers.
        QLMVParams candidate(4);
        if (stack->params(0))
            *candidate.params(0) = *stack->params(0);
        if (stack->mask(0))
            *candidate.mask(0) = *stack->mask(0);
        p.apply(&candidate);
        if (isEqualCustom(candidate, *stack))
            return &p;
    }
    return nullptr;
}

// Transparency is not compared, so a preset is still recognised after its strength was changed:
// strength 60 gives 0.4 instead of 0, and the masks count as equal.
bool GraduatedFilterPresetManager::isEqualCustom(const LMVMask& a, const LMVMask& b) const
{
    return a.type == b.type && a.centerX == b.centerX && a.centerY == b.centerY && a.width == b.width &&
           a.height == b.height && a.radius == b.radius && a.feather == b.feather && a.angle == b.angle &&
           a.invert == b.invert;
}

bool GraduatedFilterPresetManager::isEqualCustom(const QLMVParams& a, const QLMVParams& b) const
{
    // Beyond these two counts only layers 1 and 2 decide; differences in the main correction or in
    // block 3 are not looked at.
    if (a.numStackRuns() != b.numStackRuns() || a.count() != b.count())
        return false;
    for (int layer = 1; layer <= 2; ++layer) {
        const LMVParams* pa = a.params(layer);
        const LMVParams* pb = b.params(layer);
        // A layer missing on both sides counts as equal, on one side as different.
        if (!pa || !pb) {
            if (pa != pb)
                return false;
            continue;
        }
        // Each existing block must come with its mask, which is dereferenced without a test.
        if (*pa != *pb || !isEqualCustom(*a.mask(layer), *b.mask(layer)))
            return false;
    }
    return true;
}

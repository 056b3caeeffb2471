// The built-in graduated-filter presets: six vignettes (an ellipse whose inside and outside get
// different finishing settings) and six linear gradients (a top and a bottom part), each a
// function that rewrites layers 1 and 2 of a parameter stack with their masks. The manager
// applies a preset by name and tells which preset, if any, a stack matches.
#pragma once

#include "LMVRecords.h"

#include <QList>
#include <QString>

#include <functional>

class QLMVParams;

// The mask arithmetic of the graduated filter's controls, shared by the panel and the presets
// so that a preset's masks are exactly what the controls give for the same values.
namespace GraduatedFilter {
// Maps x0 to y0 and x1 to y1, without clamping.
float scaleLinearly(float x0, float y0, float x1, float y1, float value);
// Fills every field of `mask`: layer 1 or 2, radial or linear, shape -100..100, size 0..200,
// feather 0..100, rotation -90..90 degrees, centre in [0, 1], strength ("Blend") 0..100.
void fillParamsMaskFromUI(LMVMask* mask, int layer, bool radial, int shape, int size, int feather, int rotation,
                          float centerX, float centerY, int strength);
}  // namespace GraduatedFilter

class GraduatedFilterPreset {
public:
    using Apply = std::function<void(QLMVParams*)>;

    GraduatedFilterPreset() = default;
    GraduatedFilterPreset(QString name, Apply apply) : m_name(std::move(name)), m_apply(std::move(apply)) {}

    QString name() const { return m_name; }
    void apply(QLMVParams* stack) const
    {
        if (m_apply && stack)
            m_apply(stack);
    }
    bool isValid() const { return bool(m_apply); }
    // 1 a vignette, 2 a linear gradient, 0 neither (or no function).
    int type() const;

private:
    QString m_name;
    Apply m_apply;
};

// The twelve preset functions, in list order.
void Heavy_Portrait_Vignette(QLMVParams* stack);
void Light_Portrait_Vignette(QLMVParams* stack);
void Brighten_Edges_Vignette(QLMVParams* stack);
void Edge_Depth_Vignette(QLMVParams* stack);
void Center_Boost_Vignette(QLMVParams* stack);
void Reset_Vignette(QLMVParams* stack);
void Blue_Sky_Field_Gradient(QLMVParams* stack);
void Desert_Landscape_Gradient(QLMVParams* stack);
void Amber_Filed_Gradient(QLMVParams* stack);
void Waterfront_Gradient(QLMVParams* stack);
void Shadow_Floor_Gradient(QLMVParams* stack);
void Reset_Linear_Gradient(QLMVParams* stack);

class GraduatedFilterPresetManager {
public:
    static GraduatedFilterPresetManager& get();

    QList<GraduatedFilterPreset> presets() const { return m_presets; }

    // True when a preset of that name (exact, case-sensitive) was applied; false, with the
    // stack untouched, otherwise.
    bool applyPreset(QLMVParams* stack, const QString& name) const;
    // The preset whose layers `stack` carries (blend ignored), or null.
    const GraduatedFilterPreset* findPreset(const QLMVParams* stack) const;

    bool isEqualCustom(const QLMVParams& a, const QLMVParams& b) const;
    bool isEqualCustom(const LMVMask& a, const LMVMask& b) const;

private:
    GraduatedFilterPresetManager();
    QList<GraduatedFilterPreset> m_presets;
};

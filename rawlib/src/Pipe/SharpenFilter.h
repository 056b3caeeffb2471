#pragma once
// Sharpening per settings layer: a luminance unsharp mask of small radius (a fixed 5 x 5 blur)
// whose detail, with a noise threshold set by the sensitivity, is added to all three channels.
// Blocks of eight columns take the vector forms (averaged luminance, single-precision detail);
// the other columns the integer forms, so the form of a column depends only on its position.

#include "Pipe/LayerFilter.h"

class SharpenFilter : public LayerFilter
{
public:
    QString name() const override { return QStringLiteral("Sharpen"); }
    bool needsMainLayerCopy() const override { return true; }
    bool needsToRunLayer(const ProcessingSettings& ps, const PipeSettings& pipe,
                         SettingsLayer* layer) const override;
    void runLayer(const ProcessingSettings& ps, const PipeSettings& pipe, StackTile& tile,
                  SettingsLayer* layer) const override;

    void rgbSharpenSIMD(StackTile& tile, int mip, int amount, int sense, bool mainLayer) const;

    // Luminance forms: exact (2R + 5G + B + 4) >> 3 and the averaging form of the vector blocks.
    static int exactLuminance(int r, int g, int b) { return (2 * r + 5 * g + b + 4) >> 3; }
    static int averagedLuminance(int r, int g, int b)
    {
        auto avg = [](int p, int q) { return (p + q + 1) >> 1; };
        return avg(g, avg(avg(g, b), r));
    }
    // The detail of a pixel of luminance Y and blur sum S (weights adding up to 100), for a
    // column inside the vector blocks and for a column after them.
    static int blockDetail(int Y, int S, float a, int lo, int hi, float r, int mip);
    static int tailDetail(int Y, int S, float a, int lo, int hi, float r, int mip);
};

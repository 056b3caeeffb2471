#pragma once
// A radial gain centred on the image, from the main layer's vignette options. One class serves
// two steps: the positive one early (brightening corners, a lens falloff correction) and the
// negative one late, on cropped renderings only (darkening the corners of the crop).

#include "Pipe/PipeFilter.h"

class VignetteFilter : public PipeFilter
{
public:
    explicit VignetteFilter(bool positive) : positive(positive) {}

    QString name() const override
    {
        return positive ? QStringLiteral("Positive Vignette") : QStringLiteral("Negative Vignette");
    }
    bool needsToRun(const ProcessingSettings& ps, const PipeSettings& pipe) override;
    bool isSlow(const ProcessingSettings&, const PipeSettings&) override { return false; }
    bool isPixelSource(const ProcessingSettings&, const PipeSettings&) override { return false; }
    QSize size(const ProcessingSettings&, const PipeSettings&, const QSize& in) override { return in; }
    void run(const ProcessingSettings& ps, const PipeSettings& pipe, StackTile& tile) override;

    // The gain at squared distance `dx² + dy²` times `inv` (1 / half diagonal²); p from the radius.
    static double gain(float K, float amount, float p);
    // The radius exponent: radius 50 gives 0.5, 0 gives 1.5, 100 gives -0.5.
    static float exponent(int radius);

    const bool positive;
};

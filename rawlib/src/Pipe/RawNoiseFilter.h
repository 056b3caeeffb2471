#pragma once
// Cleans the Bayer mosaic before demosaicing: hot and dead photosites are clamped into the range
// of their same-colour neighbours, then (optionally) flat areas are pulled towards the median of
// their neighbourhood with a strength tied to the image's ISO rating.

#include "Pipe/PipeFilter.h"

#include <cstdint>

class BImage;

class RawNoiseFilter : public PipeFilter
{
public:
    QString name() const override { return QStringLiteral("RawNoise"); }
    bool needsToRun(const ProcessingSettings& ps, const PipeSettings& pipe) override;
    bool isSlow(const ProcessingSettings&, const PipeSettings&) override { return false; }
    bool isPixelSource(const ProcessingSettings&, const PipeSettings&) override { return false; }
    QSize size(const ProcessingSettings&, const PipeSettings&, const QSize& in) override { return in; }
    void run(const ProcessingSettings& ps, const PipeSettings& pipe, StackTile& tile) override;
    bool readsOnlyItsInput() const override { return true; }

    // The smoothing span T from the ISO rating and the threshold exponent (-100..100).
    static int smoothingSpan(int iso, int threshold);
    // The passes over a one-channel mosaic buffer, (grx, gry) a green photosite's phase.
    static void clampPass(BImage* image, int grx, int gry);
    static void smoothPass(BImage* image, int grx, int gry, int T, int L);
};

#pragma once
// The spatial distortion step: lens distortion (a radial polynomial about the image centre),
// lateral chromatic aberration (own constant terms for red and blue) and free rotation. The
// output is the bounding box of the turned image; the distortion alone keeps the size.

#include "Pipe/PipeFilter.h"

#include <QRect>
#include <QSize>
#include <QTransform>

#include "Utilities/Image/BTiledImageAsset.h" // warpCoeff

class OptionList;

class SpatialDistortionFilter : public PipeFilter
{
public:
    static constexpr uint16_t kFillRendered = 32768;
    static constexpr uint16_t kFillRaw = 3507;

    ~SpatialDistortionFilter() override;
    QString name() const override { return QStringLiteral("SpatialDistortion"); }
    bool needsToRun(const ProcessingSettings& ps, const PipeSettings& pipe) override;
    bool isSlow(const ProcessingSettings&, const PipeSettings&) override { return true; }
    bool isLargeRadius(const ProcessingSettings& ps, const PipeSettings& pipe) override;
    bool isPixelSource(const ProcessingSettings&, const PipeSettings&) override { return false; }
    QSize size(const ProcessingSettings& ps, const PipeSettings& pipe, const QSize& in) override;
    QTransform transform(const ProcessingSettings& ps, const PipeSettings& pipe, const QSize& in) override;
    QList<BaseAssetPtr> prerequisites(const ProcessingSettings& ps, const PipeSettings& pipe,
                                      StackTile& tile) override;
    void run(const ProcessingSettings& ps, const PipeSettings& pipe, StackTile& tile) override;

    // True when the distortion terms or the aberration shift change anything. Throws for a null list.
    static bool isWarpOn(const OptionList* options);
    // `rotateangle` in radians; 0 when the list does not hold it. Throws for a null list.
    static double rotateAngleRadians(const OptionList* options);
    // Turns an image of `size` by `angle` about its truncated centre and moves the turned
    // image's bounding box to the origin; the identity for an angle of exactly 0.
    static QTransform createTransform(double angle, const QSize& size);
    // The coefficients for an image of w x h; the aberration products in double or single precision.
    static warpCoeff coefficients(const OptionList* options, int w, int h, bool doubleShift);

    // Source rectangles (previous step's image coordinates) that a tile's output reads.
    QRect warpROI(const PipeSettings& pipe, StackTile& tile, const OptionList* options);
    QRect rotateROI(const PipeSettings& pipe, StackTile& tile, const OptionList* options);
    void radialWarp(const PipeSettings& pipe, StackTile& tile, warpCoeff coeff, float angle);

private:
    static const OptionList* mainOptions(const ProcessingSettings& ps);
};

#pragma once
// Resamples the image of a camera whose pixels are not square (the reader's scaleX and scaleY
// differ from 1) with bilinear interpolation, so that later steps see square pixels. Also makes
// sure a stack's camera reader asset is built and set up from the image's EXIF data before the
// raw steps ask the reader anything.

#include "Pipe/PipeFilter.h"

class CameraReader;

class PreScalingFilter : public PipeFilter
{
public:
    static constexpr uint16_t kOutside = 32767;

    QString name() const override { return QStringLiteral("PreScalingFilter"); }
    bool needsToRun(const ProcessingSettings& ps, const PipeSettings& pipe) override;
    bool isLargeRadius(const ProcessingSettings&, const PipeSettings&) override { return true; }
    bool isPixelSource(const ProcessingSettings&, const PipeSettings&) override { return true; }
    bool isSlow(const ProcessingSettings&, const PipeSettings&) override { return false; }
    QSize size(const ProcessingSettings& ps, const PipeSettings& pipe, const QSize& in) override;
    // The resampling is not part of the transform the pipe composes.
    QTransform transform(const ProcessingSettings&, const PipeSettings&, const QSize&) override { return {}; }
    QList<BaseAssetPtr> prerequisites(const ProcessingSettings& ps, const PipeSettings& pipe,
                                      StackTile& tile) override;
    void run(const ProcessingSettings& ps, const PipeSettings& pipe, StackTile& tile) override;

    // Blocks until the stack's camera reader asset is built; off the GUI thread an asset that
    // is not valid (an unsupported camera) throws BError 1004. A reader without a camera type
    // is set up once from the image master's EXIF list.
    static void validateCameraReader(const PipeSettings& pipe);
    QTransform createTransform(const ProcessingSettings& ps, const PipeSettings& pipe, const QSize& size) const;
    // The scaling about the image centre for factors (sx, sy) and an input of `size`.
    static QTransform scaling(double sx, double sy, const QSize& size);

private:
    static CameraReader* reader(const PipeSettings& pipe);
};

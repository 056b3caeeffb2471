#pragma once
// The post pipe's resampling step: crops and scales the rendered image to the output size
// (bicubic up, stretched bicubic down), converts it to the output profile and applies the
// output sharpening, all as the stack's PostImageExtraPipeSettings ask.

#include "Pipe/PipeFilter.h"

class PostImageExtraPipeSettings;

class PostImageFilter : public PipeFilter
{
public:
    ~PostImageFilter() override;
    QString name() const override { return QStringLiteral("PostImage"); }
    bool needsToRun(const ProcessingSettings& ps, const PipeSettings& pipe) override;
    bool isSlow(const ProcessingSettings&, const PipeSettings&) override { return false; }
    bool isPixelSource(const ProcessingSettings&, const PipeSettings&) override { return false; }
    QSize size(const ProcessingSettings& ps, const PipeSettings& pipe, const QSize& in) override;
    QTransform transform(const ProcessingSettings& ps, const PipeSettings& pipe, const QSize& in) override;
    QList<BaseAssetPtr> prerequisites(const ProcessingSettings& ps, const PipeSettings& pipe,
                                      StackTile& tile) override;
    void run(const ProcessingSettings& ps, const PipeSettings& pipe, StackTile& tile) override;

    void copyTile(StackTile& tile, const PipeSettings& pipe);
    void bicubicTile(StackTile& tile, const PipeSettings& pipe);
    void bicubicDownsampleTile(StackTile& tile, const PipeSettings& pipe);
    void sharpen(StackTile& tile, const PipeSettings& pipe);

    // The cubic convolution kernel with a = -1.
    static float cubic(float x);
    // The sharpening difference after the threshold: dropped below 64 T, softened to 128 T.
    static int thresholdDifference(int d, int threshold);

private:
    static const PostImageExtraPipeSettings* extra(const PipeSettings& pipe);
    void resample(StackTile& tile, const PipeSettings& pipe, bool down);
};

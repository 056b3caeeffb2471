#pragma once
// Linear working RGB to 16-bit Lab for the steps that work on Lab, placed between this step and
// "LabToRgb". With nothing running between the two (the built-in pipe) neither converts.

#include "Pipe/PipeFilter.h"

class ImagePipeline;

class RgbToLabFilter : public PipeFilter
{
public:
    // `pipe`: the pipe the pair stands in; null means the main pipe.
    explicit RgbToLabFilter(ImagePipeline* pipe = nullptr) : m_pipe(pipe) {}

    QString name() const override { return QStringLiteral("RgbToLab"); }
    bool needsToRun(const ProcessingSettings& ps, const PipeSettings& pipe) override;
    void run(const ProcessingSettings& ps, const PipeSettings& pipe, StackTile& tile) override;

    // Whether a step strictly between the pair runs for the tile's stack.
    static bool needsToRun(const StackTile& tile);
    // Planar 3 x 16-bit of the pipe's tile size and border; anything else ends the process.
    static void checkTileFormat(const StackTile& tile, const PipeSettings& pipe);

private:
    ImagePipeline* pipeline() const;
    ImagePipeline* m_pipe;
};

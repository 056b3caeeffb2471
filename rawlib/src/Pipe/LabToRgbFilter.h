#pragma once
// 16-bit Lab back to the linear working RGB after the steps that work on Lab.

#include "Pipe/PipeFilter.h"

class ImagePipeline;

class LabToRgbFilter : public PipeFilter
{
public:
    explicit LabToRgbFilter(ImagePipeline* pipe = nullptr) : m_pipe(pipe) {}

    QString name() const override { return QStringLiteral("LabToRgb"); }
    bool needsToRun(const ProcessingSettings& ps, const PipeSettings& pipe) override;
    void run(const ProcessingSettings& ps, const PipeSettings& pipe, StackTile& tile) override;

private:
    ImagePipeline* m_pipe;
};

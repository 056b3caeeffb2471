#pragma once
// A step of the post pipe that keeps the tiles before the red-eye step as buffers of their own,
// which the red-eye renderer corrects.

#include "Pipe/PipeFilter.h"

class RedeyeBufFilter : public PipeFilter
{
public:
    QString name() const override;
    bool needsToRun(const ProcessingSettings& ps, const PipeSettings& pipe) override;
    bool isSlow(const ProcessingSettings& ps, const PipeSettings& pipe) override;
    bool isTempBuffer(const ProcessingSettings& ps, const PipeSettings& pipe) override;
    void run(const ProcessingSettings& ps, const PipeSettings& pipe, StackTile& tile) override;
};

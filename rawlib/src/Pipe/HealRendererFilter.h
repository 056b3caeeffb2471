#pragma once
// Hands out the heal step's tiles: each waits until the stack's healing renderer has produced the
// cached buffer at its grid cell and copies it.

#include "Pipe/PipeFilter.h"

class HealRendererFilter : public PipeFilter
{
public:
    ~HealRendererFilter() override;
    QString name() const override { return QStringLiteral("HealRendererFilter"); }
    bool needsToRun(const ProcessingSettings& ps, const PipeSettings& pipe) override;
    bool isSlow(const ProcessingSettings&, const PipeSettings&) override { return true; }
    bool isLargeRadius(const ProcessingSettings& ps, const PipeSettings& pipe) override;
    void run(const ProcessingSettings& ps, const PipeSettings& pipe, StackTile& tile) override;
};

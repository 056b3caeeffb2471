#pragma once
// A source step whose tiles a renderer child of the stack decodes: a tile whose cached buffer
// is not ready queues it on the renderer and blocks on it; a ready one is copied.

#include "Pipe/PipeFilter.h"

class RendererSrcFilter : public PipeFilter
{
public:
    RendererSrcFilter(const QString& name, const QString& rendererName, int fileType);

    QString name() const override { return m_name; }
    bool needsToRun(const ProcessingSettings& ps, const PipeSettings& pipe) override;
    bool isPixelSource(const ProcessingSettings& ps, const PipeSettings& pipe) override;
    // The file's size from the master when no step before gives one.
    QSize size(const ProcessingSettings& ps, const PipeSettings& pipe, const QSize& in) override;
    void run(const ProcessingSettings& ps, const PipeSettings& pipe, StackTile& tile) override;

    QString rendererName() const { return m_rendererName; }

private:
    QString m_name;
    QString m_rendererName;
    int m_fileType;
};

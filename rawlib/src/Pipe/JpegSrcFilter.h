#pragma once
// The source step of JPEG images, decoded by the stack's "JpegRenderer".

#include "Pipe/RendererSrcFilter.h"

class JpegSrcFilter : public RendererSrcFilter
{
public:
    // `always`: the simple JPEG pipe runs it for every stack.
    explicit JpegSrcFilter(bool always = false);
    bool needsToRun(const ProcessingSettings& ps, const PipeSettings& pipe) override;
    // A stack without a version takes the size its extra settings give.
    QSize size(const ProcessingSettings& ps, const PipeSettings& pipe, const QSize& in) override;

private:
    bool m_always;
};

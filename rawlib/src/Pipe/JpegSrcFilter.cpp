#include "JpegSrcFilter.h"

#include "PipeSettings.h"

JpegSrcFilter::JpegSrcFilter(bool always)
    : RendererSrcFilter(QStringLiteral("JpegSrc"), QStringLiteral("JpegRenderer"), PipeSettings::Jpeg),
      m_always(always)
{
}

bool JpegSrcFilter::needsToRun(const ProcessingSettings& ps, const PipeSettings& pipe)
{
    return m_always || RendererSrcFilter::needsToRun(ps, pipe);
}

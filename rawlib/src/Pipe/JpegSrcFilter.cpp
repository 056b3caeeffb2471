/*
 * Decodes nothing itself but names the renderer that does, and adds two exceptions to the base
 * step: it can be forced to run, and it can report a size held in the extra settings.
 */
#include "Pipe/JpegSrcFilter.h"

#include "Pipe/PipeSettings.h"
#include "Pipe/SimpleJpegExtraPipeSettings.h"
#include "Asset/VersionAsset.h"

JpegSrcFilter::JpegSrcFilter(bool always)
    : RendererSrcFilter(QStringLiteral("JpegSrc"), QStringLiteral("JpegRenderer"), PipeSettings::Jpeg),
      m_always(always)
{
}

bool JpegSrcFilter::needsToRun(const ProcessingSettings& ps, const PipeSettings& pipe)
{
    return m_always || RendererSrcFilter::needsToRun(ps, pipe);
}

QSize JpegSrcFilter::size(const ProcessingSettings& ps, const PipeSettings& pipe, const QSize& in)
{
    // An input size or a version leaves the answer to the base class.
    if (in.isEmpty() && pipe.version().isNull())
        if (auto* jpeg = dynamic_cast<SimpleJpegExtraPipeSettings*>(pipe.extraPipeSettings()))
            return jpeg->jpegSize;
    return RendererSrcFilter::size(ps, pipe, in);
}

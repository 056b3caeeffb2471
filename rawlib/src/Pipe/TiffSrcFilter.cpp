#include "TiffSrcFilter.h"

#include "PipeSettings.h"

TiffSrcFilter::TiffSrcFilter()
    : RendererSrcFilter(QStringLiteral("TiffSrc"), QStringLiteral("TiffRenderer"), PipeSettings::Tiff)
{
}

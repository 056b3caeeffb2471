/*
 * Hands the base filter two names and the Tiff kind.
 */
#include "Pipe/TiffSrcFilter.h"

#include "Pipe/PipeSettings.h"

TiffSrcFilter::TiffSrcFilter()
    : RendererSrcFilter(QStringLiteral("TiffSrc"), QStringLiteral("TiffRenderer"), PipeSettings::Tiff)
{
}

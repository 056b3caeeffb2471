#pragma once
// The source step of TIFF images, decoded by the stack's "TiffRenderer".

#include "Pipe/RendererSrcFilter.h"

class TiffSrcFilter : public RendererSrcFilter
{
public:
    TiffSrcFilter();
};

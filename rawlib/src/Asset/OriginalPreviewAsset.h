#pragma once
// A master's embedded preview, extracted by its camera reader; never stored in the catalogue.

#include "Asset/OriginalEJpegAsset.h"

class OriginalPreviewAsset : public OriginalEJpegAsset
{
public:
    using OriginalEJpegAsset::OriginalEJpegAsset;

    TMReturnStatus run() override;
};

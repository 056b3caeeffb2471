#pragma once
// Extra settings of a stack over the post pipe: which part of the image leaves it, at what
// scale, converted between which profiles and how it is sharpened. The defaults pass the whole
// image through unchanged.

#include "Asset/Asset.h"
#include "Utilities/BString.h"
#include "Pipe/ExtraPipeSettings.h"

#include <QRect>

class TileStack;

class PostImageExtraPipeSettings : public ExtraPipeSettings
{
public:
    PostImageExtraPipeSettings();
    ~PostImageExtraPipeSettings() override;

    QRect region;                   // null: the whole image
    AssetPtr<TileStack> stack;      // a stack handed to the post filter
    double scale = 1.0;
    BString outputProfile;
    BString inputProfile;           // converted to the output profile when both are set and differ
    double sharpenRadius = 1.0;
    int sharpenThreshold = 1;
    int sharpenAmount = 1;          // percent
    bool sharpen = false;

    // The output size of `in`: the region (or all of `in`) times the scale, halves rounded up.
    QSize outputSize(const QSize& in) const;
    // Whether the profiles ask for a conversion.
    bool converts() const;
};

#pragma once
// The execution of one batch item, as far as its output assets call back into it.

#include "Asset.h"

class BatchAsset : public Asset
{
public:
    using Asset::Asset;
    // An output made for this item has written all its scanlines and finished its encoder
    // (before a writer stores the bytes).
    virtual void outputComplete() = 0;
};

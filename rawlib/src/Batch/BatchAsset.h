#pragma once
// The execution of one batch item, as far as its output assets and the batch controllers call
// into it.

#include "Asset.h"

class BatchItem;

class BatchAsset : public Asset
{
public:
    using Asset::Asset;
    // The asset that renders and writes `item`; the controllers give it an empty parent.
    BatchAsset(BatchItem* item, const BaseAssetPtr& parent);

    TMReturnStatus run() override;
    bool valid() override;
    // An output made for this item has written all its scanlines and finished its encoder
    // (before a writer stores the bytes).
    virtual void outputComplete();
    // The preparatory asset the item's rendering needs, or null.
    BaseAssetPtr preflightAsset();

    BatchItem* item() const { return m_item; }

protected:
    BatchItem* m_item = nullptr;
};

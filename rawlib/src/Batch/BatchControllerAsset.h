#pragma once
// The one batch controller: it takes runnable items from the batch queues in turn and renders
// them. Waking it (queueChanged) makes it look at the queues again. Only what the job hub
// needs of it is here so far.

#include "Asset.h"
#include "AssetRequestor.h"

class BatchControllerAsset : public Asset, public AssetRequestor
{
public:
    // The controller, made on first use; empty while the controller's own code is not built in.
    static AssetPtr<BatchControllerAsset> instance();
    void queueChanged();

    TMReturnStatus run() override;
    bool valid() override;

private:
    BatchControllerAsset();
};

// Stand-ins until the batch controller's scheduling arrives: there is no controller to wake.
#include "BatchControllerAsset.h"

__attribute__((weak)) AssetPtr<BatchControllerAsset> BatchControllerAsset::instance()
{
    return AssetPtr<BatchControllerAsset>();
}

__attribute__((weak)) void BatchControllerAsset::queueChanged() {}

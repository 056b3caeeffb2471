#pragma once

#include "Asset/AssetHub.h"
#include "Tasks/TMMangler.h"

// The code of an asset's wait once its run has ended. A wait that timed out says nothing of the
// asset, whose run goes on: it is waited again, unless the tasks are stopping or a worker is held
// after a failed write (a run that never ends): then the timeout stands.
template <class AssetPointer, class User>
int settledWait(const AssetPointer& asset, User& held)
{
    for (;;) {
        const int code = asset->waitBlock(held);
        if (code != TMMangler::kTimeoutError || TMMangler::instance()->isStopRequested() ||
            AssetHub::instance()->workerHeld())
            return code;
    }
}

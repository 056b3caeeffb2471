#pragma once

#include "Asset/AssetHub.h"
#include "Tasks/TMMangler.h"

// Whether a wait that timed out ends the waiting: the tasks are stopping, or a worker is held after
// a failed write (a run that never ends). Otherwise the asset's run goes on and is waited again.
inline bool timedOutWaitStands()
{
    return TMMangler::instance()->isStopRequested() || AssetHub::instance()->workerHeld();
}

// The code of an asset's wait once its run has ended: a wait that timed out says nothing of the
// asset, and is waited again unless it stands.
template <class AssetPointer, class User>
int settledWait(const AssetPointer& asset, User& held)
{
    for (;;) {
        const int code = asset->waitBlock(held);
        if (code != TMMangler::kTimeoutError || timedOutWaitStands())
            return code;
    }
}

#pragma once
// The registered progress callback, read afresh at every report.

struct DorrinImageHandle;

namespace dorrinapi {
// True when there is no callback or it lets the delivery go on.
bool reportProgress(DorrinImageHandle* handle, int step, int total);
bool hasProgressCallback();
}

// The simulated host's handles: heap blocks with a lock count, kept in a registry so that the host
// can refuse handles it never made, report what is still alive and free it all when it ends.
#pragma once

#include "PsHost.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pshost::sim {

HandleProcs* handleProcs();

// A handle holding a copy of the bytes (for descriptors the host hands in).
Handle newHandleWith(const std::vector<uint8_t>& bytes);
// The bytes of a live handle; empty for null or unknown handles.
std::vector<uint8_t> handleBytes(Handle handle);
bool isLiveHandle(Handle handle);
int lockCount(Handle handle);
size_t liveHandles();
// Disposals of handles the host did not make (or made and already disposed).
size_t foreignDisposals();
// Makes the next n new-handle calls fail (0 ends it).
void failNextNewHandles(int n);
void disposeAllHandles();

}  // namespace pshost::sim

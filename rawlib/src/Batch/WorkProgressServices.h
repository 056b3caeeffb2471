#pragma once
// What the work hub's notices tell the interface's work progress panel while one exists: a job's
// new state, a job gone. Defined beside the panel, in UI/Panels/WorkProgressServices.cpp.

#include "Batch/WorkStatus.h"

namespace WorkProgressServices {
void jobChanged(const WorkStatus& status);
void jobRemoved(int id);
} // namespace WorkProgressServices

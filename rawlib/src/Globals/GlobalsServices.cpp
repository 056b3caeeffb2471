// Weak stand-ins for the services of GlobalsServices.h: each acts as if its subsystem were not
// linked in.

#include "GlobalsServices.h"

#define LMV_WEAK __attribute__((weak))

namespace GlobalsServices {
// Organise window issue (110): no window, so no import of its own to cancel.
LMV_WEAK void cancelTopWindowImport(QWidget*) {}
// Organise window issue.
LMV_WEAK void showContainer(const DbID&) {}
}

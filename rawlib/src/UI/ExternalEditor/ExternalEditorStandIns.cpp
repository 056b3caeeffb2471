// Stand-in until the batch variant of sending versions to a queue (issue 103:
// BatchQueueWidget::staticQueueItems) arrives: nothing is sent.
#include "ExternalEditorServices.h"

#define LMV_WEAK __attribute__((weak))

namespace GlobalsServices {
LMV_WEAK void sendToBatchQueue(const QStringList&, const QList<HID>&, BatchQueue*, bool) {}
}

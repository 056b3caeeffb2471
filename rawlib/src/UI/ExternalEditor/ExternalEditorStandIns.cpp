// Stand-ins until the preferences dialog (issue 106) and the batch variant of sending versions to
// a queue (issue 103: BatchQueueWidget::staticQueueItems) arrive: nothing opens, nothing is sent.
#include "ExternalEditorServices.h"

#define LMV_WEAK __attribute__((weak))

namespace GlobalsServices {
LMV_WEAK void runPreferencesDialog(QWidget*, int) {}
LMV_WEAK void sendToBatchQueue(const QStringList&, const QList<HID>&, BatchQueue*, bool) {}
}

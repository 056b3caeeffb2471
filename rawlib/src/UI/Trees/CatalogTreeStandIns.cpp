// Stand-in until the queue interface (issue 103: BatchQueueWidget::staticQueueItems) arrives.
#include "CatalogTreeServices.h"

#define LMV_WEAK __attribute__((weak))

LMV_WEAK void CatalogTreeServices::queueVersions(const QList<HID>&, BatchQueue*) {}

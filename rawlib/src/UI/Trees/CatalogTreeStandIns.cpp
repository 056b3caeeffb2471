// Stand-ins until the application dialogs (issue 98: the catalogue path remapping dialog) and
// the queue interface (issue 103: BatchQueueWidget::staticQueueItems) arrive.
#include "CatalogTreeServices.h"

#include <QDebug>

#define LMV_WEAK __attribute__((weak))

LMV_WEAK void CatalogTreeServices::runPathRemapDialog(DbIndex, QWidget*)
{
    qDebug("No catalogue path remapping dialog in this build");
}

LMV_WEAK void CatalogTreeServices::queueVersions(const QList<HID>&, BatchQueue*) {}

#pragma once
// What the catalogue tree asks of windows built elsewhere: the catalogue path remapping dialog
// and the batch queue panel's queueing of versions.

#include "Catalogue/DbID.h"

#include <QList>

class BatchQueue;
class QWidget;

namespace CatalogTreeServices {
// Runs the catalogue's movable paths (path remapping) dialog modally.
void runPathRemapDialog(DbIndex db, QWidget* parent);
// Queues the versions of the hids into the batch queue, as the queue panel does.
void queueVersions(const QList<HID>& hids, BatchQueue* queue);
} // namespace CatalogTreeServices

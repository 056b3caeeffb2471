#include "Commands/CommandServices.h"

#include "Asset/AssetManager.h"
#include "Catalogue/XmpExportTable.h"

#include <QDebug>

// The commands queue the library's own sidecars; the writer is woken separately.
void CommandServices::queueXmpMasters(const QList<DbID>& masters, bool temporary)
{
    // A master left out keeps its sidecar as it is until its next change queues it again.
    if (!AssetManager::instance()->bXmpExportTable.addMasters(masters, temporary))
        qDebug("Not every sidecar could be queued for writing");
}

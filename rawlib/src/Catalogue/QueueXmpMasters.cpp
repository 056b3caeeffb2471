#include "Commands/CommandServices.h"

#include "Asset/AssetManager.h"
#include "Catalogue/XmpExportTable.h"

// The commands queue the library's own sidecars; the writer is woken separately.
void CommandServices::queueXmpMasters(const QList<DbID>& masters, bool temporary)
{
    AssetManager::instance()->bXmpExportTable.addMasters(masters, temporary);
}

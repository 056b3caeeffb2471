// The commands' way into the preview queue (one service per file, so that a test program may
// bring its own).
#include "Commands/CommandServices.h"

#include <QDebug>

#include "Asset/AssetManager.h"
#include "DbManager/DbManager.h"
#include "Catalogue/ImportPreviewTable.h"
#include "Catalogue/PreviewManager.h"

void CommandServices::queuePreviews(const QList<DbID>& versions, bool flag)
{
    ImportPreviewTable& table = AssetManager::instance()->importPreviewTable;
    // Versions of the temporary catalogue, and those asked for explicitly, go first.
    QList<DbID> lists[2];
    for (const DbID& version : versions)
        lists[flag || version.db == DbManager::s_tmpDb ? 1 : 0].append(version);
    for (int tmp = 0; tmp < 2; ++tmp) {
        // The list goes in whole or not at all; one version queued already must not keep the
        // others out, so they are then queued one at a time.
        if (!lists[tmp].isEmpty() && !table.addVersions(lists[tmp], tmp == 1))
            for (const DbID& version : qAsConst(lists[tmp]))
                if (!table.addVersion(version, QUuid(), tmp == 1))
                    qDebug() << "No preview queued for" << version; // its thumbnail shows until then
    }
    PreviewManager::instance()->doPreviewAdded();
}

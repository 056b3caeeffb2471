#include "UI/Dialogs/DefaultCatalog.h"

#include "Utilities/BUuid.h"
#include "DbManager/DbManager.h"
#include "Globals/Globals.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

DbIndex openDefaultCatalog()
{
    DbManager* manager = DbManager::instance();
    if (!globals || !manager || !manager->mounted().isEmpty())
        return 0;
    const QString folder = QDir::cleanPath(QString(globals->catalogFolder));
    if (folder.isEmpty())
        return 0;
    QDir dir(folder);
    // A catalogue made here before is opened again.
    DbIndex index = dir.exists() ? manager->open(BString(folder), true) : 0;
    if (index == 0) {
        // Only a missing or empty folder becomes a catalogue, as New Catalog asks; hidden
        // entries do not count.
        if (!dir.exists() && !QDir().mkpath(folder))
            return 0;
        for (const QString& entry : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
            if (!entry.isEmpty()) {
                qWarning().noquote() << "No default catalogue: the folder is not empty:" << folder;
                return 0;
            }
        }
        const QString name = QFileInfo(folder).fileName();
        index = manager->open(BString(name), BString(name), BUuid::createUuid(), BString(folder), true, false, true);
    }
    if (index != 0)
        manager->mount(index);
    return index;
}

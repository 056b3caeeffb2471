#pragma once
// Tests open catalogues the way the catalogue opens do once a folder is settled: the next
// index with its connection, a new catalogue's tables and properties, then its remappings.
#include "AssetManager.h"
#include "DbManager.h"

#include <QUuid>

inline DbIndex registerTestCatalogue(const QString& folder, bool create = true,
                                     const QString& name = QStringLiteral("test"))
{
    DbManager* manager = DbManager::instance();
    const DbIndex db = manager->addCatalogue(DbSpec(0, 0, name, name, QUuid::createUuid(), folder), create);
    if (db == 0)
        return 0;
    if (create) {
        AssetManager* assets = AssetManager::instance();
        BSqlTransaction setUp(db, true); // one commit for the whole schema
        setUp.transaction();
        assets->idTable.initialize(db);
        assets->settingsTable.initialize(db);
        assets->masterFileTable.initialize(db);
        assets->masterTable.initialize(db);
        assets->thumbTable.initialize(db);
        assets->exifTable.initialize(db);
        assets->versionTable.initialize(db);
        assets->pathTable.initialize(db);
        assets->containerTable.initialize(db);
        assets->containerInfoTable.initialize(db);
        assets->rootTable.initialize(db);
        assets->infoTable.initialize(db);
        assets->newSettingsTable.initialize(db);
        assets->historyTable.initialize(db);
        assets->revisionTable.initialize(db);
        assets->infoTable.setProperty(db, QStringLiteral("guid"), manager->spec(db).guid.toString());
        assets->infoTable.setProperty(db, QStringLiteral("dbname"), name);
        assets->infoTable.setProperty(db, QStringLiteral("SchemaVersion"), 20);
        if (!setUp.commit())
            return 0;
    } else {
        AssetManager::instance()->revisionTable.initRevisions(db);
    }
    manager->loadPathRemappings(db);
    return db;
}

// The root database's Info table, which the remapping overrides live in.
inline void initializeTestRoot()
{
    AssetManager::instance()->infoTable.initialize(DbManager::instance()->rootConnection());
}

#pragma once
// Tests open catalogues through the catalogue manager's own open: a new catalogue gets its
// tables, fixed rows and properties; an existing one is checked.
#include "Asset/AssetManager.h"
#include "DbManager/DbManager.h"

#include <QDir>
#include <QUuid>

inline DbIndex registerTestCatalogue(const QString& folder, bool create = true,
                                     const QString& name = QStringLiteral("test"))
{
    DbManager* manager = DbManager::instance();
    if (create)
        QDir().mkpath(folder);
    return manager->open(BString(name), BString(name), QUuid::createUuid(), BString(folder), true, false, create);
}

// The root database's Info table, which the remapping overrides live in.
inline void initializeTestRoot()
{
    AssetManager::instance()->infoTable.initialize(DbManager::instance()->rootConnection());
}

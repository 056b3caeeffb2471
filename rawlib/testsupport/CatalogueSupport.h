#pragma once
// Tests open catalogues through the catalogue manager's own open: a new catalogue gets its
// tables, fixed rows and properties; an existing one is checked.
#include "Asset/AssetManager.h"
#include "DbManager/DbManager.h"

#include <QDir>
#include <QUuid>

#include <cstdio>
#include <cstdlib>

inline DbIndex registerTestCatalogue(const QString& folder, bool create = true,
                                     const QString& name = QStringLiteral("test"))
{
    DbManager* manager = DbManager::instance();
    if (create)
        QDir().mkpath(folder);
    return manager->open(BString(name), BString(name), QUuid::createUuid(), BString(folder), true, false, create);
}

// A set-up step of a test catalogue that fails ends the program with status 1: what ran on the
// catalogue afterwards would be of other work.
#define CATALOGUE_SET_UP(step) catalogueSetUpStep((step), #step)
inline void catalogueSetUpStep(bool ok, const char* step)
{
    if (ok)
        return;
    std::fprintf(stderr, "catalogue set-up failed: %s\n", step);
    std::exit(1);
}

// The root database's Info table, which the remapping overrides live in.
inline void initializeTestRoot()
{
    CATALOGUE_SET_UP(AssetManager::instance()->infoTable.initialize(DbManager::instance()->rootConnection()));
}

/*
 * Looks a version up in the asset manager's import preview table, for the commands.
 */
#include "Commands/CommandServices.h"

#include "Asset/AssetManager.h"
#include "Catalogue/ImportPreviewTable.h"

bool CommandServices::previewQueued(const DbID& version)
{
    return AssetManager::instance()->importPreviewTable.containVersion(version);
}

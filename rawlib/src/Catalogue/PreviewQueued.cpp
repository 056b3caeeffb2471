#include "CommandServices.h"

#include "AssetManager.h"
#include "ImportPreviewTable.h"

bool CommandServices::previewQueued(const DbID& version)
{
    return AssetManager::instance()->importPreviewTable.containVersion(version);
}

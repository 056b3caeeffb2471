#include "ImportManager.h"

ImportManager* ImportManager::instance()
{
    static ImportManager s_instance;
    return &s_instance;
}

void ImportManager::jobAdded() {}

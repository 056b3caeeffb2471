// The keyword and metadata set managers as the library globals make and drop them.
#include "UI/Keywords/CIptcDataManager.h"
#include "UI/Keywords/CKeywordManager.h"
#include "Globals/Globals.h"
#include "Globals/GlobalsServices.h"

namespace GlobalsServices {
CKeywordManager* createKeywordManager()
{
    return new CKeywordManager;
}

void destroyKeywordManager(CKeywordManager* manager)
{
    delete manager;
}

CIptcDataManager* createIptcDataManager()
{
    return new CIptcDataManager;
}

void destroyIptcDataManager(CIptcDataManager* manager)
{
    delete manager;
}

CIptcDataSetController* iptcDataSetController()
{
    return globals && globals->iptcDataManager ? globals->iptcDataManager->setController() : nullptr;
}
} // namespace GlobalsServices

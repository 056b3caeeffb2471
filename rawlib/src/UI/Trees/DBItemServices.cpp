// A catalogue tree row, for the folder commands.
#include "Commands/CommandViewServices.h"
#include "UI/Trees/DBModel.h"

void CommandViewServices::setItemData(DBItem* item, const BaseAssetPtr& folder, int role)
{
    item->setItemData(folder, role);
}

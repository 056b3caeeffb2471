#pragma once
// One row of the catalogue's container table: container `id` holds child `childID`, placed
// under the row's own key `hid`.
#include "Utilities/BString.h"
#include "Catalogue/DbID.h"

struct ContainerChildItem
{
    DbID childID;
    HID hid;
    qint32 type = 0;
    DbID master;
    quint32 userOrder = 0;
    bool isStack = false;
    BString name;
    DbID id;
};

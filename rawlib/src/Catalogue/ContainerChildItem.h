#pragma once
// One row of the catalogue's container table, as children notifications carry it.
#include "BString.h"
#include "DbID.h"

struct ContainerChildItem
{
    HID hid;
    DbID id;
    DbID childId;
    int userOrder = 0;
    BString name;
    int type = 0;
    DbID master;
    bool isStack = false;
};

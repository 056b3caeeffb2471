#pragma once
// One link of a version to a metadata node with a value: a row of the browse table in memory.

#include "Utilities/BString.h"
#include "Catalogue/DbID.h"

struct BrowseTableItem {
    DbID childID; // the version
    HID hid;      // the row; unset until stored
    DbID id;      // the metadata node
    bool master = false;
    bool isPrivate = false;
    bool implied = false; // stands for an ancestor of the value's own node
    BString value;
};

// The library globals make the renaming engine and the rename formats store at start-up and
// delete them (store first) with the globals.

#include "Globals/GlobalsServices.h"
#include "Rename/Rename.h"
#include "Rename/RenameFormats.h"

Rename* GlobalsServices::createRename()
{
    return new Rename;
}

void GlobalsServices::destroyRename(Rename* rename)
{
    delete rename;
}

RenameFormats* GlobalsServices::createRenameFormats()
{
    return new RenameFormats;
}

void GlobalsServices::destroyRenameFormats(RenameFormats* formats)
{
    delete formats;
}

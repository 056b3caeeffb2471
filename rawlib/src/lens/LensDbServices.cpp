// The library globals' hold on the lens database.

#include "Globals/GlobalsServices.h"
#include "lens/LensDB.h"

LensDB* GlobalsServices::createLensDB()
{
    return new LensDB;
}

void GlobalsServices::destroyLensDB(LensDB* lensDb)
{
    delete lensDb;
}

bool GlobalsServices::initLensProfileDb(LensDB* lensDb)
{
    return lensDb && lensDb->initLensProfileDb();
}

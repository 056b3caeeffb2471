// A version just made enters every metadata counter. One function per file, like its pair.
#include "CommandServices.h"
#include "MetaCountingAsset.h"

void CommandServices::countNewVersions(const QList<DbID>& versions) { MetaCountingAsset::recount(versions, true); }

// A version just made enters every metadata counter. One function per file, like its pair.
#include "Commands/CommandServices.h"
#include "MetaBrowser/MetaCountingAsset.h"

void CommandServices::countNewVersions(const QList<DbID>& versions) { MetaCountingAsset::recount(versions, true); }

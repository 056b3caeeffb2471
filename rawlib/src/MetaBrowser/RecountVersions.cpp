// The bulk commands count their versions again after a change. One function per file: a program
// that supplies one of the pair itself still links the other.
#include "Commands/CommandServices.h"
#include "MetaBrowser/MetaCountingAsset.h"

void CommandServices::recountVersions(const QList<DbID>& versions) { MetaCountingAsset::recount(versions, false); }

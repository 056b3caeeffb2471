// The bulk commands take their versions out of the browser's counts before a change. One
// function per file: a program that supplies one of the pair itself still links the other.
#include "Commands/CommandServices.h"
#include "MetaBrowser/MetaCountingAsset.h"

void CommandServices::uncountVersions(const QList<DbID>& versions) { MetaCountingAsset::uncount(versions); }

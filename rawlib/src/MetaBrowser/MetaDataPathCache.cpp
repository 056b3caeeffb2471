#include "MetaDataPathCache.h"

// The cache holds no paths yet, so there is nothing to look up or to store.
void MetaDataPathCache::dbMounted(unsigned long long) {}

void MetaDataPathCache::metaIdAdded(const QString&, unsigned long long) {}

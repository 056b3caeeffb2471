#include "CacheReducer.h"

bool reduceCache(const DbSpec&) { return false; }

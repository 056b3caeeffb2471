#pragma once
// The scheduled cleaning of the cache folder.

struct DbSpec;

// True only when a cleaning ran and removed something. The cleaning itself comes with the
// navigation trees; until then nothing is ever due.
bool reduceCache(const DbSpec& catalogue);

// Settings copy and paste come with the bulk settings commands (issue 57), which delete these.
#include "Commander.h"

#define LMV_WEAK __attribute__((weak))

LMV_WEAK void Commander::copySettings() {}
LMV_WEAK void Commander::copySelectiveSettings() {}
LMV_WEAK void Commander::pasteSettings(bool) {}
LMV_WEAK void Commander::pasteSettingsHot() {}

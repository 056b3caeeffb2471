#pragma once
// What a function-table plug-in is told of a settings change (the record is the kit's).
#include "Plugins/kit/DorrinPluginData.h"

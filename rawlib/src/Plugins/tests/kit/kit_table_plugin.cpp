// A function-table plug-in built against the kit's record alone. Registering, it names itself
// and calls one slot of each table; the results are read by the test through "kitTableState".
#include "Plugins/kit/DorrinPluginData.h"

#include <cstring>

// Records in one static struct what the host's table slots answer, for a caller that fetches its
// address by symbol. The host enters through the exported functions: RegisterPlugin fills most
// fields, buildDefaults adds an option later, and unRegisterPlugin counts its calls. The fields
// must keep the order and types of the reader's own declaration.
struct KitTableState
{
    int strLength = -1;
    int imageWidth = -1;
    int tileX = 0;
    int registered = 0;
    int memoryZero = -1;
    int containsWithoutList = -1;
    int comboCount = -1;
    long long comboOfNothing = -1;
    int buildDefaults = -1;
    int unregistered = 0;
    int handleAtRegistration = 0;
    int64_t handleAfter = 0;
    DorrinPluginData* record = nullptr;
};
static KitTableState s_state;

static int routine(DorrinPluginData*, BPluginPipeData*)
{
    return 0;
}

extern "C" __attribute__((visibility("default"))) int getVersion()
{
    // Equals the version number in the host's record.
    return 7;
}

extern "C" __attribute__((visibility("default"))) int RegisterPlugin(DorrinPluginData* record)
{
    s_state.record = record;
    // While registering, the handle is still the record's address.
    s_state.handleAtRegistration = record->handle == int64_t(record);
    record->utility.debugTrace("kit table plug-in registering");
    record->strings.fromAscii(record->name, "KitTable");
    record->strings.fromAscii(record->group, "KitTableGroup");
    s_state.strLength = record->strings.length(record->name);
    s_state.imageWidth = record->images.width(0);
    s_state.tileX = record->tiles.getX(0);
    record->registration.registerPipeRoutines(int64_t(record), &routine, 150, 1);
    s_state.registered = 1;
    // Handle 0 stands for objects here, so each slot must cope with a missing one.
    s_state.memoryZero = int(record->memory.alloc(0));
    bool value = true;
    s_state.containsWithoutList = record->options.getBool(0, 1, 0, value) ? 1 : 0;
    s_state.comboCount = record->comboBoxes.count(0);
    s_state.comboOfNothing = record->settingsWidgets.getCombo(0, "none");
    return 0;
}

extern "C" __attribute__((visibility("default"))) int buildDefaults(DorrinPluginData* record, BAddOptionFunctions* table)
{
    s_state.handleAfter = record->handle;
    // Adds id 1 with default 4; the result 0 means success.
    s_state.buildDefaults = table->addInt(record->handle, 1, "kittablelevel", "Level", "KitTableGroup",
                                          "The level", 4, 0);
    return 0;
}

extern "C" __attribute__((visibility("default"))) int unRegisterPlugin(DorrinPluginData*)
{
    ++s_state.unregistered;
    return 0;
}

extern "C" __attribute__((visibility("default"))) void* kitTableState()
{
    return &s_state;
}

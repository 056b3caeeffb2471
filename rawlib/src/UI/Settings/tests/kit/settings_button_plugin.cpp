// A function-table plug-in with one settings button: "kitpreview" turns on its option
// "kitpreviewon" (number 1, off by default). What the button's callback was given is kept for
// the test, read through "buttonState".
#include "Plugins/kit/DorrinPluginData.h"

struct ButtonState
{
    int calls = 0;
    int layerId = -2;
    int64_t current = 0;
};
static ButtonState s_state;

static int pressed(DorrinPluginData*, OptionData* data)
{
    ++s_state.calls;
    s_state.layerId = data->layerId;
    s_state.current = data->current;
    return 0;
}

extern "C" __attribute__((visibility("default"))) int getVersion()
{
    return 7;
}

extern "C" __attribute__((visibility("default"))) int RegisterPlugin(DorrinPluginData* record)
{
    record->strings.fromAscii(record->name, "KitButton");
    record->strings.fromAscii(record->group, "KitButtonGroup");
    return record->registration.settingsButtonCallBack(int64_t(record), &pressed, "kitpreview", 1);
}

extern "C" __attribute__((visibility("default"))) int buildDefaults(DorrinPluginData* record, BAddOptionFunctions* table)
{
    return table->addBool(record->handle, 1, "kitpreviewon", "Preview", "KitButtonGroup", "Shows the preview", 0, 0);
}

extern "C" __attribute__((visibility("default"))) int unRegisterPlugin(DorrinPluginData*)
{
    return 0;
}

extern "C" __attribute__((visibility("default"))) void* buttonState()
{
    return &s_state;
}

// The function-table plug-in record and its registration table.
#include "Plugins/Plugin.h"

#include "Plugins/FunctionTables.h"
#include "Globals/Globals.h"
#include "Plugins/PluginManager.h"

#include "Utilities/BString.h"

namespace {
Plugin* recordOf(BHandle record)
{
    return reinterpret_cast<Plugin*>(record); // the record is the plug-in's first member
}

// Returns 0 when the button was added and -1 when there is no record or plug-in manager, or when
// this record already has a button of that label; the first callback then stays. The key joins
// record and label, so two plug-ins can each have a "Reset" button. A null label counts as the
// empty one.
int addButton(BHandle record, BOptionCallback callback, const char* button, const int* value)
{
    if (!record || !globals || !globals->pluginManager)
        return -1;
    PluginManager* manager = globals->pluginManager;
    const PluginManager::ButtonKey key(qint64(record), BString(button ? button : ""));
    if (manager->buttonCallbacks.contains(key))
        return -1;
    manager->buttonCallbacks.insert(key, reinterpret_cast<PluginManager::ButtonCallback>(callback));
    // A null pointer means that no value was given, which keeps a button with the value 0 apart
    // from one without a value.
    if (value)
        manager->settingsButtonValues.insert(key, *value);
    return 0;
}
} // namespace

Plugin::Plugin(PluginLibrary* library) : owner(library)
{
    data.handle = BHandle(&data);
    data.version = kVersion;
    data.size = int32_t(sizeof(DorrinPluginData));
    data.name = BStringAlloc();
    data.group = BStringAlloc();
    // The plug-in gets the addresses of the fields in globals, so they hold good only as long as
    // globals does.
    data.userHome = globals ? BHandle(&globals->userHome) : 0;
    data.systemHome = globals ? BHandle(&globals->systemHome) : 0;
    initBUtilityFunctions(data.utility);
    initBStringFunctions(data.strings);
    initBImageFunctions(data.images);
    initBTileFunctions(data.tiles);
    initRegistrationFunctions(data.registration);
    initBMemoryFunctions(data.memory);
    initBOptionsFunctions(data.options);
    initBComboBoxFunctions(data.comboBoxes);
    initBSettingsWidgetFunctions(data.settingsWidgets);
}

Plugin::~Plugin()
{
    cleanup();
}

void Plugin::cleanup()
{
    BStringFree(data.name);
    BStringFree(data.group);
    // The handles are zeroed after freeing, so when the destructor runs this again after an
    // explicit call it does not pass on a string already freed.
    data.name = 0;
    data.group = 0;
    registeredName.clear();
}

QString Plugin::name() const
{
    // A name in registeredName wins over the record's string. The constructor without a library
    // makes records that have only the former, with data.name still 0.
    if (!registeredName.isEmpty() || !data.name)
        return registeredName;
    return reinterpret_cast<const BString*>(data.name)->toQString();
}

QString Plugin::group() const
{
    return data.group ? reinterpret_cast<const BString*>(data.group)->toQString() : QString();
}

// ---- registration table ----

void BRegisterPipeRoutines(BHandle record, BPipeRoutine routine, int stage, int priority)
{
    // Stage 650 is still accepted, 651 is dropped without a word to the plug-in. Registering a
    // stage again replaces its routine and its priority together, so both maps hold the same
    // stages.
    if (!record || stage > Plugin::kLastStage)
        return;
    Plugin* plugin = recordOf(record);
    plugin->pipeRoutines.insert(stage, routine);
    plugin->stagePriorities.insert(stage, priority);
}

void BRegisterSettingsWidgetOptionAboutToChange(BHandle record, BOptionCallback callback)
{
    // One callback is kept per record: a later call replaces the earlier one, and null takes it
    // away.
    if (record)
        recordOf(record)->optionAboutToChange = callback;
}

void BRegisterSettingsWidgetDoDependancies(BHandle record, BOptionCallback callback)
{
    if (record)
        recordOf(record)->doDependencies = callback;
}

void BRegisterOptionsInit(BHandle record, BOptionsInitCallback callback)
{
    if (record)
        recordOf(record)->optionsInit = callback;
}

void BRegisterHotnessChanged(BHandle record, BOptionCallback callback)
{
    if (record)
        recordOf(record)->hotnessChanged = callback;
}

int BRegisterButtonCallBackRoutine(BHandle record, BOptionCallback callback, const char* button)
{
    return addButton(record, callback, button, nullptr);
}

void BRegisterSettingsChanged(BHandle record, BOptionCallback callback)
{
    if (record)
        recordOf(record)->settingsChanged = callback;
}

int BRegisterSettingsButtonCallBackRoutine(BHandle record, BOptionCallback callback, const char* button, int value)
{
    return addButton(record, callback, button, &value);
}

void initRegistrationFunctions(BRegistrationFunctions& t)
{
    t.registerPipeRoutines = &BRegisterPipeRoutines;
    t.optionAboutToChange = &BRegisterSettingsWidgetOptionAboutToChange;
    t.doDependancies = &BRegisterSettingsWidgetDoDependancies;
    t.optionsInit = &BRegisterOptionsInit;
    t.hotnessChanged = &BRegisterHotnessChanged;
    t.buttonCallBack = &BRegisterButtonCallBackRoutine;
    t.settingsChanged = &BRegisterSettingsChanged;
    t.settingsButtonCallBack = &BRegisterSettingsButtonCallBackRoutine;
}

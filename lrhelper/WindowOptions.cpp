/*
 * Both builders start from the same common options and set what their role needs; the list-file
 * one resolves its preset first.
 */
#include "WindowOptions.h"

#include "InputFileParser.h"
#include "MainWindowOptions.h"
#include "Preset.h"
#include "PresetLookup.h"


namespace {

// What both window roles change of the defaults.
MainWindowOptions* commonOptions()
{
    auto* options = new MainWindowOptions;
    options->hasFileControls = true;
    options->preloadImages = true;
    options->preloadSizeRatio = MainWindowOptions::preloadSizeRatioSetting();
    return options;
}

}  // namespace

MainWindowOptions* listFileWindowOptions(const InputFileParser& list)
{
    const QSharedPointer<Preset> preset = getPresetWithName(list.preset());
    // Tested before the options are allocated, so this exit leaves nothing to free.
    if (!preset)
        return nullptr;
    MainWindowOptions* options = commonOptions();
    options->fileList = list.files();
    // The name of the preset found, not the one asked for: the caller compares them to report a
    // fallback.
    options->defaultPresetName = preset->name(QString());
    return options;
}

MainWindowOptions* editInWindowOptions(const QStringList& files)
{
    MainWindowOptions* options = commonOptions();
    options->fileList = files;
    options->showSaveAllButton = false;
    return options;
}

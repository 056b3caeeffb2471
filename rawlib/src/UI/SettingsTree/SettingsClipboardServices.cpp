// The settings trees that copy the hot version's settings to the clipboard.
#include "Commands/CommandViewServices.h"
#include "Settings/Settings.h"
#include "UI/SettingsTree/CSettingsTreeController.h"
#include "UI/SettingsTree/CSettingsTreeDialog.h"

#include <memory>

// Offers two ways to copy settings: one call that applies the copy-all rule and lends the result
// to a callback, and a dialog that is opened, run, asked for its layers and closed in separate
// steps. Between those steps the caller owns the dialog.
void CommandViewServices::copyAllSettings(const std::function<void(Settings*)>& use)
{
    CSettingsTreeController controller(nullptr);
    controller.enableForCopyAllSettings();
    std::unique_ptr<Settings> settings(controller.copyEnabledSettings());
    if (!settings)
        return;
    controller.copyAllLayers(settings.get());
    use(settings.get());
}

CSettingsTreeDialog* CommandViewServices::openSelectiveCopy(QWidget* parent)
{
    auto* dialog = new CSettingsTreeDialog(parent, false);
    dialog->doShowLayerSelection(true);
    return dialog;
}

// Returns settings the caller must own, or null when the dialog ends with anything but 1, the
// accepted result.
Settings* CommandViewServices::runSelectiveCopy(CSettingsTreeDialog* dialog, Settings* reference)
{
    dialog->setImportSettings(reference);
    if (dialog->exec() != 1)
        return nullptr;
    return dialog->copyEnabledSettings();
}

// Reads the layer choice from the dialog, so it has to run before closeSelectiveCopy deletes it.
void CommandViewServices::copySelectedLayers(CSettingsTreeDialog* dialog, Settings* settings)
{
    dialog->copyEnabledLayers(settings);
}

void CommandViewServices::closeSelectiveCopy(CSettingsTreeDialog* dialog) { delete dialog; }

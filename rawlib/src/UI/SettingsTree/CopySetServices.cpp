// The settings tree that copies a copy set's settings.
#include "Commands/CommandViewServices.h"
#include "Settings/Settings.h"
#include "UI/SettingsTree/CSettingsTreeController.h"

#include <memory>

// Selects the options of the given set in a temporary tree, copies them, adds the layers the mode
// picks and lends the result to the callback. The copy dies on return, so the callback must not
// keep the pointer.
void CommandViewServices::copySetSettings(Settings* set, CopySetData::CopyLayers mode,
                                          const std::function<void(Settings*)>& use)
{
    std::unique_ptr<CSettingsTreeController> tree(new CSettingsTreeController(nullptr));
    tree->copySetMode = true;
    tree->enableForSpecificSettings(set);
    std::unique_ptr<Settings> copied(tree->copyEnabledSettings());
    if (!copied)
        return;
    tree->copyEnabledLayers(mode, copied.get());
    use(copied.get());
}

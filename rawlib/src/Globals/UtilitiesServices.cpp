// The globals' side of Utilities/UtilitiesServices.h.
#include "Utilities/UtilitiesServices.h"

#include "Globals/Globals.h"
#include "Utilities/TextConversions.h"
#include "lmv/BoundedSetting.h"

QString UtilitiesServices::redirectHost(const QString& fallback)
{
    return globals ? lmv::readText(globals->settings, QLatin1String(Utilities::redirectHostKey()), fallback) : fallback;
}

void UtilitiesServices::languageChosen(int index, const QString& settingsKey, bool systemOnly)
{
    // Without globals the choice is neither applied nor stored.
    if (globals) {
        globals->updateTranslations(systemOnly);
        globals->settings.setValue(settingsKey, index);
    }
}

// The fallback 1, like the 254 below, equals the preference's own default, so callers see the same
// levels before the globals exist as with an empty store.
int UtilitiesServices::shadowWarnLevel() { return globals ? globals->shadowWarn : 1; }

int UtilitiesServices::highlightWarnLevel() { return globals ? globals->highlightWarn : 254; }

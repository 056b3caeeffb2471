/*
 * Keeps the highlight-recovery flag in memory with a copy in the settings store, and lets the
 * profiler mode change only while the stored access code matches.
 */
#include "DevelFlags.h"

#include "Globals.h"

#include <QSettings>

namespace {
// On after every start, whatever is stored.
bool s_highlightRecovery = true;
} // namespace

const char* DevelFlags::developerModeKey() { return "/Devel/accessCode"; }

bool DevelFlags::developerMode()
{
    return globals && globals->settings.value(QLatin1String(developerModeKey()), 0).toInt() == kDeveloperAccessCode;
}

bool DevelFlags::highlightRecovery() { return s_highlightRecovery; }

void DevelFlags::sethrON(int on)
{
    s_highlightRecovery = on != 0;
    if (globals)
        globals->settings.setValue(QStringLiteral("/Preferences/Devel/hrON"), s_highlightRecovery);
}

void DevelFlags::setProfilerMode(bool on)
{
    if (!developerMode())
        return;
    // developerMode is true only when globals exists, so no null test is needed here.
    globals->profilerMode = on;
    globals->settings.setValue(QStringLiteral("/Preferences/Devel/profilerMode"), on);
}

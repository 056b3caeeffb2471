/*
 * Shows the cache limits and the import preview switch and stores them again on saving. The switch
 * goes through globals, while the four limits are read and written directly in its settings under
 * the keys below. Loading also measures the cache folder for the size label; without globals, both
 * directions do nothing.
 */
#include "UI/Preferences/CachePreferencesWidget.h"

#include "Navigation/CacheReducer.h"
#include "Globals/Globals.h"
#include "lmv/BoundedSetting.h"

namespace {
const char* const kSessions = "/Preferences/Cache/sessions";
const char* const kTime = "/Preferences/Cache/time";
const char* const kTimeUnits = "/Preferences/Cache/timeUnits";
const char* const kSizeLimit = "/Preferences/Cache/sizeLimit";
} // namespace

CachePreferencesWidget::CachePreferencesWidget(QWidget* parent, const char* name, Qt::WindowFlags flags)
    : QWidget(parent, flags)
{
    // Set before setupUi(), which gives the widget the form's name only if it has none yet.
    if (name && *name)
        setObjectName(QString::fromUtf8(name));
    setupUi(this);
}

void CachePreferencesWidget::loadSettings()
{
    if (!globals)
        return;
    m_makeImportPreviews->setChecked(globals->makeImportPreviews);
    QSettings& s = globals->settings;
    sessionsSpin->setValue(lmv::readWhole(s, QLatin1String(kSessions), 1, sessionsSpin->minimum(),
                                          sessionsSpin->maximum()));
    timeSpin->setValue(lmv::readWhole(s, QLatin1String(kTime), 2, timeSpin->minimum(), timeSpin->maximum()));
    // The unit is stored as its position in the combo box, so reordering the entries would change
    // the meaning of stored values.
    timeCombo->setCurrentIndex(lmv::readWhole(s, QLatin1String(kTimeUnits), 1, 0, timeCombo->count() - 1));
    sizeSpin->setValue(lmv::readWhole(s, QLatin1String(kSizeLimit), 2048, sizeSpin->minimum(), sizeSpin->maximum()));

    const QString cache = cacheFolder();
    // Integer division drops the fraction: 1500000 bytes show as 1 MB, and anything below 1048576
    // as 0.
    const unsigned long size = folderSize(cache, 0) / 1048576;
    const unsigned long available = availableDiskSpace(cache);
    currentSizeLabel->setText(tr("Current cache size: %1 MB with %2 MB available")
        .arg(QString::number(size), QString::number(available)));
}

void CachePreferencesWidget::saveSettings()
{
    if (!globals)
        return;
    globals->setMakeImportPreviews(m_makeImportPreviews->isChecked());
    QSettings& s = globals->settings;
    s.setValue(QLatin1String(kSessions), sessionsSpin->value());
    s.setValue(QLatin1String(kTime), timeSpin->value());
    s.setValue(QLatin1String(kTimeUnits), timeCombo->currentIndex());
    s.setValue(QLatin1String(kSizeLimit), sizeSpin->value());
}

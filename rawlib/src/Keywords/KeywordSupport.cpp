#include "Keywords/KeywordSupport.h"

#include "Commands/BulkSettingsChangedCmd.h"
#include "Commands/Commander.h"
#include "Globals/Globals.h"
#include "Options/OptionList.h"
#include "Settings/Settings.h"
#include "Settings/SettingsLayer.h"
#include "Globals/GlobalsServices.h"
#include "Utilities/Product.h"

#include <QDir>

namespace {
// DorrinMainWindow::viewModes: 0 image, 1 thumbnail, 2 browse.
const int kThumbnailViewMode = 1;

// Empty without a user folder, so that nothing lands in a folder "/locale" of the file system.
QString folder()
{
    const QString home = globals ? QString(globals->userHome) : QString();
    if (home.isEmpty())
        return QString();
    return home + QStringLiteral("/locale/") + CurrentLanguage::get().name();
}
} // namespace

namespace KeywordSupport {
QString path(const QString& fileName)
{
    const QString dir = folder();
    return dir.isEmpty() ? QString() : dir + QLatin1Char('/') + fileName;
}

bool makeFolder()
{
    const QString dir = folder();
    return !dir.isEmpty() && QDir().mkpath(dir);
}

QList<DbID> targetVersions()
{
    bool activeOnly = false;
    if (globals && globals->multiView) {
        const int mode = globals->mainWindow ? GlobalsServices::mainWindowViewMode(globals->mainWindow) : -1;
        activeOnly = mode != kThumbnailViewMode;
    }
    return GlobalsServices::topWindowVersions(activeOnly);
}

bool pushAddKeywords(const QString& keywordList, const QString& title)
{
    try {
        QList<DbID> versions = targetVersions();
        if (versions.isEmpty())
            return true;
        auto* options = new OptionList(true);
        options->setBool(options->idFromName(QStringLiteral("metaDirty"), 0), 0, true, false);
        options->setString(options->idFromName(QStringLiteral("keywordlist"), 0), 0, keywordList, false);
        auto* layer = new SettingsLayer(options, QMap<int, SettingsRegion*>());
        layer->layerId = 0;
        layer->layerPos = 0;
        Settings settings(false);
        settings.addLayer(layer);
        // The command keeps a copy of the settings.
        Commander::instance()->push(new BulkSettingsChangedCmd(versions, &settings, title, QString()));
        return true;
    } catch (...) {
        return false;
    }
}
} // namespace KeywordSupport

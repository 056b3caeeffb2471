/*
 * Finds the folder of the interface language's files, keeps a file that could not be read from
 * being written over, and puts keywords on the target versions with one command. An UnreadFile
 * relies on its calls coming in order: loaded after a load notes a failure, and mayWrite before a
 * write makes a copy before it agrees. pushAddKeywords takes its versions from targetVersions and
 * builds a small settings object for the command.
 */
#include "Keywords/KeywordSupport.h"

#include "Commands/BulkSettingsChangedCmd.h"
#include "Commands/Commander.h"
#include "Globals/Globals.h"
#include "Options/OptionList.h"
#include "Settings/Settings.h"
#include "Settings/SettingsLayer.h"
#include "Globals/GlobalsServices.h"
#include "Utilities/Product.h"

#include "Utilities/FileUtilities.h"
#include "Utilities/UserPrompt.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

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
// Empty when there is no user folder, so a caller has to check for that before using the path.
QString path(const QString& fileName)
{
    const QString dir = folder();
    return dir.isEmpty() ? QString() : dir + QLatin1Char('/') + fileName;
}

void UnreadFile::loaded(const QString& file, bool ok)
{
    const QFileInfo info(file);
    // exists() follows links and is false for a dangling one, hence the second test. A missing
    // file or an empty path does not count as unread, since nothing could be lost.
    m_unread = !ok && !file.isEmpty() && (info.exists() || info.isSymLink());
    m_refusalSaid = false;
}

bool UnreadFile::mayWrite(const QString& file)
{
    if (!m_unread)
        return true;
    const QFileInfo info(file);
    // The unread file has gone since the load, so there is nothing left to keep.
    if (!info.exists() && !info.isSymLink()) {
        m_unread = false;
        return true;
    }
    // For "keywords.xml" the name handed to uniqueName ends in "keywords.unread.xml".
    const QString copy =
        uniqueName(info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".unread.") +
                   info.suffix());
    if (!QFile::copy(file, copy)) {
        // Said where the window's user looks (and logged), once.
        if (!m_refusalSaid)
            UserPrompt::notStored(QObject::tr("%1 could not be read, nor copied to %2; it is not written over, and "
                                              "the changes to it last until the program ends.")
                                      .arg(QDir::toNativeSeparators(file), QDir::toNativeSeparators(copy)));
        m_refusalSaid = true;
        return false;
    }
    UserPrompt::notStored(QObject::tr("%1 could not be read; it was kept as %2 before a new one was written.")
                              .arg(QDir::toNativeSeparators(file), QDir::toNativeSeparators(copy)));
    // Cleared only after the copy succeeded; otherwise later writes would each make another copy.
    m_unread = false;
    m_keptAs = copy;
    return true;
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
        // In multi view only the thumbnail mode takes more than the active version. Without a main
        // window the mode is -1, which counts as not thumbnails.
        activeOnly = mode != kThumbnailViewMode;
    }
    return GlobalsServices::topWindowVersions(activeOnly);
}

bool pushAddKeywords(const QString& keywordList, const QString& title)
{
    try {
        QList<DbID> versions = targetVersions();
        // Having no target is no failure: nothing is pushed and the result is true. False means
        // that an exception was thrown.
        if (versions.isEmpty())
            return true;
        auto* options = new OptionList(true);
        options->setBool(options->idFromName(QStringLiteral("metaDirty"), 0), 0, true, false);
        options->setString(options->idFromName(QStringLiteral("keywordlist"), 0), 0, keywordList, false);
        auto* layer = new SettingsLayer(options, QMap<int, SettingsRegion*>());
        // Id 0 is the base layer, the one IptcDataDisplay reads option values from.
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

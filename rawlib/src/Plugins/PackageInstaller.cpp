// Installing plug-in (".kvzplug") and camera-module (".kvzcam") packages: one routine, driven by
// the values in which the two differ. The package is unpacked and checked in a temporary folder
// before anything is asked; after the user agreed, it is unpacked again into a staging folder
// beside the installed bundles, the installed bundle is moved aside, the new one moved in, and
// the old one removed only then; a failure puts the old one back.
#include "Plugins/PluginManager.h"

#include "Utilities/UserPrompt.h"
#include "Plugins/CameraFileData.h"
#include "Utilities/FileUtilities.h"
#include "Globals/Globals.h"
#include "Plugins/PluginFileData.h"
#include "Utilities/QuaZipUtil.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

// Both hooks are empty unless something sets them. The first then answers the dialogs, and the
// second can refuse a named step of the swap ("aside", "moveIn", "removeOld"), so the failure
// paths can be run without a real disk error.
std::function<bool(CWarningDialog&)> PluginManager::s_installDialogHook;
std::function<bool(const QString&)> PluginManager::s_installStepHook;

namespace {
QString tr(const char* text)
{
    return QCoreApplication::translate("QObject", text);
}

QString trManager(const char* text)
{
    return QCoreApplication::translate("PluginManager", text);
}

// Removes its folder with everything in it when it goes.
class DirRemover
{
public:
    // Only the path is stored, so a remover can be set up before its folder exists. swapIn does
    // that, and a failure halfway through unpacking is then cleared up too. Failures here leave by
    // a thrown QString, so it is the destructor that removes the folder on those paths.
    explicit DirRemover(const QString& folder) : m_folder(folder) {}
    ~DirRemover()
    {
        QDir dir(m_folder);
        if (dir.exists() && !dir.removeRecursively())
            qWarning() << "Can not remove a temporary path" << dir.absolutePath();
    }

private:
    QString m_folder;
};

// Without a hook every step goes ahead. A hook that returns false makes the caller treat the step
// as failed, and since callers test this first, the rename or removal itself is then not tried.
bool stepAllowed(const QString& step)
{
    return !PluginManager::s_installStepHook || PluginManager::s_installStepHook(step);
}

// Shows the dialog modally; a test hook answers it while it is shown.
bool run(UserPrompt::Warning warning, bool inform, const QString& warningId)
{
    // The prompt is taken by value, so these settings touch only this run's copy. True means the
    // user took the accepting button, which install() relies on for both the question and the
    // restart choice.
    warning.inform = inform;
    warning.objectName = warningId; // lets a test hook tell the dialogs apart
    if (PluginManager::s_installDialogHook)
        warning.answerWhenShown = [](CWarningDialog& dialog) { return PluginManager::s_installDialogHook(dialog); };
    return UserPrompt::run(warning);
}

UserPrompt::Warning warning(const QString& heading, const QString& id, QWidget* parent, const QString& message,
                            const QString& acceptText = QString(), const QString& cancelText = QString())
{
    UserPrompt::Warning w;
    w.heading = heading;
    w.id = id;
    w.parent = parent;
    w.message = message;
    w.acceptText = acceptText;
    w.cancelText = cancelText;
    return w;
}

QWidget* dialogParent()
{
    return globals ? globals->dialogParent() : nullptr;
}

// Compares number by number, so 1.2.10 is newer than 1.2.9 and 2.0.0 newer than 1.9.9. Equal
// versions give false, which sends a reinstall of the same version to the replace question instead
// of the upgrade one.
bool newerThan(const PluginInfo& a, const PluginInfo& b)
{
    if (a.majorVersion != b.majorVersion)
        return a.majorVersion > b.majorVersion;
    if (a.minorVersion != b.minorVersion)
        return a.minorVersion > b.minorVersion;
    return a.bugfixVersion > b.bugfixVersion;
}

// What the two installers differ in.
struct Kind
{
    QString word;           // "plugin" / "camera"
    const char* idPrefix;   // "plugin.install." / "camera.install."
    QString folder;         // installation folder
    const char* installHeading;
    const char* upgradeHeading;
    const char* upgradeBody;
    const char* replaceHeading;
    const char* replaceBody;
    const char* damagedHeading;
    const char* damagedBody;
    const char* successHeading;
    const char* successBody;
    const char* successRestart;
    const char* contactAuthor;
    const char* platformFailure;
    const char* sdkFailure;
    const char* uninstallFailure;
    const char* debugFailure;
};

QString id(const Kind& kind, const char* situation)
{
    return QLatin1String(kind.idPrefix) + QLatin1String(situation);
}

// Files of the installed plug-in that its manifest does not list (resources and the like) stay
// across an upgrade, unless the package brings a file of the same name. False when one could not
// be carried over: the installed folder must then stay.
[[nodiscard]] bool keepUnlisted(const QString& installed, const PluginFileData& manifest, const QString& incoming)
{
    // The manifest itself is put on the list, since otherwise the walk would treat the old one as
    // a file to keep. The libraries of all three platforms count as listed too, so an old library
    // that the new package has dropped is not carried over.
    QStringList listed{QStringLiteral("Info.kvpxml")};
    listed += manifest.uiFiles();
    listed += manifest.localeFiles();
    listed << manifest.macLibFile() << manifest.linuxLibFile() << manifest.windowsLibFile();
    QStringList cleaned;
    for (const QString& entry : qAsConst(listed))
        if (!entry.isEmpty())
            cleaned.append(QDir::cleanPath(entry));
    const QDir from(installed);
    bool kept = true;
    std::function<void(const QString&)> walk = [&](const QString& relative) {
        const QDir here(from.filePath(relative));
        for (const QFileInfo& info : here.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
            const QString rel = relative.isEmpty() ? info.fileName() : relative + QLatin1Char('/') + info.fileName();
            // A link to a folder is not entered, so a link back to a parent cannot make the walk
            // endless. Folders are not copied for themselves: one with nothing to keep in it is
            // not created in the new bundle.
            if (info.isDir() && !info.isSymLink()) {
                walk(rel);
            } else if (!cleaned.contains(QDir::cleanPath(rel))) {
                const QString target = incoming + QLatin1Char('/') + rel;
                // The package's own file wins. An old unlisted resources/a.png is copied only if
                // incoming has no resources/a.png, and mkpath has to create resources there first,
                // as QFile::copy does not create folders.
                if (!QFileInfo::exists(target) && (!QDir().mkpath(QFileInfo(target).absolutePath()) ||
                                                   !QFile::copy(info.absoluteFilePath(), target))) {
                    qWarning().noquote() << "Could not keep" << info.absoluteFilePath() << "across the upgrade";
                    // The walk goes on after a failure so that each file that could not be kept is
                    // logged. swapIn throws afterwards, before the installed folder has been
                    // touched.
                    kept = false;
                }
            }
        }
    };
    walk(QString());
    return kept;
}

// Replaces (or adds) installFolder/folderName by the package's folder, all or nothing.
void swapIn(const Kind& kind, const QString& archive, const QString& folderName, const PluginFileData* keepFrom,
            bool damaged)
{
    const QDir install(kind.folder);
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddhhmmsszzz"));
    const QString target = install.absoluteFilePath(folderName);
    const QString extractFailure = tr("Unable to extract plugin files to %1").arg(target);
    if (!QDir().mkpath(install.absolutePath()))
        throw extractFailure;
    // Staging lies inside the installation folder, so the later moves are renames within one file
    // system. From the system's temporary folder, which may be on another disk, renaming a folder
    // could fail.
    const QString staging = install.absoluteFilePath(QStringLiteral(".staging ") + stamp);
    DirRemover stagingRemover(staging);
    if (!QDir().mkpath(staging) || !QuaZipUtil::unzip(QFileInfo(archive), staging))
        throw extractFailure;
    const QString incoming = staging + QLatin1Char('/') + folderName;
    if (!QFileInfo(incoming).isDir())
        throw extractFailure;
    const bool installed = QFileInfo::exists(target);
    // Kept files go into the staged folder while the old bundle is still in place, because
    // keepUnlisted reads them from target. After the move aside it would find nothing there.
    if (installed && keepFrom && !keepUnlisted(target, *keepFrom, incoming))
        throw extractFailure;

    const QString aside = install.absoluteFilePath(QStringLiteral(".replaced ") + stamp + QLatin1Char(' ') + folderName);
    // The installed bundle is unchanged up to this point. If it cannot be moved aside it stays
    // where it is, and the throw lets stagingRemover clear the new one. The damaged flag only
    // selects the message.
    if (installed && (!stepAllowed(QStringLiteral("aside")) || !QDir().rename(target, aside))) {
        if (damaged)
            throw tr("Unabled to remove all files in %1").arg(target);
        throw tr(kind.uninstallFailure).arg(folderName, tr("Unable to delete %1").arg(target));
    }
    // The old bundle has left target, so the new one can take the name. If that fails, the old one
    // goes back; should that fail as well, it remains in the .replaced folder and the log gives
    // its path. The throw follows either way.
    if (!stepAllowed(QStringLiteral("moveIn")) || !QDir().rename(incoming, target)) {
        if (installed && !QDir().rename(aside, target))
            qWarning() << "Could not put the installed bundle back" << aside;
        throw extractFailure;
    }
    // The archive's loose files at its top level go along with the folder.
    for (const QFileInfo& file : QDir(staging).entryInfoList(QDir::Files | QDir::Hidden)) {
        // These files are placed only once the folder is in, and a failure here is logged without
        // undoing the swap. QFile::rename does not overwrite, so an earlier file of that name has
        // to go first.
        const QString placed = install.absoluteFilePath(file.fileName());
        // An earlier file that cannot go makes the rename fail, which is said.
        (void)QFile::remove(placed);
        if (!QFile::rename(file.absoluteFilePath(), placed))
            qWarning().noquote() << "Could not put the package's file in place:" << placed;
    }
    // Removing comes last because it cannot be undone: removeRecursively may stop halfway, and by
    // now the new bundle is in place. A failure is logged and the installation still counts as
    // done.
    if (installed) {
        QDir old(aside);
        if (!stepAllowed(QStringLiteral("removeOld")) || !old.removeRecursively())
            qWarning() << "Could not remove the replaced bundle" << aside;
    }
}

void showFailure(const Kind& kind, const QString& archive, const QString& message, const QString& website)
{
    qDebug().noquote() << QLatin1String(kind.debugFailure) + QLatin1Char('"') + archive + QLatin1Char('"');
    qDebug().noquote() << QLatin1String("   \"") + message + QLatin1Char('"');
    QString body = tr("%1\n\n%2\n\n").arg(archive, message) + tr(kind.contactAuthor);
    if (!website.isEmpty())
        body += QLatin1String(" (") + website + QLatin1Char(')');
    body += QLatin1Char('.');
    UserPrompt::Warning failure = warning(tr("There was an error installing %1. Please try again.").arg(QFileInfo(archive).fileName()),
                                          id(kind, "error"), dialogParent(), body);
    failure.offerHide = false;
    run(failure, true, id(kind, "error"));
}

// One package. name(record) gives the name shown; sameName compares the new and installed names
// for the upgrade question's name line.
template <class Record>
void install(PluginManager& manager, const Kind& kind, const QString& archive,
             std::function<QString(const Record&)> name, std::function<bool(const Record&, const Record&)> sameName,
             bool removeWholeFolder)
{
    Record fresh;
    try {
        QString folderName;
        // Throws unless the package can be read and is valid. The temporary folder is removed
        // again when it returns, so fresh may be used for its values, not for opening the files it
        // names.
        manager.readInfoFromKvpxmlFile(archive, kind.word, folderName, fresh);
        const QString platform = fresh.currentPlatformSupportError();
        if (!platform.isEmpty()) {
            qCritical().noquote() << QLatin1Char('"') + archive + QLatin1Char('"') << "-"
                                  << QLatin1Char('"') + platform + QLatin1Char('"');
            throw trManager(kind.platformFailure);
        }
        if (!manager.acceptedSdkVersions().contains(fresh.info.sdkVersion))
            throw tr(kind.sdkFailure).arg(fresh.info.sdkVersion);

        const QString target = QDir(kind.folder).absoluteFilePath(folderName);
        Record installed;
        // The cases below follow from these two flags: no folder is a new installation, a folder
        // whose manifest loads is upgraded or replaced depending on the version, and a folder that
        // does not load is offered as damaged.
        const bool exists = QFileInfo(target).isDir();
        const bool loads = exists && installed.loadBundle(target);
        UserPrompt::Warning question;
        QString questionId;
        if (!exists) {
            questionId = id(kind, "install");
            question = warning(tr(kind.installHeading).arg(name(fresh)), id(kind, "install"), dialogParent(),
                               fresh.dialogInfoString(), tr("Install"));
        } else if (loads && newerThan(fresh.info, installed.info)) {
            questionId = id(kind, "upgrade");
            QString lines;
            if (!sameName(fresh, installed))
                lines = tr("Name:\t%1\n").arg(name(fresh));
            const QString body = tr(kind.upgradeBody).arg(name(installed), installed.info.displayableVersion(),
                                                          fresh.info.displayableVersion()) +
                                 fresh.info.dialogInfoString(lines);
            question = warning(tr(kind.upgradeHeading).arg(name(installed)), id(kind, "upgrade"),
                               dialogParent(), body, tr("Upgrade"));
        } else if (loads) {
            questionId = id(kind, "replace");
            const QString body = tr(kind.replaceBody).arg(installed.info.displayableVersion()) +
                                 tr("Do you want to replace the current version with this one (%1)?\n\n")
                                     .arg(fresh.info.displayableVersion()) +
                                 fresh.dialogInfoString();
            question = warning(tr(kind.replaceHeading).arg(name(installed)), id(kind, "replace"),
                               dialogParent(), body, tr("Replace"));
            question.offerHide = false;
        } else {
            questionId = id(kind, "replaceDamaged");
            const QString body = tr(kind.damagedBody) +
                                 trManager("All existing files will be deleted in %1\n\n").arg(target) +
                                 fresh.dialogInfoString();
            question = warning(tr(kind.damagedHeading).arg(folderName), id(kind, "replaceDamaged"),
                               dialogParent(), body, tr("Replace"));
            question.offerHide = false;
        }
        // Up to here only temporary files have been written, so declining leaves the installed
        // bundles as they were.
        if (!run(question, false, questionId))
            return;

        // A plug-in keeps the files its installed manifest does not list; a camera module, or a
        // damaged bundle, is replaced whole.
        const PluginFileData* keep = nullptr;
        // The branch has to be if constexpr because keep takes a PluginFileData; with a camera
        // record the assignment would not compile. The installed record was read into memory
        // before the swap and outlives swapIn, which reads through this pointer.
        if constexpr (std::is_same_v<Record, PluginFileData>) {
            if (!removeWholeFolder && loads)
                keep = &installed;
        }
        swapIn(kind, archive, folderName, keep, exists && !loads);

        // removeWholeFolder is true for cameras alone, so it also serves as the camera flag here.
        // The setting is written only after swapIn has returned without throwing.
        if (removeWholeFolder && globals)
            globals->settings.setValue(QStringLiteral("camera/install/justInstalled"), true);
        UserPrompt::Warning success = warning(tr(kind.successHeading), id(kind, "success"), dialogParent(),
                                              tr(kind.successBody).arg(name(fresh)) + tr(kind.successRestart),
                                              tr("Restart Later"), tr("Restart Now"));
        success.offerHide = false;
        // The accepting button is "Restart Later", so here a false result stands for "Restart
        // Now".
        if (!run(success, false, id(kind, "success")) && globals)
            globals->restartDorrin();
    } catch (const QString& message) {
        showFailure(kind, archive, message, fresh.info.website);
    }
}

Kind pluginKind()
{
    // The values are matched to Kind's fields by position alone. Most are const char*, so two
    // texts in the wrong order would still compile and show up in the wrong dialog.
    return {trManager("plugin"),
            "plugin.install.",
            PluginManager::getPluginInstallationPath(),
            "Install plugin: %1?",
            "Upgrade existing plugin: %1?",
            "Would you like to upgrade the %1 plugin (%2) to version %3?\n\n",
            "Replace existing plugin: %1?",
            "The same or newer version (%1) of this plugin is already installed. ",
            "Replace damaged plugin: %1?",
            "There appears to be an existing plugin that is damaged. Do you want to replace it?\n\n",
            "Plugin Successfully Installed",
            "Plugin \"%1\" was successfully installed.\n\n",
            "Restart the application to apply the plugin changes. Restart now?",
            "Please contact the plugin author",
            "The selected plugin is not supported on this platform.",
            "Plugin was packaged with an unsupported SDK: %1. The plugin should be built and packaged with the current SDK.",
            "Unable to uninstall existing plugin: %1\n\t%2",
            "Error installing plugin: "};
}

Kind cameraKind()
{
    return {trManager("camera"),
            "camera.install.",
            PluginManager::getCameraInstallationPath(),
            "Install camera: %1?",
            "Upgrade existing camera: %1?",
            "Would you like to upgrade the %1 camera (%2) to version %3?\n\n",
            "Replace existing camera: %1?",
            "The same or newer version (%1) of this camera is already installed. ",
            "Replace damaged camera: %1?",
            "There appears to be an existing camera that is damaged. Do you want to replace it?\n\n",
            "Camera Successfully Installed",
            "Camera \"%1\" was successfully installed.\n\n",
            "Restart the application to apply the camera changes. Restart now?",
            "Please contact the camera author",
            "The selected camera library file is not supported on this platform.",
            "Camera was packaged with an unsupported SDK: %1. The camera should be built and packaged with the current SDK.",
            "Unable to uninstall existing camera: %1\n\t%2",
            "Error installing camera: "};
}

QString formatFullCameraName(const CameraFileData& record)
{
    return record.maker() + QLatin1Char(' ') + record.modelName();
}
} // namespace

void PluginManager::readInfoFromKvpxmlFile(const QString& archive, const QString& kind, QString& folderName,
                                           PluginFileDataLoader& loader)
{
    // Unique: two packages read within one second (or by two processes) must not share a folder,
    // or one read would remove what the other unpacked.
    const QString pattern = QDir::tempPath() + QLatin1Char('/') + kind +
                            QDateTime::currentDateTimeUtc().toString(QStringLiteral(" yyyy-MM-dd-hh-mm-ss")) +
                            QLatin1String("-XXXXXX");
    QTemporaryDir made(pattern);
    if (!made.isValid())
        throw trManager("Error: failed to create %1 path %2").arg(kind, pattern);
    made.setAutoRemove(false);
    const QString temporary = made.path();
    DirRemover remover(temporary);
    if (!QuaZipUtil::unzip(QFileInfo(archive), temporary))
        throw trManager("Error: opening %1 archive failed.").arg(kind);
    // Loose files beside the folder do not count, nor do hidden folders, as QDir::Hidden is not
    // asked for. One folder "A" with a text file next to it passes; "A" and "B" are refused with
    // the count 2.
    const QFileInfoList folders = QDir(temporary).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot);
    if (folders.isEmpty())
        throw trManager("Error: empty %1 archive.").arg(kind);
    if (folders.size() > 1)
        throw trManager("Error: there are %1 folders inside the %2 archive. Only single-folder archives are supported.")
            .arg(QString::number(folders.size()), kind);
    folderName = folders.first().fileName();
    if (!loader.loadBundle(folders.first().absoluteFilePath()))
        throw trManager("Error reading %1 manifest file from archive.").arg(kind);
    QStringList errors;
    // For a plug-in, validation looks for the listed files on disk, so it has to happen while the
    // unpacked folder still exists. The errors go to the log, one per line; the dialog gets only
    // the general message.
    if (!loader.isValid(errors)) {
        QString log = QLatin1Char('"') + archive + QLatin1String("\" - validation errors:\n");
        for (const QString& e : qAsConst(errors))
            log += QLatin1Char('\t') + e + QLatin1Char('\n');
        qCritical().noquote() << log;
        throw trManager("The selected %1 is invalid.\nError details are in the application log.").arg(kind);
    }
}

void PluginManager::installPlugin(const QString& archive)
{
    // The final false keeps the unlisted files of the installed plug-in. Names are compared
    // without regard to case, so a package that only changes capitals is not shown as renamed.
    install<PluginFileData>(
        *this, pluginKind(), archive, [](const PluginFileData& r) { return r.name(); },
        [](const PluginFileData& a, const PluginFileData& b) { return a.name().compare(b.name(), Qt::CaseInsensitive) == 0; },
        false);
}

void PluginManager::installCamera(const QString& archive)
{
    // Only the model name is compared, though maker and model are both shown, so a changed maker
    // alone does not add the name line. The final true replaces the old folder entirely and marks
    // the camera as just installed.
    install<CameraFileData>(
        *this, cameraKind(), archive, [](const CameraFileData& r) { return formatFullCameraName(r); },
        [](const CameraFileData& a, const CameraFileData& b) {
            return a.modelName().compare(b.modelName(), Qt::CaseInsensitive) == 0;
        },
        true);
}

void PluginManager::installPlugins(const QStringList& archives)
{
    // Packages are handled one after another, each with its own questions. A failure is shown
    // inside installPlugin and does not stop those that follow.
    for (const QString& archive : archives)
        installPlugin(archive);
}

void PluginManager::installCameras(const QStringList& archives)
{
    for (const QString& archive : archives)
        installCamera(archive);
}

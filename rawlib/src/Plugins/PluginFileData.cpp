/*
 * Reads, checks, writes and deletes plug-in manifests (Info.kvpxml) and builds new bundles from
 * them. PluginFileDataLoader turns a stream or a bundle folder into one device read, from which
 * PluginFileData fills itself by way of XML. The shared state is the pair filePath and bundlePath:
 * hasDir() picks one of them, and checking, deleting and making absolute paths resolve relative
 * entries against it. A successful load or save leaves at most one of the two set. createBundle()
 * works on a copy, rewrites its entries to places inside the new folder and only then writes the
 * manifest.
 */
#include "Plugins/PluginFileData.h"

#include "Utilities/FileUtilities.h"
#include "Globals/Globals.h"
#include "Options/XMLPropertyScribe.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <memory>

// ---- PluginInfo ----

QString PluginInfo::dialogInfoString(QString text) const
{
    if (!author.isEmpty())
        text += QCoreApplication::translate("QObject", "Author:\t%1\n").arg(author);
    if (!website.isEmpty())
        text += QCoreApplication::translate("QObject", "Website:\t%1\n").arg(website);
    text += QCoreApplication::translate("QObject", "Version:\t%1\n").arg(displayableVersion());
    return text;
}

bool PluginInfo::checkLibFiles(std::function<bool(const QString&)> check) const
{
    // All three checks run before the results are combined. Joined directly with &&, the first
    // missing library would keep the others from being reported.
    const bool mac = check(macLibFile);
    const bool linux_ = check(linuxLibFile);
    const bool windows = check(windowsLibFile);
    return mac && linux_ && windows;
}

QString PluginInfo::displayableVersion() const
{
    return QStringLiteral("%1.%2.%3")
        .arg(QString::number(majorVersion), QString::number(minorVersion), QString::number(bugfixVersion));
}

// ---- the loader interface ----

bool PluginFileDataLoader::FileChecker::operator()(const QString& entry) const
{
    // An empty entry means that nothing was given and passes, so a plug-in with a library for one
    // platform only can be valid.
    if (entry.isEmpty())
        return true;
    const QFileInfo file = m_relative ? QFileInfo(m_dir, entry) : QFileInfo(entry);
    if (file.isFile())
        return true;
    const QString message = QStringLiteral("file missing: ") + entry;
    if (!m_errors.contains(message))
        m_errors.append(message);
    return false;
}

bool PluginFileDataLoader::load(QIODevice* device)
{
    if (!loadPrivate(device))
        return false;
    // A stream has no place on disk. With both paths empty, save() without a path returns false
    // and relative entries resolve against the working directory.
    filePath.clear();
    bundlePath.clear();
    return true;
}

bool PluginFileDataLoader::loadBundle(const QString& folder)
{
    const QFileInfo info(folder);
    if (!info.isDir())
        return false;
    if (!loadPrivate(QDir(folder).filePath(QStringLiteral("Info.kvpxml"))))
        return false;
    // The paths are set only after the read, since PluginFileData's loadPrivate copies a fresh
    // record over this one and so empties both. A read that fails leaves the earlier paths alone.
    bundlePath = folder;
    filePath.clear();
    return true;
}

bool PluginFileDataLoader::loadPrivate(const QString& file)
{
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return false;
    QFile device(file);
    return loadPrivate(&device);
}

bool PluginFileDataLoader::save(QString path)
{
    // Without a path the manifest goes back to where it belongs, the single file before the
    // bundle. An existing folder is taken as a bundle and gets Info.kvpxml inside it; any other
    // path is taken as the file to write. The stored paths change only after a successful write.
    if (path.isEmpty())
        path = !filePath.isEmpty() ? filePath : bundlePath;
    if (path.isEmpty())
        return false;
    if (QFileInfo(path).isDir()) {
        if (!savePrivate(QDir(path).filePath(QStringLiteral("Info.kvpxml"))))
            return false;
        bundlePath = path;
        filePath.clear();
        return true;
    }
    if (!savePrivate(path))
        return false;
    filePath = path;
    bundlePath.clear();
    return true;
}

bool PluginFileDataLoader::savePrivate(const QString& file)
{
    QObject* object = manifestObject();
    if (!object)
        return false;
    CXMLPropertyScribe scribe;
    if (!scribe.exportXML(object))
        return false;
    return scribe.saveDocument(file);
}

bool PluginFileDataLoader::hasDir(QDir& dir) const
{
    if (!filePath.isEmpty()) {
        dir = QFileInfo(filePath).absoluteDir();
        return true;
    }
    if (!bundlePath.isEmpty()) {
        dir = QDir(bundlePath);
        return true;
    }
    return false;
}

QString PluginFileDataLoader::absolutePath(const QString& entry) const
{
    // With the bundle /p/A.kvplugin, "ui/a.ui" becomes /p/A.kvplugin/ui/a.ui. An absolute entry
    // keeps its own path, and a relative one without a bundle is resolved against the working
    // directory.
    QDir dir;
    if (QFileInfo(entry).isRelative() && hasDir(dir))
        return QFileInfo(dir, entry).absoluteFilePath();
    return QFileInfo(entry).absoluteFilePath();
}

void PluginFileDataLoader::deletePluginFile(QDir& dir, const QString& entry) const
{
    if (entry.isEmpty())
        return;
    // Both paths are cleaned first so that the prefix test sees ".." resolved: with the root /p/A,
    // "../B/x" becomes /p/B/x and is left alone. The added slash keeps /p/AB/x from matching /p/A.
    const QString root = QDir::cleanPath(dir.absolutePath());
    const QString path = QDir::cleanPath(QFileInfo(dir, entry).absoluteFilePath());
    // Only files of the bundle itself: an absolute entry elsewhere or ".." leading out stays.
    if (!path.startsWith(root + QLatin1Char('/')) || !QFileInfo(path).isFile())
        return;
    if (QFile::remove(path))
        return;
    // A file that cannot be removed, such as a library in use on Windows, may still be renamed. It
    // goes to ToBeDeleted under the user's home, or under the temporary folder without globals,
    // with its subfolder kept: lib/a.dll leads to ToBeDeleted/lib/a.dll, passed through
    // uniqueName().
    const QString relative = QDir(root).relativeFilePath(path);
    const QString home = globals ? globals->userHome.toQString() : QDir::tempPath();
    const QString target = home + QLatin1String("/ToBeDeleted/") + relative;
    const QString folder = QFileInfo(target).absolutePath();
    if (!QDir().mkpath(folder))
        qWarning() << "Could not create a temporary path" << folder;
    if (!QFile::rename(path, uniqueName(target))) {
        qWarning() << "Could not rename file" << entry;
        throw QCoreApplication::translate("QObject", "Unable to delete %1").arg(path);
    }
}

// ---- PluginFileData ----

PluginFileData::PluginFileData() = default;

PluginFileData::PluginFileData(const PluginFileData* other)
{
    copy(other);
}

// A QObject cannot be copied, so the members are taken over one by one. A new member has to be
// added here as well, or it is lost on loading and in createBundle(). No signal is sent here.
void PluginFileData::copy(const PluginFileData* other)
{
    info = other->info;
    m_name = other->m_name;
    m_identifier = other->m_identifier;
    m_resourcesPath = other->m_resourcesPath;
    m_uiFiles = other->m_uiFiles;
    m_localeFiles = other->m_localeFiles;
    filePath = other->filePath;
    bundlePath = other->bundlePath;
}

// Each generated setter sends dataChanged even when the value is the same as before. The macro is
// defined twice because the strings are taken by reference and the numbers by value.
#define LMV_SETTER(Setter, member)            \
    void PluginFileData::Setter(const QString& v) \
    {                                         \
        member = v;                           \
        emit dataChanged();                   \
    }
LMV_SETTER(setName, m_name)
LMV_SETTER(setIdentifier, m_identifier)
LMV_SETTER(setAuthor, info.author)
LMV_SETTER(setWebsite, info.website)
LMV_SETTER(setResourcesPath, m_resourcesPath)
LMV_SETTER(setMacLibFile, info.macLibFile)
LMV_SETTER(setLinuxLibFile, info.linuxLibFile)
LMV_SETTER(setWindowsLibFile, info.windowsLibFile)
#undef LMV_SETTER
#define LMV_SETTER(Setter, member)   \
    void PluginFileData::Setter(int v) \
    {                                \
        member = v;                  \
        emit dataChanged();          \
    }
LMV_SETTER(setMajorVersion, info.majorVersion)
LMV_SETTER(setMinorVersion, info.minorVersion)
LMV_SETTER(setBugfixVersion, info.bugfixVersion)
LMV_SETTER(setSdkVersion, info.sdkVersion)
LMV_SETTER(setDataVersion, info.dataVersion)
#undef LMV_SETTER

void PluginFileData::setUiFiles(const QStringList& v)
{
    m_uiFiles = v;
    emit dataChanged();
}

void PluginFileData::setLocaleFiles(const QStringList& v)
{
    m_localeFiles = v;
    emit dataChanged();
}

QStringList PluginFileData::absoluteUiFiles() const
{
    QStringList result;
    for (const QString& entry : m_uiFiles)
        result.append(absolutePath(entry));
    return result;
}

QStringList PluginFileData::absoluteLocaleFiles() const
{
    QStringList result;
    for (const QString& entry : m_localeFiles)
        result.append(absolutePath(entry));
    return result;
}

bool PluginFileData::loadPrivate(QIODevice* device)
{
    if (!device)
        return false;
    // The document is read into a separate record, so one that is broken or too new leaves this
    // object unchanged and sends no signal from it. A version equal to kDataVersion is accepted;
    // only a higher one is refused.
    PluginFileData fresh;
    CXMLPropertyScribe scribe;
    if (!scribe.loadDocument(device) || !scribe.importXML(&fresh))
        return false;
    if (fresh.dataVersion() > kDataVersion) {
        qDebug() << "Data version is newer than I expected: " << fresh.dataVersion() << ", Expected: " << kDataVersion;
        return false;
    }
    copy(&fresh);
    emit dataChanged();
    return true;
}

bool PluginFileData::isValid(QStringList& errors) const
{
    // A message is listed once; the verdict is the checks' own, whatever the list held before.
    bool valid = true;
    auto add = [&errors, &valid](const QString& message) {
        if (!errors.contains(message))
            errors.append(message);
        valid = false;
    };
    QDir dir;
    const bool relative = hasDir(dir);
    if (m_name.isEmpty())
        add(QStringLiteral("Plugin Name is empty."));
    if (m_identifier.isEmpty())
        add(QStringLiteral("Plugin Identifier is empty."));
    if (!m_resourcesPath.isEmpty()) {
        const QFileInfo resources = relative ? QFileInfo(dir, m_resourcesPath) : QFileInfo(m_resourcesPath);
        if (!resources.isDir())
            add(QStringLiteral("Resources folder does not exist or is not a folder: %1").arg(m_resourcesPath));
    }
    FileChecker check(errors, dir, relative);
    // check() has to stand before the &&: the other way round, one earlier error would skip the
    // check, and later missing files would not be listed. The library check in the return follows
    // the same order.
    for (const QString& entry : m_uiFiles)
        valid = check(entry) && valid;
    for (const QString& entry : m_localeFiles)
        valid = check(entry) && valid;
    return info.checkLibFiles(check) && valid;
}

QString PluginFileData::currentPlatformSupportError() const
{
    if (!info.linuxLibFile.isEmpty())
        return QString();
    return QStringLiteral("The plugin is not supported on this platform because the corresponding lib file path is empty.");
}

QString PluginFileData::dialogInfoString() const
{
    QString text;
    if (!m_name.isEmpty())
        text += QCoreApplication::translate("QObject", "Name:\t%1\n").arg(m_name);
    return info.dialogInfoString(text);
}

bool PluginFileData::deleteFiles() const
{
    QDir dir;
    if (!hasDir(dir))
        throw QCoreApplication::translate("PluginFileData", "Plugin bundle does not exist: %1").arg(bundlePath);
    // Deletes what the manifest lists, not the folders or unlisted files such as resources.
    // deletePluginFile throws when it can neither remove nor move a file, so files deleted before
    // that stay deleted, and a normal return always gives true.
    deletePluginFile(dir, QStringLiteral("Info.kvpxml"));
    for (const QString& entry : m_uiFiles)
        deletePluginFile(dir, entry);
    for (const QString& entry : m_localeFiles)
        deletePluginFile(dir, entry);
    deletePluginFile(dir, info.macLibFile);
    deletePluginFile(dir, info.linuxLibFile);
    deletePluginFile(dir, info.windowsLibFile);
    return true;
}

// ---- making a bundle ----

namespace {
bool ensureFolder(const QDir& bundle, const QString& name, const char* message, const QString& bundlePath)
{
    if (bundle.exists(name) || bundle.mkdir(name))
        return true;
    qDebug().noquote() << QLatin1String(message) + bundlePath;
    return false;
}

// Copies each existing source into folder; the list becomes folder/<name> for those copied.
QStringList copyInto(const QStringList& sources, const QDir& bundle, const QString& folder, const char* copyMessage,
                     const char* missingMessage)
{
    // Entries that are missing or fail to copy are logged and left out, so the new list names only
    // files that were copied. Source folders are dropped from the names: "a/x.ui" and "b/x.ui"
    // both lead to ui/x.ui, and as QFile::copy does not overwrite, the second is left out.
    QStringList copied;
    for (const QString& entry : sources) {
        const QFileInfo source(entry);
        if (!source.isFile()) {
            qDebug().noquote() << QLatin1String(missingMessage) + entry;
            continue;
        }
        const QString target = bundle.filePath(folder + QLatin1Char('/') + source.fileName());
        if (!QFile::copy(source.absoluteFilePath(), target)) {
            qDebug().noquote() << QLatin1String(copyMessage) + source.absoluteFilePath() + QLatin1String("' to '") +
                                      target + QLatin1Char('\'');
            continue;
        }
        copied.append(folder + QLatin1Char('/') + source.fileName());
    }
    return copied;
}
} // namespace

PluginFileData* PluginFileData::createBundle(const QString& parentFolder)
{
    // Returns a new record owned by the caller, or null; this object keeps its own entries. A
    // failure does not remove what was already written to the folder. Sources given as relative
    // paths are taken from the working directory, not from this record's bundle.
    if (!QFileInfo(parentFolder).isDir())
        return nullptr;
    const QString path = parentFolder + QLatin1Char('/') + m_name + QLatin1String(".kvplugin");
    QDir bundle(path);
    if (!bundle.exists() && !QDir().mkpath(path)) {
        qDebug().noquote() << QLatin1String("Error creating bundle folder: ") + path;
        return nullptr;
    }
    if (!bundle.exists() || !bundle.isReadable()) {
        qDebug().noquote() << QLatin1String("Couln't 'cd' to new bundle folder: ") + path;
        return nullptr;
    }
    std::unique_ptr<PluginFileData> result(new PluginFileData(this));
    result->bundlePath = path;
    result->filePath.clear();

    if (!m_resourcesPath.isEmpty()) {
        // Resources are stricter than the other parts: a missing folder or a failed copy ends the
        // whole call, whereas a single interface, locale or library file is skipped with a log
        // line.
        if (!QFileInfo(m_resourcesPath).isDir())
            return nullptr;
        if (!ensureFolder(bundle, QStringLiteral("resources"), "Error creating 'resources' folder: ", path))
            return nullptr;
        if (!dorrin::copyFiles(m_resourcesPath, bundle.filePath(QStringLiteral("resources")))) {
            qDebug().noquote() << QLatin1String("Error copying the resources folder into: ") + path;
            return nullptr;
        }
        result->setResourcesPath(QStringLiteral("resources"));
    }
    if (!ensureFolder(bundle, QStringLiteral("ui"), "Error creating 'ui' folder: ", path))
        return nullptr;
    result->setUiFiles(copyInto(m_uiFiles, bundle, QStringLiteral("ui"), "Error copying UI file from '",
                                "Error: UI file does not exist or is not a file: "));
    if (!ensureFolder(bundle, QStringLiteral("locale"), "Error creating 'locale' folder: ", path))
        return nullptr;
    result->setLocaleFiles(copyInto(m_localeFiles, bundle, QStringLiteral("locale"), "Error copying Locale file from '",
                                    "Error: Locale file does not exist or is not a file: "));
    if (!ensureFolder(bundle, QStringLiteral("lib"), "Error creating 'lib' folder: ", path))
        return nullptr;
    // Pairs each library entry with its setter so that one loop serves the three platforms. The
    // setter runs only after the copy succeeded.
    struct Lib
    {
        QString entry;
        void (PluginFileData::*set)(const QString&);
        const char* missing;
    };
    const Lib libs[] = {
        {info.macLibFile, &PluginFileData::setMacLibFile, "Error: Mac library file does not exist or is not a file: "},
        {info.linuxLibFile, &PluginFileData::setLinuxLibFile, "Error: Linux library file does not exist or is not a file: "},
        {info.windowsLibFile, &PluginFileData::setWindowsLibFile,
         "Error: Windows library file does not exist or is not a file: "},
    };
    for (const Lib& lib : libs) {
        if (lib.entry.isEmpty())
            continue;
        const QFileInfo source(lib.entry);
        if (!source.isFile()) {
            qDebug().noquote() << QLatin1String(lib.missing) + lib.entry;
            continue;
        }
        const QString target = bundle.filePath(QStringLiteral("lib/") + source.fileName());
        if (!QFile::copy(source.absoluteFilePath(), target)) {
            qDebug().noquote() << QLatin1String("Error copying library file from '") + source.absoluteFilePath() +
                                      QLatin1String("' to '") + target + QLatin1Char('\'');
            continue;
        }
        (result.get()->*lib.set)(QStringLiteral("lib/") + source.fileName());
    }
    // The export must follow the setters above; done earlier, the manifest would hold the source
    // paths instead of those inside the bundle.
    CXMLPropertyScribe scribe;
    if (!scribe.exportXML(result.get())) {
        qDebug() << "Error exporting plugin data to XML.";
        return nullptr;
    }
    const QString manifest = bundle.filePath(QStringLiteral("Info.kvpxml"));
    if (!scribe.saveDocument(manifest)) {
        qDebug().noquote() << QLatin1String("Error saving Info.kvpxml file: ") + manifest;
        return nullptr;
    }
    return result.release();
}

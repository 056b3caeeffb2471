#include "PluginFileData.h"

#include "FileUtilities.h"
#include "Globals.h"
#include "XMLPropertyScribe.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>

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
    const bool mac = check(macLibFile);
    const bool linux_ = check(linuxLibFile);
    const bool windows = check(windowsLibFile);
    return mac && linux_ && windows;
}

QString PluginInfo::displayableVersion() const
{
    return QStringLiteral("%1.%2.%3").arg(majorVersion).arg(minorVersion).arg(bugfixVersion);
}

// ---- the loader interface ----

bool PluginFileDataLoader::FileChecker::operator()(const QString& entry) const
{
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
    QDir dir;
    if (QFileInfo(entry).isRelative() && hasDir(dir))
        return QFileInfo(dir, entry).absoluteFilePath();
    return QFileInfo(entry).absoluteFilePath();
}

void PluginFileDataLoader::deletePluginFile(QDir& dir, const QString& entry) const
{
    if (entry.isEmpty())
        return;
    const QString root = QDir::cleanPath(dir.absolutePath());
    const QString path = QDir::cleanPath(QFileInfo(dir, entry).absoluteFilePath());
    // Only files of the bundle itself: an absolute entry elsewhere or ".." leading out stays.
    if (!path.startsWith(root + QLatin1Char('/')) || !QFileInfo(path).isFile())
        return;
    if (QFile::remove(path))
        return;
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
    const int before = errors.size();
    auto add = [&errors](const QString& message) {
        if (!errors.contains(message))
            errors.append(message);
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
    for (const QString& entry : m_uiFiles)
        check(entry);
    for (const QString& entry : m_localeFiles)
        check(entry);
    info.checkLibFiles(check);
    return errors.size() == before;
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

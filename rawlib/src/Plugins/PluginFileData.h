#pragma once
// The manifest "Info.kvpxml" of a plug-in bundle: the shared loader interface (where the record
// was read from or saved to, path resolution, file checks, file deletion), the version and
// library record shared with camera modules, and the plug-in's own manifest record.

#include <QDir>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QIODevice;

struct PluginInfo
{
    int majorVersion = 1;
    int minorVersion = 0;
    int bugfixVersion = 0;
    int sdkVersion = 8;
    int dataVersion = 3;
    QString author;
    QString website;
    QString macLibFile;
    QString linuxLibFile;
    QString windowsLibFile;

    // Appends the author, web-site and version lines.
    QString dialogInfoString(QString text) const;
    // Calls check on the three library entries, always all three.
    bool checkLibFiles(std::function<bool(const QString&)> check) const;
    QString displayableVersion() const;
};

class PluginFileDataLoader
{
public:
    static constexpr int kDataVersion = 3;

    // Checks one entry: a non-empty entry that names no file adds "file missing: " + entry.
    class FileChecker
    {
    public:
        FileChecker(QStringList& errors, const QDir& dir, bool relative) : m_errors(errors), m_dir(dir), m_relative(relative) {}
        bool operator()(const QString& entry) const;

    private:
        QStringList& m_errors;
        const QDir& m_dir;
        bool m_relative;
    };

    virtual bool isValid(QStringList& errors) const = 0;
    virtual QString currentPlatformSupportError() const = 0;
    virtual QString dialogInfoString() const = 0;
    virtual bool loadPrivate(QIODevice* device) = 0;

    bool load(QIODevice* device);
    bool loadBundle(const QString& folder);
    bool loadPrivate(const QString& file);
    [[nodiscard]] bool save(QString path);
    bool hasDir(QDir& dir) const;
    QString absolutePath(const QString& entry) const;
    // Deletes one file of the bundle that lies inside dir; moves it to "ToBeDeleted" when it
    // cannot be removed. Throws a QString when even that fails.
    void deletePluginFile(QDir& dir, const QString& entry) const;

    QString filePath;
    QString bundlePath;

protected:
    ~PluginFileDataLoader() = default;
    [[nodiscard]] bool savePrivate(const QString& file);
    // The QObject whose properties form the manifest.
    virtual QObject* manifestObject() = 0;
};

class PluginFileData : public QObject, public PluginFileDataLoader
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName)
    Q_PROPERTY(QString identifier READ identifier WRITE setIdentifier)
    Q_PROPERTY(QString author READ author WRITE setAuthor)
    Q_PROPERTY(QString website READ website WRITE setWebsite)
    Q_PROPERTY(QString resourcesPath READ resourcesPath WRITE setResourcesPath)
    Q_PROPERTY(int majorVersion READ majorVersion WRITE setMajorVersion)
    Q_PROPERTY(int minorVersion READ minorVersion WRITE setMinorVersion)
    Q_PROPERTY(int bugfixVersion READ bugfixVersion WRITE setBugfixVersion)
    Q_PROPERTY(int sdkVersion READ sdkVersion WRITE setSdkVersion)
    Q_PROPERTY(QStringList uiFiles READ uiFiles WRITE setUiFiles)
    Q_PROPERTY(QStringList localeFiles READ localeFiles WRITE setLocaleFiles)
    Q_PROPERTY(QString macLibFile READ macLibFile WRITE setMacLibFile)
    Q_PROPERTY(QString linuxLibFile READ linuxLibFile WRITE setLinuxLibFile)
    Q_PROPERTY(QString windowsLibFile READ windowsLibFile WRITE setWindowsLibFile)
    Q_PROPERTY(int dataVersion READ dataVersion WRITE setDataVersion)
public:
    PluginFileData();
    explicit PluginFileData(const PluginFileData* other);

    void copy(const PluginFileData* other);

    QString name() const { return m_name; }
    QString identifier() const { return m_identifier; }
    QString author() const { return info.author; }
    QString website() const { return info.website; }
    QString resourcesPath() const { return m_resourcesPath; }
    int majorVersion() const { return info.majorVersion; }
    int minorVersion() const { return info.minorVersion; }
    int bugfixVersion() const { return info.bugfixVersion; }
    int sdkVersion() const { return info.sdkVersion; }
    QStringList uiFiles() const { return m_uiFiles; }
    QStringList localeFiles() const { return m_localeFiles; }
    QString macLibFile() const { return info.macLibFile; }
    QString linuxLibFile() const { return info.linuxLibFile; }
    QString windowsLibFile() const { return info.windowsLibFile; }
    int dataVersion() const { return info.dataVersion; }

    void setName(const QString& v);
    void setIdentifier(const QString& v);
    void setAuthor(const QString& v);
    void setWebsite(const QString& v);
    void setResourcesPath(const QString& v);
    void setMajorVersion(int v);
    void setMinorVersion(int v);
    void setBugfixVersion(int v);
    void setSdkVersion(int v);
    void setUiFiles(const QStringList& v);
    void setLocaleFiles(const QStringList& v);
    void setMacLibFile(const QString& v);
    void setLinuxLibFile(const QString& v);
    void setWindowsLibFile(const QString& v);
    void setDataVersion(int v);

    QStringList absoluteUiFiles() const;
    QStringList absoluteLocaleFiles() const;

    bool isValid(QStringList& errors) const override;
    // On this platform the Linux library entry counts.
    QString currentPlatformSupportError() const override;
    QString dialogInfoString() const override;
    using PluginFileDataLoader::loadPrivate;
    bool loadPrivate(QIODevice* device) override;

    bool deleteFiles() const;
    // A new record (the caller's) describing this plug-in inside a new bundle folder made in
    // parentFolder from its loose files; null on failure, which keeps what was made.
    PluginFileData* createBundle(const QString& parentFolder);

    PluginInfo info;

signals:
    void dataChanged();

protected:
    QObject* manifestObject() override { return this; }

private:
    QString m_name;
    QString m_identifier;
    QString m_resourcesPath;
    QStringList m_uiFiles;
    QStringList m_localeFiles;
};

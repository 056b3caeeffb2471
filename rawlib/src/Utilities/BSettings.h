#pragma once
// The library's own INI-like settings store: batch-queue, print-queue and print-layout files.
// Files are read at most once per store, kept in memory, and written back whole on sync().

#include <QChar>
#include <QDateTime>
#include <QMap>
#include <QStack>
#include <QString>
#include <QStringList>

class QTextStream;

class BSettingsGroup
{
public:
    QMap<QString, QString> entries; // null values are distinct from empty ones
    bool changed = false;
};

// The content of one file.
class BSettingsHeading
{
public:
    QMap<QString, BSettingsGroup> groups;
    // Name of the group that entry lines go to while parsing; empty when there is none
    // (parseGroupValid false) before the first heading and after the parse.
    QString parseGroup;
    bool parseGroupValid = false;
    // The file existed but could not be opened: writing it back would replace it by nothing.
    bool unreadable = false;

    void read(const QString& path);
    void parseLine(QTextStream& stream);
    // The text of the file: sorted groups, empty groups left out.
    QString text() const;
};

namespace BSettingsFormat {
// Key path resolution shared by every entry and listing operation.
QString groupKey(const QString& group, const QString& key);
bool verifyKey(const QString& path);
// Entry form: false when the path is invalid or has fewer than 2 segments.
bool resolveEntry(const QString& path, QString& file, QString& group, QString& key);
// Listing form: false when the path is invalid or has no segment.
bool resolveListing(const QString& path, QString& file, QString& group, QString& subPath);

QString decodeValue(const QString& text); // one physical line, no continuation
QString encodeValue(const QString& value);
QString encodeList(const QStringList& list);
QStringList decodeList(const QString& value);

// Writes text to path + ".tmp" and, unless an earlier file of the same write-back failed
// (failedBefore), moves it over path. Returns false when this file failed.
bool replaceFile(const QString& path, const QString& text, bool failedBefore);
}

bool qt_verify_key(const QString& path);

class BSettingsPrivate
{
public:
    QStringList searchFolders;
    QMap<QString, BSettingsHeading> fileCache;
    QString currentGroup;
    QString currentFile;
    QStack<QString> openGroups;
    QString groupPath;
    bool groupPathStale : 1;
    bool unsaved : 1;
    bool sharedScope : 1;
    QString folder;

    BSettingsPrivate() : groupPathStale(true), unsaved(false), sharedScope(true) {}

    BSettingsGroup readGroup();
    void writeGroup(const QString& key, const QString& value);
    void removeGroup(const QString& key);
    QDateTime modificationTime() const;

private:
    BSettingsHeading load();
};

class BSettings
{
public:
    enum Format { NoDefaultPaths = 0, DefaultPaths = 1 };
    enum System { GenericPaths = 0, IgnoredPaths = 1, DomainPaths = 2 };
    enum Scope { UserScope = 0, SharedScope = 1 };

    BSettings();
    explicit BSettings(Format format);
    ~BSettings();
    BSettings(const BSettings&) = delete;
    BSettings& operator=(const BSettings&) = delete;

    void setFilename(const QString& path);
    void beginGroup(const QString& name);
    void endGroup();
    void resetGroup();
    QString group() const;

    QString readEntry(const QString& key, const QString& def = QString(), bool* ok = nullptr);
    bool readBoolEntry(const QString& key, bool def = false, bool* ok = nullptr);
    // A number held to [low, high]; the default when the key is missing or holds no number of
    // the kind (a word, NaN, an empty value). The files are written by hand too, and each caller
    // names the range its control or its use allows.
    int readNumEntry(const QString& key, int def, int low, int high, bool* ok = nullptr);
    double readDoubleEntry(const QString& key, double def, double low, double high, bool* ok = nullptr);
    QStringList readListEntry(const QString& key, const QChar& sep, bool* ok = nullptr);
    QStringList readListEntry(const QString& key, bool* ok = nullptr);

    bool writeEntry(const QString& key, const QString& value);
    bool writeEntry(const QString& key, bool value);
    bool writeEntry(const QString& key, int value);
    bool writeEntry(const QString& key, double value);
    bool writeEntry(const QString& key, const char* value);
    bool writeEntry(const QString& key, const QStringList& value, const QChar& sep);
    bool writeEntry(const QString& key, const QStringList& value);
    bool removeEntry(const QString& key);

    QStringList entryList(const QString& key) const;
    QStringList subkeyList(const QString& key) const;
    QDateTime lastModificationTime(const QString& key);

    bool sync();

    void insertSearchPath(System system, const QString& path);
    void removeSearchPath(System system, const QString& path);
    void setPath(const QString& domain, const QString& product, Scope scope = UserScope);

private:
    // Resolves key against the group path and records the file and group in d.
    bool resolveEntry(const QString& key, QString* entryKey) const;
    bool resolveListing(const QString& key, QString* subPath) const;

    QString folder;
    BSettingsPrivate* d;
};

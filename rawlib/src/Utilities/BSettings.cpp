// The settings store: open groups, typed entries, listings and the write-back of cached files.

#include "Utilities/BSettings.h"

#include "lmv/BoundedSetting.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QSet>

namespace {
// Appended to a file's full path to name an entry-less group in the cached heading; its presence
// tells load() that the file has been read.
const QString kLoadMarker = QStringLiteral("cached");
}

// ---- private part ----

BSettingsHeading BSettingsPrivate::load()
{
    // Works on a copy of the cached heading, so changes made by the callers count only once they
    // insert it into fileCache again.
    BSettingsHeading heading = fileCache.value(currentFile);
    if (!heading.groups.contains(currentGroup)) {
        const QString path = folder + QLatin1Char('/') + currentFile;
        const QString marker = path + kLoadMarker;
        // A group that the file doesn't have would otherwise cause a new read at each access. That
        // read would also bring back from disk a group that removeGroup() has just dropped from
        // memory.
        if (!heading.groups.contains(marker)) {
            heading.read(path);
            heading.groups.insert(marker, BSettingsGroup());
        }
        fileCache.insert(currentFile, heading);
    }
    return heading;
}

BSettingsGroup BSettingsPrivate::readGroup()
{
    return load().groups.value(currentGroup);
}

void BSettingsPrivate::writeGroup(const QString& key, const QString& value)
{
    // Loading first brings the file's other groups into the cache. sync() writes the whole
    // heading, so they would be missing from the file without this.
    BSettingsHeading heading = load();
    BSettingsGroup group = heading.groups.value(currentGroup);
    group.changed = true;
    group.entries.insert(key, value);
    heading.groups.insert(currentGroup, group);
    fileCache.insert(currentFile, heading);
    unsaved = true;
}

// Removes one entry of the current group, not the group itself; the group goes only when its last
// entry does. If the group exists, the store is marked unsaved even when key was not in it.
void BSettingsPrivate::removeGroup(const QString& key)
{
    BSettingsHeading heading = load();
    if (!heading.groups.contains(currentGroup))
        return;
    BSettingsGroup group = heading.groups.value(currentGroup);
    group.entries.remove(key);
    if (group.entries.isEmpty())
        heading.groups.remove(currentGroup);
    else
        heading.groups.insert(currentGroup, group);
    fileCache.insert(currentFile, heading);
    unsaved = true;
}

// The newest change time of currentFile + "rc" among the search folders, or an invalid QDateTime
// if none of them has that file. Without shared scope the search starts at index 1 and so leaves
// out the first folder.
QDateTime BSettingsPrivate::modificationTime() const
{
    QDateTime latest;
    for (int i = sharedScope ? 0 : 1; i < searchFolders.size(); ++i) {
        const QFileInfo info(searchFolders.at(i) + QLatin1Char('/') + currentFile + QLatin1String("rc"));
        if (!info.exists())
            continue;
        const QDateTime t = info.lastModified();
        if (!latest.isValid() || t > latest)
            latest = t;
    }
    return latest;
}

// ---- construction ----

BSettings::BSettings() : d(new BSettingsPrivate) {}

BSettings::BSettings(Format format) : d(new BSettingsPrivate)
{
    if (format == DefaultPaths) {
        // The order counts: modificationTime() may skip the first folder, insertSearchPath() adds
        // ahead of the last one, and removeSearchPath() keeps both ends.
        d->searchFolders << QLibraryInfo::location(QLibraryInfo::SettingsPath)
                         << QDir::homePath() + QLatin1String("/.qt");
    }
}

BSettings::~BSettings()
{
    // No one is left to tell at the end of the store: a file not written keeps its earlier text.
    (void)sync();
    delete d;
}

// ---- groups ----

void BSettings::setFilename(const QString& path)
{
    const QFileInfo info(path);
    // The folder is stored twice and both copies must agree: load() reads from d->folder, sync()
    // writes to this one.
    folder = info.absolutePath();
    d->folder = folder;
    // The file name becomes the outermost open group, which is how keys given later resolve to
    // this file. Groups still open stay below it on the stack, so resetGroup() belongs before a
    // change of file.
    d->openGroups.push(info.fileName());
    d->groupPathStale = true;
}

void BSettings::beginGroup(const QString& name)
{
    d->openGroups.push(name);
    d->groupPathStale = true;
}

void BSettings::endGroup()
{
    // An extra call on an empty stack does no harm, but one call too many after setFilename() pops
    // the file name itself.
    if (!d->openGroups.isEmpty())
        d->openGroups.pop();
    d->groupPathStale = true;
}

void BSettings::resetGroup()
{
    d->openGroups.clear();
    d->groupPath = QLatin1String("");
    d->groupPathStale = false;
}

// Joins the open groups into a path and keeps it until the stack changes. A slash is added only
// where the name lacks one: "queue.ini" and "/jobs" give "/queue.ini/jobs". With no open group the
// path is empty.
QString BSettings::group() const
{
    if (d->groupPathStale) {
        QString path = QLatin1String("");
        for (const QString& name : d->openGroups) {
            if (!name.startsWith(QLatin1Char('/')))
                path += QLatin1Char('/');
            path += name;
        }
        d->groupPath = path;
        d->groupPathStale = false;
    }
    return d->groupPath;
}

// Besides returning the entry's key, this sets the file and group that the private part works on
// next, so it must run right before readGroup(), writeGroup(), removeGroup() or
// modificationTime(). A key that doesn't resolve leaves both as they were.
bool BSettings::resolveEntry(const QString& key, QString* entryKey) const
{
    QString file, group;
    if (!BSettingsFormat::resolveEntry(BSettingsFormat::groupKey(this->group(), key), file, group, *entryKey))
        return false;
    d->currentFile = file;
    d->currentGroup = group;
    return true;
}

bool BSettings::resolveListing(const QString& key, QString* subPath) const
{
    QString file, group;
    if (!BSettingsFormat::resolveListing(BSettingsFormat::groupKey(this->group(), key), file, group, *subPath))
        return false;
    d->currentFile = file;
    d->currentGroup = group;
    return true;
}

// ---- entries ----

QString BSettings::readEntry(const QString& key, const QString& def, bool* ok)
{
    if (ok)
        *ok = false;
    QString entry;
    if (!resolveEntry(key, &entry))
        return def;
    const BSettingsGroup group = d->readGroup();
    auto it = group.entries.constFind(entry);
    // Tests for presence, not for content: an entry stored with an empty value is returned as such
    // with ok true, not replaced by def.
    if (it == group.entries.constEnd())
        return def;
    if (ok)
        *ok = true;
    return it.value();
}

bool BSettings::readBoolEntry(const QString& key, bool def, bool* ok)
{
    QString entry;
    if (!resolveEntry(key, &entry)) {
        if (ok)
            *ok = false;
        return def;
    }
    // The default travels as text, so a missing entry parses back to def below while ok keeps the
    // false set by readEntry().
    const QString text = readEntry(key, def ? QStringLiteral("true") : QStringLiteral("false"), ok);
    const QString lower = text.toLower();
    if (lower == QLatin1String("true") || text == QLatin1String("1"))
        return true;
    if (lower == QLatin1String("false") || text == QLatin1String("0"))
        return false;
    // An empty entry gives the default without a warning, yet ok becomes false, unlike a blank
    // entry in the number readers.
    if (!text.isEmpty())
        qWarning("BSettings::readBoolEntry: '%s' is not 'true' or 'false'", text.toLocal8Bit().constData());
    if (ok)
        *ok = false;
    return def;
}

namespace {
// The entry's text when it holds a number; ok as the callers know it: a blank entry is the
// default and counts as read, a word is not.
bool numberText(BSettings& s, const QString& key, const char* reader, QString* text, bool* ok)
{
    bool present = false;
    *text = s.readEntry(key, QString(), &present);
    double v = 0;
    const bool number = present && lmv::bounded::number(QVariant(*text), &v);
    const bool blank = present && text->trimmed().isEmpty();
    if (present && !number && !blank)
        qWarning("BSettings::%s: '%s' is not a number", reader, text->toLocal8Bit().constData());
    if (ok)
        *ok = number || blank;
    return number;
}
} // namespace

int BSettings::readNumEntry(const QString& key, int def, int low, int high, bool* ok)
{
    QString text;
    // The condition runs first and fills text, so wholeFrom() is reached only for an entry that
    // holds a number. In the other cases def is returned as given, without being held to low and
    // high.
    return numberText(*this, key, "readNumEntry", &text, ok) ? lmv::wholeFrom(text, key, def, low, high) : def;
}

double BSettings::readDoubleEntry(const QString& key, double def, double low, double high, bool* ok)
{
    QString text;
    return numberText(*this, key, "readDoubleEntry", &text, ok) ? lmv::realFrom(text, key, def, low, high) : def;
}

QStringList BSettings::readListEntry(const QString& key, const QChar& sep, bool* ok)
{
    const QString value = readEntry(key, QString(), ok);
    if (ok && !*ok)
        return QStringList();
    if (value.isEmpty())
        return QStringList();
    // Empty parts are dropped: with a comma as sep, "a,,b" gives two items. A list written with
    // the same sep comes back unchanged only if no item is empty or contains sep.
    return value.split(sep, Qt::SkipEmptyParts);
}

QStringList BSettings::readListEntry(const QString& key, bool* ok)
{
    const QString value = readEntry(key, QString(), ok);
    if (ok && !*ok)
        return QStringList();
    return BSettingsFormat::decodeList(value);
}

bool BSettings::writeEntry(const QString& key, const QString& value)
{
    QString entry;
    if (!resolveEntry(key, &entry))
        return false;
    d->writeGroup(entry, value);
    return true;
}

// The typed overloads turn the value into text and pass it to the QString overload, which does the
// storing; these words are the ones readBoolEntry() accepts.
bool BSettings::writeEntry(const QString& key, bool value)
{
    QString entry;
    if (!resolveEntry(key, &entry))
        return false;
    return writeEntry(key, value ? QStringLiteral("true") : QStringLiteral("false"));
}

bool BSettings::writeEntry(const QString& key, int value)
{
    QString entry;
    if (!resolveEntry(key, &entry))
        return false;
    return writeEntry(key, QString::number(value, 10));
}

bool BSettings::writeEntry(const QString& key, double value)
{
    QString entry;
    if (!resolveEntry(key, &entry))
        return false;
    // Six significant digits are kept, so 0.1234567 is stored as 0.123457.
    return writeEntry(key, QString::number(value, 'g', 6));
}

// Without this overload a string literal would pick the bool one, since pointer to bool is a
// built-in conversion and QString needs a user-defined one. A null pointer stores a null string,
// which stays distinct from an empty one.
bool BSettings::writeEntry(const QString& key, const char* value)
{
    return writeEntry(key, value ? QString::fromUtf8(value) : QString());
}

bool BSettings::writeEntry(const QString& key, const QStringList& value, const QChar& sep)
{
    return writeEntry(key, value.join(sep));
}

bool BSettings::writeEntry(const QString& key, const QStringList& value)
{
    return writeEntry(key, BSettingsFormat::encodeList(value));
}

// False means only that the key didn't resolve; removing an entry that isn't there returns true.
bool BSettings::removeEntry(const QString& key)
{
    QString entry;
    if (!resolveEntry(key, &entry))
        return false;
    d->removeGroup(entry);
    return true;
}

// ---- listings ----

namespace {
// The keys below subPath (or all keys when it is empty), with the sub-path prefix removed.
QStringList keysBelow(const BSettingsGroup& group, const QString& subPath)
{
    QStringList out;
    // The slash is part of the prefix so that only whole segments match: for subPath "page",
    // "page/width" gives "width" while "pages/width" is left out.
    const QString prefix = subPath + QLatin1Char('/');
    for (auto it = group.entries.constBegin(); it != group.entries.constEnd(); ++it) {
        if (subPath.isEmpty())
            out << it.key();
        else if (it.key().startsWith(prefix))
            out << it.key().mid(prefix.size());
    }
    return out;
}
} // namespace

QStringList BSettings::entryList(const QString& key) const
{
    QString subPath;
    if (!resolveListing(key, &subPath))
        return QStringList();
    QStringList out;
    for (const QString& name : keysBelow(d->readGroup(), subPath)) {
        // A name that still has a slash lies deeper and is left to subkeyList(): of "width" and
        // "margin/left", this one lists "width" and that one "margin".
        if (!name.contains(QLatin1Char('/')))
            out << name;
    }
    return out;
}

QStringList BSettings::subkeyList(const QString& key) const
{
    QString subPath;
    if (!resolveListing(key, &subPath))
        return QStringList();
    const QString full = BSettingsFormat::groupKey(group(), key);
    // resolveListing() has already refused a path without segments, so fewer than two means
    // exactly one.
    if (full.split(QLatin1Char('/'), Qt::SkipEmptyParts).size() < 2) {
        // One segment: the names of the files this store holds, without loading any.
        return d->fileCache.keys();
    }
    QStringList out;
    QSet<QString> seen;
    for (const QString& name : keysBelow(d->readGroup(), subPath)) {
        const int slash = name.indexOf(QLatin1Char('/'));
        if (slash < 0)
            continue;
        const QString part = name.left(slash);
        // Several entries can share a first segment: "margin/left" and "margin/top" yield "margin"
        // once.
        if (!seen.contains(part)) {
            seen.insert(part);
            out << part;
        }
    }
    return out;
}

// The key must resolve as an entry, but only its file matters here; the entry need not exist. An
// unresolved key gives an invalid QDateTime.
QDateTime BSettings::lastModificationTime(const QString& key)
{
    QString entry;
    if (!resolveEntry(key, &entry))
        return QDateTime();
    return d->modificationTime();
}

// ---- write-back ----

bool BSettings::sync()
{
    if (!d->unsaved)
        return true;
    bool failed = false;
    // Every cached file is written, including those that were only read, in order of file name.
    for (auto it = d->fileCache.constBegin(); it != d->fileCache.constEnd(); ++it) {
        if (it.value().unreadable) {
            // Its content was never seen: rewriting it would lose it.
            failed = true;
            continue;
        }
        const QString path = folder + QLatin1Char('/') + it.key();
        // Passing failed on stops later files from being moved into place. If the second of three
        // files fails, the first has already been replaced and the third gets no further than its
        // ".tmp" file.
        if (!BSettingsFormat::replaceFile(path, it.value().text(), failed))
            failed = true;
    }
    d->unsaved = false;
    return !failed;
}

// ---- search folders ----

void BSettings::insertSearchPath(System system, const QString& path)
{
    // An empty list means the store was made without default paths; there is then no last folder
    // to insert before, and the call does nothing.
    if (system == IgnoredPaths || !qt_verify_key(path) || d->searchFolders.isEmpty())
        return;
    // New folders go in ahead of the last one: A, B with C added becomes A, C, B.
    const int at = d->searchFolders.indexOf(d->searchFolders.last());
    d->searchFolders.insert(at, path);
}

void BSettings::removeSearchPath(System, const QString& path)
{
    if (!qt_verify_key(path) || d->searchFolders.isEmpty())
        return;
    // The first and last folders are fixed, since the scope rule and the insert position depend on
    // them.
    if (path == d->searchFolders.first() || path == d->searchFolders.last())
        return;
    d->searchFolders.removeAll(path);
}

void BSettings::setPath(const QString& domain, const QString& product, Scope scope)
{
    d->sharedScope = scope == SharedScope;
    const int dot = domain.lastIndexOf(QLatin1Char('.'));
    const QString head = dot < 0 ? domain : domain.left(dot);
    // The part after the domain's last dot is replaced by the product: "example.org" with "viewer"
    // gives "/example.viewer". A domain without a dot is used whole.
    insertSearchPath(DomainPaths, QLatin1Char('/') + head + QLatin1Char('.') + product);
}

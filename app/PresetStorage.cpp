#include "PresetStorage.h"

#include "Environment.h"
#include "PresetGroup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace {

QString folderOrPresets(const QString& folder)
{
    return folder.isEmpty() ? Environment::presetsLocation() : folder;
}

QString absolute(const QString& path)
{
    return QFileInfo(path).absoluteFilePath();
}

// Whether `file` is `base`.preset or `base N`.preset: a name this group may keep.
bool isNameFor(const QString& file, const QString& base)
{
    const QString name = QFileInfo(file).fileName();
    if (name == base + QLatin1String(".preset"))
        return true;
    static const QRegularExpression numbered(QStringLiteral("^(.*) ([0-9]+)\\.preset$"));
    const auto match = numbered.match(name);
    return match.hasMatch() && match.captured(1) == base;
}

}  // namespace

QString PresetFileNameSanitizer::sanitizeFileName(QString name)
{
    name = name.simplified();
    static const QString banned = QStringLiteral("'!*,?|\u00a1\u00bf<>\\/:;^");
    for (const QChar c : banned)
        name.remove(c);
    return name;
}

bool (*PresetDirectorySaver::s_remove)(const QString& path) = [](const QString& path) { return QFile::remove(path); };

bool PresetDirectorySaver::save(QString folder)
{
    const QDir dir(folderOrPresets(folder));
    // Another folder gets copies: the groups keep their own files, which the next ordinary save
    // would otherwise take for stale names and delete.
    const bool copies = dir.absolutePath() != QDir(Environment::presetsLocation()).absolutePath();
    QSet<QString> held;  // files the groups came from: never given to another group
    for (const PresetGroup* group : m_groups)
        if (!group->storedFile().isEmpty())
            held.insert(absolute(group->storedFile()));
    QSet<QString> claimed;
    bool ok = true;
    for (PresetGroup* group : m_groups) {
        if (group->isReadOnly())
            continue;
        const QString base = PresetFileNameSanitizer::sanitizeFileName(group->name());
        const QString own = group->storedFile().isEmpty() ? QString() : absolute(group->storedFile());
        const auto freeFor = [&](const QString& path) {
            if (claimed.contains(path))
                return false;
            if (path == own)
                return true;
            return !held.contains(path) && !QFileInfo::exists(path);
        };
        QString path;
        if (!own.isEmpty() && QFileInfo(own).absolutePath() == dir.absolutePath() && isNameFor(own, base) &&
            !claimed.contains(own)) {
            path = own;
        } else {
            path = absolute(dir.filePath(base + QLatin1String(".preset")));
            for (int n = 2; !freeFor(path); ++n)
                path = absolute(dir.filePath(QStringLiteral("%1 %2.preset").arg(base, QString::number(n))));
        }
        claimed.insert(path);
        PresetFile file;
        file.setGroups({group});
        if (!file.save(path, true)) {
            ok = false;
            continue;
        }
        if (copies)
            continue;
        // The old file of a renamed group that stays would bring the group back twice: the new
        // file goes again (nothing was there before it), and the next save tries once more.
        if (!own.isEmpty() && own != path && !claimed.contains(own) && !s_remove(own) && QFileInfo::exists(own)) {
            ok = false;
            if (!s_remove(path) && QFileInfo::exists(path))
                m_bothKept << own << path;
            continue;
        }
        group->setStoredFile(path);
    }
    return ok;
}

void PresetDirectoryLoader::load()
{
    m_files.clear();
    const QDir dir(folderOrPresets(m_folder));
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        PresetFile file = PresetFile::fromFile(entry.absoluteFilePath(), false, true);
        for (PresetGroup* group : file.groups())
            group->setStoredFile(entry.absoluteFilePath());
        m_files.append(file);
    }
}

QList<PresetGroup*> PresetDirectoryLoader::groups() const
{
    QList<PresetGroup*> all;
    for (const PresetFile& file : m_files)
        all += file.groups();
    return all;
}

QSharedPointer<Preset> PresetDirectoryLoader::preset(const QString& name) const
{
    for (const PresetFile& file : m_files)
        if (auto found = file.preset(name))
            return found;
    return QSharedPointer<Preset>();
}

bool PresetGroupDeleter::deleteGroup(QString folder)
{
    if (!m_group)
        return false;
    // A read-only group (built in, or the favourites) and a group read from elsewhere own no file
    // here: a file of their name belongs to a user's group and stays.
    if (m_group->isReadOnly())
        return false;
    const QString own = ownFile(folder);
    return !own.isEmpty() && QFile::remove(own);
}

bool PresetGroupDeleter::fileStays(QString folder) const
{
    if (!m_group || m_group->isReadOnly())
        return false;
    const QString own = ownFile(folder);
    return !own.isEmpty() && QFileInfo::exists(own);
}

QString PresetGroupDeleter::ownFile(QString folder) const
{
    folder = folderOrPresets(folder);
    const QString stored = m_group->storedFile();
    if (!stored.isEmpty())
        return QFileInfo(stored).absolutePath() == QDir(folder).absolutePath() ? stored : QString();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + PresetFileNameSanitizer::sanitizeFileName(m_group->name()) + QLatin1String(".preset");
}

// The user's preset folder: one preset file per writable group, named after the group.
#pragma once

#include "PresetFile.h"

#include <QList>
#include <QString>
#include <QStringList>

class PresetGroup;

class PresetFileNameSanitizer {
public:
    // The group name simplified, without the characters ' ! * , ? | ¡ ¿ < > \ / : ; ^
    static QString sanitizeFileName(QString name);
};

class PresetDirectorySaver {
public:
    explicit PresetDirectorySaver(QList<PresetGroup*> groups) : m_groups(std::move(groups)) {}
    // Writes every writable group to its own file in the folder (the presets folder when
    // empty). A group keeps the file it came from; a group whose name gives another group's
    // file gets "Name 2.preset", "Name 3.preset" ...; a renamed group's old file is removed
    // after the new one is written; when it cannot be, the new one goes again and the group
    // keeps its old file, so that the folder holds what it held. True when every write succeeded.
    [[nodiscard]] bool save(QString folder = QString());
    // Files of a renamed group that could both not be removed, old then new, after a failed save:
    // the group comes back twice from them.
    const QStringList& bothKept() const { return m_bothKept; }

    // Tests: the removal of a file (QFile::remove by default).
    static bool (*s_remove)(const QString& path);

private:
    QList<PresetGroup*> m_groups;
    QStringList m_bothKept;
};

class PresetDirectoryLoader {
public:
    explicit PresetDirectoryLoader(QString folder = QString()) : m_folder(std::move(folder)) {}
    void load();
    QList<PresetGroup*> groups() const;
    QSharedPointer<Preset> preset(const QString& name) const;

private:
    QString m_folder;
    QList<PresetFile> m_files;
};

class PresetGroupDeleter {
public:
    explicit PresetGroupDeleter(PresetGroup* group) : m_group(group) {}
    // Removes the group's file from the folder (the presets folder when empty): true when one was
    // removed. A read-only group or one read from elsewhere owns no file there.
    [[nodiscard]] bool deleteGroup(QString folder = QString());
    // The group's own file is still in the folder: its removal failed, and the group is back at
    // the next start.
    bool fileStays(QString folder = QString()) const;

private:
    QString ownFile(QString folder) const;
    PresetGroup* m_group;
};

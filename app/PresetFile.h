// One preset file in memory: its groups, then its presets that belong to no group. The file
// never owns the groups: whoever takes them from groups() does.
#pragma once

#include "Preset.h"

#include <QList>
#include <QSharedPointer>
#include <QString>

class PresetGroup;

class PresetFile {
public:
    PresetFile() = default;

    // An empty file when the path cannot be read; on malformed XML, what came before the error.
    static PresetFile fromFile(const QString& path, bool builtIn, bool icons);
    // Writes through a temporary file: false, with any earlier file intact, when the file
    // cannot be written completely.
    bool save(const QString& path, bool clearReadOnly) const;

    QList<PresetGroup*> groups() const { return m_groups; }
    void setGroups(const QList<PresetGroup*>& groups) { m_groups = groups; }
    QList<QSharedPointer<Preset>> ungroupedPresets() const { return m_ungrouped; }
    void setUngroupedPresets(const QList<QSharedPointer<Preset>>& presets) { m_ungrouped = presets; }
    void appendUngroupedPreset(QSharedPointer<Preset> preset) { m_ungrouped.append(preset); }
    PresetGroup* ungroupedAsGroup(const QString& name) const;

    QSharedPointer<Preset> preset(const QString& name) const;
    void removeUngroupedPreset(const QString& name);
    void removePreset(const QString& name);

private:
    QList<PresetGroup*> m_groups;
    QList<QSharedPointer<Preset>> m_ungrouped;
};

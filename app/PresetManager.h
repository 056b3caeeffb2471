// The preset catalogue of one main window: the ordered, owned list of all preset groups, with
// lookups by name, uid and scene category, the product's default preset and the search for a
// stored preset equal to given parameters.
#pragma once

#include "Preset.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QString>

class PresetGroup;
class QLMVParams;

class PresetManager : public QObject {
    Q_OBJECT
public:
    explicit PresetManager(QObject* parent = nullptr);
    ~PresetManager() override;

    QList<PresetGroup*> groups() const { return m_groups; }
    PresetGroup* findGroup(const QString& name) const;
    PresetGroup* group(const QString& name) const { return findGroup(name); }
    PresetGroup* groupByUuid(const QString& uuid) const;
    QSharedPointer<Preset> preset(const QString& name) const;
    QSharedPointer<Preset> presetInGroup(const QString& groupName, const QString& presetName) const;
    QSharedPointer<Preset> theVeryFirstPreset() const;
    QSharedPointer<Preset> defaultPresetForProduct(const char* productId) const;
    QSharedPointer<Preset> findMatchingToParams(const QLMVParams* params) const;
    PresetGroup* categoryPresetGroup() const { return m_categoryGroup; }
    void setCategoryPresetGroup(PresetGroup* group) { m_categoryGroup = group; }
    QSharedPointer<Preset> presetForCategory(int category) const;
    int generatePresetUid() const;

    void setPresetGroups(QList<PresetGroup*> groups);

public slots:
    void sortedAddGroup(PresetGroup* group);
    void appendGroup(PresetGroup* group);
    void insertGroup(PresetGroup* group, int position);
    void removeGroup(PresetGroup* group);

signals:
    void activePresetChanged(Preset* preset);
    void presetGroupsChanged(QList<PresetGroup*> groups);
    void presetAdded(QSharedPointer<Preset> preset);
    void presetChanged(QSharedPointer<Preset> preset);
    void presetAboutToBeRemoved(QSharedPointer<Preset> preset);
    void presetRemoved(QSharedPointer<Preset> preset);
    void presetGroupAdded(PresetGroup* group, int position);
    void presetGroupAboutToBeRemoved(PresetGroup* presetGroup);
    // A change could not reach the presets folder: `text` says which, for the user.
    void storeFailed(QString text);

private:
    void connectGroup(PresetGroup* group);

    QList<PresetGroup*> m_groups;
    QPointer<PresetGroup> m_categoryGroup;
};

// A named, ordered collection of shared presets with read-only, saved-as-read-only, erasable,
// appendable and category-group flags and a uuid. Presets remember their group; every
// changed() of a member is re-emitted as presetChanged.
#pragma once

#include "ExpandableGroup.h"
#include "Preset.h"

#include <QList>
#include <QMap>
#include <QSharedPointer>
#include <QString>

class QXmlStreamReader;
class QXmlStreamWriter;

class PresetGroup : public ExpandableGroup {
    Q_OBJECT
public:
    explicit PresetGroup(QString name = QString());

    void setName(const QString& name, const QString& lang);
    QString name(QString lang = QString()) const override;
    QMap<QString, QString> names() const { return m_names; }
    void setNames(const QMap<QString, QString>& names) { m_names = names; }

    QList<QSharedPointer<Preset>> presets() const { return m_presets; }
    int count() const { return m_presets.size(); }
    QSharedPointer<Preset> preset(int index) const;
    QSharedPointer<Preset> preset(const QString& name, QString lang = QString()) const;
    QSharedPointer<Preset> presetByGuid(int uid) const;
    int indexOf(QSharedPointer<Preset> preset) const;

    void insertPreset(QSharedPointer<Preset> preset, int index);
    void appendPreset(QSharedPointer<Preset> preset) { insertPreset(preset, m_presets.size()); }
    void removePresetAt(int index);
    void removePreset(QSharedPointer<Preset> preset);
    void takePreset(QSharedPointer<Preset> preset);
    void setPresets(const QList<QSharedPointer<Preset>>& presets);

    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool on) { m_readOnly = on; }
    bool isSavedAsReadOnly() const { return m_savedAsReadOnly; }
    void setSavedAsReadOnly(bool on) { m_savedAsReadOnly = on; }
    QString uuid() const { return m_uuid; }
    void setUuid(const QString& uuid) { m_uuid = uuid; }
    bool isErasable() const { return m_erasable; }
    void setErasable(bool on) { m_erasable = on; }
    bool isAppendable() const { return m_appendable; }
    void setAppendable(bool on) { m_appendable = on; }
    bool isCategoryGroup() const { return m_categoryGroup; }
    void setCategoryGroup(bool on) { m_categoryGroup = on; }

    // The file of the presets folder that holds this group (empty until it was read from or
    // written to one), so that a renamed group replaces its file instead of adding one.
    QString storedFile() const { return m_storedFile; }
    void setStoredFile(const QString& path) { m_storedFile = path; }

    bool matchesUUIDs(const PresetGroup& other) const;

    void toXml(QXmlStreamWriter& writer, bool clearReadOnly = false) const;
    static PresetGroup* fromXml(QXmlStreamReader& reader, bool builtIn, bool icons);
    void writeNames(QXmlStreamWriter& writer) const;
    static QMap<QString, QString> readNames(QXmlStreamReader& reader);

    bool builtIn = false;

signals:
    void presetAdded(QSharedPointer<Preset> preset);
    void presetAboutToBeRemoved(QSharedPointer<Preset> preset);
    void presetRemoved(QSharedPointer<Preset> preset);
    void presetChanged(QSharedPointer<Preset> preset);

private:
    void forwardChanges(const QSharedPointer<Preset>& preset);

    QMap<QString, QString> m_names;
    QList<QSharedPointer<Preset>> m_presets;
    bool m_readOnly = false;
    bool m_savedAsReadOnly = false;
    QString m_uuid;
    bool m_erasable = true;
    bool m_appendable = true;
    bool m_categoryGroup = false;
    QString m_storedFile;
};

bool operator==(const PresetGroup& a, const PresetGroup& b);

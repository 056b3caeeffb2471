#pragma once
// Entries and nodes of the settings selection tree: one root per layer position, option groups
// under it and options under the groups, each with a check mark and its default.

#include <QList>
#include <QString>
#include <QVariant>

class CSettingsInfo
{
public:
    CSettingsInfo() = default;
    CSettingsInfo(int id, int owner, const QString& name, const QString& displayName, const QString& description);
    virtual ~CSettingsInfo() = default;

    // The value is not compared.
    bool operator==(const CSettingsInfo& other) const;
    // Ordered by id alone.
    bool operator<(const CSettingsInfo& other) const { return id < other.id; }
    QString debugString() const;

    int id = 0;
    int owner = 0;
    bool enabled = false;
    bool defaultEnabled = false;
    QString name;
    QString displayName;
    QString description;
    QVariant value;
};

class CSettingsItem
{
public:
    explicit CSettingsItem(const CSettingsInfo& info, CSettingsItem* parent = nullptr);
    CSettingsItem(const CSettingsItem&) = delete;
    CSettingsItem& operator=(const CSettingsItem&) = delete;
    virtual ~CSettingsItem();

    void addChild(CSettingsItem* child);
    int row() const;
    // Derived from the direct children for a group; a leaf's own flag otherwise.
    Qt::CheckState isEnabled() const;
    void setEnabled(Qt::CheckState state);

    CSettingsInfo& info() { return m_info; }
    const CSettingsInfo& info() const { return m_info; }
    bool hasChildren() const { return m_hasChildren; }
    CSettingsItem* parent() const { return m_parent; }
    const QList<CSettingsItem*>& children() const { return m_children; }

private:
    CSettingsInfo m_info;
    bool m_hasChildren = false;
    CSettingsItem* m_parent;
    QList<CSettingsItem*> m_children;
};

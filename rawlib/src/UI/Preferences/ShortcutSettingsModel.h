#pragma once
// The main window's actions with their keyboard shortcuts as a flat three-column table
// (Action, Shortcut, and the action pointer), and the user's shortcuts file "hotkeys.xml".
// Entries share the live actions: a key set on an entry is the action's shortcut at once.

#include "Utilities/BString.h"

#include <QAbstractItemModel>
#include <QKeySequence>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <QAction>

class ShortcutSettingsItem
{
public:
    ShortcutSettingsItem() = default;
    ShortcutSettingsItem(int row, const QString& name, const QKeySequence& key, const QString& displayName,
                         QAction* action);

    int row() const { return m_row; }
    QString name() const { return m_name; }
    QString displayName() const { return m_displayName; }
    QKeySequence keySeq() const { return m_key; }
    QAction* action() const { return m_action.data(); }

    void setRow(int row) { m_row = row; }
    void setName(const QString& name) { m_name = name; }
    void setDisplayName(const QString& name) { m_displayName = name; }
    void setAction(QAction* action) { m_action = action; }
    // Stores the key and makes it the action's shortcut.
    void setKey(const QKeySequence& key);

private:
    int m_row = 0;
    QPointer<QAction> m_action;
    QString m_name;
    QKeySequence m_key;
    QString m_displayName;
};

class ShortcutSettingsModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    explicit ShortcutSettingsModel(QObject* parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // The edit of a Shortcut cell, with the check for a key that another holder has.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Registers an action under its name (the key into the model) and shown text.
    void addAction(QAction* action, QString name, QString displayName);
    QAction* getAction(QString name);
    // 0, or -1 when no entry has that name; sets the entry's key (and its action's shortcut).
    int setKeyforAction(QString name, QKeySequence sequence);
    // The entry using the sequence while a live action of the main window carries it, or empty.
    QString keyInUse(QKeySequence& sequence);
    // Replaces all entries by the source's; no action's shortcut changes.
    void copyFrom(ShortcutSettingsModel* source);
    void resetToDefaults();
    void readKeys();
    void readKeys(BString const& path);
    // false when the file could not be written; an existing file then stays as it was.
    [[nodiscard]] bool writeKeys();
    [[nodiscard]] bool writeKeys(BString const& path);
    void clearKey(QModelIndex const& index);

    static QString hotkeysPath();

    bool isChanged() const { return m_changed; }
    void setChanged(bool changed) { m_changed = changed; }
    const QMap<QString, ShortcutSettingsItem>& entries() const { return m_entries; }
    QStringList rowList() const { return m_rows; }

private:
    const ShortcutSettingsItem* entryAt(int row) const;

    QMap<QString, ShortcutSettingsItem> m_entries;
    QStringList m_rows;
    bool m_changed = false;
};

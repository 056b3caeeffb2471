#pragma once
// The "Default Settings" page: the settings files of the user defaults folder, shown read-only,
// marked for removal, or (the two built-in files) marked for reset to their factory copies.
// Nothing on disk changes before the dialog applies.

#include "ui_DefaultSettingsPreferencesWidget.h"

#include <QFileInfo>
#include <QStringList>
#include <QTableWidgetItem>
#include <QWidget>

class QDialog;

class DefaultSettingsListViewItem : public QTableWidgetItem
{
public:
    // Appends a row to `table` and takes column 0 of it; `after` is not used.
    DefaultSettingsListViewItem(QTableWidget* table, QTableWidgetItem* after, QFileInfo file);

    QFileInfo fileInfo() const { return m_file; }
    void setFileInfo(const QFileInfo& file) { m_file = file; }

private:
    QFileInfo m_file;
};

class DefaultSettingsPreferencesWidget : public QWidget, public Ui_DefaultSettingsPreferencesWidget
{
    Q_OBJECT
public:
    DefaultSettingsPreferencesWidget(QWidget* parent = nullptr, const char* name = nullptr,
                                     Qt::WindowFlags flags = Qt::WindowFlags());
    ~DefaultSettingsPreferencesWidget() override;

    void loadSettings();
    void saveSettings();
    void setListText(DefaultSettingsListViewItem* item);
    DefaultSettingsListViewItem* row(int index) const;

    static bool isBuiltIn(const QFileInfo& file);
    static QString userDefaultsFolder();
    static QString factoryDefaultsFolder();

    const QStringList& pendingRemovals() const { return m_removals; }
    const QList<QFileInfo>& pendingResets() const { return m_resets; }

    // Runs the read-only settings view; tests answer in its place.
    static int (*s_runDialog)(QDialog* dialog);

public Q_SLOTS:
    void viewDefaultSettings();
    void removeDefaultSettings();
    void enableButtons();
    void listDoubleClicked(QTableWidgetItem* item);

private:
    static bool restoreFactoryCopy(const QString& factory, const QString& target);

    QStringList m_removals;
    QList<QFileInfo> m_resets;
    bool m_changed = false;
};

#pragma once
// The "Keyboard" preferences page: the main window's actions with their shortcuts, edited in a
// copy of the current shortcut model whose entries share the live actions. A backup of the
// shortcuts as they were when the page opened lets Cancel give the actions their keys back.

#include "Utilities/BString.h"
#include "ui_ShortcutSettingsWidget.h"

#include <QWidget>

class QSortFilterProxyModel;
class ShortcutSettingsDelegate;
class ShortcutSettingsModel;

class ShortcutWidget : public QWidget, public Ui_ShortcutSettingsWidget
{
    Q_OBJECT
public:
    explicit ShortcutWidget(QWidget* parent = nullptr);
    ~ShortcutWidget() override;

    // The user folder's path with ".hotkeys_backup.xml" appended, without a separator.
    static QString backupPath();

    ShortcutSettingsModel* pageModel() const { return m_model; }
    QSortFilterProxyModel* proxy() const { return m_proxy; }
    ShortcutSettingsDelegate* delegate() const { return m_delegate; }

public Q_SLOTS:
    void on_defaultButton_clicked();
    void on_loadButton_clicked();
    void on_saveButton_clicked();
    void saveSettings();
    void cancelChanges();

protected:
    void showEvent(QShowEvent* event) override;

private:
    ShortcutSettingsModel* m_model;
    QSortFilterProxyModel* m_proxy;
    ShortcutSettingsDelegate* m_delegate;
};

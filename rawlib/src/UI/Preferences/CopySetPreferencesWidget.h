#pragma once
// The "Copy Sets" page: the copy sets with their hotkeys, added, edited, renamed and removed on the
// page's own copies; the copy-set manager takes copies of them when the dialog applies. While the
// page lives the manager answers hotkey look-ups from the page's list.

#include "ui_CopySetPreferencesWidget.h"

#include <QList>
#include <QWidget>

class CopySetData;
class CopySetDataModel;
class CSettingsTreeDialog;
class QSortFilterProxyModel;
class ShortcutSettingsDelegate;

class CopySetPreferencesWidget : public QWidget, public Ui_CopySetPreferencesWidget
{
    Q_OBJECT
public:
    CopySetPreferencesWidget(QWidget* parent = nullptr, const char* name = nullptr,
                             Qt::WindowFlags flags = Qt::WindowFlags());
    ~CopySetPreferencesWidget() override;

    void loadSettings();
    void saveSettings();
    void uniqueNameCheck(CopySetData* set);

    const QList<CopySetData*>& workingList() const { return m_sets; }
    CopySetDataModel* model() const { return m_model; }
    QSortFilterProxyModel* proxy() const { return m_proxy; }

    // Runs the settings tree dialog; tests answer in its place.
    static int (*s_runDialog)(CSettingsTreeDialog* dialog);

public Q_SLOTS:
    void on_addButton_clicked();
    void on_editButton_clicked();
    void on_removeButton_clicked();
    void doubleClickedItem(const QModelIndex& index);
    void enableButtons();

private:
    CopySetData* selectedSet() const;

    QList<CopySetData*> m_sets;
    CopySetDataModel* m_model;
    QSortFilterProxyModel* m_proxy;
    ShortcutSettingsDelegate* m_delegate;
};

/*
 * Joins the list view of a generated form to a controller, which holds the root of the history
 * items, and to a model over them. Selecting another row in the list pushes one history command;
 * when the list is then rebuilt on the new current row, that selection pushes none.
 */
#pragma once
// The history panel: the hot version's settings history steps; choosing one reverts to it.

#include "ui_SettingsHistoryView.h"

#include <QItemSelection>
#include <QWidget>

class CHistoryItem;
class CSettingsHistoryController;
class CSettingsHistoryModel;

class CSettingsHistoryWidget : public QWidget
{
    Q_OBJECT
public:
    explicit CSettingsHistoryWidget(QWidget* parent = nullptr);
    ~CSettingsHistoryWidget() override;

    virtual void dataChanged(CHistoryItem* first, CHistoryItem* last);

    CSettingsHistoryController* controller() const { return m_controller; }
    CSettingsHistoryModel* model() const { return m_model; }
    QListView* listView() const { return m_ui.listView; }

public Q_SLOTS:
    void listSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);

private:
    Ui_SettingsHistoryView m_ui;
    CSettingsHistoryController* m_controller = nullptr;
    CSettingsHistoryModel* m_model = nullptr;
    bool m_updating = false;
};

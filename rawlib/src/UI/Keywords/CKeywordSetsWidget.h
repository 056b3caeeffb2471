#pragma once
// The panel that applies keyword sets: a set chooser (in the title bar of the dock panel that
// holds the panel), the chosen set's keywords, and "Manage..." for the keyword manager. A click
// on a keyword puts it on the chosen images, a Control-click takes it off.

#include "ui_SimpleKeywordSetsWidget.h"

#include <QItemSelection>
#include <QPointer>
#include <QWidget>

class CKeywordSet;
#include <QComboBox>

class CKeywordSetsWidget : public QWidget, public Ui_SimpleKeywordSetsWidget {
    Q_OBJECT
public:
    explicit CKeywordSetsWidget(QWidget* parent = nullptr);
    ~CKeywordSetsWidget() override;

    QComboBox* chooser() const { return m_chooser; }

public Q_SLOTS:
    void showManager();
    void updateMenu();
    void comboSelectionChanged(int nIdx);
    void treeSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    void deselect();
    void activateSet(const CKeywordSet* pSet);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showSet(int row);

    // Owned until a dock panel takes it into its title bar.
    QPointer<QComboBox> m_chooser;
    bool m_firstShow = true;
    bool m_deselecting = false;
};

#pragma once
// The filter bar of the thumbnail list: star rating, colour labels and pick flags, whether all
// active conditions must hold or any one, and whether selected versions always stay listed.
// Every change goes out at once as a FilterSpec.

#include "Browse/ThumbFilterFields.h"
#include "ui_FilterWidget.h"

#include <QIcon>
#include <QWidget>

class QAction;

class FilterWidget : public QWidget, public Ui::FilterWidget
{
    Q_OBJECT
public:
    explicit FilterWidget(QWidget* parent = nullptr);

    // Builds the record from the controls and sends customFilterChanged with it.
    void generateFilter();
    void updateIcons();

    int rating() const { return m_rating; }
    bool labelToggle(int label) const { return label >= 0 && label < 6 && m_labels[label]; }
    bool flagToggle(int flag) const { return flag >= 0 && flag < 3 && m_flags[flag]; }

Q_SIGNALS:
    void customFilterChanged(FilterSpec filter);

public Q_SLOTS:
    void layerTriggered(QAction* action);
    void taggedTriggered(QAction* action);
    void ratingTriggered(QAction* action);
    void controlToggled(bool on);
    void controlActivated(int index);
    void selectionOnlToggled(bool on);
    void allOnToggled(bool on);

private:
    // The default action of the named child tool button, or null.
    QAction* buttonAction(const QString& name) const;

    int m_rating = 0;
    bool m_labels[6] = {};
    bool m_flags[3] = {};
    QIcon m_labelOff[6], m_labelOn[6];
    QIcon m_flagOff[3], m_flagOn[3];
    QIcon m_star0Off, m_star0On, m_starOff, m_starOn;
};

#pragma once
// The two small popups the grid opens from a thumbnail: six buttons each, for the rating (0 to
// 5 stars) and for the colour label. Choosing one changes only the target version, undoably.

#include "Catalogue/DbID.h"

#include <QIcon>
#include <QList>
#include <QWidget>

class QAction;
class QToolButton;

class StarPopup : public QWidget
{
    Q_OBJECT
public:
    explicit StarPopup(QWidget* parent);
    ~StarPopup() override;
    void show(int rating);
    // The undo text of a rating change.
    static QString undoText(int value);

    QList<QToolButton*> m_buttons;
    QIcon* m_on;
    QIcon* m_off;
    QIcon* m_zero;
    DbID m_target;

public slots:
    void triggered(QAction* action);

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void leaveEvent(QEvent* event) override;
};

class LabelPopup : public QWidget
{
    Q_OBJECT
public:
    explicit LabelPopup(QWidget* parent);
    ~LabelPopup() override;
    static QString colourName(int index);
    static QString undoText(int value);

    QList<QToolButton*> m_buttons;
    QList<QIcon*> m_icons;
    DbID m_target;

public slots:
    void triggered(QAction* action);

protected:
    void focusOutEvent(QFocusEvent* event) override;
};

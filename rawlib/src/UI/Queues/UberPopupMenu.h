#pragma once
// The organise window's background menu, in the least form the queue lists need: a menu with an
// object name whose building and refreshing add nothing yet. The organise window's issue (110)
// completes it, with its own entries and slots, beside that window.

#include <QMenu>

class UberWindow;

class UberPopupMenu : public QMenu
{
public:
    UberPopupMenu(UberWindow* window, QWidget* parent, const char* name) : QMenu(parent), m_window(window)
    {
        if (name)
            setObjectName(QString::fromLatin1(name));
    }

    void initMenu() {}
    virtual void updateMenu() {}

protected:
    UberWindow* m_window;
};

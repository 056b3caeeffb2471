#pragma once
// The base of the organize window's panel menus: its slots show, hide and order the window's
// two panels and switch its layouts and view modes. Subclasses add their own entries, then
// call initMenu().

#include <QMenu>

class UberWindow;

class UberPopupMenu : public QMenu
{
    Q_OBJECT
public:
    UberPopupMenu(UberWindow* window, QWidget* parent, const char* name);

    void initMenu() {}

public Q_SLOTS:
    virtual void doHide();
    virtual void doShow(int show);
    virtual void doLayout(int layout);
    virtual void doView(int view);
    virtual void updateMenu() {}
    virtual void doFirst();
    virtual void doUp();
    virtual void doDown();
    virtual void doLast();
    virtual void doSet();
    virtual void doReset();
    virtual void doLayoutTo(int layout);

protected:
    // The widget the menu stands for: its parent, or for a queue table or folder tree the
    // panel three levels up.
    QWidget* panel() const;
    // The index of the menu's panel among the window's two, or -1.
    int panelIndex() const;
    int priority() const;
    void setNewPriority(int p);

    UberWindow* m_window;
    QWidget* m_panelWidget;
};

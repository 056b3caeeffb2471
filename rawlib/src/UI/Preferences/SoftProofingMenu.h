#pragma once
// The pop-up from which the user picks the active soft-proofing profile: the list's entries by
// file name, rebuilt at every opening, the active one checked. On a tool bar its own action is
// also the on/off switch of soft proofing.

#include <QMenu>

class SoftProofingMenu : public QMenu
{
    Q_OBJECT
public:
    SoftProofingMenu(QString const& title, QWidget* parent);

    // On a tool bar the menu action becomes checkable, shows the switch and carries the icon.
    void setIsOnToolbar(bool on);
    bool isOnToolbar() const { return m_onToolbar; }

public Q_SLOTS:
    void triggered(QAction* action);
    void aboutToShow();
    void triggered(bool checked);
    // From the main window's soft-proofing toggle; inverts the switch on a tool bar only.
    void toggleSoftProofing(bool toggle);

private:
    bool m_onToolbar = false;
};

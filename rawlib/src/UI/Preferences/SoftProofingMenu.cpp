/*
 * Rebuilds its items from the profile list each time it opens; each item carries its absolute path
 * as data, which becomes the active profile when the item is chosen. On a tool bar the menu's own
 * action is also the on/off switch. The state lives in the globals, and the check marks are set
 * from there.
 */
#include "UI/Preferences/SoftProofingMenu.h"

#include "Globals/Globals.h"
#include "UI/Kit/KestravonStyle.h"
#include "UI/Preferences/MainWindowLinks.h"
#include "UI/Preferences/SoftProofingData.h"
#include "UI/Preferences/SoftProofingDataController.h"

#include <QFileInfo>
#include <QIcon>

SoftProofingMenu::SoftProofingMenu(QString const& title, QWidget* parent) : QMenu(title, parent)
{
    if (globals && globals->style)
        globals->style->applyTo(this);
    // The slots share their names with signals of QMenu, and triggered has two overloads here, so
    // the casts pick the one meant.
    connect(this, &QMenu::aboutToShow, this, static_cast<void (SoftProofingMenu::*)()>(&SoftProofingMenu::aboutToShow));
    connect(this, static_cast<void (QMenu::*)(QAction*)>(&QMenu::triggered), this,
            static_cast<void (SoftProofingMenu::*)(QAction*)>(&SoftProofingMenu::triggered));
    connect(menuAction(), &QAction::triggered, this,
            static_cast<void (SoftProofingMenu::*)(bool)>(&SoftProofingMenu::triggered));
    // The main window's signal is found by its signature: the window may not exist.
    if (QWidget* window = MainWindowLinks::mainWindow())
        if (window->metaObject()->indexOfSignal("handleToggleSoftProofing(bool)") >= 0)
            connect(window, SIGNAL(handleToggleSoftProofing(bool)), this, SLOT(toggleSoftProofing(bool)));
}

void SoftProofingMenu::setIsOnToolbar(bool on)
{
    m_onToolbar = on;
    if (!on)
        return;
    QAction* action = menuAction();
    action->setCheckable(true);
    action->setChecked(globals && globals->useSoftProofing);
    const QString home = globals ? QString(globals->systemHome) : QString();
    action->setIcon(QIcon(home + QStringLiteral("/images/softproof.svg")));
}

void SoftProofingMenu::aboutToShow()
{
    clear();
    SoftProofingDataController* controller = globals ? globals->softProofingDataController : nullptr;
    if (!controller)
        return;
    const QString active = globals->softProofingProfile;
    for (int i = 0; i < controller->count(); ++i) {
        SoftProofingData* entry = controller->getData(i);
        if (!entry)
            continue;
        QAction* item = addAction(entry->profileFileName());
        item->setCheckable(true);
        const QString absolute = QFileInfo(entry->profileFullPath()).absoluteFilePath();
        // The comparison is plain text, so the active profile must be stored in the same absolute
        // form, as triggered does from the item's data.
        item->setChecked(absolute == active);
        item->setData(absolute);
    }
}

void SoftProofingMenu::triggered(QAction* action)
{
    if (!action || !globals)
        return;
    // The menu action itself (on a tool bar) carries no path and is the switch, not a profile.
    if (action == menuAction())
        return;
    globals->setSoftProofingProfile(action->data().toString());
    MainWindowLinks::refreshImageView();
}

void SoftProofingMenu::triggered(bool)
{
    // The argument does not matter: toggleSoftProofing ignores it and flips the stored state.
    toggleSoftProofing(false);
}

void SoftProofingMenu::toggleSoftProofing(bool)
{
    if (!m_onToolbar || !globals)
        return;
    globals->setUseSoftProofing(!globals->useSoftProofing);
    MainWindowLinks::refreshImageView();
    // A click has already flipped the checkable action by itself; this sets it to the stored
    // state, also when the switch came from the main window. setChecked does not emit triggered,
    // so no loop starts.
    menuAction()->setChecked(globals->useSoftProofing);
}

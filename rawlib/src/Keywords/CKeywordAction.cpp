/*
 * Ties a keyword's hotkey to a window action: the constructor registers it with the main window, a
 * trigger passes the keyword to the controller, and the destructor withdraws it.
 */
#include "Keywords/CKeywordAction.h"

#include "Keywords/CKeyword.h"
#include "Keywords/CKeywordsController.h"
#include "Globals/Globals.h"
#include "Globals/GlobalsServices.h"

#include <QAction>
#include <QWidget>

namespace {
QWidget* mainWindow()
{
    return globals && globals->mainWindow ? GlobalsServices::mainWindowWidget(globals->mainWindow) : nullptr;
}
} // namespace

CKeywordAction::CKeywordAction(CKeyword* keyword, CKeywordsController* controller)
    : QObject(controller), m_keyword(keyword), m_controller(controller)
{
    QWidget* window = mainWindow();
    // Name and hotkey are read just once, here, so a changed hotkey needs a new action.
    m_action = new QAction(QStringLiteral("KW: ") + (keyword ? keyword->name() : QString()), window);
    if (keyword)
        m_action->setShortcut(keyword->hotkey());
    m_action->setShortcutContext(Qt::WindowShortcut);
    if (globals && globals->mainWindow)
        GlobalsServices::addMainWindowAction(globals->mainWindow, m_action, kWindowActionId);
    connect(m_action.data(), &QAction::triggered, this, &CKeywordAction::trigger);
}

// The window action goes with it: a replaced or cleared hotkey must not keep working.
CKeywordAction::~CKeywordAction()
{
    // Null if the main window, the parent of the window action, was destroyed first.
    if (!m_action)
        return;
    if (QWidget* window = mainWindow())
        window->removeAction(m_action);
    delete m_action.data();
}

void CKeywordAction::trigger()
{
    // A keyword deletes the action it holds, so one stored through setAction does not outlive its
    // keyword.
    if (m_controller && m_keyword)
        m_controller->applyKeyword(m_keyword);
}

/*
 * Keeps two QActions in step with the external editor settings and carries out what they trigger.
 * Changes of the selected editor refresh the texts and icons, and changes of the image options are
 * passed on to the round-trip queue. Both actions lead to one slot, which makes sure an editor is
 * selected, asking for one if need be, and then sends the ids of the selected versions to the
 * queue. The sending and the preferences dialog are reached through replaceable function pointers.
 */
#include "UI/ExternalEditor/ExternalEditorActions.h"

#include "UI/ExternalEditor/ExternalEditorServices.h"
#include "ExternalEditor/ExternalEditorSettings.h"
#include "Globals/Globals.h"
#include "UI/ExternalEditor/NoExternalEditorDialog.h"
#include "Batch/RoundtripQueue.h"
#include "Browser/SelectionList.h"
#include "UI/Organize/ThumbView.h"
#include "UI/Toolbars/ToolbarServices.h"
#include "UI/Organize/UberWindow.h"
#include "UI/Organize/TopWindowServices.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeySequence>

namespace {
// The pane value of the preferences page "External Editor".
const int kExternalEditorPane = 12;
}

void (*ExternalEditorActions::s_sendToQueue)(const QStringList&, const QList<HID>&, BatchQueue*,
                                             bool) = GlobalsServices::sendToBatchQueue;
void (*ExternalEditorActions::s_openPreferences)(QWidget*, int) = GlobalsServices::runPreferencesDialog;

// Built on the first call, which may come through action() or toolBarAction(), and connected to
// the shared settings and queue from then on.
ExternalEditorActions& ExternalEditorActions::instance()
{
    // Lives until the process ends: tool bars and menus keep its actions.
    static ExternalEditorActions* s_instance =
        new ExternalEditorActions(ExternalEditor::Settings::instance(), *RoundtripQueue::instance());
    return *s_instance;
}

QAction* ExternalEditorActions::action()
{
    return instance().m_action;
}

QAction* ExternalEditorActions::toolBarAction()
{
    return instance().m_toolBarAction;
}

ExternalEditorActions::ExternalEditorActions(ExternalEditor::Settings& settings, RoundtripQueue& queue)
    : m_settings(settings), m_queue(queue), m_action(new QAction(nullptr)), m_toolBarAction(new QAction(nullptr))
{
    // Only the menu action gets the shortcut. With the same keys on both, Qt would treat the
    // shortcut as ambiguous and trigger neither.
    m_action->setShortcut(QKeySequence(QStringLiteral("Ctrl+E"), QKeySequence::NativeText));
    connect(m_action, &QAction::triggered, this, &ExternalEditorActions::editSelectedImages);
    connect(m_toolBarAction, &QAction::triggered, this, &ExternalEditorActions::editSelectedImages);

    // The signal reports later changes only, so the first text and icons are set by hand; the
    // queue's settings below are handled the same way.
    resetActionsAppearance();
    connect(&m_settings, &ExternalEditor::Settings::selectedEditorChanged, this,
            &ExternalEditorActions::resetActionsAppearance);

    m_queue.setSettings(m_settings.imageOptions());
    connect(&m_settings, &ExternalEditor::Settings::imageOptionsChanged, this,
            &ExternalEditorActions::setRoundtripSettings);
}

// The actions have no parent, so they are deleted here; QAction takes itself out of the menus and
// tool bars that show it.
ExternalEditorActions::~ExternalEditorActions()
{
    delete m_toolBarAction;
    delete m_action;
}

// An index outside the list gives the general name: with two editors, both -1 and 2 yield "Edit
// with External Editor...".
QString ExternalEditorActions::actionText() const
{
    const int index = m_settings.selectedEditorIndex();
    const QString name = index >= 0 && index < m_settings.apps().size()
                             ? m_settings.apps().at(index).uiName()
                             : QCoreApplication::translate("ExternalEditorActions", "External Editor");
    return QCoreApplication::translate("ExternalEditorActions", "Edit with %1...").arg(name);
}

// Chooses between three looks: no editor selected, an editor whose icon is null, and the editor's
// own icon. In the first two the menu action takes the "_dark" picture and the tool bar the plain
// one.
void ExternalEditorActions::resetActionsAppearance()
{
    const QString text = actionText();
    m_action->setText(text);
    m_toolBarAction->setText(text);

    auto icon = [](const char* name) {
        // Without the global object the actions get an empty icon and keep their text.
        return globals ? globals->getIconByName(QString::fromLatin1(name)) : QIcon();
    };
    const int index = m_settings.selectedEditorIndex();
    if (index < 0 || index >= m_settings.apps().size()) {
        m_action->setIcon(icon("external_editor_noselection_dark.png"));
        m_toolBarAction->setIcon(icon("external_editor_noselection.png"));
        return;
    }
    const QIcon editorIcon = m_settings.apps().at(index).icon();
    if (editorIcon.isNull()) {
        m_action->setIcon(icon("external_editor_failtoextract_dark.png"));
        m_toolBarAction->setIcon(icon("external_editor_failtoextract.png"));
    } else {
        m_action->setIcon(editorIcon);
        m_toolBarAction->setIcon(editorIcon);
    }
}

void ExternalEditorActions::editSelectedImages()
{
    // Comes before the index is checked, so an editor that has since been uninstalled leads to the
    // dialog below and not to a send.
    m_settings.removeSelectedAppIfItIsNotOnDisk();
    QWidget* parent = globals ? globals->dialogParent() : nullptr;
    if (m_settings.selectedEditorIndex() == -1) {
        int result;
        {
            // The inner block destroys this dialog before the preferences dialog can open.
            NoExternalEditorDialog dialog(m_settings, parent);
            result = dialog.exec();
        }
        if (result == NoExternalEditorDialog::PreferencesAsked) {
            s_openPreferences(parent, kExternalEditorPane);
            // Nothing is sent after the preferences; the user triggers the action again.
            return;
        }
        // Accepting is not enough, since the dialog may close with no editor selected.
        if (result != NoExternalEditorDialog::Accepted || m_settings.selectedEditorIndex() == -1)
            return;
    }

    auto* window = topOrganizeWindow();
    ThumbView* view = window ? window->m_thumbView : nullptr;
    if (!view)
        return;
    QList<HID> ids;
    for (const SelectionRecord& record : view->m_selection.visibleRecords())
        ids << record.hid;
    // The versions go by id, so the file list stays empty. The ids may be empty too: an empty
    // selection is not filtered out here.
    s_sendToQueue(QStringList(), ids, &m_queue, true);
}

void ExternalEditorActions::setRoundtripSettings()
{
    m_queue.setSettings(m_settings.imageOptions());
}

QAction* GlobalsServices::externalEditorToolBarAction()
{
    return ExternalEditorActions::toolBarAction();
}

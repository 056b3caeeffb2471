/*
 * Builds a modal folder chooser from its own model, sorting proxy and tree view, and wraps it in
 * one blocking call that hands back the selected folder's id and path. The two catalogue buttons
 * forward to the main window's actions and copy their enabled state, at construction and again
 * after a click. The result is read from the view's fields once the dialog is accepted, while the
 * dialog still exists.
 */
#include "UI/Trees/DBDialog.h"

#include "UI/Trees/DBModel.h"
#include "UI/Trees/DBView.h"
#include "Globals/GlobalsServices.h"
#include "UI/Kit/MainWindowActions.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QPushButton>
#include <QSortFilterProxyModel>

DBDialog::DBDialog(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags)
{
    setModal(true);
    auto* layout = new QGridLayout(this);
    // The model gets no QObject parent, so the destructor has to delete it.
    model = new DBModel(nullptr);
    view = new DBView(this, "databaseview");
    auto* proxy = new QSortFilterProxyModel(this);
    proxy->setSourceModel(model);
    proxy->setSortRole(Qt::DisplayRole);
    view->setAlternatingRowColors(false);
    view->setModel(proxy);
    layout->addWidget(view, 0, 0);
    view->setFrameShape(QFrame::NoFrame);
    // Folder names cannot be edited here and none of the tree's folder commands is offered.
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setContextMenuPolicy(Qt::NoContextMenu);

    openButton = new QPushButton(QObject::tr("Open Catalog..."));
    newButton = new QPushButton(QObject::tr("New Catalog..."));
    // With auto-default off, Enter does not trigger these two buttons in place of OK.
    openButton->setAutoDefault(false);
    newButton->setAutoDefault(false);
    enableButtons();

    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    box->addButton(openButton, QDialogButtonBox::ActionRole);
    box->addButton(newButton, QDialogButtonBox::ActionRole);
    layout->addWidget(box, 1, 0);

    connect(box, SIGNAL(accepted()), this, SLOT(accept()));
    connect(box, SIGNAL(rejected()), this, SLOT(reject()));
    connect(newButton, SIGNAL(clicked()), this, SLOT(newCatalogTriggered()));
    connect(openButton, SIGNAL(clicked()), this, SLOT(openCatalogTriggered()));
}

DBDialog::~DBDialog()
{
    // The view goes first: it holds the proxy over the model.
    delete view;
    view = nullptr;
    // The proxy is a child of the dialog and outlives the model until the base destructor runs;
    // Qt's proxy lets go of a source model that is destroyed.
    delete model;
}

void DBDialog::enableButtons()
{
    if (QAction* open = MainWindowActions::action(MainWindowActions::OpenCatalog))
        openButton->setEnabled(open->isEnabled());
    if (QAction* create = MainWindowActions::action(MainWindowActions::NewCatalog))
        newButton->setEnabled(create->isEnabled());
}

void DBDialog::newCatalogTriggered()
{
    QAction* action = MainWindowActions::action(MainWindowActions::NewCatalog);
    if (action && action->isEnabled())
        action->activate(QAction::Trigger);
    enableButtons();
}

void DBDialog::openCatalogTriggered()
{
    QAction* action = MainWindowActions::action(MainWindowActions::OpenCatalog);
    if (action && action->isEnabled())
        action->activate(QAction::Trigger);
    // Triggering may have changed what either action allows, so both buttons are read again.
    enableButtons();
}

bool GlobalsServices::chooseCatalogFolder(QWidget* parent, const QString& title, const DbID& current, DbID& chosen,
                                          QString& chosenPath)
{
    DBDialog dialog(parent);
    dialog.setWindowTitle(title);
    dialog.setWindowModality(Qt::WindowModal);
    if (current.isValid())
        dialog.view->openToID(current, 1);
    // After a cancel, chosen and chosenPath keep the caller's values.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    chosen = dialog.view->selectedContainerId;
    chosenPath = dialog.view->selectedPath.toQString();
    return true;
}

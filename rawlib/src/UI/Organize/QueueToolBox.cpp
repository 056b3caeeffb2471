// The tool box's construction in its panels' order, its teardown, and drags of versions that
// open it.
#include "UI/Organize/QueueToolBox.h"

#include "UI/Kit/BToolBoxTabBar.h"
#include "UI/Browse/BrowseMetaView.h"
#include "UI/Browse/BrowseMetaWidget.h"
#include "UI/Kit/CEHandler.h"
#include "UI/Panels/CSimpleSearchWidget.h"
#include "UI/Kit/CatalogsDWidget.h"
#include "Asset/ContainerSelectionController.h"
#include "UI/Trees/DBModel.h"
#include "UI/Trees/DBView.h"
#include "UI/Kit/DorrinMainWindow.h"
#include "Globals/Globals.h"
#include "UI/Kit/KestravonStyle.h"
#include "UI/Trees/MacDirectoryView.h"
#include "MetaBrowser/MetaDataModel.h"
#include "UI/Queues/QueueWidget.h"
#include "Browser/SelectionList.h"

#include <QCursor>
#include <QDebug>
#include <QDragEnterEvent>
#include <QDragMoveEvent>

QTBUberPopupMenu::QTBUberPopupMenu(UberWindow* window, QWidget* parent, const char* name)
    : UberPopupMenu(window, parent, name)
{
    initMenu();
}

namespace {

// Sends one text to the event handler and to the debug log; without globals the handler argument
// is null.
void announce(const QString& text)
{
    CEHandler::message(globals ? globals->eventHandler : nullptr, BString(text), 4000);
    qDebug().noquote() << text;
}

} // namespace

QueueToolBox::QueueToolBox(QWidget* parent, const char* name, Qt::WindowFlags)
    : BToolBox(true, parent, name)
{
    // The style sheet has rules for this name.
    setObjectName(QStringLiteral("QueueToolBox"));
    if (globals && globals->style)
        globals->style->applyTo(this);

    // The translated titles are also the keys by which panels are put on a tab, so each is
    // translated once and the same string is used for addTab and for the panel.
    const QString library = tr("Library");
    const QString fileSystem = tr("File System");
    const QString output = tr("Output");
    addTab(library, qMakePair(0, 0));
    addTab(fileSystem, qMakePair(1, 0));
    addTab(output, qMakePair(2, 0));
    setAcceptDrops(true);

    m_batchPanel = new BatchQueueDWidget(this);
    addDWidget(m_batchPanel, output, 0, false);
    m_printPanel = new PrintQueueDWidget(this);
    addDWidget(m_printPanel, output, 1, true);

    m_folderView = new MacDirectoryView(nullptr, "Directory View", true);
    m_folderView->setObjectName(tr("Directory View"));
    addWidget(m_folderView, fileSystem, 0, false, true);
    m_folderView->setHeaderHidden(true);

    announce(QObject::tr("Initializing file system view..."));
    m_folderView->setup();
    announce(QObject::tr("File system view initialized."));
    // The list of folder views is shared through the globals and created by whoever needs it
    // first. The destructor takes this view out again but leaves the list itself in place.
    if (globals) {
        if (!globals->directoryViews)
            globals->directoryViews = new QList<DirectoryView*>;
        globals->directoryViews->append(m_folderView);
    }

    // The model is made without a parent, so the destructor has to delete it; its fonts are set
    // before the panel is built on it.
    m_catalogModel = new DBModel(nullptr);
    m_catalogModel->itemFont = font();
    m_catalogModel->boldFont = font();
    m_catalogModel->boldFont.setWeight(75);
    m_catalogs = new CatalogsDWidget(m_catalogModel, this);

    m_metaModel = new MetaDataModel(nullptr);
    m_metaBrowser = new BrowseMetaWidget(this);
    m_metaBrowser->setObjectName(tr("Metadata Browser"));
    m_metaBrowser->m_view->setModel(m_metaModel);
    // Must follow setModel: a Qt item view installs a fresh selection model when its model is set,
    // which would replace this one. Both calls need the same model.
    m_metaBrowser->m_view->setSelectionModel(new MetaSelectionModel(m_metaModel, m_metaBrowser->m_view));

    addDWidget(m_catalogs, library, 0, false);
    addWidget(m_metaBrowser, library, 1, false, true);

    if (globals && globals->mainWindow && globals->mainWindow->m_topWindow)
        m_menu = new QTBUberPopupMenu(globals->mainWindow->m_topWindow, this, "vcrmenu");

    // Comes after the panels because it is handed their parts: dbView() and searchWidget() return
    // null until m_catalogs is set.
    m_controller = new ContainerSelectionController(this, dbView(), m_metaBrowser, searchWidget(), m_folderView);

    restorePinned();
    tabBar()->setDiscloseOnClick(true);
}

QueueToolBox::~QueueToolBox()
{
    delete m_menu;
    // Other users of the shared list must not meet a pointer to a view that is about to go.
    if (globals && globals->directoryViews)
        globals->directoryViews->removeAll(m_folderView);
    // The two models have no parent: they go once the panels that show them are gone. The
    // selection controller stays until the base has taken the folder tree down.
    delete m_catalogs;
    delete m_metaBrowser;
    delete m_catalogModel;
    delete m_metaModel;
}

// Null as long as the catalogue panel has not been built, which holds for dbView() too.
CSimpleSearchWidget* QueueToolBox::searchWidget()
{
    return m_catalogs ? m_catalogs->searchWidget() : nullptr;
}

DBView* QueueToolBox::dbView()
{
    return m_catalogs ? m_catalogs->dbView() : nullptr;
}

void QueueToolBox::setCurrentTab(int tab)
{
    setCurrentTabIndex(tab);
}

// A drag of versions is recognised by the class of its mime object, not by a format name; other
// drags take the plain QWidget path and do not open the box.
void QueueToolBox::dragEnterEvent(QDragEnterEvent* event)
{
    if (!qobject_cast<const SelectionMime*>(event->mimeData())) {
        QWidget::dragEnterEvent(event);
        return;
    }
    if (!isDisclosed() && globals) {
        // Opened as a hover with no delay opens it, whatever the hover preference: the base
        // arms its hover flag and opens at once, so it folds again when the pointer leaves.
        const bool allowHover = globals->allowHover;
        // Both preferences belong to the whole program, so they are saved here and put back right
        // after the one enterEvent call that has to see the changed values.
        const int hovertime = globals->hovertime;
        globals->allowHover = true;
        globals->hovertime = 0;
        QEvent enter(QEvent::Enter);
        BToolBox::enterEvent(&enter);
        globals->allowHover = allowHover;
        globals->hovertime = hovertime;
    }
    // Qt sends drag move events to a widget that accepted the enter event, and dragMoveEvent needs
    // them to switch tabs.
    event->accept();
}

void QueueToolBox::dragMoveEvent(QDragMoveEvent* event)
{
    // The tab bar is given the pointer's global screen position, not the event's position within
    // this widget.
    tabBar()->showTabAt(QCursor::pos());
    QWidget::dragMoveEvent(event);
}

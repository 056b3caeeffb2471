#pragma once
// The organize window's left tool box. Tab "Library" holds the catalogue panel (search field
// over the catalogue tree) and the metadata browser, "File System" the folder tree, "Output"
// the batch and print queue panels. A dragged selection of versions opens it and shows the tab
// it passes over.

#include "UI/Kit/BToolBox.h"
#include "UI/Organize/UberPopupMenu.h"

#include <QString>

class BatchQueueDWidget;
class BrowseMetaWidget;
class CatalogsDWidget;
class ContainerSelectionController;
class CSimpleSearchWidget;
class DBModel;
class DBView;
class MacDirectoryView;
class MetaDataModel;
class PrintQueueDWidget;
class QDragEnterEvent;
class QDragMoveEvent;
class UberWindow;

// The tool box's panel menu; it adds nothing to the organize window's menu.
class QTBUberPopupMenu : public UberPopupMenu
{
    Q_OBJECT
public:
    QTBUberPopupMenu(UberWindow* window, QWidget* parent, const char* name);
};

class QueueToolBox : public BToolBox
{
    Q_OBJECT
public:
    // The name reaches only the base: the object name becomes "QueueToolBox". The window flags
    // are not passed on.
    explicit QueueToolBox(QWidget* parent, const char* name = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~QueueToolBox() override;

    // The catalogue panel's search field and catalogue tree.
    CSimpleSearchWidget* searchWidget();
    DBView* dbView();
    // The folder tree of tab "File System".
    MacDirectoryView* folderView() const { return m_folderView; }

    BatchQueueDWidget* batchPanel() const { return m_batchPanel; }
    PrintQueueDWidget* printPanel() const { return m_printPanel; }
    CatalogsDWidget* catalogsPanel() const { return m_catalogs; }
    DBModel* catalogModel() const { return m_catalogModel; }
    MetaDataModel* metaModel() const { return m_metaModel; }
    BrowseMetaWidget* metaBrowser() const { return m_metaBrowser; }
    // Null when no organize window was recorded by the main window at construction.
    QTBUberPopupMenu* panelMenu() const { return m_menu; }
    ContainerSelectionController* selectionController() const { return m_controller; }

    // The condition on the container rows (alias C) of the versions a search text finds; empty
    // for a text without words.
    static QString createSearchQuery(QString text);

public Q_SLOTS:
    void setCurrentTab(int tab);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;

private:
    BatchQueueDWidget* m_batchPanel = nullptr;
    PrintQueueDWidget* m_printPanel = nullptr;
    MacDirectoryView* m_folderView = nullptr;
    DBModel* m_catalogModel = nullptr;
    CatalogsDWidget* m_catalogs = nullptr;
    MetaDataModel* m_metaModel = nullptr;
    BrowseMetaWidget* m_metaBrowser = nullptr;
    QTBUberPopupMenu* m_menu = nullptr;
    ContainerSelectionController* m_controller = nullptr;
};

#pragma once
// Couples the organize window's four ways of choosing what the thumbnail view shows: the
// catalogue tree, the metadata browser, the search field and the folder tree. A change in one
// clears the competing choices in the others, keeps the metadata counts in step, is recorded
// as one undoable "Change Container" step, and gives the thumbnail view a new virtual container
// (or has the window browse a folder of the file system).

#include "Commands/ContainerChangeCommand.h"
#include "Asset/RefinementStrings.h"

#include <QObject>

class BrowseMetaView;
class BrowseMetaWidget;
class CSimpleSearchWidget;
class DBView;
class DirectoryView;

class ContainerSelectionController : public QObject
{
    Q_OBJECT
public:
    ContainerSelectionController(QObject* parent, DBView* tree, BrowseMetaWidget* browser, CSimpleSearchWidget* search,
                                 DirectoryView* folders);
    ~ContainerSelectionController() override;

    // Hands the selected catalogue folders and the recursive switch to the metadata browser.
    void updateMetaView();
    // Builds and shows the thumbnail view's content.
    void updateThumbView();

    // Entries whose version name or indexed metadata value contains any word of the text
    // (words split at spaces). The words are bound values; "%" and "_" in them stay wildcards.
    // No words: an empty condition.
    static RefinementCondition createSearchQuery(const QString& text);

    bool commandsEnabled() const { return m_enabled; }
    // The step opened by the last containerSelectionAboutToChange and not yet pushed.
    ContainerChangeCommand* pendingCommand() const { return m_pending; }

public slots:
    void containerSelectionAboutToChange(QWidget* view);
    void containerSelectionChanged(QWidget* view, bool addSelection);
    void setCommandsEnabled(bool enabled);
    DBView* dbView() { return m_dbView; }
    BrowseMetaView* metaView() { return m_metaView; }
    BrowseMetaWidget* metaWidget() { return m_metaWidget; }
    CSimpleSearchWidget* searchWidget() { return m_searchWidget; }
    DirectoryView* dirView() { return m_dirView; }

private:
    ContainerChangeCommand::ViewState currentState();
    void pushPending();

    DBView* m_dbView;
    BrowseMetaWidget* m_metaWidget;
    BrowseMetaView* m_metaView;
    CSimpleSearchWidget* m_searchWidget;
    DirectoryView* m_dirView;
    bool m_enabled = true;
    // Set while the controller itself clears selections, so the notices this causes are ignored.
    bool m_busy = false;
    ContainerChangeCommand* m_pending = nullptr;
};

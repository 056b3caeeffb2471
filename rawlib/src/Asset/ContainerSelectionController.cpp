/*
 * Turns a selection change in one view into one recorded step. A first notice opens a pending
 * command holding the state of the views; the second clears the competing views, refreshes the
 * metadata counts, adds the state afterwards, pushes the command and rebuilds the thumbnail
 * content. The notices must come in that order: without a pending command the second neither
 * records a step nor rebuilds the thumbnails. Both are ignored while m_busy is set or the
 * controller is disabled.
 */
#include "Asset/ContainerSelectionController.h"

#include "Asset/AssetManager.h"
#include "Commands/Commander.h"
#include "Asset/ContainerAsset.h"
#include "Asset/ContainerViewServices.h"
#include "DbManager/DbManager.h"
#include "Globals/Globals.h"
#include "Asset/NContainerAsset.h"

#include <QStringList>

ContainerSelectionController::ContainerSelectionController(QObject* parent, DBView* tree, BrowseMetaWidget* browser,
                                                           CSimpleSearchWidget* search, DirectoryView* folders)
    : QObject(parent), m_dbView(tree), m_metaWidget(browser),
      m_metaView(browser ? ContainerViewServices::metaViewOf(browser) : nullptr), m_searchWidget(search),
      m_dirView(folders)
{
    ContainerViewServices::link(this, m_dbView, m_metaWidget, m_metaView, m_searchWidget, m_dirView);
}

ContainerSelectionController::~ContainerSelectionController()
{
    // An opened step belongs to the controller until pushPending lets go of it, so one that was
    // never pushed is freed here.
    delete m_pending;
}

ContainerChangeCommand::ViewState ContainerSelectionController::currentState()
{
    ContainerChangeCommand::ViewState state;
    if (m_dbView) {
        state.containers = ContainerViewServices::selectedDbIds(m_dbView);
        state.recursive = ContainerViewServices::isRecursive(m_dbView);
    }
    if (m_metaView)
        state.metaPaths = ContainerViewServices::selectedPaths(m_metaView);
    if (m_metaWidget)
        ContainerViewServices::refinements(m_metaWidget, state.refinements, state.refinementPaths,
                                           state.refinementNames);
    if (m_searchWidget)
        state.search = ContainerViewServices::searchString(m_searchWidget);
    if (m_dirView)
        state.folder = ContainerViewServices::cleanDir(m_dirView);
    return state;
}

void ContainerSelectionController::containerSelectionAboutToChange(QWidget*)
{
    // The clears made by containerSelectionChanged can cause this notice too. Taking it then would
    // replace the pending step with one whose before state is already half cleared.
    if (!m_enabled || m_busy)
        return;
    SelectionList* thumbs = ContainerViewServices::topThumbSelection();
    // Without a thumbnail view the step carries no selection: a list that is gone at once.
    SelectionList none;
    // A step that was opened but never followed by a change is dropped, so the latest before state
    // is the one recorded.
    delete m_pending;
    m_pending = new ContainerChangeCommand(this, thumbs ? *thumbs : none);
    m_pending->setText(tr("Change Container"));
    m_pending->before = currentState();
}

void ContainerSelectionController::containerSelectionChanged(QWidget* view, bool addSelection)
{
    if (m_busy || !m_enabled)
        return;
    auto treeHasSelection = [this] { return m_dbView && ContainerViewServices::hasSelection(m_dbView); };
    using ContainerViewServices::widget;
    bool updateCounts = false;
    m_busy = true;
    // Without a view nothing is cleared, but the counts and the pending step are still brought up
    // to date.
    if (!view) {
        updateCounts = true;
    } else if (view == widget(m_dbView)) {
        // An added selection keeps the metadata choice, so that folders and metadata narrow the
        // content together in updateThumbView.
        if (!addSelection && m_metaView)
            ContainerViewServices::clearSelection(m_metaView);
        if (m_searchWidget)
            ContainerViewServices::clear(m_searchWidget);
        if (m_dirView)
            ContainerViewServices::clearSelection(m_dirView);
        updateCounts = true;
    } else if (view == widget(m_metaView)) {
        // While the browser counts within the selection, a metadata choice narrows the selected
        // folders instead of replacing them, so the tree is spared below.
        const bool counting = m_metaWidget && ContainerViewServices::isCountingSelection(m_metaWidget);
        if (!addSelection) {
            if (!counting && m_dbView)
                ContainerViewServices::clearSelection(m_dbView);
            if (m_searchWidget)
                ContainerViewServices::clear(m_searchWidget);
        }
        // Cleared even for an added selection, because a browsed folder would make updateThumbView
        // ignore the other choices.
        if (m_dirView)
            ContainerViewServices::clearSelection(m_dirView);
        // Reading the flag also resets it, so it is asked once per notice.
        if (ContainerViewServices::takeRefinementChanged(m_metaView)) {
            updateCounts = true;
        } else {
            // The tree is asked after the clearing above; in counting mode it kept its selection,
            // so there can still be folders to count in.
            updateCounts = !addSelection && counting && treeHasSelection();
        }
    } else if (view == widget(m_metaWidget)) {
        updateCounts = true;
    } else if (view == widget(m_searchWidget)) {
        if (!addSelection) {
            if (m_dbView)
                ContainerViewServices::clearSelection(m_dbView);
            if (m_metaView)
                ContainerViewServices::clearSelection(m_metaView);
        }
        if (m_dirView)
            ContainerViewServices::clearSelection(m_dirView);
        updateCounts = !addSelection;
    } else if (view == widget(m_dirView)) {
        // A file-system folder excludes the catalogue choices, so addSelection plays no part in
        // this branch.
        if (m_metaView)
            ContainerViewServices::clearSelection(m_metaView);
        if (m_dbView)
            ContainerViewServices::clearSelection(m_dbView);
        if (m_searchWidget)
            ContainerViewServices::clear(m_searchWidget);
        updateCounts = true;
    }
    m_busy = false;
    if (updateCounts)
        updateMetaView();
    pushPending();
}

void ContainerSelectionController::pushPending()
{
    if (!m_pending)
        return;
    ContainerChangeCommand* command = m_pending;
    // Cleared before the push, so that neither the destructor nor the next opening notice deletes
    // a command that has been handed on.
    m_pending = nullptr;
    // The competing views are cleared by now, so this records the settled state.
    command->after = currentState();
    // A new container starts with an empty thumbnail selection.
    if (SelectionList* working = command->workingList()) {
        // The records are copied first because removeItem changes the list they come from.
        const QList<SelectionRecord> records = working->selectedRecords();
        for (const SelectionRecord& record : records)
            working->removeItem(record);
    }
    command->finalize();
    Commander::instance()->push(command);
    if (DorrinMainWindow* main = globals ? globals->mainWindow : nullptr)
        ContainerViewServices::leaveImageView(main);
    updateThumbView();
}

void ContainerSelectionController::setCommandsEnabled(bool enabled)
{
    // Nothing is replayed: changes made while disabled cleared no view and recorded no step.
    // Enabling therefore refreshes counts and thumbnails from whatever is selected now.
    m_enabled = enabled;
    if (enabled) {
        updateMetaView();
        updateThumbView();
    }
}

void ContainerSelectionController::updateMetaView()
{
    if (m_metaWidget && m_dbView)
        ContainerViewServices::useContainers(m_metaWidget, ContainerViewServices::selectedContainerIds(m_dbView),
                                             ContainerViewServices::isRecursive(m_dbView));
}

void ContainerSelectionController::updateThumbView()
{
    const QString folder = m_dirView ? ContainerViewServices::cleanDir(m_dirView) : QString();
    // A browsed folder wins outright: search, metadata and tree are not consulted.
    if (!folder.isEmpty()) {
        ContainerViewServices::browseFolder(folder);
        return;
    }

    RefinementStrings refinement;
    if (m_metaWidget)
        refinement = ContainerViewServices::refinementString(m_metaWidget);
    if (m_metaView)
        refinement = refinement & ContainerViewServices::refinementString(m_metaView);
    const RefinementCondition search =
        createSearchQuery(m_searchWidget ? ContainerViewServices::text(m_searchWidget) : QString());
    // The search is entered under each mounted catalogue before it is combined with the
    // refinement, which is keyed by catalogue. Blank text skips this and leaves the refinement as
    // it was.
    if (!search.text.isEmpty()) {
        RefinementStrings everywhere;
        for (DbIndex db : DbManager::instance()->mounted())
            everywhere.insert(db, search);
        refinement &= everywhere;
    }

    AssetPtr<NContainerAsset> content(new NContainerAsset);
    // A non-empty list implies that m_dbView is set, which the recursive query below relies on.
    const QList<DbID> selected = m_dbView ? ContainerViewServices::selectedContainerIds(m_dbView) : QList<DbID>();
    if (selected.isEmpty())
        content->initialize(refinement, QList<unsigned long long>());
    else
        content->initialize(refinement, selected, ContainerViewServices::isRecursive(m_dbView));
    ContainerViewServices::showContainer(content);

    // Stacking is offered for one catalogue container shown alone, when it has its record.
    DbID single;
    {
        // The id is copied out so that the content's lock is released before the wait on the
        // container asset.
        QMutexLocker lock(content->lock());
        if (content->isSingleContainer)
            single = content->singleContainer;
    }
    // Every path that finds no usable container leaves this false, and false is still passed on,
    // so stacking does not stay enabled from an earlier content.
    bool stacking = false;
    if (single.isValid()) {
        AssetPtr<ContainerAsset> container(AssetManager::instance()->getAsset(single, "", false));
        if (!container.isNull()) {
            AutoUser user;
            container->waitBlock(user);
            QMutexLocker lock(container->dataLock());
            stacking = container->valid() && container->item.id.isValid();
        }
    }
    if (DorrinMainWindow* main = globals ? globals->mainWindow : nullptr)
        ContainerViewServices::enableStacking(main, stacking);
}

RefinementCondition ContainerSelectionController::createSearchQuery(const QString& text)
{
    // Empty parts are skipped because an empty word would become the pattern "%%", which matches
    // any text.
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return RefinementCondition();
    QStringList browseTests, nameTests;
    QVariantList patterns;
    for (const QString& word : words) {
        browseTests << QStringLiteral("value like ?");
        nameTests << QStringLiteral("name like ?");
        patterns << QVariant(QLatin1Char('%') + word + QLatin1Char('%'));
    }
    RefinementCondition condition;
    // The union collects entries found by metadata value and by version name; metadata marked as
    // removed does not count.
    condition.text = QStringLiteral("C.childID in (select childID from Browse where remove = 0 and (%1) union select id from Version "
                                    "where (%2))")
                         .arg(browseTests.join(QStringLiteral(" or ")), nameTests.join(QStringLiteral(" or ")));
    // The value tests come before the name tests, each with one placeholder per word, so the
    // patterns are bound twice: "red car" gives %red%, %car%, %red%, %car%.
    condition.values = patterns + patterns;
    return condition;
}

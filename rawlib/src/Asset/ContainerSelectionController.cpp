#include "Asset/ContainerSelectionController.h"

#include "Asset/AssetManager.h"
#include "Commands/Commander.h"
#include "Asset/ContainerAsset.h"
#include "UI/Trees/DBModel.h"
#include "DbManager/DbManager.h"
#include "UI/Kit/DorrinMainWindow.h"
#include "Globals/Globals.h"
#include "Asset/NContainerAsset.h"
#include "UI/Organize/ThumbView.h"
#include "UI/Organize/UberWindow.h"
#include "UI/Organize/TopWindowServices.h"

#include <QStringList>

ContainerSelectionController::ContainerSelectionController(QObject* parent, DBView* tree, BrowseMetaWidget* browser,
                                                           CSimpleSearchWidget* search, DirectoryView* folders)
    : QObject(parent), m_dbView(tree), m_metaWidget(browser), m_metaView(browser ? browser->m_view : nullptr),
      m_searchWidget(search), m_dirView(folders)
{
    if (m_dbView)
        m_dbView->controller = this;
    if (m_metaWidget)
        m_metaWidget->m_controller = this;
    if (m_metaView)
        m_metaView->controller = this;
    if (m_searchWidget)
        m_searchWidget->controller = this;
    if (m_dirView)
        m_dirView->selectionController = this;
}

ContainerSelectionController::~ContainerSelectionController()
{
    delete m_pending;
}

UberWindow* ContainerSelectionController::topWindow()
{
    return topOrganizeWindow();
}

ThumbView* ContainerSelectionController::topThumbView()
{
    UberWindow* window = topWindow();
    return window ? window->m_thumbView : nullptr;
}

ContainerChangeCommand::ViewState ContainerSelectionController::currentState()
{
    ContainerChangeCommand::ViewState state;
    if (m_dbView) {
        if (auto* selection = dynamic_cast<DBSelectionModel*>(m_dbView->selectionModel()))
            state.containers = selection->getSelectedDbIDs();
        state.recursive = m_dbView->isRecursive();
    }
    if (m_metaView) {
        if (auto* selection = dynamic_cast<MetaSelectionModel*>(m_metaView->selectionModel()))
            state.metaPaths = selection->selectedPaths();
    }
    if (m_metaWidget) {
        state.refinements = m_metaWidget->m_refinements;
        state.refinementPaths = m_metaWidget->m_refinementPaths;
        state.refinementNames = m_metaWidget->m_refinementNames;
    }
    if (m_searchWidget)
        state.search = m_searchWidget->searchString();
    if (m_dirView)
        state.folder = m_dirView->cleanDir();
    return state;
}

void ContainerSelectionController::containerSelectionAboutToChange(QWidget*)
{
    if (!m_enabled || m_busy)
        return;
    ThumbView* thumbs = topThumbView();
    // Without a thumbnail view the step carries no selection: a list that is gone at once.
    SelectionList none;
    delete m_pending;
    m_pending = new ContainerChangeCommand(this, thumbs ? thumbs->m_selection : none);
    m_pending->setText(tr("Change Container"));
    m_pending->before = currentState();
}

void ContainerSelectionController::containerSelectionChanged(QWidget* view, bool addSelection)
{
    if (m_busy || !m_enabled)
        return;
    auto treeHasSelection = [this] {
        return m_dbView && m_dbView->selectionModel() && m_dbView->selectionModel()->hasSelection();
    };
    bool updateCounts = false;
    m_busy = true;
    if (!view) {
        updateCounts = true;
    } else if (view == m_dbView) {
        if (!addSelection && m_metaView)
            m_metaView->clearSelection();
        if (m_searchWidget)
            m_searchWidget->clear();
        if (m_dirView)
            m_dirView->clearSelection();
        updateCounts = true;
    } else if (view == m_metaView) {
        const bool counting = m_metaWidget && m_metaWidget->isCountingSelection();
        if (!addSelection) {
            if (!counting && m_dbView)
                m_dbView->clearSelection();
            if (m_searchWidget)
                m_searchWidget->clear();
        }
        if (m_dirView)
            m_dirView->clearSelection();
        if (m_metaView->refinementChanged) {
            m_metaView->refinementChanged = false;
            updateCounts = true;
        } else {
            updateCounts = !addSelection && counting && treeHasSelection();
        }
    } else if (view == m_metaWidget) {
        updateCounts = true;
    } else if (view == m_searchWidget) {
        if (!addSelection) {
            if (m_dbView)
                m_dbView->clearSelection();
            if (m_metaView)
                m_metaView->clearSelection();
        }
        if (m_dirView)
            m_dirView->clearSelection();
        updateCounts = !addSelection;
    } else if (view == m_dirView) {
        if (m_metaView)
            m_metaView->clearSelection();
        if (m_dbView)
            m_dbView->clearSelection();
        if (m_searchWidget)
            m_searchWidget->clear();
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
    m_pending = nullptr;
    command->after = currentState();
    // A new container starts with an empty thumbnail selection.
    if (SelectionList* working = command->workingList()) {
        const QList<SelectionRecord> records = working->selectedRecords();
        for (const SelectionRecord& record : records)
            working->removeItem(record);
    }
    command->finalize();
    Commander::instance()->push(command);
    if (DorrinMainWindow* main = globals ? globals->mainWindow : nullptr)
        if (main->viewMode == DorrinMainWindow::ImageViewMode)
            main->restoreLastViewMode();
    updateThumbView();
}

void ContainerSelectionController::setCommandsEnabled(bool enabled)
{
    m_enabled = enabled;
    if (enabled) {
        updateMetaView();
        updateThumbView();
    }
}

void ContainerSelectionController::updateMetaView()
{
    if (m_metaWidget && m_dbView)
        m_metaWidget->useContainers(m_dbView->selectedContainerIds(), m_dbView->isRecursive());
}

void ContainerSelectionController::updateThumbView()
{
    const QString folder = m_dirView ? m_dirView->cleanDir() : QString();
    if (!folder.isEmpty()) {
        if (UberWindow* window = topWindow())
            window->setBrowseDir(folder, true);
        return;
    }

    RefinementStrings refinement;
    if (m_metaWidget)
        refinement = m_metaWidget->refinementString();
    if (m_metaView)
        refinement = refinement & m_metaView->refinementString();
    const RefinementCondition search = createSearchQuery(m_searchWidget ? m_searchWidget->text() : QString());
    if (!search.text.isEmpty()) {
        RefinementStrings everywhere;
        for (DbIndex db : DbManager::instance()->mounted())
            everywhere.insert(db, search);
        refinement &= everywhere;
    }

    AssetPtr<NContainerAsset> content(new NContainerAsset);
    const QList<DbID> selected = m_dbView ? m_dbView->selectedContainerIds() : QList<DbID>();
    if (selected.isEmpty())
        content->initialize(refinement, QList<unsigned long long>());
    else
        content->initialize(refinement, selected, m_dbView->isRecursive());
    if (ThumbView* thumbs = topThumbView())
        thumbs->setContainer(content);

    // Stacking is offered for one catalogue container shown alone, when it has its record.
    DbID single;
    {
        QMutexLocker lock(content->lock());
        if (content->isSingleContainer)
            single = content->singleContainer;
    }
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
        main->enableStacking(stacking);
}

RefinementCondition ContainerSelectionController::createSearchQuery(const QString& text)
{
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
    condition.text = QStringLiteral("C.childID in (select childID from Browse where remove = 0 and (%1) union select id from Version "
                                    "where (%2))")
                         .arg(browseTests.join(QStringLiteral(" or ")), nameTests.join(QStringLiteral(" or ")));
    condition.values = patterns + patterns;
    return condition;
}

// Locking and removing refinements, and the tree model's container that follows them.
#include "UI/Browse/BrowseMetaWidget.h"

#include "UI/Browse/BrowseMetaView.h"
#include "UI/Panels/CSimpleSearchWidget.h"
#include "Asset/ContainerSelectionController.h"
#include "DbManager/DbManager.h"
#include "MetaBrowser/MetaDataModel.h"
#include "UI/Organize/QueueToolBox.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

BrowseMetaWidget::~BrowseMetaWidget() = default;

// The map serves as a set: a path locked by two refinements appears once, and stays when just one
// of them is removed.
QMap<QString, bool> BrowseMetaWidget::pathsInPlay()
{
    QMap<QString, bool> paths;
    for (const QList<QString>& list : qAsConst(m_refinementPaths))
        for (const QString& path : list)
            paths.insert(path, true);
    return paths;
}

// An empty refine means that the view's current selection is locked; otherwise the caller supplies
// the refinement. Its strings, paths, names and row go into four lists at the same index, which
// dropRefinement() relies on.
void BrowseMetaWidget::doRefine(RefinementStrings refine, QList<QString> paths, QList<QString> names)
{
    bool fromView = false;
    if (refine.isEmpty()) {
        refine = m_view->refinementString();
        paths = m_view->pathString();
        fromView = true;
    }
    // Leaving here, before the controller is told of a change, keeps its about-to-change and
    // changed calls in pairs.
    if (refine.isEmpty())
        return;
    // Null until the controller registers itself.
    if (m_controller)
        m_controller->containerSelectionAboutToChange(this);
    if (names.isEmpty())
        names = m_view->refinementDisplayStringList();
    m_refinements << refine;
    m_refinementPaths << paths;
    m_refinementNames << names;

    // Names A, B and C join to "A AND B AND C" when untranslated; value(0) gives an empty string
    // for an empty list.
    QString joined = names.value(0);
    for (int i = 1; i < names.size(); ++i)
        joined += QCoreApplication::translate("QObject", " AND %1").arg(names[i]);
    if (joined.isEmpty())
        joined = QStringLiteral("why?");

    auto* row = new QFrame(m_refinementsFrame);
    m_refinementRows << row;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(joined, row);
    // Ignored lets the label be narrower than its text, so a long refinement does not widen the
    // panel; the tooltip carries the full text.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHorizontalStretch(1);
    policy.setHeightForWidth(label->sizePolicy().hasHeightForWidth());
    label->setSizePolicy(policy);
    label->setToolTip(joined);
    layout->addWidget(label);
    layout->addItem(new QSpacerItem(6, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto* remove = new QPushButton(QStringLiteral("X"), row);
    remove->setToolTip(joined);
    remove->setMaximumSize(20, 20);
    connect(remove, SIGNAL(clicked()), this, SLOT(removeRefine()));
    layout->addWidget(remove);
    m_refinementsFrame->layout()->addWidget(row);

    if (fromView)
        m_view->refinementUpdated(pathsInPlay());
    if (m_controller)
        m_controller->containerSelectionChanged(this, true);
}

// i must be a valid index. Telling the controller and the view is left to the caller.
void BrowseMetaWidget::dropRefinement(int i)
{
    m_refinements.removeAt(i);
    m_refinementPaths.removeAt(i);
    m_refinementNames.removeAt(i);
    QFrame* row = m_refinementRows.takeAt(i);
    row->hide();
    // Deletion waits for the event loop because the row's own button may still be emitting
    // clicked() when this runs.
    row->deleteLater();
}

void BrowseMetaWidget::removeRefine()
{
    // The row is found as the clicked button's parent, so the button must stay its direct child. A
    // call that no button's signal made ends with i = -1 and changes nothing.
    auto* button = qobject_cast<QPushButton*>(sender());
    auto* row = button ? qobject_cast<QFrame*>(button->parent()) : nullptr;
    const int i = row ? m_refinementRows.indexOf(row) : -1;
    if (i < 0)
        return;
    if (m_controller)
        m_controller->containerSelectionAboutToChange(this);
    dropRefinement(i);
    m_view->clearSelection();
    m_view->refinementUpdated(pathsInPlay());
    if (m_controller)
        m_controller->containerSelectionChanged(this, true);
}

void BrowseMetaWidget::countControlChanged(int)
{
    if (!m_containers.isEmpty())
        updateNContainerAsset();
}

void BrowseMetaWidget::updateNContainerAsset()
{
    auto* model = qobject_cast<MetaDataModel*>(m_view ? m_view->model() : nullptr);
    if (!model || model->container().isNull())
        return;
    RefinementStrings refinement;
    for (const RefinementStrings& r : qAsConst(m_refinements))
        refinement &= r;
    const bool linked = isCountingSelection();
    if (linked && m_toolBox) {
        const QString text = m_toolBox->searchWidget() ? m_toolBox->searchWidget()->text() : QString();
        const QString q = m_toolBox->createSearchQuery(text);
        if (!q.isEmpty()) {
            RefinementStrings search;
            // Refinements are kept per database, so the same query is entered for each mounted one
            // before it is combined with the locked ones.
            for (DbIndex db : DbManager::instance()->mounted())
                search.insert(db, RefinementCondition(q));
            refinement &= search;
        }
    }
    // The containers narrow the result only while the count follows the selection; otherwise an
    // empty list is passed, with the locked refinements still applied.
    if (!m_containers.isEmpty() && linked)
        model->container()->initialize(refinement, m_containers, m_recursive);
    else
        model->container()->initialize(refinement, QList<quint64>());
    model->container()->reinitialized();
}

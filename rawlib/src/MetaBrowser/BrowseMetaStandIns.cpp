// Stand-ins until the metadata browser's panel and view arrive: nothing is selected and nothing
// is locked.
#include "BrowseMetaView.h"
#include "BrowseMetaWidget.h"

// A weak definition gives way at link time to an ordinary one of the same function, so the real
// classes can be linked in without duplicate symbols.
#define LMV_WEAK __attribute__((weak))

// The name may be null, as BrowseMetaWidget passes it. QLatin1String then holds no characters and
// the object name stays empty.
LMV_WEAK BrowseMetaView::BrowseMetaView(QWidget* parent, const char* name) : QTreeView(parent)
{
    setObjectName(QLatin1String(name));
}
LMV_WEAK RefinementStrings BrowseMetaView::refinementString() { return RefinementStrings(); }
LMV_WEAK void BrowseMetaView::forceSelection(const QItemSelection&) {}

LMV_WEAK MetaSelectionModel::MetaSelectionModel(QAbstractItemModel* model, BrowseMetaView* v)
    : QItemSelectionModel(model), view(v)
{
}
LMV_WEAK QStringList MetaSelectionModel::selectedPaths() { return QStringList(); }

// The view is created as a child of this widget, so Qt deletes it along with the panel.
LMV_WEAK BrowseMetaWidget::BrowseMetaWidget(QWidget* parent) : QWidget(parent), m_view(new BrowseMetaView(this, nullptr))
{
}
LMV_WEAK RefinementStrings BrowseMetaWidget::refinementString() { return RefinementStrings(); }
LMV_WEAK void BrowseMetaWidget::setRefinements(const QList<RefinementStrings>&, const QList<QList<QString>>&,
                                               const QList<QList<QString>>&)
{
}
LMV_WEAK void BrowseMetaWidget::useContainers(QList<DbID>, bool) {}
LMV_WEAK bool BrowseMetaWidget::isCountingSelection() { return false; }

/*
 * Builds group and tile widgets from model rows and keeps them in two hashes keyed by persistent
 * index, so that an entry still finds its row after others are inserted or removed. Model notices
 * create and drop the widgets; clicks and arrow keys change only the selection model, whose
 * selectionChanged signal then updates the widgets. Subclasses supply the tiles.
 */
#include "ThumbnailCategoryView.h"

#include "ExpandableGroup.h"
#include "PresetGroup.h"
#include "ThumbnailCategoryViewForm.h"
#include "ThumbnailGroup.h"
#include "ThumbnailGroupForm.h"
#include "ThumbnailWidget.h"

#include <QAbstractItemModel>
#include <QItemSelectionModel>
#include <QKeyEvent>

ThumbnailCategoryView::ThumbnailCategoryView(QWidget* parent) : QScrollArea(parent), ui(new Ui_ThumbnailCategoryView)
{
    ui->setupUi(this);
}

// Frees only the form's set of pointers; the widgets it names belong to the view as its
// descendants.
ThumbnailCategoryView::~ThumbnailCategoryView() { delete ui; }

QObject* ThumbnailCategoryView::objectAt(const QModelIndex& index)
{
    const QVariant value = index.data(Qt::UserRole + 1);
    return value.isValid() ? value.value<QObject*>() : nullptr;
}

ExpandableGroup* ThumbnailCategoryView::groupObjectAt(const QModelIndex& index)
{
    // A row without an object, or with one of another type, gives null, which callers have to
    // check.
    return qobject_cast<ExpandableGroup*>(objectAt(index));
}

void ThumbnailCategoryView::setModel(QAbstractItemModel* model)
{
    m_model = model;
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft) { updateThumbnailWidget(topLeft); });
    // Widgets are cleared before the reset, while the persistent keys are still valid; the reset
    // invalidates them.
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, &ThumbnailCategoryView::clearWidgets);
    connect(model, &QAbstractItemModel::modelReset, this, &ThumbnailCategoryView::recreateWidgets);
    // Every row of a range: a model that removes all its groups in one notice leaves no widget behind.
    connect(model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex& parent, int first, int last) {
        for (int row = first; row <= last; ++row)
            createWidget(parent, row);
    });
    // Connected to the notice before the removal, because removeWidget() needs the rows still in
    // the model to build the indexes it looks up.
    connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex& parent, int first, int last) {
                for (int row = last; row >= first; --row)
                    removeWidget(parent, row);
            });
    // A selection model is tied to its model, so a new one is made for each binding. Deleting the
    // old one drops its connections, hence the setup call afterwards.
    delete m_selectionModel;
    m_selectionModel = new QItemSelectionModel(model, this);
    setupSelectionModelConnections();
}

void ThumbnailCategoryView::clearWidgets()
{
    // Deferred deletion lets a widget finish its own event handler if that is what led to the
    // reset.
    for (ThumbnailWidget* tile : qAsConst(m_tiles))
        tile->deleteLater();
    for (ThumbnailGroup* group : qAsConst(m_groups))
        group->deleteLater();
    m_tiles.clear();
    m_groups.clear();
}

void ThumbnailCategoryView::recreateWidgets()
{
    // Clears nothing itself: clearWidgets() must have run before, or the old groups would stay in
    // the layout beside the new ones.
    for (int i = 0; i < m_model->rowCount(); ++i)
        createGroupWidget(m_model->index(i, 0));
}

void ThumbnailCategoryView::createWidget(const QModelIndex& parent, int first)
{
    const QModelIndex index = m_model->index(first, 0, parent);
    if (!parent.isValid())
        createGroupWidget(index);
    else
        createThumbnailWidget(index);
}

void ThumbnailCategoryView::createGroupWidget(QModelIndex index)
{
    if (!index.isValid())
        return;
    ExpandableGroup* groupObject = groupObjectAt(index);
    // A row without a group object gets no widget, and its children get no tiles from here.
    if (!groupObject)
        return;
    auto* widget = new ThumbnailGroup(ui->contentsFrame);
    widget->setTitle(groupObject->name(QString()));
    widget->setStyleSheet(QStringLiteral("font-size: 11px; padding-top: 2px;"));
    if (auto* presetGroup = qobject_cast<PresetGroup*>(groupObject)) {
        widget->setIsCategoryItem(presetGroup->isCategoryGroup());
        connect(widget, &ThumbnailGroup::requestCategoryPreset, this, &ThumbnailCategoryView::requestCategoryPreset);
    }
    // Expansion goes round through the group object: a press on the widget asks the object, and
    // the object's statusChanged sets the widget. ThumbnailGroup::setExpanded() emits no
    // expandedChanged, so the circle ends there. The state at creation has to be applied by hand.
    connect(groupObject, &ExpandableGroup::statusChanged, widget, &ThumbnailGroup::setExpanded);
    connect(widget, &ThumbnailGroup::expandedChanged, groupObject, &ExpandableGroup::setExpanded);
    widget->setExpanded(groupObject->isExpanded());
    // The persistent index follows the row when groups before it come or go; a plain QModelIndex
    // could point to another group by the time of the click.
    const QPersistentModelIndex row(index);
    connect(widget, &ThumbnailGroup::selected, m_selectionModel, [this, row]() {
        m_selectionModel->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Current);
    });
    // Skipped rows can leave the layout shorter than the row number: row 3 with two widgets
    // present is inserted at 2.
    ui->verticalLayout_2->insertWidget(qMin(index.row(), ui->verticalLayout_2->count()), widget);
    // Registered before its tiles are made, so that createThumbnailWidget() can look the group up.
    m_groups.insert(row, widget);
    for (int i = 0; i < m_model->rowCount(index); ++i)
        createThumbnailWidget(m_model->index(i, 0, index));
}

void ThumbnailCategoryView::removeWidget(const QModelIndex& parent, int first)
{
    const QModelIndex index = m_model->index(first, 0, parent);
    if (!index.isValid())
        return;
    if (!parent.isValid()) {
        ThumbnailGroup* widget = m_groups.take(QPersistentModelIndex(index));
        if (!widget)
            return;
        // Only the hash entries are dropped here; tiles placed in the group's grid are its
        // descendants and are destroyed with it.
        for (auto it = m_tiles.begin(); it != m_tiles.end();) {
            if (it.key().parent() == index)
                it = m_tiles.erase(it);
            else
                ++it;
        }
        widget->deleteLater();
        return;
    }
    // Deleted at once, not later: a destroyed widget leaves its layout immediately, so
    // reposition() below packs only the remaining tiles.
    if (ThumbnailWidget* tile = m_tiles.take(QPersistentModelIndex(index)))
        delete tile;
    // The tile has already left m_tiles, so the selectionChanged caused here cannot reach the
    // deleted widget.
    if (m_selectionModel && m_selectionModel->currentIndex() == index)
        m_selectionModel->select(index, QItemSelectionModel::Deselect);
    if (ThumbnailGroup* group = m_groups.value(QPersistentModelIndex(parent)))
        group->reposition();
}

void ThumbnailCategoryView::setupSelectionModelConnections()
{
    connect(m_selectionModel, &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected, const QItemSelection& deselected) {
                for (auto it = m_groups.constBegin(); it != m_groups.constEnd(); ++it) {
                    if (selected.contains(it.key())) {
                        it.value()->select();
                        // Scrolls to the group's top left corner only. Its position is relative to
                        // contentsFrame, which starts at the origin of the scrolled widget.
                        ensureVisible(it.value()->x(), it.value()->y(), 20, 20);
                    }
                    if (deselected.contains(it.key()))
                        it.value()->deselect();
                }
                for (auto it = m_tiles.constBegin(); it != m_tiles.constEnd(); ++it) {
                    if (selected.contains(it.key())) {
                        it.value()->select();
                        // A tile in a collapsed group is hidden, so the group is opened before
                        // scrolling to the tile.
                        if (ExpandableGroup* group = groupObjectAt(it.key().parent()))
                            group->expand();
                        ensureWidgetVisible(it.value(), 50, 50);
                    }
                    if (deselected.contains(it.key()))
                        it.value()->deselect();
                }
            });
}

void ThumbnailCategoryView::makeCurrent(const QModelIndex& index)
{
    // Invalid indexes are ignored. The key handling relies on this: a step past the last group
    // yields an invalid index and leaves the selection alone.
    if (index.isValid())
        m_selectionModel->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Current);
}

void ThumbnailCategoryView::keyPressEvent(QKeyEvent* event)
{
    // Accepted even when the key does nothing, and the base class is not called, so arrows neither
    // scroll the area nor reach the parent.
    event->accept();
    if (!m_selectionModel || !m_model)
        return;
    const QModelIndex current = m_selectionModel->currentIndex();
    if (!current.isValid())
        return;
    const int key = event->key();
    // No parent means that a group is current; otherwise a tile is.
    if (!current.parent().isValid()) {
        const int g = current.row();
        ExpandableGroup* group = groupObjectAt(current);
        const bool expanded = group && group->isExpanded();
        switch (key) {
        case Qt::Key_Left:
            if (group)
                group->collapse();
            break;
        case Qt::Key_Right:
            // The first press opens a collapsed group, the next one enters it at its first tile.
            if (!expanded) {
                if (group)
                    group->expand();
            } else {
                makeCurrent(m_model->index(0, 0, current));
            }
            break;
        case Qt::Key_Down:
            makeCurrent(expanded ? m_model->index(0, 0, current) : m_model->index(g + 1, 0));
            break;
        case Qt::Key_Up: {
            if (g == 0)
                break;
            const QModelIndex previous = m_model->index(g - 1, 0);
            ExpandableGroup* previousGroup = groupObjectAt(previous);
            // Going up enters an open group at its last tile, the mirror of going down into its
            // first.
            if (previousGroup && previousGroup->isExpanded())
                makeCurrent(m_model->index(m_model->rowCount(previous) - 1, 0, previous));
            else
                makeCurrent(previous);
            break;
        }
        default:
            break;
        }
        return;
    }
    // Tiles lie in two columns, so Left and Right step by one in reading order while Up and Down
    // step by two. Leaving the first row upwards, from tile 0 or 1, leads to the group itself.
    const QModelIndex groupIndex = current.parent();
    const int r = current.row();
    const int n = m_model->rowCount(groupIndex);
    const QModelIndex nextGroup = m_model->index(groupIndex.row() + 1, 0);
    switch (key) {
    case Qt::Key_Left:
        makeCurrent(r > 0 ? m_model->index(r - 1, 0, groupIndex) : groupIndex);
        break;
    case Qt::Key_Right:
        makeCurrent(r < n - 1 ? m_model->index(r + 1, 0, groupIndex) : nextGroup);
        break;
    case Qt::Key_Up:
        makeCurrent(r >= 2 ? m_model->index(r - 2, 0, groupIndex) : groupIndex);
        break;
    case Qt::Key_Down:
        // The last row leads to the next group. With n = 4, tiles 2 and 3 leave and tile 1 goes to
        // 3. With n = 5 only tile 4 leaves; tile 3 has nothing below it and goes to the lone tile
        // 4 instead of skipping it.
        if (r == n - 1 || (n % 2 == 0 && r == n - 2))
            makeCurrent(nextGroup);
        else if (n % 2 == 1 && r == n - 2)
            makeCurrent(m_model->index(r + 1, 0, groupIndex));
        else
            makeCurrent(m_model->index(r + 2, 0, groupIndex));
        break;
    default:
        break;
    }
}

void ThumbnailCategoryView::showEvent(QShowEvent* event)
{
    QScrollArea::showEvent(event);
    emit shown();
}

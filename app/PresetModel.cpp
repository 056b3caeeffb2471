/*
 * Keeps a tree of catalogue items parallel to the groups' own preset lists and answers the view
 * from it. m_groups and the children of m_root share one order, and the rows below a group follow
 * that group's presets(), so a change on one side has to be followed on the other. A drop goes
 * through dropMimeData() and movePreset(). Thumbnails begin with startThumbnailsProcessing(): the
 * processor gets the jobs for the open groups from imageLoaded(), groupStatusChanged() adds a
 * group when it is opened, and results come back through setThumbnailAsync(), matched by preset
 * name.
 */
#include "PresetModel.h"

#include "CategoryBroadcaster.h"
#include "Environment.h"
#include "PresetGroup.h"
#include "PresetGroupItem.h"
#include "PresetItem.h"
#include "PresetNameCollisionDialog.h"
#include "PresetRootItem.h"
#include "QLMVParams.h"
#include "SanitizerHandoff.h"

#include <QBrush>
#include <QColor>
#include <QMimeData>

#include <algorithm>
#include <memory>

const char* const PresetModel::kMimeType = "LMVPresetModel";
const char* const PresetModel::kHighlightColor = "#F95A00";

namespace {

const QBrush& highlightBrush()
{
    // A function-local static is built on first use, not during program start-up.
    static const QBrush brush{QColor(QLatin1String(PresetModel::kHighlightColor))};
    return brush;
}

// The internal pointer of this model's indexes is the tree item. An invalid index gives null, so
// callers test isValid() first.
PresetCatalogItem* itemOf(const QModelIndex& index)
{
    return static_cast<PresetCatalogItem*>(index.internalPointer());
}

}  // namespace

PresetModel::PresetModel(QObject* parent) : QAbstractItemModel(parent), m_root(new PresetRootItem)
{
    // Registered by name so that queued connections can carry these types as arguments.
    qRegisterMetaType<Preset*>("Preset*");
    qRegisterMetaType<PresetGroup*>("PresetGroup*");
    qRegisterMetaType<PresetItem>("PresetItem");
    qRegisterMetaType<QSharedPointer<Preset>>("QSharedPointer<Preset>");
    // Later code uses m_processor without a null test, so one has to exist before the first group
    // arrives.
    setupThumbnailProcessor(nullptr);
    connect(CategoryBroadcaster::instance(), &CategoryBroadcaster::currentPresetsChanged, this,
            &PresetModel::currentPresetsChanged);
}

PresetModel::~PresetModel()
{
    // Stopped before the tree goes: the processor's signals lead to slots that walk m_root, and
    // they stay connected until the QObject base is destroyed.
    if (m_processor)
        m_processor->stop(true);
    delete m_root;
}

// ---- tree -------------------------------------------------------------------------------------

QModelIndex PresetModel::index(int row, int column, const QModelIndex& parent) const
{
    if (!hasIndex(row, column, parent))
        return QModelIndex();
    // An invalid parent stands for the hidden root, so its children, the groups, become the
    // top-level rows.
    const PresetCatalogItem* parentItem = parent.isValid() ? itemOf(parent) : m_root;
    PresetCatalogItem* child = parentItem->child(row);
    return child ? createIndex(row, column, child) : QModelIndex();
}

QModelIndex PresetModel::parent(const QModelIndex& index) const
{
    if (!index.isValid())
        return QModelIndex();
    PresetCatalogItem* parentItem = itemOf(index)->parentItem();
    // Counterpart of index(): a group's parent is reported as invalid, and the root itself never
    // gets an index.
    if (!parentItem || parentItem == m_root)
        return QModelIndex();
    return createIndex(parentItem->row(), 0, parentItem);
}

int PresetModel::rowCount(const QModelIndex& parent) const
{
    // By Qt's convention children hang below column 0 alone.
    if (parent.column() > 0)
        return 0;
    return (parent.isValid() ? itemOf(parent) : m_root)->childCount();
}

int PresetModel::columnCount(const QModelIndex&) const
{
    return 1;
}

bool PresetModel::highlighted(const PresetCatalogItem* item) const
{
    // Without the AI engine no row is marked, whatever presets were last reported.
    if (!Environment::aiEngine())
        return false;
    // The preset is tested for null first, because two null pointers would compare equal and mark
    // an empty row.
    if (auto* p = dynamic_cast<const PresetItem*>(item))
        return p->preset() && p->preset() == m_currentPreset && p->preset() == m_aiPickedPreset;
    // A category group is marked while the current preset is the picked one. Both pointers start
    // out null and equal, hence the separate test of m_currentPreset.
    if (auto* g = dynamic_cast<const PresetGroupItem*>(item))
        return g->group() && g->group()->isCategoryGroup() && m_currentPreset && m_currentPreset == m_aiPickedPreset;
    return false;
}

QVariant PresetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    PresetCatalogItem* item = itemOf(index);
    switch (role) {
    case Qt::DisplayRole:
        return item->displayData();
    case Qt::DecorationRole:
        return item->icon();
    case Qt::ToolTipRole:
        return item->toolTipData();
    case Qt::ForegroundRole:
        return highlighted(item) ? QVariant(highlightBrush()) : QVariant();
    case Qt::UserRole:
        // The pointer is stored as void*, so a reader has to cast it back to PresetCatalogItem*
        // and not to a derived class.
        return QVariant::fromValue(static_cast<void*>(item));
    case Qt::UserRole + 1:
        // Preset rows answer with a Preset*, group rows with a PresetGroup*. Both are raw
        // pointers, so holding the variant does not keep the preset alive.
        if (auto* p = dynamic_cast<PresetItem*>(item))
            return QVariant::fromValue(p->preset().data());
        if (auto* g = dynamic_cast<PresetGroupItem*>(item))
            return QVariant::fromValue(g->group());
        return QVariant();
    case Qt::UserRole + 2:
        return highlighted(item) ? QVariant(true) : QVariant();
    default:
        return QVariant();
    }
}

bool PresetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // The item itself decides whether it can be renamed; when it refuses, no dataChanged is sent.
    if (role != Qt::EditRole || !index.isValid() || !itemOf(index)->setDisplayData(value))
        return false;
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags PresetModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? itemOf(index)->flags() : Qt::NoItemFlags;
}

// ---- drag and drop ----------------------------------------------------------------------------

QStringList PresetModel::mimeTypes() const
{
    return {QLatin1String(kMimeType)};
}

QMimeData* PresetModel::mimeData(const QModelIndexList& indexes) const
{
    auto* data = new QMimeData;
    // Just the first index is carried, as the decimal text of its item's address: an item at
    // 0x1000 is written as "4096", which dropMimeData() turns back into the number.
    if (!indexes.isEmpty() && indexes.first().isValid())
        data->setData(QLatin1String(kMimeType), QByteArray::number(quintptr(itemOf(indexes.first()))));
    return data;
}

bool PresetModel::canDropMimeData(const QMimeData* data, Qt::DropAction action, int, int, const QModelIndex&) const
{
    // The position is not looked at here; dropMimeData() checks the target row itself.
    return data && data->hasFormat(QLatin1String(kMimeType)) && action == Qt::MoveAction;
}

// The address is compared with the rows and not dereferenced, so a number that matches no row
// gives null. The search covers the second level alone, so a group's address gives null too.
PresetCatalogItem* PresetModel::presetItemAt(quintptr address) const
{
    if (!address)
        return nullptr;
    for (int g = 0; g < m_root->childCount(); ++g) {
        PresetCatalogItem* groupItem = m_root->child(g);
        for (int p = 0; p < groupItem->childCount(); ++p)
            if (quintptr(groupItem->child(p)) == address)
                return groupItem->child(p);
    }
    return nullptr;
}

bool PresetModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                               const QModelIndex& parent)
{
    if (!canDropMimeData(data, action, row, column, parent) || !parent.isValid())
        return false;
    // The payload names an item by its address: only an item found in this tree is used.
    bool ok = false;
    const quintptr address = data->data(QLatin1String(kMimeType)).toULongLong(&ok);
    // A payload that is not a number, or that names no preset row, leaves dragged null and ends in
    // the return below.
    auto* dragged = dynamic_cast<PresetItem*>(ok ? presetItemAt(address) : nullptr);
    auto* sourceItem = dragged ? dynamic_cast<PresetGroupItem*>(dragged->parentItem()) : nullptr;
    auto* targetItem = dynamic_cast<PresetGroupItem*>(itemOf(parent));
    if (!sourceItem || !targetItem || !dragged->preset())
        return false;
    PresetGroup* source = sourceItem->group();
    PresetGroup* target = targetItem->group();
    const QSharedPointer<Preset> preset = dragged->preset();
    // A drop inside the preset's own group is refused, so dragging does not reorder a group. The
    // comparison uses the groups' operator==, not their addresses.
    if (!source || !target || *source == *target)
        return false;

    const QSharedPointer<Preset> existing = target->preset(preset->name());
    if (existing) {
        // Persistent indexes follow their rows through inserts and removals made while the dialog
        // is open, and turn invalid when the row is removed or the model is reset.
        const QPersistentModelIndex draggedRow(createIndex(dragged->row(), 0, dragged));
        const QPersistentModelIndex targetRow(parent);
        int answer = 0;
        QString newName;
        {
            // The inner scope destroys the dialog before the checks below; its result and name are
            // copied out first.
            PresetNameCollisionDialog dialog(preset, target, nullptr);
            dialog.exec();
            answer = dialog.result();
            newName = dialog.newName();
        }
        // The dialog ran an event loop: go on only when both rows and groups are still there.
        if (answer == 0 || !draggedRow.isValid() || !targetRow.isValid() || itemOf(draggedRow) != dragged ||
            itemOf(targetRow) != targetItem || dragged->parentItem() != sourceItem || sourceItem->group() != source ||
            targetItem->group() != target || !target->presets().contains(existing))
            return false;
        // Overwriting keeps the existing Preset object and its row and gives it the dragged
        // values. The dragged preset then leaves its group with no target to go to.
        if (answer == 1) {
            // The group pointer is put back after copyValues(), so the overwritten preset goes on
            // pointing at the target group and indexFor() can find it.
            const QPointer<PresetGroup> keep = existing->group;
            existing->copyValues(preset);
            existing->group = keep;
            movePreset(dragged, source, nullptr, -1);
            // copyValues and takePreset are silent: the change makes the storage write both groups.
            emit existing->changed();
            const QModelIndex overwritten = indexFor(existing);
            if (overwritten.isValid())
                emit dataChanged(overwritten, overwritten);
            return true;
        }
        // Answer 2: the new name is set before the move, so the target receives the preset under a
        // name it does not hold yet.
        preset->setName(newName, QStringLiteral("user"));
    }
    movePreset(dragged, source, target, row);
    return true;
}

// Takes the dragged row out of its group; with a target, inserts the preset there, whose
// presetAdded brings the new row.
void PresetModel::movePreset(PresetCatalogItem* item, PresetGroup* source, PresetGroup* target, int row)
{
    // This class does not override removeRows(), and the base version removes nothing, so the
    // source row has to be taken out here. The shared pointer is copied first because it keeps the
    // preset alive once the item and the source group have let go of it.
    PresetCatalogItem* groupItem = item->parentItem();
    const QSharedPointer<Preset> preset = static_cast<PresetItem*>(item)->preset();
    const int from = item->row();
    beginRemoveRows(createIndex(groupItem->row(), 0, groupItem), from, from);
    // deleteChild() detaches the item without freeing it; the delete follows after
    // endRemoveRows(). Tree and group list both change before the views are told, so indexFor()
    // finds them in agreement.
    groupItem->deleteChild(item);
    source->takePreset(preset);
    endRemoveRows();
    delete item;
    if (target)
        target->insertPreset(preset, row);
}

// ---- groups and presets -----------------------------------------------------------------------

void PresetModel::connectGroup(PresetGroup* group)
{
    // One connection of each, however often the group comes back.
    disconnect(group, nullptr, this, nullptr);
    connect(group, &PresetGroup::presetAdded, this, &PresetModel::presetAdded);
    // With this as the context object, the lambda's connection is also cut by the disconnect()
    // calls here and in removeGroup().
    connect(group, &ExpandableGroup::statusChanged, this,
            [this, group](bool expanded) { groupStatusChanged(group, expanded); });
}

PresetGroupItem* PresetModel::makeGroupItem(PresetGroup* group) const
{
    auto* item = new PresetGroupItem(group);
    // Rows are made in the order of presets(), which indexFor() relies on when it takes a row
    // number from that list.
    for (const QSharedPointer<Preset>& p : group->presets())
        item->appendChild(new PresetItem(p));
    return item;
}

void PresetModel::setPresetGroups(QList<PresetGroup*> groups)
{
    // Null entries go first: the loops over m_groups dereference every element without a test.
    groups.removeAll(nullptr);
    beginResetModel();
    m_groups = groups;
    PresetRootItem* old = m_root;
    m_root = new PresetRootItem;
    for (PresetGroup* g : m_groups) {
        connectGroup(g);
        m_root->appendChild(makeGroupItem(g));
    }
    endResetModel();
    // Freed after the reset has ended, when the views have dropped the indexes that point into the
    // old tree.
    delete old;
}

void PresetModel::appendPresetGroup(PresetGroup* group)
{
    insertPresetGroup(group, m_root->childCount());
}

void PresetModel::prependPresetGroup(PresetGroup* group)
{
    insertPresetGroup(group, 0);
}

void PresetModel::insertPresetGroup(PresetGroup* group, int row)
{
    if (!group)
        return;
    // Out-of-range rows are pulled to the nearest end: with three groups, 7 becomes 3 and -1
    // becomes 0.
    row = std::clamp(row, 0, int(m_groups.size()));
    beginInsertRows(QModelIndex(), row, row);
    m_groups.insert(row, group);
    m_root->insertChild(row, makeGroupItem(group));
    connectGroup(group);
    endInsertRows();
}

// The group must still exist when this is called, since its connections are cut at the end.
void PresetModel::removeGroup(PresetGroup* group)
{
    const int row = m_groups.indexOf(group);
    if (row < 0 || !group)
        return;
    PresetCatalogItem* item = m_root->findChild(static_cast<void*>(group), false);
    beginRemoveRows(QModelIndex(), row, row);
    m_groups.removeAt(row);
    m_root->deleteChild(item);
    endRemoveRows();
    delete item;
    // Forgetting the group lets its thumbnails be queued again if it is added back and opened.
    m_queuedGroups.remove(group);
    disconnect(group, nullptr, this, nullptr);
}

QList<PresetGroup*> PresetModel::openPresetGroups() const
{
    QList<PresetGroup*> open;
    for (PresetGroup* g : m_groups)
        if (g->isExpanded())
            open.append(g);
    return open;
}

QModelIndex PresetModel::findGroup(const QString& name) const
{
    for (int row = 0; row < m_groups.size(); ++row)
        if (m_groups[row]->name() == name)
            return index(row, 0);
    return QModelIndex();
}

PresetGroupItem* PresetModel::groupItemFor(PresetGroup* group) const
{
    return group ? static_cast<PresetGroupItem*>(m_root->findChild(static_cast<void*>(group), false)) : nullptr;
}

// Has to run as a slot of the group's signal: the group is taken from sender(), and a plain call,
// which has no sender, does nothing.
void PresetModel::presetAdded(QSharedPointer<Preset> preset)
{
    auto* group = qobject_cast<PresetGroup*>(sender());
    PresetGroupItem* groupItem = groupItemFor(group);
    if (!groupItem || !preset)
        return;
    // The group already lists the preset, so its position there is the new row. The row is capped
    // at the current child count, as an insertion may not leave a gap: with two rows, both 5 and
    // -1 give 2.
    int row = group->indexOf(preset);
    row = row < 0 ? groupItem->childCount() : std::min(row, groupItem->childCount());
    beginInsertRows(createIndex(groupItem->row(), 0, groupItem), row, row);
    groupItem->insertChild(row, new PresetItem(preset));
    endInsertRows();
    // Comes after endInsertRows(), because setting the placeholder thumbnail looks up the new row
    // through indexFor().
    enqueuePresetForProcessing(preset);
}

QModelIndex PresetModel::indexFor(QSharedPointer<Preset> preset) const
{
    // The preset's group pointer is null once the group is gone, and m_groups holds no null, so
    // such a preset gets an invalid index.
    if (!preset || !m_groups.contains(preset->group.data()))
        return QModelIndex();
    const int row = preset->group->presets().indexOf(preset);
    PresetCatalogItem* item = m_root->findChild(static_cast<void*>(preset.data()), true);
    if (row < 0 || !item)
        return QModelIndex();
    return createIndex(row, 0, item);
}

// Removes the row and leaves the group's list alone. The group must still list the preset at this
// point; if it was taken out earlier, the call returns and the row stays.
void PresetModel::removePreset(QSharedPointer<Preset> preset)
{
    if (!preset || !m_groups.contains(preset->group.data()) || !preset->group->presets().contains(preset))
        return;
    PresetGroupItem* groupItem = groupItemFor(preset->group.data());
    PresetCatalogItem* item = groupItem ? groupItem->findChild(static_cast<void*>(preset.data()), false) : nullptr;
    if (!item)
        return;
    const int row = item->row();
    beginRemoveRows(createIndex(groupItem->row(), 0, groupItem), row, row);
    groupItem->deleteChild(item);
    endRemoveRows();
    delete item;
}

QList<QSharedPointer<Preset>> findPresetRecursive(PresetCatalogItem* item, const QString& name)
{
    QList<QSharedPointer<Preset>> found;
    if (!item)
        return found;
    // A preset row is a leaf, so the search ends there. Group names are not compared.
    if (auto* p = dynamic_cast<PresetItem*>(item)) {
        if (p->preset() && p->preset()->name() == name)
            found.append(p->preset());
        return found;
    }
    for (int i = 0; i < item->childCount(); ++i)
        found += findPresetRecursive(item->child(i), name);
    return found;
}

QList<QSharedPointer<Preset>> PresetModel::findPreset(const QString& name) const
{
    return findPresetRecursive(m_root, name);
}

void PresetModel::setFavorite(const QModelIndex& index, bool favorite)
{
    auto* item = dynamic_cast<PresetItem*>(index.isValid() ? itemOf(index) : nullptr);
    // Group rows are ignored, and an unchanged state sends no signal.
    if (!item || item->isFavorite() == favorite)
        return;
    item->setFavorite(favorite);
    emit dataChanged(index, index);
}

// ---- thumbnails -------------------------------------------------------------------------------

void PresetModel::setThumbnailForPreset(QSharedPointer<Preset> preset, const QImage& thumbnail, bool loadingIndicator)
{
    const QModelIndex index = indexFor(preset);
    if (!index.isValid())
        return;
    // The static cast holds because indexFor() looks the item up by its Preset pointer, which
    // belongs to a preset row.
    auto* item = static_cast<PresetItem*>(itemOf(index));
    item->setThumbnail(thumbnail);
    item->setLoadingIndicator(loadingIndicator);
    emit dataChanged(index, index);
}

void PresetModel::setupThumbnailProcessor(QLMVPlatform* platform)
{
    m_processor = ThumbnailProcessor::makeThumbnailProcessor(platform);
    connect(m_processor.data(), &ThumbnailProcessor::setThumbnailAsync, this, &PresetModel::setThumbnailAsync);
    // Direct: the processor enqueues the list the slot returns.
    connect(m_processor.data(), &ThumbnailProcessor::imageLoaded, this, &PresetModel::imageLoaded,
            Qt::DirectConnection);
}

QList<ThumbnailInfo> PresetModel::computePresetsToApply(const QList<PresetGroup*>& groups) const
{
    QList<ThumbnailInfo> jobs;
    for (PresetGroup* g : groups)
        for (const QSharedPointer<Preset>& p : g->presets())
            jobs.append({QVariant(p->name()), QSharedPointer<QLMVParams>(new QLMVParams(p->params(0)))});
    return jobs;
}

void PresetModel::enqueuePresetForProcessing(QSharedPointer<Preset> preset)
{
    if (!preset)
        return;
    // The uncorrected image with a loading indicator stands in until the rendered thumbnail
    // arrives.
    setThumbnailForPreset(preset, m_processor->originalThumbnail(), true);
    m_processor->enqueue({{QVariant(preset->name()), QSharedPointer<QLMVParams>(new QLMVParams(preset->params(0)))}});
}

void PresetModel::clearThumbnails()
{
    for (PresetGroup* g : m_groups)
        for (const QSharedPointer<Preset>& p : g->presets())
            setThumbnailForPreset(p, QImage(), true);
}

void PresetModel::startThumbnailsProcessing(const QString& filePath, QLMVPlatform* platform)
{
    // The order matters: old thumbnails and the record of queued groups belong to the previous
    // image, and the new processor has to be connected before start(), or its signals would find
    // no receiver.
    clearThumbnails();
    m_queuedGroups.clear();
    setupThumbnailProcessor(platform);
    m_processor->start(filePath);
}

QList<ThumbnailInfo> PresetModel::imageLoaded()
{
    // Closed groups are left for groupStatusChanged(). With ten groups of 12 presets and two of
    // them open, this gives 24 jobs instead of 120.
    const QList<PresetGroup*> open = openPresetGroups();
    const QImage uncorrected = m_processor->originalThumbnail();
    for (PresetGroup* g : open)
        for (const QSharedPointer<Preset>& p : g->presets())
            setThumbnailForPreset(p, uncorrected, true);
    return computePresetsToApply(open);
}

void PresetModel::groupStatusChanged(PresetGroup* group, bool open)
{
    // Collapsing queues nothing, and a group queued here is not queued by this slot again until
    // the next image clears the set.
    if (!open || !group || m_queuedGroups.contains(group))
        return;
    const QImage uncorrected = m_processor->originalThumbnail();
    for (const QSharedPointer<Preset>& p : group->presets())
        setThumbnailForPreset(p, uncorrected, true);
    m_processor->enqueue(computePresetsToApply({group}));
    m_queuedGroups.insert(group);
}

void PresetModel::setThumbnailAsync(QVariant uid, QImage thumbnail, QString filePath, bool loadingIndicator)
{
    handoff::acquire(ThumbnailProcessor::thumbnailHandoff());
    // A result for an image that has since been replaced carries another path and is dropped.
    if (filePath != m_processor->thumbnailFilePath())
        return;
    for (const QSharedPointer<Preset>& p : findPresetRecursive(m_root, uid.toString()))
        setThumbnailForPreset(p, thumbnail, loadingIndicator);
}

// ---- scene category ---------------------------------------------------------------------------

void PresetModel::currentPresetsChanged(QSharedPointer<Preset> current, QSharedPointer<Preset> aiPicked)
{
    // Stored before the signal below, because the views then ask data() again and highlighted()
    // compares these two.
    m_currentPreset = current;
    m_aiPickedPreset = aiPicked;
    if (!aiPicked)
        return;
    const int row = m_groups.indexOf(aiPicked->group.data());
    PresetCatalogItem* item = row < 0 ? nullptr : m_root->findChild(static_cast<void*>(aiPicked->group.data()), true);
    if (!item)
        return;
    const QModelIndex index = createIndex(row, 0, item);
    emit dataChanged(index, index, {Qt::ForegroundRole});
}

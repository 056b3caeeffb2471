/*
 * Presents look groups as a two-level item tree, groups at the top and their looks below, and
 * fills in previews as they are rendered. Top row i stands for m_groups[i], and child rows follow
 * the order of the group's looks(); lookAdded and lookRemoved keep the two in step. Opening a
 * group shows placeholders and queues one job per look, and results return through
 * setThumbnailAsync, which finds rows by GUID. Images and flags live in the Look objects and items
 * hold only pointers to them, so changes are announced with dataChanged.
 */
#include "LooksModel.h"

#include "ParameterHelpers.h"
#include "QLMVParams.h"
#include "QLMVPlatform.h"
#include "SanitizerHandoff.h"

#include <algorithm>

namespace {

// LookGroup::removeLook and LooksFavoritesManager read the same role as Qt::UserRole + 1, so the
// value must change in all three places together. It holds a LookGroup* in top rows and a Look* in
// child rows; asking for the other type gives null.
const int kObjectRole = Qt::UserRole + 1;

Look* lookOf(const QModelIndex& index) { return index.data(kObjectRole).value<Look*>(); }
LookGroup* groupOf(const QModelIndex& index) { return index.data(kObjectRole).value<LookGroup*>(); }

}  // namespace

LooksModel::LooksModel(QObject* parent) : QStandardItemModel(parent)
{
    // Gives m_processor a value from the start, because showPlaceholders and groupStatusChanged
    // use it without a check.
    setupThumbnailProcessor(nullptr);
}

LooksModel::~LooksModel()
{
    // Stopped before the model's members go, since its signals are handled by this object.
    if (m_processor)
        m_processor->stop(true);
}

// ---- thumbnails ------------------------------------------------------------------------------

void LooksModel::setupThumbnailProcessor(QLMVPlatform* platform)
{
    m_processor = ThumbnailProcessor::makeThumbnailProcessor(platform);
    connect(m_processor.data(), &ThumbnailProcessor::setThumbnailAsync, this, &LooksModel::setThumbnailAsync);
    connect(m_processor.data(), &ThumbnailProcessor::imageLoaded, this, &LooksModel::imageLoaded);
}

void LooksModel::startThumbnailsProcessing(const QString& path, QLMVPlatform* platform)
{
    // Old images go first and the rendered marks with them, so groups are rendered again for the
    // new image. The new processor is connected before it starts, so that its first signals are
    // received.
    clearThumbnails();
    m_renderedGroups.clear();
    setupThumbnailProcessor(platform);
    m_processor->start(path);
}

void LooksModel::clearThumbnails()
{
    for (int g = 0; g < rowCount(); ++g) {
        const QModelIndex group = index(g, 0);
        for (int l = 0; l < rowCount(group); ++l)
            setThumbnail(index(l, 0, group), QImage(), true);
    }
}

void LooksModel::showPlaceholders(const QModelIndex& groupIndex)
{
    const QImage original = m_processor->originalThumbnail();
    for (int l = 0; l < rowCount(groupIndex); ++l)
        setThumbnail(index(l, 0, groupIndex), original, true);
}

QList<ThumbnailInfo> LooksModel::imageLoaded()
{
    const QList<QModelIndex> open = openGroups();
    for (const QModelIndex& group : open)
        showPlaceholders(group);
    // The jobs are returned to the caller here, whereas groupStatusChanged enqueues its own.
    return computeParamsToApply(open);
}

void LooksModel::groupStatusChanged(QModelIndex groupIndex, bool open)
{
    // Closing a group does nothing, and reopening one that is already marked costs no new
    // rendering until startThumbnailsProcessing clears the marks. Persistent indexes keep a mark
    // on its group when rows above it are inserted or removed.
    if (!open || !groupIndex.isValid() || m_renderedGroups.contains(QPersistentModelIndex(groupIndex)))
        return;
    showPlaceholders(groupIndex);
    m_processor->enqueue(computeParamsToApply({groupIndex}));
    m_renderedGroups.insert(QPersistentModelIndex(groupIndex));
}

void LooksModel::setThumbnailAsync(QVariant uid, QImage thumbnail, QString filePath, bool loadingIndicator)
{
    handoff::acquire(ThumbnailProcessor::thumbnailHandoff());
    if (filePath != m_processor->thumbnailFilePath())
        return;  // a result of an earlier image
    // Several rows can share a GUID: a favourite is a copy with the same GUID as its original, and
    // both get the image.
    for (const QModelIndex& index : indexForGuid(uid.toString()))
        setThumbnail(index, thumbnail, loadingIndicator);
}

QList<ThumbnailInfo> LooksModel::computeParamsToApply(const QList<QModelIndex>& groupIndexes)
{
    QList<ThumbnailInfo> jobs;
    for (const QModelIndex& index : groupIndexes) {
        LookGroup* group = groupOf(index);
        if (!group)
            continue;
        for (const Look* look : group->looks()) {
            // The look alone, at full strength, on the uncorrected image.
            LMVParams block;
            // Must come before the assignments, which then switch on just the look part of an
            // otherwise empty block.
            QLMVPlatform::initializeEmptyParams(&block);
            block.bGroupLooks = true;
            block.boutLUT = true;
            block.iOutLUTstrength = 100;
            block.outLUT = guidFromString(look->guid().toStdString());
            jobs.append({QVariant(look->guid()), QSharedPointer<QLMVParams>(new QLMVParams(&block))});
        }
    }
    return jobs;
}

// ---- groups ----------------------------------------------------------------------------------

void LooksModel::setGroups(QList<LookGroup*> groups)
{
    // The old groups are let go but not deleted; without the disconnect their later signals would
    // still reach this model.
    for (LookGroup* g : m_groups)
        disconnect(g, nullptr, this, nullptr);
    removeRows(0, rowCount());
    m_groups.clear();
    // Groups of equal name keep the order given, which decides the one findGroup returns. The
    // comparison goes by character code, so "Z" sorts before "a".
    std::stable_sort(groups.begin(), groups.end(),
                     [](const LookGroup* a, const LookGroup* b) { return a->name(QString()) < b->name(QString()); });
    for (LookGroup* g : groups)
        appendGroup(g);
}

void LooksModel::appendGroup(LookGroup* group) { insertGroup(group, m_groups.size()); }

QStandardItem* LooksModel::lookItem(Look* look) const
{
    auto* item = new QStandardItem(look->name(QString()));
    // The name is read once, when the item is made; the item does not follow a later change of the
    // look's names.
    item->setData(look->name(QString()), Qt::ToolTipRole);
    item->setData(look->name(QString()), Qt::UserRole);
    item->setData(QVariant::fromValue(look), kObjectRole);
    if (look->isUsable()) {
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    } else {
        // Chosen, it would apply nothing: shown, but not to be chosen, and saying why.
        item->setFlags(Qt::NoItemFlags);
        item->setData(look->name(QString()) + QStringLiteral("\n") + look->unusableReason(), Qt::ToolTipRole);
    }
    return item;
}

void LooksModel::insertGroup(LookGroup* group, int row)
{
    if (!group)
        return;
    // With three groups, row 7 becomes 3 and row -2 becomes 0. The same clamped row goes to the
    // list and to the item tree, which must stay parallel.
    row = std::max(0, std::min(row, int(m_groups.size())));
    m_groups.insert(row, group);
    auto* item = new QStandardItem(group->name(QString()));
    item->setData(group->name(QString()), Qt::ToolTipRole);
    item->setData(group->name(QString()), Qt::UserRole);
    item->setData(QVariant::fromValue(group), kObjectRole);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    insertRow(row, item);

    connect(group, &ExpandableGroup::statusChanged, this, [this, group](bool open) {
        // The row is looked up when the signal arrives, because groups inserted or removed since
        // then may have shifted it.
        const int i = m_groups.indexOf(group);
        if (i >= 0)
            groupStatusChanged(index(i, 0), open);
    });
    connect(group, &LookGroup::lookAdded, this, &LooksModel::addLook);
    connect(group, &LookGroup::lookRemoved, this, &LooksModel::removeLook);
    // Adds the looks the group already holds. They raise no lookAdded here, so none is added
    // twice.
    for (Look* look : group->looks())
        item->appendRow(lookItem(look));
}

void LooksModel::removeGroup(LookGroup* group)
{
    const int i = m_groups.indexOf(group);
    if (i < 0)
        return;
    // The group itself stays alive and may be inserted again; only its connections to this model
    // and its row go.
    disconnect(group, nullptr, this, nullptr);
    m_groups.removeAt(i);
    removeRow(i);
}

QList<QModelIndex> LooksModel::openGroups() const
{
    QList<QModelIndex> open;
    for (int i = 0; i < m_groups.size(); ++i)
        if (m_groups[i]->isExpanded())
            open.append(index(i, 0));
    return open;
}

QModelIndex LooksModel::findGroup(QString name) const
{
    for (int i = 0; i < m_groups.size(); ++i)
        if (m_groups[i]->name(QString()) == name)
            return index(i, 0);
    return QModelIndex();
}

// ---- looks -----------------------------------------------------------------------------------

QModelIndex LooksModel::indexFor(Look* look, QModelIndex groupIndex) const
{
    LookGroup* group = groupOf(groupIndex);
    // Takes the position in the group's list as the child row, which holds because additions go to
    // the end of both and removals take the same entry from both.
    const int row = group ? group->looks().indexOf(look) : -1;
    return row < 0 ? QModelIndex() : index(row, 0, groupIndex);
}

QModelIndex LooksModel::indexForLook(Look* look) const
{
    for (int g = 0; g < rowCount(); ++g) {
        const QModelIndex group = index(g, 0);
        // Compares pointers, so a favourite's copy and its original are told apart, unlike in
        // indexForGuid.
        for (int l = 0; l < rowCount(group); ++l)
            if (lookOf(index(l, 0, group)) == look)
                return index(l, 0, group);
    }
    return QModelIndex();
}

QList<QModelIndex> LooksModel::indexForGuid(const QString& guid) const
{
    QList<QModelIndex> found;
    for (int g = 0; g < rowCount(); ++g) {
        const QModelIndex group = index(g, 0);
        for (int l = 0; l < rowCount(group); ++l) {
            const QModelIndex i = index(l, 0, group);
            const Look* look = lookOf(i);
            if (look && look->guid() == guid)
                found.append(i);
        }
    }
    return found;
}

void LooksModel::setThumbnail(QModelIndex index, const QImage& thumbnail, bool loadingIndicator)
{
    Look* look = index.row() >= 0 && index.column() >= 0 ? lookOf(index) : nullptr;
    if (!look)
        return;
    look->setThumbnail(thumbnail);
    look->setLoadingIndicator(loadingIndicator);
    // The image sits in the Look, outside the item's own data, so without this signal views would
    // not repaint.
    emit dataChanged(index, index);
}

void LooksModel::setFavorite(QModelIndex index, bool favorite)
{
    Look* look = lookOf(index);
    // An unchanged flag sends no signal, which spares views a needless repaint.
    if (!look || look->isFavorite() == favorite)
        return;
    look->setFavorite(favorite);
    emit dataChanged(index, index);
}

void LooksModel::setCurrentLook(const QModelIndex& index)
{
    m_currentLook = index;
    emit currentLookChanged();
}

QModelIndex LooksModel::addLook(Look* look)
{
    // A null look, or one whose group is not in this model, gives -1 and so an invalid index.
    const int row = look ? m_groups.indexOf(look->group()) : -1;
    if (row < 0)
        return QModelIndex();
    QStandardItem* group = item(row);
    group->appendRow(lookItem(look));
    return group->child(group->rowCount() - 1)->index();
}

// Runs while the index is still valid, since LookGroup::removeLook deletes the look only after
// emitting.
void LooksModel::removeLook(QModelIndex index) { removeRow(index.row(), index.parent()); }

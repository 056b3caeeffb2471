/*
 * Grows and prunes a tree of items from the counter's flat map of paths, and serves that tree to
 * Qt's views. When a count completes, updateTree sends each counted path down from the root, where
 * missing items are inserted and changed ones announced, and then removes the items whose count is
 * 0. Activating an index adds its path to the counted ones, so its children appear after a later
 * run. The numbers shown are read from the counter at the time of display, while the items keep
 * the last announced ones to detect changes.
 */
#include "MetaBrowser/MetaDataModel.h"

#include "Asset/MemoryManager.h"

#include <QCoreApplication>

#include <cmath>

// ---------------------------------------------------------------- SQString

namespace {
// A name that reads as a number (NaN is no number: it compares with nothing).
bool asNumber(const QString& text, double& value)
{
    bool ok = false;
    value = text.toDouble(&ok);
    return ok && !std::isnan(value);
}
} // namespace

// Numbers before texts, numbers by value, texts by collation. Names that tie (equal as numbers,
// "1" and "01", or equal in the collation) go by their characters, so that names which differ
// are different keys and the order stays one order.
bool SQString::operator<(const SQString& other) const
{
    double x = 0, y = 0;
    const bool a = asNumber(*this, x);
    const bool b = asNumber(other, y);
    // Exactly one of the two is a number, and that one comes first.
    if (a != b)
        return a;
    // Example: "2" comes before "10" because 2 < 10, where plain text order would reverse them.
    // "01" and "1" tie at 1 and fall through to the character comparison, which puts "01" first.
    if (a) {
        if (x != y)
            return x < y;
    } else if (const int c = QString::localeAwareCompare(*this, other)) {
        return c < 0;
    }
    return QString::compare(*this, other, Qt::CaseSensitive) < 0;
}

// ---------------------------------------------------------------- BrowseItem

BrowseItem::BrowseItem(const QString& name, BrowseItem* parent, MetaDataModel* model)
    : m_name(name), m_fullPath(parent ? parent->m_fullPath + QLatin1Char(';') + name : name), m_parent(parent),
      m_model(model)
{
}

// An item owns its children, so deleting one deletes everything below it.
BrowseItem::~BrowseItem() { qDeleteAll(m_children); }

BrowseItem* BrowseItem::child(int row) const
{
    if (row < 0 || row >= m_children.size())
        return nullptr;
    // Rows are positions in the sorted map, reached by stepping from its start.
    return std::next(m_children.constBegin(), row).value();
}

int BrowseItem::row() const { return m_parent ? m_parent->rowOf(this) : 0; }

// Compares names, which are unique among siblings. An item that is not found gives the number of
// children, whereas the overload for names gives -1.
int BrowseItem::rowOf(const BrowseItem* item) const
{
    int row = 0;
    for (auto it = m_children.constBegin(); it != m_children.constEnd(); ++it, ++row)
        if (it.value()->m_name == item->m_name)
            return row;
    return row;
}

int BrowseItem::rowOf(const QString& name) const
{
    int row = 0;
    for (auto it = m_children.constBegin(); it != m_children.constEnd(); ++it, ++row)
        if (it.key() == name)
            return row;
    return -1;
}

QModelIndex BrowseItem::childModelIndex(BrowseItem* child) const
{
    return m_model->createIndex(rowOf(child), 0, child);
}

QModelIndex BrowseItem::ownIndex() const
{
    // An invalid index stands for the root, as Qt expects for the parent of top-level rows.
    if (!m_parent)
        return QModelIndex();
    return m_model->createIndex(row(), 0, const_cast<BrowseItem*>(this));
}

int BrowseItem::count() const { return m_model->counter()->count(m_fullPath); }

QString BrowseItem::displayName() const
{
    const int c = count();
    // Zero and the negative kNoNumber both show the bare name.
    if (c <= 0)
        return m_name;
    return QStringLiteral("%1 (%2)").arg(m_name, QString::number(c));
}

void BrowseItem::updateItem(const QString& path, int count, bool hasChildren)
{
    if (path == m_fullPath) {
        // Nothing is emitted for unchanged values, so a recount with equal results leaves the
        // views alone.
        if (count == m_count && hasChildren == m_hasChildren)
            return;
        const bool layout = hasChildren != m_hasChildren;
        m_count = count;
        m_hasChildren = hasChildren;
        // The root has no index of its own: nothing of it is shown.
        if (m_parent) {
            const QModelIndex index = ownIndex();
            m_model->doDataChanged(index, index, layout);
        }
        return;
    }
    if (!path.startsWith(m_fullPath))
        return;
    const QString rest = path.right(path.length() - m_fullPath.length());
    // Takes the next path part below this item. Example: at ";A" the path ";A;B;C" leaves ";B;C"
    // and gives "B"; the root's own path is empty, so it gives "A". In the IPTC case below,
    // ";IPTC;x;y" with the rest ";a;b" gives the single name "a;b".
    QString name = rest.startsWith(QLatin1Char(';')) ? rest.mid(1).section(QLatin1Char(';'), 0, 0)
                                                     : rest.section(QLatin1Char(';'), 0, 0);
    // Below the third ";" of an IPTC path the rest is one value, whatever ";" it holds.
    if (m_fullPath.startsWith(QLatin1String(";IPTC;")) && m_fullPath.count(QLatin1Char(';')) >= 3)
        name = rest.startsWith(QLatin1Char(';')) ? rest.mid(1) : rest;
    BrowseItem* next = m_children.value(SQString(name));
    if (!next) {
        // beginInsertRows needs the row before the model changes, but only the sorted map knows
        // it. The child is therefore put in, its row read, and taken out again before the
        // announced insertion.
        next = new BrowseItem(name, this, m_model);
        next->m_type = m_model->counter()->type(m_fullPath);
        m_children.insert(SQString(name), next);
        const int row = rowOf(name);
        m_children.remove(SQString(name));
        m_model->beginInsertRows(ownIndex(), row, row);
        m_children.insert(SQString(name), next);
        m_model->endInsertRows();
    }
    // Goes one level down until the full path matches, creating missing levels on the way.
    next->updateItem(path, count, hasChildren);
}

void BrowseItem::clearOldItems()
{
    for (auto it = m_children.begin(); it != m_children.end();) {
        BrowseItem* child = it.value();
        // Children are cleared before their parent is judged, so the deepest rows go first.
        child->clearOldItems();
        // Only 0 removes an item; the negative kNoNumber keeps it.
        if (m_model->counter()->count(child->m_fullPath) != 0) {
            ++it;
            continue;
        }
        // The row is taken while the child is still in the map, and the child is deleted only
        // after endRemoveRows, when no view holds an index to it any more.
        const int row = rowOf(child);
        m_model->beginRemoveRows(ownIndex(), row, row);
        it = m_children.erase(it);
        m_model->endRemoveRows();
        delete child;
    }
}

// ---------------------------------------------------------------- MetaDataModel

MetaDataModel::MetaDataModel(QObject* parent) : QAbstractItemModel(parent)
{
    // The assets below live in the library's allocators.
    MemoryManager::instance();
    m_counting = AssetPtr<MetaCountingAsset>(new MetaCountingAsset(this));
    // Makes the model a requestor of the asset, which is how assetComplete is reached.
    addAsset(m_counting, 0);
    m_container = AssetPtr<NContainerAsset>(new NContainerAsset);
    addAsset(m_container, 0);
    // No catalogues named: every version of every mounted catalogue, unrefined.
    m_container->initialize(RefinementStrings(), QList<unsigned long long>());
    m_counting->setContainer(m_container);
    createRootItem();
}

MetaDataModel::~MetaDataModel()
{
    // The root goes first and is nulled, so an updateTree during the teardown returns at once.
    delete m_root;
    m_root = nullptr;
    // The asset may outlive the model in the scheduler's hands; its timers stop here, on their thread.
    m_counting->shutDown();
    removeAsset(m_counting);
    m_counting.reset();
    removeAsset(m_container);
    m_container.reset();
}

void MetaDataModel::createRootItem()
{
    m_root = new BrowseItem(QString(), nullptr, this);
    // The empty path is the root's: it makes the counter count the first level.
    m_counting->addPath(QString());
    // The list is not waited on; its lock is released at once, and the rows arrive with the first
    // completed count.
    m_counting->waitRedispatch()->lock()->unlock();
}

BrowseItem* MetaDataModel::itemOf(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<BrowseItem*>(index.internalPointer()) : m_root;
}

QModelIndex MetaDataModel::index(int row, int column, const QModelIndex& parent) const
{
    BrowseItem* item = itemOf(parent);
    if (!item || row < 0 || row >= item->childCount())
        return QModelIndex();
    return createIndex(row, column, item->child(row));
}

QModelIndex MetaDataModel::parent(const QModelIndex& index) const
{
    if (!index.isValid())
        return QModelIndex();
    BrowseItem* up = static_cast<BrowseItem*>(index.internalPointer())->parent();
    // Top-level items report no parent, in line with ownIndex() of the root.
    if (!up || up == m_root)
        return QModelIndex();
    return createIndex(up->row(), 0, up);
}

int MetaDataModel::rowCount(const QModelIndex& parent) const
{
    BrowseItem* item = itemOf(parent);
    return item ? item->childCount() : 0;
}

int MetaDataModel::columnCount(const QModelIndex&) const { return 1; }

bool MetaDataModel::hasChildren(const QModelIndex& parent) const
{
    // The root always claims children, even before the first count has delivered any.
    BrowseItem* item = itemOf(parent);
    if (!parent.isValid() || item == m_root)
        return true;
    // Rows it holds count too: a node whose own path has no count yet may already show children.
    return item->childCount() > 0 || m_counting->hasChildren(item->fullPath());
}

QVariant MetaDataModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const BrowseItem* item = static_cast<BrowseItem*>(index.internalPointer());
    if (role == Qt::DisplayRole)
        return item->displayName();
    if (role == Qt::UserRole)
        return item->type();
    return QVariant();
}

QVariant MetaDataModel::headerData(int, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return QCoreApplication::translate("MetaDataModel", "Name");
    return QVariant();
}

Qt::ItemFlags MetaDataModel::flags(const QModelIndex& index) const
{
    // The invisible root carries no flags, as item views expect of it.
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void MetaDataModel::assetComplete(const BaseAssetPtr& asset, int)
{
    // The container completes here as well, but only a finished count changes the tree.
    if (asset.asset() == m_counting.asset())
        updateTree();
}

void MetaDataModel::updateTree()
{
    if (!m_root)
        return;
    MetaCountingAsset* c = m_counting.get();
    // Held until the tree is pruned, so all numbers come from one count. The mutex is recursive:
    // views that react to the row signals can read counts on this thread.
    c->lock();
    const QMap<QString, int> counts = c->counts();
    // The map is sorted, so ";A" comes before ";A;B" and a parent gets its own numbers before its
    // children are inserted.
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
        m_root->updateItem(it.key(), it.value(), c->hasChildren(it.key()));
    m_root->clearOldItems();
    c->unlock();
}

void MetaDataModel::doDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, bool layoutToo)
{
    emit dataChanged(topLeft, bottomRight, QVector<int>());
    // The layout signals make views ask again whether the item has children; no row moves between
    // them.
    if (layoutToo) {
        emit layoutAboutToBeChanged();
        emit layoutChanged();
    }
}

void MetaDataModel::repopulate() { m_counting->restartAsset(true); }

void MetaDataModel::activateIndex(const QModelIndex& index)
{
    // An invalid index means the root, whose path was added at the start and stays counted;
    // deactivateIndex ignores it for the same reason.
    if (index.isValid())
        m_counting->addPath(itemOf(index)->fullPath());
}

void MetaDataModel::deactivateIndex(const QModelIndex& index)
{
    if (index.isValid())
        m_counting->removePath(itemOf(index)->fullPath());
}

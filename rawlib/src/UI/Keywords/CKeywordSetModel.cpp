/*
 * Serves a controller's keyword sets and the keywords in each as a two-level tree, keeping no rows
 * of its own. An index carries its row's object as a QObject pointer, and the object's type tells
 * a set row from a keyword row. Reads go to the live sets, while renames, shortcuts and drops are
 * handed to the controller. Because row counts come from live data, the begin and end methods have
 * to bracket each change to the sets, or attached views fall out of step.
 */
#include "UI/Keywords/CKeywordSetModel.h"

#include "Keywords/CKeyword.h"
#include "UI/Keywords/CKeywordManager.h"
#include "Keywords/CKeywordSet.h"
#include "Keywords/CKeywordSetsController.h"
#include "UI/Keywords/KeywordDrag.h"

#include <QDebug>
#include <QKeySequence>
#include <QMimeData>
#include <QPalette>

namespace {
QObject* newKeyword()
{
    return CKeyword::createKeyword();
}

QObject* newSet()
{
    return CKeywordSet::createKeywordSet();
}
} // namespace

CKeywordSetModel::CKeywordSetModel(CKeywordSetsController* controller) : m_controller(controller) {}

// Indexes are created with a QObject pointer, so it must be read back as exactly that type before
// any qobject_cast. The invalid index, which stands for the top level, gives null; qobject_cast
// passes null on, so callers can cast without a test of their own.
QObject* CKeywordSetModel::objectOf(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<QObject*>(index.internalPointer()) : nullptr;
}

QModelIndex CKeywordSetModel::index(int row, int column, const QModelIndex& parent) const
{
    // hasIndex checks against rowCount and columnCount, so rows out of range and parents in column
    // 1 end here.
    if (!hasIndex(row, column, parent) || !m_controller)
        return QModelIndex();
    if (parent.isValid()) {
        auto* set = qobject_cast<CKeywordSet*>(objectOf(parent));
        CKeyword* entry = set ? set->keyword(row) : nullptr;
        return entry ? createIndex(row, column, static_cast<QObject*>(entry)) : QModelIndex();
    }
    CKeywordSet* set = m_controller->getSet(row);
    return set ? createIndex(row, column, static_cast<QObject*>(set)) : QModelIndex();
}

QModelIndex CKeywordSetModel::parent(const QModelIndex& index) const
{
    // A set or an invalid index fails this cast and so has no parent, which makes sets top-level
    // rows.
    auto* entry = qobject_cast<CKeyword*>(objectOf(index));
    if (!entry || !entry->owningSet() || !m_controller)
        return QModelIndex();
    // The parent is given in column 0, the only column under which rowCount reports children. A
    // keyword in the set at row 3 gets the parent (3, 0), whatever its own column.
    const int row = m_controller->row(entry->owningSet());
    return row < 0 ? QModelIndex() : createIndex(row, 0, static_cast<QObject*>(entry->owningSet()));
}

int CKeywordSetModel::rowCount(const QModelIndex& parent) const
{
    // The invalid index has column -1 and passes this test, so the top level still gets its set
    // count. Column 1 of a set reports no children.
    if (parent.column() >= 1 || !m_controller)
        return 0;
    if (!parent.isValid())
        return m_controller->setCount();
    auto* set = qobject_cast<CKeywordSet*>(objectOf(parent));
    return set ? set->keywordCount() : 0;
}

int CKeywordSetModel::columnCount(const QModelIndex&) const
{
    return 2;
}

QVariant CKeywordSetModel::data(const QModelIndex& index, int role) const
{
    QObject* object = objectOf(index);
    if (auto* set = qobject_cast<CKeywordSet*>(object)) {
        const bool text = role == Qt::DisplayRole || role == Qt::EditRole;
        if (index.column() == 0 && text)
            return set->name();
        // The user role lets the shortcut editor see a cleared shortcut as a change.
        if (index.column() == 1 && (text || role == Qt::UserRole))
            return QVariant::fromValue(set->hotkey());
        return QVariant();
    }
    auto* entry = qobject_cast<CKeyword*>(object);
    if (!entry)
        return QVariant();
    const bool text = role == Qt::DisplayRole || role == Qt::EditRole;
    if (index.column() == 0) {
        if (text)
            return entry->name();
        if (role == Qt::ToolTipRole) {
            // A leading separator is dropped for display: ";Animals;Birds" is shown as
            // "Animals;Birds".
            QString path = entry->parentKeyword() ? entry->path() : entry->internalPath();
            if (path.startsWith(QLatin1Char(';')))
                path.remove(0, 1);
            return path;
        }
        return QVariant();
    }
    if (index.column() == 1) {
        if (text || role == Qt::UserRole)
            return QVariant::fromValue(entry->hotkey());
        // A keyword's shortcut is edited in the keyword tree: shown greyed here.
        if (role == Qt::ForegroundRole) {
            // The colour comes from the manager window's palette, or from the default palette
            // while there is no window.
            QWidget* window = m_controller ? m_controller->managerView() : nullptr;
            const QPalette palette = window ? window->palette() : QPalette();
            return palette.color(QPalette::Disabled, QPalette::Text);
        }
    }
    return QVariant();
}

// Passes an edit of a set on to the controller and emits nothing itself. The redraw comes when the
// change is announced through dataChanged.
bool CKeywordSetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    QObject* object = objectOf(index);
    if (role != Qt::EditRole || !object || !m_controller)
        return false;
    if (auto* set = qobject_cast<CKeywordSet*>(object)) {
        if (index.column() == 0) {
            m_controller->setName(set, value.toString());
            return true;
        }
        if (index.column() == 1) {
            // A value that holds no key sequence converts to an empty one, which is how a shortcut
            // is cleared.
            m_controller->setHotkey(set, value.value<QKeySequence>());
            return true;
        }
        return false;
    }
    if (qobject_cast<CKeyword*>(object))
        return index.column() == 1;
    return false;
}

QVariant CKeywordSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    if (section == 0)
        return tr("Sets/Keywords");
    if (section == 1)
        return tr("Shortcut");
    return QVariant();
}

Qt::ItemFlags CKeywordSetModel::flags(const QModelIndex& index) const
{
    QObject* object = objectOf(index);
    // The invalid index is the empty area of the view and the gaps between sets. It must accept
    // drops, since dropMimeData takes sets only there.
    if (!object)
        return Qt::ItemIsDropEnabled;
    if (qobject_cast<CKeywordSet*>(object)) {
        const Qt::ItemFlags flags =
            Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled | Qt::ItemIsEnabled;
        return index.column() <= 1 ? flags | Qt::ItemIsEditable : flags;
    }
    // Keywords take no drops, so a keyword dragged between two others lands on their set with a
    // row number.
    return Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsEnabled;
}

QStringList CKeywordSetModel::mimeTypes() const
{
    return {QString::fromLatin1(KeywordDrag::KeywordList), QString::fromLatin1(KeywordDrag::KeywordSetList)};
}

// The base class offers copying only, so moves have to be added here. The base class also uses
// this answer for the actions a drag may offer.
Qt::DropActions CKeywordSetModel::supportedDropActions() const
{
    return Qt::CopyAction | Qt::MoveAction;
}

QMimeData* CKeywordSetModel::mimeData(const QModelIndexList& indexes) const
{
    // A selected row can arrive once per column, so objects are gathered without duplicates: two
    // whole sets give four indexes but two objects.
    QList<QObject*> sets;
    QList<QObject*> entries;
    for (const QModelIndex& index : indexes) {
        qDebug() << "mimeData: row = " << index.row();
        QObject* object = objectOf(index);
        if (qobject_cast<CKeywordSet*>(object)) {
            if (!sets.contains(object))
                sets.append(object);
        } else if (qobject_cast<CKeyword*>(object) && !entries.contains(object)) {
            entries.append(object);
        }
    }
    // Sets and keywords travel under different formats, so a mixed selection gives null and no
    // drag starts. An empty selection also ends in null, through pack.
    if (!entries.isEmpty())
        return sets.isEmpty() ? KeywordDrag::pack(entries, QString::fromLatin1(KeywordDrag::KeywordList)) : nullptr;
    return KeywordDrag::pack(sets, QString::fromLatin1(KeywordDrag::KeywordSetList));
}

// Unpacks the dropped document into new objects, so even a drag within this view works on copies
// and not on the dragged objects. The row is passed on unchanged. Qt gives -1 for a drop on an
// item instead of between two, so the controller has to accept that value.
bool CKeywordSetModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                    const QModelIndex& parent)
{
    if ((action != Qt::CopyAction && action != Qt::MoveAction) || !data || !m_controller)
        return false;
    const QString keywordFormat = QString::fromLatin1(KeywordDrag::KeywordList);
    const QString setFormat = QString::fromLatin1(KeywordDrag::KeywordSetList);
    if (data->hasFormat(keywordFormat)) {
        // Keywords need a set to land in. A drop on the empty area has no object and is refused.
        auto* set = qobject_cast<CKeywordSet*>(objectOf(parent));
        if (!set)
            return false;
        QList<QObject*> keywords;
        if (!KeywordDrag::unpack(data, keywordFormat, false, newKeyword, keywords))
            return false;
        qDebug() << "CKeywordSetModel::dropMimeData: row = " << row << " column = " << column
                 << " set = " << set->name() << " action = " << int(action);
        // A copy leaves the new objects with the controller, so they must not be deleted here as
        // they are after a move.
        if (action == Qt::CopyAction)
            return m_controller->addKeywords(keywords, set, row);
        const bool moved = m_controller->moveKeywords(keywords, set, row);
        qDeleteAll(keywords);  // a move takes nothing over: these copies are still ours
        return moved;
    }
    if (data->hasFormat(setFormat)) {
        // Sets do not nest, so a set dropped onto another set is refused.
        if (parent.isValid())
            return false;
        QList<QObject*> sets;
        if (!KeywordDrag::unpack(data, setFormat, false, newSet, sets))
            return false;
        qDebug() << "CKeywordSetModel::dropMimeData: row = " << row << " column = " << column
                 << " action = " << int(action);
        if (action == Qt::CopyAction)
            return m_controller->addSets(sets, row);
        const bool moved = m_controller->moveSets(sets, row);
        qDeleteAll(sets);  // moved by name: the copies are still ours
        return moved;
    }
    return false;
}

QModelIndex CKeywordSetModel::createModelIndex(CKeywordSet* set, CKeyword* keyword) const
{
    if (!m_controller)
        return QModelIndex();
    // Without a set, the keyword's owning set is used. A row of -1 makes the index invalid, which
    // the keyword form of dataChanged relies on to skip keywords that their set does not list.
    if (keyword) {
        CKeywordSet* holder = set ? set : keyword->owningSet();
        return holder ? createIndex(holder->indexOf(keyword), 0, static_cast<QObject*>(keyword)) : QModelIndex();
    }
    if (!set)
        return QModelIndex();
    const int row = m_controller->row(set);
    return row < 0 ? QModelIndex() : createIndex(row, 0, static_cast<QObject*>(set));
}

// Redraws the rows from the first set to the last; a null last means the first alone. The name
// hides the base class signal, so the signal has to be emitted with its class name.
void CKeywordSetModel::dataChanged(CKeywordSet* first, CKeywordSet* last)
{
    const QModelIndex from = createModelIndex(first, nullptr);
    const QModelIndex to = createModelIndex(last ? last : first, nullptr);
    // The top level itself has no row to redraw.
    if (!from.isValid() || !to.isValid())
        return;
    // One signal goes out per column: for sets 2 to 4 these are (2,0) to (4,0) and (2,1) to (4,1).
    for (int column = 0; column < 2; ++column)
        emit QAbstractItemModel::dataChanged(from.sibling(from.row(), column), to.sibling(to.row(), column));
}

void CKeywordSetModel::dataChanged(CKeyword* keyword)
{
    const QModelIndex at = keyword ? createModelIndex(keyword->owningSet(), keyword) : QModelIndex();
    if (!at.isValid() || at.row() < 0)
        return;
    for (int column = 0; column < 2; ++column) {
        const QModelIndex cell = at.sibling(at.row(), column);
        emit QAbstractItemModel::dataChanged(cell, cell);
    }
}

// Call before the rows are added, with inclusive positions: two keywords appended to a set of
// three are 3 and 4. A null set announces new sets at the top level.
void CKeywordSetModel::beginInsert(CKeywordSet* set, int first, int last)
{
    beginInsertRows(set ? createModelIndex(set, nullptr) : QModelIndex(), first, last);
}

void CKeywordSetModel::endInsert()
{
    endInsertRows();
}

// The row is looked up here, so the controller must still list the set when this is called.
void CKeywordSetModel::beginRemove(CKeywordSet* set)
{
    const int row = m_controller ? m_controller->row(set) : -1;
    beginRemoveRows(QModelIndex(), row, row);
}

// The keyword must still have its owning set and its place in it, as both parent and row are
// derived from them.
void CKeywordSetModel::beginRemove(CKeyword* keyword)
{
    CKeywordSet* set = keyword ? keyword->owningSet() : nullptr;
    const int row = set ? set->indexOf(keyword) : -1;
    beginRemoveRows(createModelIndex(set, nullptr), row, row);
}

void CKeywordSetModel::endRemove()
{
    endRemoveRows();
}

/*
 * Presents the keyword tree to item views straight from the keyword objects, without a copy: a
 * valid index carries a pointer to its keyword, and the invalid index stands for the hidden root.
 * Edits and drops pass through setData and dropMimeData to the controller. Because rows and counts
 * are read live, a structural change must be bracketed: the begin method before the tree changes,
 * the matching end method after it.
 */
#include "UI/Keywords/CKeywordModel.h"

#include "Keywords/CKeyword.h"
#include "UI/Keywords/CKeywordManager.h"
#include "Keywords/CKeywordsController.h"
#include "UI/Dialogs/CWarningDialog.h"
#include "Globals/Globals.h"
#include "Globals/GlobalsServices.h"
#include "UI/Keywords/KeywordDrag.h"
#include "UI/Preferences/ShortcutSettingsModel.h"

#include <QDebug>
#include <QKeySequence>
#include <QMimeData>

namespace {
// Handed to KeywordDrag::unpack as the maker of new objects; it returns a QObject because the drag
// lists hold QObjects.
QObject* newKeyword()
{
    return CKeyword::createKeyword();
}
} // namespace

CKeywordModel::CKeywordModel(CKeywordsController* controller) : m_controller(controller) {}

CKeyword* CKeywordModel::keywordOf(const QModelIndex& index) const
{
    // Lets the tree methods treat the top level like any other parent. Methods that read or edit a
    // keyword test isValid() first, so the root is never shown or renamed through them.
    if (!index.isValid())
        return m_controller ? m_controller->getRoot() : nullptr;
    return static_cast<CKeyword*>(index.internalPointer());
}

QModelIndex CKeywordModel::index(int row, int column, const QModelIndex& parent) const
{
    // Checks the row and column against rowCount and columnCount, so a position out of range gives
    // the invalid index.
    if (!hasIndex(row, column, parent))
        return QModelIndex();
    CKeyword* owner = keywordOf(parent);
    CKeyword* child = owner ? owner->childKeyword(row) : nullptr;
    return child ? createIndex(row, column, child) : QModelIndex();
}

QModelIndex CKeywordModel::parent(const QModelIndex& index) const
{
    if (!index.isValid())
        return QModelIndex();
    CKeyword* keyword = keywordOf(index);
    CKeyword* parent = keyword ? keyword->parentKeyword() : nullptr;
    // A top-level keyword has the hidden root as its parent, which views must see as the invalid
    // index.
    if (!parent || !m_controller || parent == m_controller->getRoot())
        return QModelIndex();
    // The row is the parent's place among its own siblings. The column is 0, as only that column
    // has child rows.
    return createIndex(parent->row(), 0, parent);
}

int CKeywordModel::rowCount(const QModelIndex& parent) const
{
    // Child rows hang on column 0 alone. The invalid index has column -1 and passes, so the top
    // level is counted.
    if (parent.column() > 0)
        return 0;
    CKeyword* keyword = keywordOf(parent);
    return keyword ? keyword->childCount() : 0;
}

int CKeywordModel::columnCount(const QModelIndex&) const
{
    return 4;
}

bool CKeywordModel::hasChildren(const QModelIndex& parent) const
{
    CKeyword* keyword = keywordOf(parent);
    return keyword && keyword->childCount() > 0;
}

QVariant CKeywordModel::data(const QModelIndex& index, int role) const
{
    CKeyword* keyword = index.isValid() ? keywordOf(index) : nullptr;
    if (!keyword)
        return QVariant();
    const bool text = role == Qt::DisplayRole || role == Qt::EditRole || role == Qt::UserRole;
    switch (index.column()) {
    case 0:
        return text ? QVariant(keyword->name()) : QVariant();
    case 1:
        // Given out in its own type, whereas setData takes a shortcut back as portable text.
        return text ? QVariant::fromValue(keyword->hotkey()) : QVariant();
    case 2:
        return role == Qt::CheckStateRole ? QVariant(keyword->isPrivate() ? Qt::Checked : Qt::Unchecked)
                                          : QVariant();
    case 3:
        if (!text)
            return QVariant();
        // A keyword in no set shows an empty cell instead of 0; one in three sets shows 3.
        return keyword->sets().isEmpty() ? QVariant(QString()) : QVariant(keyword->sets().size());
    default:
        return QVariant();
    }
}

bool CKeywordModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    CKeyword* keyword = index.isValid() ? keywordOf(index) : nullptr;
    if (!keyword || !m_controller || (role != Qt::EditRole && role != Qt::CheckStateRole))
        return false;
    if (index.column() == 0 && role == Qt::EditRole) {
        m_controller->setKeywordName(keyword, value.toString());
        // Named with its class because this model's own dataChanged(CKeyword*, CKeyword*) hides
        // the inherited signal.
        emit QAbstractItemModel::dataChanged(index, index);
        return true;
    }
    if (index.column() == 2 && role == Qt::CheckStateRole) {
        // A check state arrives as 0 or 2.
        const bool isPrivate = value.toInt() != Qt::Unchecked;
        // An unchanged flag makes no request and is reported as not set.
        if (isPrivate == keyword->isPrivate())
            return false;
        m_controller->setKeywordPrivate(keyword->path(), isPrivate);
        emit QAbstractItemModel::dataChanged(index, index);
        return true;
    }
    if (index.column() == 1 && role == Qt::EditRole)
        return setShortcut(index, keyword, value.toString());
    return false;
}

// Gives the keyword a new shortcut. If the key is taken, the user is asked first, and the previous
// holder loses it before the keyword gets it. False means the user declined and nothing was
// changed.
bool CKeywordModel::setShortcut(const QModelIndex& index, CKeyword* keyword, const QString& portable)
{
    QKeySequence sequence = QKeySequence::fromString(portable, QKeySequence::PortableText);
    QString owner;
    // Without a main window nothing else holds keys; an empty sequence takes none from anyone.
    DorrinMainWindow* window = globals ? globals->mainWindow : nullptr;
    const bool taken =
        window && !sequence.isEmpty() && GlobalsServices::hotkeyInUse(window, sequence, owner, nullptr);
    if (taken) {
        // Without a bar the owner is an action of the shortcut model. With one, the part before
        // the first bar names a queue and the rest the holder: in "Import|Rome" the bar is at 6,
        // giving queue "Import" and holder "Rome". The warning shows only the holder.
        const int bar = owner.indexOf(QLatin1Char('|'));
        const QString holder = bar < 0 ? owner : owner.mid(bar + 1);
        CWarningDialog dialog(tr("Replace existing shortcut?"), QStringLiteral("ShortcutInUse"),
                              m_controller->view(), tr("This shortcut is already assigned to %1").arg(holder),
                              tr("Replace"), QString());
        if (!dialog.runWarning())
            return false;
        if (bar < 0) {
            if (ShortcutSettingsModel* shortcuts = GlobalsServices::currentShortcutModel(window))
                shortcuts->setKeyforAction(owner, QKeySequence());
        } else {
            // An empty sequence takes the key away from the holder in that queue.
            GlobalsServices::setHotkeyForQueue(window, owner.left(bar), holder, QKeySequence());
        }
    }
    // Parsed afresh from the text, so the keyword gets what was entered even if the lookup altered
    // its argument.
    m_controller->setKeywordHotkey(keyword->path(), QKeySequence::fromString(portable, QKeySequence::PortableText));
    emit QAbstractItemModel::dataChanged(index, index);
    return true;
}

QVariant CKeywordModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case 0:
        return tr("Keywords");
    case 1:
        return tr("Shortcut");
    case 2:
        return tr("Private");
    case 3:
        return tr("Sets");
    default:
        return QVariant();
    }
}

Qt::ItemFlags CKeywordModel::flags(const QModelIndex& index) const
{
    // Accepting drops on the invalid index lets keywords be dropped on the empty area, which puts
    // them at the top level.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    const Qt::ItemFlags common = Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled | Qt::ItemIsEnabled;
    switch (index.column()) {
    case 0:
    case 1:
        return common | Qt::ItemIsEditable;
    case 2:
        // Toggled through its check box, so no text editor opens for it.
        return common | Qt::ItemIsUserCheckable;
    default:
        return common;
    }
}

QStringList CKeywordModel::mimeTypes() const
{
    // A view offers a drop only for data of a listed type, so plain text dragged from elsewhere
    // also reaches dropMimeData.
    return {QString::fromLatin1(KeywordDrag::KeywordList), QStringLiteral("text/plain")};
}

Qt::DropActions CKeywordModel::supportedDropActions() const
{
    return Qt::CopyAction | Qt::MoveAction;
}

QMimeData* CKeywordModel::mimeData(const QModelIndexList& indexes) const
{
    QList<QObject*> keywords;
    for (const QModelIndex& index : indexes) {
        CKeyword* keyword = index.isValid() ? keywordOf(index) : nullptr;
        // A selected row can bring an index for several of its columns; the keyword is packed
        // once, at its first place in the list.
        if (keyword && !keywords.contains(keyword))
            keywords.append(keyword);
    }
    return KeywordDrag::pack(keywords, QString::fromLatin1(KeywordDrag::KeywordList));
}

bool CKeywordModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                 const QModelIndex& parent)
{
    if ((action != Qt::CopyAction && action != Qt::MoveAction) || !m_controller)
        return false;
    QList<QObject*> keywords;
    if (!KeywordDrag::unpack(data, QString::fromLatin1(KeywordDrag::KeywordList), true, newKeyword, keywords))
        return false;
    // Qt passes row -1 for a drop onto an item and a row number for one between items. The value
    // goes on unchanged, so the controller has to handle both.
    CKeyword* target = parent.isValid() ? keywordOf(parent) : m_controller->getRoot();
    qDebug() << "CKeywordModel::dropMimeData: row = " << row << " column = " << column
             << " parent = " << (target ? target->name() : QString()) << " action = " << int(action);
    return action == Qt::CopyAction ? m_controller->addKeywords(keywords, target, row)
                                    : m_controller->moveKeywords(keywords, target, row);
}

bool CKeywordModel::removeRows(int row, int count, const QModelIndex& parent)
{
    CKeyword* keyword = keywordOf(parent);
    qDebug() << "CKeywordModel::removeRows: row = " << row << " count = " << count
             << " parent = " << (keyword ? keyword->name() : QString());
    return true;
}

QModelIndex CKeywordModel::createModelIndex(CKeyword* keyword) const
{
    // A keyword not attached to the tree has no parent either and gives the invalid index too.
    if (!keyword || !keyword->parentKeyword())
        return QModelIndex();
    return createIndex(keyword->row(), 0, keyword);
}

void CKeywordModel::beginInsert(CKeyword* parent, int first, int last)
{
    // Both ends are inclusive: three keywords put in at row 2 are announced as 2 and 4. For a
    // parent that is the root, the invalid index tells Qt that top-level rows are meant.
    beginInsertRows(createModelIndex(parent), first, last);
}

void CKeywordModel::endInsert()
{
    endInsertRows();
}

void CKeywordModel::beginRemove(CKeyword* keyword)
{
    // The row and parent are read from the keyword, so this must run while it is still in its
    // place. One keyword is announced per call, hence the same row twice.
    const int row = keyword ? keyword->row() : -1;
    beginRemoveRows(createModelIndex(keyword ? keyword->parentKeyword() : nullptr), row, row);
}

void CKeywordModel::endRemove()
{
    endRemoveRows();
}

void CKeywordModel::dataChanged(CKeyword* first, CKeyword* last)
{
    if (!first || !last) {
        // A reset makes views drop their selection and expanded rows, so naming the changed
        // keywords is gentler.
        beginResetModel();
        endResetModel();
        return;
    }
    const QModelIndex from = createModelIndex(first);
    const QModelIndex to = createModelIndex(last);
    // The hidden root has no row to redraw.
    if (!from.isValid() || !to.isValid())
        return;
    // Qt expects both corners of a changed range under one parent, so first and last must be
    // siblings in row order. The empty role list means that any role may have changed.
    for (int column = 0; column < 4; ++column)
        emit QAbstractItemModel::dataChanged(from.sibling(from.row(), column), to.sibling(to.row(), column),
                                             QVector<int>());
}

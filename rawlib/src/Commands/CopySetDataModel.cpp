// The copy-set table of the preferences page.
#include "Commands/CopySetDataModel.h"

#include "Utilities/UserPrompt.h"
#include "Commands/CopySetData.h"
#include "Commands/CopySetDataController.h"
#include "Globals/Globals.h"
#include "Globals/GlobalsServices.h"
#include "Commands/CommandViewServices.h"

#include <QKeySequence>

CopySetDataModel::CopySetDataModel(CopySetDataController* controller) : QAbstractItemModel(nullptr), m_controller(controller)
{
}

int CopySetDataModel::rowOf(CopySetData* set) const
{
    return m_list ? m_list->indexOf(set) : -1;
}

QModelIndex CopySetDataModel::index(int row, int column, const QModelIndex& parent) const
{
    if (!hasIndex(row, column, parent) || parent.isValid() || !m_list)
        return QModelIndex();
    CopySetData* set = m_list->value(row, nullptr);
    return set ? createIndex(row, column, set) : QModelIndex();
}

QModelIndex CopySetDataModel::parent(const QModelIndex&) const
{
    return QModelIndex();
}

int CopySetDataModel::rowCount(const QModelIndex& parent) const
{
    if (parent.column() > 0 || parent.isValid())
        return 0;
    return m_list ? m_list->size() : 0;
}

int CopySetDataModel::columnCount(const QModelIndex&) const
{
    return 2;
}

bool CopySetDataModel::hasChildren(const QModelIndex&) const
{
    return true;
}

QVariant CopySetDataModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::UserRole))
        return QVariant();
    auto* set = static_cast<CopySetData*>(index.internalPointer());
    if (!set)
        return QVariant();
    if (index.column() == 0)
        return set->displayName;
    if (index.column() == 1)
        return QVariant::fromValue(set->hotkey);
    return QVariant();
}

bool CopySetDataModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    auto* set = static_cast<CopySetData*>(index.internalPointer());
    if (!set)
        return false;
    if (index.column() == 0)
        return true;
    if (index.column() != 1)
        return false;

    QKeySequence key = QKeySequence::fromString(value.toString(), QKeySequence::PortableText);
    DorrinMainWindow* window = globals ? globals->mainWindow : nullptr;
    QString owner;
    if (window && GlobalsServices::hotkeyInUse(window, key, owner, nullptr)) {
        const int bar = owner.indexOf(QLatin1Char('|'));
        const QString holder = bar < 0 ? owner : owner.mid(bar + 1).section(QLatin1Char('|'), 0, 0);
        UserPrompt::Warning question;
        question.heading = tr("Replace existing shortcut?");
        question.id = QStringLiteral("ShortcutInUse");
        question.parent = GlobalsServices::mainWindowWidget(window);
        question.message = tr("This shortcut is already assigned to %1").arg(holder);
        question.acceptText = tr("Replace");
        if (!UserPrompt::run(question))
            return false;
        if (bar < 0) {
            if (ShortcutSettingsModel* actions = GlobalsServices::currentShortcutModel(window))
                CommandViewServices::clearActionKey(actions, owner);
        } else {
            GlobalsServices::setHotkeyForQueue(window, owner.left(bar), holder, QKeySequence());
        }
    }
    if (m_controller)
        m_controller->setItemHotkey(set, key);
    emit dataChanged(index, index);
    return true;
}

QVariant CopySetDataModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    if (section == 0)
        return tr("Name");
    if (section == 1)
        return tr("Shortcut");
    return QVariant();
}

Qt::ItemFlags CopySetDataModel::flags(const QModelIndex& index) const
{
    if (index.column() == 1)
        return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled;
}

QModelIndex CopySetDataModel::createModelIndex(CopySetData* set) const
{
    if (!set)
        return QModelIndex();
    return createIndex(rowOf(set), 0, set);
}

void CopySetDataModel::dataChanged(CopySetData* first, CopySetData* last)
{
    if (!first || !last) {
        beginResetModel();
        endResetModel();
        return;
    }
    const int from = rowOf(first);
    const int to = rowOf(last);
    emit dataChanged(createIndex(from, 0, first), createIndex(to, 0, last));
    emit dataChanged(createIndex(from, 1, first), createIndex(to, 1, last));
}

void CopySetDataModel::beginRemove(CopySetData* set)
{
    const int row = rowOf(set);
    beginRemoveRows(QModelIndex(), row, row);
}

void CopySetDataModel::beginInsert(CopySetData* parent, int first, int last)
{
    beginInsertRows(createModelIndex(parent), first, last);
}

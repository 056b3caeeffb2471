#include "UI/Rename/RenameFormatModel.h"

#include "Globals/Globals.h"
#include "Rename/RenameFormats.h"

#include <QCoreApplication>

#include <iterator>

RenameFormatModel::RenameFormatModel(QObject* parent)
    : QAbstractTableModel(parent)
    , m_formats(new RenameFormats)
{
}

RenameFormatModel::~RenameFormatModel()
{
    delete m_formats;
}

QString RenameFormatModel::nameAt(int row) const
{
    if (row < 0 || row >= m_formats->m_templates.size())
        return QString();
    return (m_formats->m_templates.constBegin() + row).key();
}

int RenameFormatModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: no cell has rows below it.
    if (parent.isValid())
        return 0;
    return m_formats->m_templates.size();
}

int RenameFormatModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

Qt::ItemFlags RenameFormatModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::ItemIsEnabled;
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

QVariant RenameFormatModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    const auto it = m_formats->m_templates.constBegin() + index.row();
    return index.column() == 0 ? it.key() : it.value();
}

bool RenameFormatModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.row() >= rowCount() || role != Qt::EditRole || value.isNull())
        return false;
    const QString name = nameAt(index.row());
    const QString tmpl = m_formats->format(name);
    if (index.column() != 0) {
        dropEntry(name);
        m_formats->add(name, value.toString(), false);
        emit dataChanged(index, index);
        return true;
    }
    // A new name takes its sorted place; a blank one, or one already stored, leaves a row fewer.
    // The views are told so, or they would go on showing rows that are no longer there.
    const QString newName = value.toString().trimmed();
    if (newName.isEmpty() || (newName != name && m_formats->m_templates.contains(newName))) {
        beginRemoveRows(QModelIndex(), index.row(), index.row());
        dropEntry(name);
        endRemoveRows();
        m_formats->add(newName, tmpl, false);
        if (rowCount() > 0)
            emit dataChanged(this->index(0, 0), this->index(rowCount() - 1, 1));
        return true;
    }
    emit layoutAboutToBeChanged();
    dropEntry(name);
    m_formats->add(newName, tmpl, false);
    emit layoutChanged();
    return true;
}

void RenameFormatModel::dropEntry(const QString& name)
{
    m_formats->remove(name, false);
    // The store keeps an entry with an empty template out of its own remove: drop it here.
    m_formats->m_templates.remove(name);
}

QVariant RenameFormatModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    if (section == 0)
        return QCoreApplication::translate("RenameFormatModel", "Format Name");
    if (section == 1)
        return QCoreApplication::translate("RenameFormatModel", "Format");
    return QVariant();
}

bool RenameFormatModel::removeRows(int row, int count, const QModelIndex& parent)
{
    if (parent.isValid() || row < 0 || count <= 0 || row + count > rowCount())
        return false;
    beginRemoveRows(QModelIndex(), row, row + count - 1);
    for (int i = 0; i < count; ++i)
        dropEntry(nameAt(row));
    endRemoveRows();
    return true;
}

bool RenameFormatModel::addRenameFormat(const QString& name, const QString& format)
{
    if (name.trimmed().isEmpty())
        return false;
    const QString n = name.trimmed();
    if (m_formats->m_templates.contains(n)) {
        // One entry per name: the stored template is replaced, the row count stays.
        m_formats->add(n, format, false);
        const int row = int(std::distance(m_formats->m_templates.constBegin(), m_formats->m_templates.constFind(n)));
        emit dataChanged(index(row, 0), index(row, 1));
        return true;
    }
    // The store sorts by name: the new row is announced where it will stand.
    const int at = int(std::distance(m_formats->m_templates.constBegin(), qAsConst(m_formats->m_templates).lowerBound(n)));
    beginInsertRows(QModelIndex(), at, at);
    m_formats->add(n, format, false);
    endInsertRows();
    return true;
}

void RenameFormatModel::saveChanges()
{
    m_formats->save();
    if (globals && globals->renameFormats)
        globals->renameFormats->load();
}

/*
 * Shows the renamer's counters as an editable two-column table and writes them back to the
 * sequences file. It works on its own copy: loadHash takes it from the renamer, edits and removals
 * change only the copy, and saveChanges writes it out and makes the renamer reload. Rows have no
 * stored index; row n is the nth entry of the copy, so adding or removing a key shifts the rows
 * after it.
 */
#include "UI/Rename/SequencesModel.h"

#include "Utilities/UserPrompt.h"
#include "Utilities/BString.h"
#include "Globals/Globals.h"
#include "Rename/Rename.h"
#include "Rename/TextFileCommit.h"

#include <QCoreApplication>
#include <QTextCodec>

SequencesModel::SequencesModel(QObject* parent)
    : QAbstractTableModel(parent)
{
    loadHash();
}

void SequencesModel::loadHash()
{
    // Starts from an empty copy, so edits not yet saved are lost. Counters at 0 or below are left
    // out.
    m_sequences.clear();
    if (globals && globals->rename) {
        const QHash<QString, int>& table = globals->rename->m_hash;
        for (auto it = table.constBegin(); it != table.constEnd(); ++it) {
            if (it.value() > 0)
                m_sequences.insert(it.key(), it.value());
        }
    }
    // The global sequence always has a row, starting at 1 if the renamer has no positive value for
    // it.
    if (!m_sequences.contains(QStringLiteral("seq")))
        m_sequences.insert(QStringLiteral("seq"), 1);
    // These two are neither listed nor, since saveHash writes only this copy, stored in the file.
    m_sequences.remove(QStringLiteral("cseq"));
    m_sequences.remove(QStringLiteral("rseq"));
}

bool SequencesModel::saveHash(QString* error)
{
    // An empty path returns false without filling in error; saveChanges tests the path again to
    // choose its message.
    const QString path = Rename::sequencesPath();
    if (path.isEmpty())
        return false;
    QString text;
    // One line per counter under its full key, for example "job:Trip|||7".
    for (auto it = m_sequences.constBegin(); it != m_sequences.constEnd(); ++it)
        text += it.key() + QLatin1String("|||") + QString::number(it.value()) + QLatin1Char('\n');
    // Through a temporary file: a failed write keeps every counter of the old file.
    return TextFileCommit::write(path, QTextCodec::codecForLocale()->fromUnicode(text), error);
}

void SequencesModel::saveChanges()
{
    QString error;
    if (!saveHash(&error)) {
        const QString path = Rename::sequencesPath();
        UserPrompt::notStored(
            path.isEmpty() ? QObject::tr("The rename sequences could not be saved: there is no user folder for them")
                           : QObject::tr("The rename sequences could not be saved in %1: %2. The file is as it was.")
                                 .arg(path, error));
    }
    // Done after a failed save too, so the renamer goes back to its stored counters and does not
    // take over unsaved edits.
    if (globals && globals->rename)
        globals->rename->loadHash();
}

int SequencesModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: no cell has rows below it.
    if (parent.isValid())
        return 0;
    return m_sequences.size();
}

int SequencesModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

Qt::ItemFlags SequencesModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::ItemIsEnabled;
    // Names are read-only, because the key behind a name is what identifies the counter.
    if (index.column() == 0)
        return QAbstractTableModel::flags(index);
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

QVariant SequencesModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return QVariant();
    const auto it = m_sequences.constBegin() + index.row();
    if (role == Qt::DisplayRole) {
        if (index.column() != 0)
            return it.value();
        // Shows "job:Trip" as "Trip". The prefix is dropped for display only; the key keeps it.
        const int colon = it.key().indexOf(QLatin1Char(':'));
        return colon >= 0 ? it.key().mid(colon + 1) : it.key();
    }
    if (role == Qt::EditRole && index.column() != 0)
        return it.value();
    return QVariant();
}

bool SequencesModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.row() >= rowCount() || role != Qt::EditRole || value.isNull() || index.column() == 0)
        return false;
    auto it = m_sequences.begin() + index.row();
    // The global sequence is shown but kept as it was when the page was built.
    if (it.key() != QLatin1String("seq")) {
        // Text that is not a number becomes 0, and loadHash does not list such a value.
        it.value() = value.toInt();
        emit dataChanged(index, index);
    }
    return true;
}

QVariant SequencesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    if (section == 0)
        return QCoreApplication::translate("SequencesModel", "Sequence Name");
    if (section == 1)
        return QCoreApplication::translate("SequencesModel", "Next Value");
    return QVariant();
}

bool SequencesModel::removeRows(int row, int count, const QModelIndex& parent)
{
    if (parent.isValid() || row < 0 || count <= 0 || row + count > rowCount())
        return false;
    // Qt expects the last row inclusive: row 2 with count 3 announces rows 2 to 4.
    beginRemoveRows(QModelIndex(), row, row + count - 1);
    // The keys are collected before anything is removed, because each removal shifts the later
    // rows: with rows 1 and 2 to go, the old row 2 would stand at 1 after the first step.
    QStringList keys;
    for (int i = row; i < row + count; ++i)
        keys << (m_sequences.constBegin() + i).key();
    for (const QString& key : keys)
        m_sequences.remove(key);
    endRemoveRows();
    return true;
}

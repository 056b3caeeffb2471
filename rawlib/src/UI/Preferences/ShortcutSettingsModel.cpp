/*
 * Keeps the entries in a map by action name and the row order in a separate list of names, so a
 * row leads to a name and the name to an entry. Table edits and keys read from a file both end in
 * the entry's setKey, which passes the key on to the live action. Models are copied through data()
 * under the user role, so what data() gives there and what copyFrom takes must stay in step.
 */
#include "UI/Preferences/ShortcutSettingsModel.h"

#include "UI/Dialogs/CWarningDialog.h"
#include "Globals/Globals.h"
#include "Globals/GlobalsServices.h"
#include "Options/XMLPropertyScribe.h"
#include "../../Utilities/SaveFileCommit.h"

#include <QAction>
#include <QDebug>
#include <QDomDocument>
#include <QFile>
#include <QSaveFile>
#include <QTextStream>
#include <QWidget>

namespace {
const int kColumns = 3;

// Takes a real key sequence, as data() gives under the user role, or text such as "Ctrl+S". Empty
// text becomes an empty sequence, which is how a key is cleared.
QKeySequence keyFrom(const QVariant& value)
{
    if (value.userType() == qMetaTypeId<QKeySequence>())
        return value.value<QKeySequence>();
    return QKeySequence(value.toString(), QKeySequence::PortableText);
}

DorrinMainWindow* mainWindow()
{
    return globals ? globals->mainWindow : nullptr;
}
} // namespace

// ---- entry ----

ShortcutSettingsItem::ShortcutSettingsItem(int row, const QString& name, const QKeySequence& key,
                                           const QString& displayName, QAction* action)
    : m_row(row), m_action(action), m_name(name), m_key(key), m_displayName(displayName)
{
}

void ShortcutSettingsItem::setKey(const QKeySequence& key)
{
    // The key is kept even when the action has been deleted: the guarded pointer is then null and
    // only the entry changes.
    m_key = key;
    if (m_action)
        m_action->setShortcut(key);
}

// ---- table ----

ShortcutSettingsModel::ShortcutSettingsModel(QObject* parent) : QAbstractItemModel(parent) {}

// The result points into the map, so it must not be held across anything that may change the
// entries.
const ShortcutSettingsItem* ShortcutSettingsModel::entryAt(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return nullptr;
    auto it = m_entries.constFind(m_rows.at(row));
    return it == m_entries.constEnd() ? nullptr : &it.value();
}

QModelIndex ShortcutSettingsModel::index(int row, int column, const QModelIndex& parent) const
{
    // Flat: nothing below a row, and no negative coordinates. Column 3 (the display name) is
    // reachable for copying although the table shows three columns.
    if (parent.isValid() || row < 0 || column < 0 || row >= m_rows.size() || row >= rowCount())
        return QModelIndex();
    return createIndex(row, column);
}

QModelIndex ShortcutSettingsModel::parent(const QModelIndex&) const
{
    return QModelIndex();
}

int ShortcutSettingsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_entries.size();
}

int ShortcutSettingsModel::columnCount(const QModelIndex&) const
{
    return kColumns;
}

bool ShortcutSettingsModel::hasChildren(const QModelIndex& parent) const
{
    return !parent.isValid();
}

// The display role serves the view; the user role gives the raw values that copyFrom reads back:
// name, key, action address and display name in columns 0 to 3.
QVariant ShortcutSettingsModel::data(const QModelIndex& index, int role) const
{
    const ShortcutSettingsItem* item = index.isValid() ? entryAt(index.row()) : nullptr;
    if (!item)
        return QVariant();
    switch (index.column()) {
    case 0:
        // Action texts write a literal ampersand doubled: "Cut && Paste" is shown as "Cut &
        // Paste".
        if (role == Qt::DisplayRole)
            return QString(item->displayName()).replace(QLatin1String("&&"), QLatin1String("&"));
        if (role == Qt::UserRole)
            return item->name();
        break;
    case 1:
        // The placeholder is for display only; the user role still returns the empty sequence, so
        // a copy does not take the placeholder for a key.
        if (role == Qt::DisplayRole)
            return item->keySeq().isEmpty() ? QVariant(QStringLiteral("( none )")) : QVariant::fromValue(item->keySeq());
        if (role == Qt::UserRole)
            return QVariant::fromValue(item->keySeq());
        break;
    case 2:
        // A null or deleted action gives 0, which copyFrom turns back into a null pointer.
        if (role == Qt::UserRole)
            return QVariant::fromValue(quint64(reinterpret_cast<quintptr>(item->action())));
        break;
    case 3:
        if (role == Qt::UserRole)
            return item->displayName();
        break;
    default:
        break;
    }
    return QVariant();
}

QVariant ShortcutSettingsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    if (section == 0)
        return tr("Action");
    if (section == 1)
        return tr("Shortcut");
    return QVariant();
}

Qt::ItemFlags ShortcutSettingsModel::flags(const QModelIndex& index) const
{
    // The root is no item: views and proxies expect no flags there.
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (index.column() == 1)
        return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled;
}

bool ShortcutSettingsModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.column() != 1)
        return false;
    const ShortcutSettingsItem* found = entryAt(index.row());
    if (!found)
        return false;
    // Copied out before the question is asked, since the pointer into the map may not outlive it;
    // the entry is found again by this name afterwards.
    const QString name = found->name();
    QKeySequence key = keyFrom(value);

    QString owner;
    if (GlobalsServices::hotkeyInUse(mainWindow(), key, owner, this)) {
        // An owner with a bar, such as "Browse|Copy", has the bar at 6: "Browse" goes to
        // setHotkeyForQueue and "Copy" is the holder shown. Without a bar the owner is looked up
        // among the rows of this table.
        const int bar = owner.indexOf(QLatin1Char('|'));
        const QString holder = bar < 0 ? owner : owner.mid(bar + 1);
        CWarningDialog dialog(tr("Replace existing shortcut?"), QStringLiteral("ShortcutInUse"),
                              GlobalsServices::mainWindowWidget(mainWindow()),
                              tr("This shortcut is already assigned to %1").arg(holder), tr("Replace"), QString());
        if (!dialog.runWarning())
            return false;
        if (bar < 0) {
            // The nested call takes the key from the other row the way a user's edit would, so its
            // action and its cell are updated too.
            const int row = m_rows.indexOf(owner);
            if (row >= 0)
                setData(createIndex(row, 1), QString(), Qt::EditRole);
        } else {
            GlobalsServices::setHotkeyForQueue(mainWindow(), owner.left(bar), holder, QKeySequence());
        }
    }
    // The question runs an event loop: the entries may have been replaced meanwhile.
    auto it = m_entries.find(name);
    // The row is searched again as well: after a copy the same name may stand at another row.
    const int row = m_rows.indexOf(name);
    if (it == m_entries.end() || row < 0)
        return false;
    it->setKey(key);
    const QModelIndex cell = createIndex(row, 1);
    emit dataChanged(cell, cell);
    return true;
}

void ShortcutSettingsModel::clearKey(QModelIndex const& index)
{
    setData(index, QString(), Qt::EditRole);
}

// ---- actions ----

void ShortcutSettingsModel::addAction(QAction* action, QString name, QString displayName)
{
    if (!action)
        return;
    auto it = m_entries.find(name);
    if (it != m_entries.end()) {
        // The entry follows the new action, which takes the entry's key.
        it->setAction(action);
        it->setKey(it->keySeq());
        return;
    }
    // rowCount is the size of the map, so a new row is announced at that position before either
    // container grows, and endInsertRows must wait for the map insert.
    const bool listed = m_rows.contains(name);
    if (!listed)
        beginInsertRows(QModelIndex(), m_entries.size(), m_entries.size());
    if (!listed)
        m_rows.append(name);
    ShortcutSettingsItem item(0, name, action->shortcut(), displayName.isEmpty() ? name : displayName, action);
    item.setKey(action->shortcut());
    m_entries.insert(name, item);
    if (!listed)
        endInsertRows();
}

QAction* ShortcutSettingsModel::getAction(QString name)
{
    auto it = m_entries.constFind(name);
    return it == m_entries.constEnd() ? nullptr : it->action();
}

// A key is reported only when an action below the main window carries it and an entry has it as
// well; a key found in the entries alone is not. Without a window, or with an empty sequence, the
// answer is empty.
QString ShortcutSettingsModel::keyInUse(QKeySequence& sequence)
{
    if (sequence.isEmpty())
        return QString();
    QWidget* window = GlobalsServices::mainWindowWidget(mainWindow());
    if (!window)
        return QString();
    bool carried = false;
    for (QAction* action : window->findChildren<QAction*>()) {
        if (action->shortcut() == sequence) {
            carried = true;
            break;
        }
    }
    if (!carried)
        return QString();
    for (const ShortcutSettingsItem& item : m_entries)
        if (item.keySeq() == sequence)
            return item.name();
    return QString();
}

void ShortcutSettingsModel::copyFrom(ShortcutSettingsModel* source)
{
    // Copying from itself would empty the source before it is read.
    if (!source || source == this)
        return;
    beginResetModel();
    m_rows.clear();
    m_entries.clear();
    const int rows = source->rowCount();
    for (int i = 0; i < rows; ++i) {
        const QString name = source->data(source->index(i, 0), Qt::UserRole).toString();
        const QKeySequence key = keyFrom(source->data(source->index(i, 1), Qt::UserRole));
        auto* action = reinterpret_cast<QAction*>(
            quintptr(source->data(source->index(i, 2), Qt::UserRole).toULongLong()));
        const QString display = source->data(source->index(i, 3), Qt::UserRole).toString();
        // The entry's constructor stores the key without calling setKey, which is why the actions
        // keep their shortcuts here.
        m_rows.insert(i, name);
        m_entries.insert(name, ShortcutSettingsItem(i, name, key, display, action));
    }
    endResetModel();
    m_changed = true;
}

void ShortcutSettingsModel::resetToDefaults()
{
    // Without a default model the null source makes copyFrom return at once and the entries stay.
    copyFrom(GlobalsServices::defaultShortcutModel(mainWindow()));
}

// ---- the hotkeys file ----

QString ShortcutSettingsModel::hotkeysPath()
{
    return (globals ? QString(globals->userHome) : QString()) + QStringLiteral("/hotkeys.xml");
}

void ShortcutSettingsModel::readKeys()
{
    readKeys(BString(hotkeysPath()));
    // The overload sets the flag for a file it has read; reading the user's own file counts as no
    // change, so the flag is cleared afterwards.
    m_changed = false;
}

// Only entries named in the file change: names unknown to the model are skipped, and entries the
// file leaves out keep their keys. A missing file leaves everything as it is.
void ShortcutSettingsModel::readKeys(BString const& path)
{
    QFile file(path.toQString());
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug("No custom shortcuts found at %s", path.local8Bit());
        return;
    }
    // Read through the property scribe, which refuses (with a warning naming the file) a document
    // nested or grown past what the parser can build without running out of stack.
    QDomDocument document;
    CXMLPropertyScribe scribe(&document);
    if (!scribe.loadDocument(&file))
        return;
    // -1 means no row touched yet. Rows 7, 2 and 5 in turn give lowest 2 and highest 7, so one
    // signal covers them all.
    int lowest = -1, highest = -1;
    const QDomNodeList actions = document.elementsByTagName(QStringLiteral("Action"));
    for (int i = 0; i < actions.size(); ++i) {
        const QDomElement element = actions.at(i).toElement();
        const QString name = element.attribute(QStringLiteral("name"));
        auto it = m_entries.find(name);
        if (it == m_entries.end())
            continue;
        // A missing attribute reads as empty text and so clears the key.
        it->setKey(QKeySequence(element.attribute(QStringLiteral("keysequence")), QKeySequence::PortableText));
        const int row = m_rows.indexOf(name);
        if (row < 0)
            continue;
        lowest = lowest < 0 ? row : qMin(lowest, row);
        highest = qMax(highest, row);
    }
    if (lowest >= 0)
        emit dataChanged(createIndex(lowest, 0), createIndex(highest, kColumns - 1));
    m_changed = true;
}

bool ShortcutSettingsModel::writeKeys()
{
    const bool written = writeKeys(BString(hotkeysPath()));
    m_changed = false;
    return written;
}

bool ShortcutSettingsModel::writeKeys(BString const& path)
{
    if (m_entries.isEmpty())
        return false;
    QDomDocument document;
    document.appendChild(
        document.createProcessingInstruction(QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
    QDomElement root = document.createElement(QStringLiteral("Hotkeys"));
    document.appendChild(root);
    // Entries without a key are written too, with empty text, so that reading the file back also
    // clears keys given since then.
    for (const ShortcutSettingsItem& item : m_entries) {
        QDomElement action = document.createElement(QStringLiteral("Action"));
        action.setAttribute(QStringLiteral("name"), item.name());
        action.setAttribute(QStringLiteral("keysequence"), item.keySeq().toString(QKeySequence::PortableText));
        root.appendChild(action);
    }
    // Written beside the old file and renamed over it, so a failed write keeps the user's keys.
    QSaveFile file(path.toQString());
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = document.toByteArray(4);
    // A short write is cancelled, so the incomplete temporary file does not take the old one's
    // place.
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return commitSaveFile(file);
}

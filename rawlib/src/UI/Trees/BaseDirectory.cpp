/*
 * Builds the items of a folder tree, where a directory reads its entries from disk only when it is
 * first opened. Paths are not stored: each directory joins its own name to its parent's path, up
 * to a top-level item whose name is the path itself. The choice to show directories only is taken
 * from the view by top-level items and handed down from parent to child. Favourites stand apart,
 * taking their path from a folder queue and ignoring requests to expand.
 */
#include "UI/Trees/BaseDirectory.h"

#include "UI/Trees/DirectoryView.h"
#include "UI/Trees/FolderQueue.h"

#include <QBrush>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QPixmap>

namespace {

// Any tree that is not a DirectoryView, a null one included, counts as showing files too.
bool treeDirsOnly(QTreeWidget* tree)
{
    auto* view = qobject_cast<DirectoryView*>(tree);
    return view && view->dirsOnly;
}

} // namespace

BaseDirectory::BaseDirectory(BaseDirectory* parent) : QTreeWidgetItem(parent), parentDir(parent)
{
    showDirsOnly = parent && parent->showDirsOnly;
    setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
}

BaseDirectory::BaseDirectory(BaseDirectory* parent, QTreeWidgetItem* after)
    : QTreeWidgetItem(parent, after), parentDir(parent)
{
    showDirsOnly = parent && parent->showDirsOnly;
    setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
}

BaseDirectory::BaseDirectory(QTreeWidget* tree) : QTreeWidgetItem(tree)
{
    showDirsOnly = treeDirsOnly(tree);
}

// The item is created detached and inserted by hand, so that a null predecessor puts it first.
// With a predecessor at index 2 it lands at 3; one that is not top-level gives -1 + 1 = 0, again
// the front.
BaseDirectory::BaseDirectory(QTreeWidget* tree, QTreeWidgetItem* after) : QTreeWidgetItem()
{
    showDirsOnly = treeDirsOnly(tree);
    if (tree) {
        const int index = after ? tree->indexOfTopLevelItem(after) + 1 : 0;
        tree->insertTopLevelItem(index, this);
    }
}

QString BaseDirectory::text(int) const { return QString(); }
QString BaseDirectory::fullName() { return QString(); }

// Only swaps the folder picture; the view's expansion state is left alone.
void BaseDirectory::setExpanded(bool open)
{
    setPixmap(open ? DirectoryView::folderOpen : DirectoryView::folderClosed);
}

// The pointer is kept as well as the icon made from it, so the pixmap must outlive the item. Null
// clears the icon.
void BaseDirectory::setPixmap(QPixmap* pixmap)
{
    setIcon(0, pixmap ? QIcon(*pixmap) : QIcon());
    currentPixmap = pixmap;
    setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
}

// Overrides what the view asks for: text is white whatever brush was set, and fonts get a fixed
// weight. The current item without a font of its own returns an invalid value, leaving the choice
// to the view.
QVariant BaseDirectory::data(int column, int role) const
{
    if (role == Qt::ForegroundRole)
        return QBrush(QColor(255, 255, 255, 255));
    if (role == Qt::FontRole) {
        const QVariant own = QTreeWidgetItem::data(column, role);
        if (own.isValid()) {
            QFont font = own.value<QFont>();
            font.setWeight(50);
            return font;
        }
        QTreeWidget* tree = treeWidget();
        if (tree && tree->currentItem() != this) {
            QFont font = tree->font();
            font.setWeight(50);
            return font;
        }
        return QVariant();
    }
    return QTreeWidgetItem::data(column, role);
}

// A hotkey of Ctrl+1 gives "<Ctrl+1>  "; without a queue or a key the result is empty, so no bare
// brackets appear.
QString BaseDirectory::hotkeyPrefix() const
{
    if (!folderQueue)
        return QString();
    const QString key = folderQueue->hotkey.toString(QKeySequence::PortableText);
    return key.isEmpty() ? QString() : QLatin1Char('<') + key + QLatin1String(">  ");
}

Directory::Directory(QTreeWidget* tree, const QString& name, Directory* after) : BaseDirectory(tree, after)
{
    // The name must be set before the readability check, which builds the path from it.
    setFileName(name);
    readable = QDir(fullNameConst()).isReadable();
    QTreeWidgetItem::setText(0, fileName());
}

Directory::Directory(BaseDirectory* parent, const QString& name) : BaseDirectory(parent)
{
    setFileName(name);
    readable = QDir(fullNameConst()).isReadable();
    setPixmap(readable ? DirectoryView::folderClosed : DirectoryView::folderLocked);
    QTreeWidgetItem::setText(0, fileName());
}

QString Directory::fullNameConst() const
{
    if (isFavorite && folderQueue)
        return folderQueue->name();
    if (parentDir) {
        QString s = parentDir->fullName();
        // The root already ends in a slash: "/" and "home" give "/home", and below that "/home"
        // and "ann" give "/home/ann".
        if (!s.endsWith(QLatin1Char('/')))
            s += QLatin1Char('/');
        return s + fileName();
    }
    return fileName();
}

QString Directory::fullName() { return fullNameConst(); }

QString Directory::text(int column) const
{
    if (column != 0)
        return readable ? QStringLiteral("Directory") : QStringLiteral("Unreadable Directory");
    return hotkeyPrefix() + fileName();
}

void Directory::setExpanded(bool open)
{
    if (isFavorite)
        return;
    QTreeWidget* tree = treeWidget();
    // Entries are read only while there are no children, so reopening a filled directory does not
    // pick up changes on disk, whereas an empty one is read again.
    if (open && childCount() == 0) {
        QDir dir(fullName());
        dir.setSorting(QDir::Name | QDir::Reversed);
        readable = dir.isReadable();
        const QFileInfoList entries = readable ? dir.entryInfoList() : QFileInfoList();
        if (!readable || !dir.exists()) {
            readable = false;
            // An unreadable directory loses its expand arrow and returns before updates are
            // switched off, so the view is never left frozen.
            setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
            return;
        }
        if (tree)
            tree->setUpdatesEnabled(false);
        if (!entries.isEmpty())
            qDebug("File: s: %d", int(entries.size()));
        for (const QFileInfo& fi : entries) {
            const QString name = fi.fileName();
            if (name == QLatin1String(".") || name == QLatin1String(".."))
                continue;
            // With directories only, a link is judged by its target: one to a directory becomes a
            // Directory, one to a file is skipped. Otherwise each link is listed as a plain item,
            // even if it leads to a directory.
            if (!fi.isSymLink() || showDirsOnly) {
                if (fi.isDir()) {
                    // The parent passed to the constructor takes ownership, so the pointer need
                    // not be kept.
                    new Directory(this, name);
                } else if (!showDirsOnly) {
                    auto* item = new FileItem(this, name,
                                              fi.isFile() ? QStringLiteral("File") : QStringLiteral("Special"));
                    item->currentPixmap = DirectoryView::fileNormal;
                }
            } else {
                auto* item = new FileItem(this, name, QStringLiteral("Symbolic Link"));
                item->currentPixmap = DirectoryView::fileNormal;
            }
        }
        if (tree)
            tree->setUpdatesEnabled(true);
    }
    if (tree) {
        // The qualified call reaches Qt's own expansion; unqualified, this method would call
        // itself without end.
        QTreeWidgetItem::setExpanded(open);
        tree->setMaximumHeight(tree->sizeHint().height());
        tree->viewport()->update();
    }
}

FileItem::FileItem(QTreeWidgetItem* parent, const QString& name, const QString& kind) : QTreeWidgetItem(parent)
{
    setText(0, name);
    setText(1, kind);
}

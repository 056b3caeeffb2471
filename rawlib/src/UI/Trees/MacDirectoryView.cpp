/*
 * Builds the folder tree from top-level items for the home folder, the volumes and the favourites,
 * and reads disk folders only as they are opened. Expanding an item and walking to a path both go
 * through the item's setOpen, which creates the children on demand. Favourites are top-level items
 * tied to a folder queue; they take no part in the path walk. Folder icons come from a cache in
 * the view that many items share.
 */
#include "UI/Trees/MacDirectoryView.h"

#include "FileServices.h"
#include "UI/Trees/FolderQueue.h"
#include "Globals/Globals.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>

namespace {

QString withoutTrailingSlash(QString name)
{
    // One slash at most is removed, so "raw/" becomes "raw".
    if (name.endsWith(QLatin1Char('/')))
        name.chop(1);
    return name;
}

} // namespace

MacDirectory::MacDirectory(MacDirectoryView* view, const QString& path, MacDirectory* after)
    : BaseDirectory(view, after), m_path(path)
{
    // The capture entry is a marker, not a disk path, so it returns before the name lookup, the
    // readability test and the icon.
    if (path == QLatin1String("[CAPTURE]")) {
        setFileName(path);
        return;
    }
    FileServices::FileRef ref;
    QString name = QFileInfo(path).fileName();
    if (!path.isEmpty() && FileServices::makeRef(path, ref))
        name = FileServices::displayName(ref);
    setFileName(name);
    QTreeWidgetItem::setText(0, name);
    readable = QDir(fullNameConst()).isReadable();
    takeIcon(view);
}

MacDirectory::MacDirectory(MacDirectory* parent, const QString& name, MacDirectory* after)
    : BaseDirectory(parent, after)
{
    // The name must be set first, because fullNameConst builds the path from it for the two calls
    // below.
    setFileName(name);
    QTreeWidgetItem::setText(0, name);
    readable = QDir(fullNameConst()).isReadable();
    takeIcon(qobject_cast<MacDirectoryView*>(parent->treeWidget()));
}

void MacDirectory::takeIcon(MacDirectoryView* view)
{
    FileServices::FileRef ref;
    if (view && FileServices::makeRef(fullNameConst(), ref))
        setPixmap(view->getPixmapo(ref.path));
}

QString MacDirectory::fullNameConst() const
{
    if (isFavorite && folderQueue)
        return folderQueue->name();
    if (parentDir) {
        QString s = parentDir->fullName();
        // The slash is added only when missing: "raw" below "/" gives "/raw", and below
        // "/media/disk" it gives "/media/disk/raw".
        if (!s.endsWith(QLatin1Char('/')))
            s += QLatin1Char('/');
        return s + fileName();
    }
    return m_path;
}

QString MacDirectory::fullName() { return fullNameConst(); }

QString MacDirectory::text(int column) const
{
    if (column != 0)
        return readable ? QStringLiteral("MacDirectory") : QStringLiteral("Unreadable MacDirectory");
    // getItem compares path components with this text, so a child folder's label has to stay equal
    // to its plain name for paths to be found.
    return hotkeyPrefix() + fileName();
}

void MacDirectory::setOpen(bool open)
{
    if (isFavorite)
        return;
    QTreeWidget* tree = treeWidget();
    // Having children is the only sign that a folder was read. A filled folder is not refreshed on
    // reopening, while an empty one is read again each time.
    if (open && childCount() == 0) {
        QDir dir(fullName());
        // Each new folder goes in first among its siblings, so reading c, b, a leaves them shown
        // as a, b, c.
        dir.setSorting(QDir::Name | QDir::Reversed);
        if (!dir.isReadable() || !dir.exists()) {
            readable = false;
            setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
            return;
        }
        // Repainting is off while the children are added; a return placed before it is switched on
        // again would leave the tree frozen.
        if (tree)
            tree->setUpdatesEnabled(false);
        for (const QFileInfo& fi : dir.entryInfoList()) {
            const QString name = fi.fileName();
            if (name == QLatin1String(".") || name == QLatin1String(".."))
                continue;
            // With files shown, a link is listed as a plain item even if it leads to a folder.
            // With folders only, it falls through to isDir, which follows the link, so links to
            // folders appear as folders and links to files are dropped.
            if (fi.isSymLink() && !showDirsOnly) {
                new FileItem(this, name, QStringLiteral("Symbolic Link"));
            } else if (fi.isDir()) {
                FileServices::FileRef ref;
                const bool hasRef = FileServices::makeRef(fi.filePath(), ref);
                const bool invisible = hasRef && FileServices::isInvisible(ref);
                // A bundle is a folder presented as a single file, so it is left out. The last
                // test catches a name with a dot and a "Contents" entry inside; "2021.06" without
                // that entry is not caught by it.
                const bool bundle = (hasRef && FileServices::hasBundle(ref)) || fi.isBundle()
                                    || (name.contains(QLatin1Char('.'))
                                        && QFileInfo::exists(fi.filePath() + QLatin1String("/Contents")));
                if (!fi.isHidden() && !invisible && !bundle)
                    new MacDirectory(this, name, nullptr);
            } else if (!showDirsOnly) {
                new FileItem(this, name, fi.isFile() ? QStringLiteral("File") : QStringLiteral("Special"));
            }
        }
        if (tree)
            tree->setUpdatesEnabled(true);
    }
    if (tree) {
        QTreeWidgetItem::setExpanded(open);
        tree->setMaximumHeight(tree->sizeHint().height());
        tree->viewport()->update();
    }
}

MacDirectoryView::MacDirectoryView(QWidget* parent, const char* name, bool foldersOnly)
    : DirectoryView(parent, name, foldersOnly), volumesFolder(QStringLiteral("/media"))
{
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
}

MacDirectoryView::~MacDirectoryView()
{
    delete m_capturePixmap;
    qDebug("!~");
    // Items share these pixmaps, so they are freed once, through the cache. setup leaves the cache
    // alone, and icons survive a rebuild of the tree.
    qDeleteAll(m_iconCache);
}

void MacDirectoryView::setup()
{
    // The order matters: the items go before the star pixmap that favourites were given, and the
    // new star is loaded before FillInFavorites hands it out.
    forgetNodes();
    clear();
    delete m_capturePixmap;
    m_capturePixmap = nullptr;
    delete starPixmap;
    starPixmap = nullptr;
    new MacDirectory(this, QDir::homePath(), nullptr);
    // Mounted volumes: the ready mounts other than the root and the pseudo file systems.
    for (const FileServices::Volume& volume : FileServices::volumes()) {
        const QFileInfo info(volume.rootPath);
        if (volume.rootPath == QLatin1String("/") || info.fileName().startsWith(QLatin1Char('.')) || info.isHidden())
            continue;
        qDebug("%s", qPrintable(volume.rootPath));
        new MacDirectory(this, volume.rootPath, nullptr);
    }
    const QString system = globals ? QString(globals->systemHome) : QString();
    starPixmap = new QPixmap(system + QLatin1Char('/') + QStringLiteral("images/star_on.svg"));
    FillInFavorites(nullptr);
    setupSorting();
}

void MacDirectoryView::FillInFavorites(Directory*)
{
    if (!globals || !globals->folderQueues)
        return;
    // itemAdded does not look for an existing entry, so running this twice without clearing the
    // tree would list the favourites twice.
    for (FolderQueue* queue : *globals->folderQueues)
        if (queue)
            itemAdded(queue);
}

void MacDirectoryView::itemAdded(FolderQueue* queue)
{
    if (!queue)
        return;
    const QString name = withoutTrailingSlash(queue->name());
    auto* item = new MacDirectory(this, name, nullptr);
    item->setPixmap(starPixmap);
    // From here on setOpen leaves the item unread and getItem passes over it.
    item->isFavorite = true;
    item->folderQueue = queue;
    // The constructor may have put a display name in place of the given one, so the bookmark's
    // name is set again.
    item->setFileName(name);
}

void MacDirectoryView::itemRemoved(FolderQueue* queue)
{
    BaseDirectory* node = queue ? favoriteOf(queue) : nullptr;
    if (!node)
        return;
    // An empty path tells listeners that the selected folder is gone, and is sent while the node
    // still exists. Deleting the node also takes it out of the tree; the queue itself is left
    // alone.
    if (node->isSelected())
        emit folderSelected(QString());
    delete node;
}

void MacDirectoryView::itemUpdated(FolderQueue* queue)
{
    if (BaseDirectory* node = queue ? favoriteOf(queue) : nullptr)
        node->setFileName(withoutTrailingSlash(queue->name()));
}

// An empty path stands for the last folder. The result is null when no top-level item holds the
// path or a component is missing, but folders opened on the way stay open.
BaseDirectory* MacDirectoryView::getItem(const QString& path)
{
    QString p = path.isEmpty() ? getLastDir() : path;
    if (p == QLatin1String("[CAPTURE]")) {
        BaseDirectory* capture = findItem(p, 0);
        setCurrentItem(capture);
        return capture;
    }
    if (p.isEmpty())
        return nullptr;
    // The walk starts at the top-level item whose folder holds the path (home, a volume or
    // the root), so that any absolute path is reached, not only those below the first item.
    MacDirectory* node = nullptr;
    int longest = -1;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        auto* top = dynamic_cast<MacDirectory*>(topLevelItem(i));
        // A favourite's m_path holds its name rather than a folder, and an empty one would match
        // every absolute path once the slash is added.
        if (!top || top->isFavorite || top->m_path.isEmpty() || top->isHidden())
            continue;
        QString base = top->m_path;
        if (!base.endsWith(QLatin1Char('/')))
            base += QLatin1Char('/');
        // The slash in base keeps "/media/disk" from claiming "/media/disk2". If "/media/disk" (11
        // characters) and "/media/disk/raw" (15) both hold the path, the longer one wins, which
        // leaves fewer levels to walk.
        if ((p == top->m_path || p.startsWith(base)) && top->m_path.size() > longest) {
            node = top;
            longest = top->m_path.size();
        }
    }
    if (!node)
        return nullptr;
    node->setOpen(true);
    // For "/media/disk/2021/May" below "/media/disk" the parts are "2021" and "May"; for the top
    // folder itself there are none and the loop is skipped.
    const QStringList parts = p.mid(node->m_path.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (int i = 0; i < parts.size() && node; ++i) {
        // Only the reached folder's own entries: an open sibling may hold a folder of the same name.
        MacDirectory* match = nullptr;
        for (int c = 0; c < node->childCount() && !match; ++c) {
            auto* candidate = dynamic_cast<MacDirectory*>(node->child(c));
            if (candidate && candidate->text(0) == parts.at(i))
                match = candidate;
        }
        node = match;
        // Opening the match creates the children that the next round searches.
        if (node)
            node->setOpen(true);
    }
    return node;
}

void MacDirectoryView::setDir(const QString& path)
{
    if (BaseDirectory* node = getItem(path)) {
        setCurrentItem(node);
        slotFolderSelected(node);
        resizeColumnToContents(0);
    }
}

void MacDirectoryView::slotFolderExpanded(QTreeWidgetItem* item)
{
    // The folder is filled before the column is measured, so the new names count towards its
    // width.
    if (auto* node = dynamic_cast<MacDirectory*>(item))
        node->setOpen(true);
    resizeColumnToContents(0);
    updateGeometry();
}

void MacDirectoryView::slotFolderCollapsed(QTreeWidgetItem*)
{
    resizeColumnToContents(0);
}

QPixmap* MacDirectoryView::getPixmapo(const QString& path)
{
    // One pixmap per distinct icon: most folders share one picture.
    FileServices::FileRef ref;
    FileServices::makeRef(path, ref);
    const QPixmap icon = FileServices::icon16(ref);
    const QImage image = icon.toImage();
    // The key comes from the pixels, not the path, so folders with the same picture get the same
    // pointer. The cache keeps ownership, and callers must not delete the result.
    const qint64 key = qint64(qHashBits(image.constBits(), size_t(image.sizeInBytes())));
    if (QPixmap* cached = m_iconCache.value(key))
        return cached;
    auto* pixmap = new QPixmap(icon);
    m_iconCache.insert(key, pixmap);
    return pixmap;
}

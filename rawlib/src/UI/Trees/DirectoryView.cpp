/*
 * Keeps a folder tree in step with the settings and the rest of the program: choosing a row stores
 * its path and announces it to the selection controller and the commander. The constructor adds no
 * rows itself; setup() fills the tree, and refresh() runs setup() and then returns to the stored
 * folder. getItem() turns a path into a node by expanding its way down, and setDir(),
 * setVisibleDir() and refresh() all rest on it. slotFolderSelected() is where a chosen folder
 * becomes currentFolder. Nodes die whenever setup() runs, so node pointers must not be kept across
 * it.
 */
#include "UI/Trees/DirectoryView.h"

#include "UI/Trees/BaseDirectory.h"
#include "Commands/Commander.h"
#include "Asset/ContainerSelectionController.h"
#include "UI/Trees/DirectoryViewPopupMenu.h"
#include "UI/Trees/FolderQueue.h"
#include "Globals/Globals.h"
#include "Globals/GlobalsServices.h"
#include "UI/Kit/KestravonStyle.h"
#include "UI/Queues/QueueWindowLinks.h"
#include "UI/Organize/UberWindow.h"
#include "lmv/BoundedSetting.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QStyleFactory>
#include <QTimer>

// These stay null until the first tree is constructed, because a QPixmap may only be made once the
// QGuiApplication exists.
QPixmap* DirectoryView::folderLocked = nullptr;
QPixmap* DirectoryView::folderClosed = nullptr;
QPixmap* DirectoryView::folderOpen = nullptr;
QPixmap* DirectoryView::fileNormal = nullptr;

namespace {

// Takes off one slash at most: "Trips/" becomes "Trips", and a name without a trailing slash comes
// back unchanged.
QString withoutTrailingSlash(QString name)
{
    if (name.endsWith(QLatin1Char('/')))
        name.chop(1);
    return name;
}

QString starFile()
{
    const QString system = globals ? QString(globals->systemHome) : QString();
    return system + QLatin1Char('/') + QStringLiteral("images/star_on.svg");
}

} // namespace

void DirectoryView::makeSharedPixmaps()
{
    // folderLocked stands for all four pictures: once it is set, the others are taken as loaded
    // too. A new shared picture must therefore be loaded in this same function.
    if (folderLocked)
        return;
    // 16 x 16 pictures of the style bundle, so every tree of the process shows the same ones.
    auto load = [](const char* name) { return new QPixmap(QStringLiteral(":/images/") + QLatin1String(name)); };
    folderLocked = load("folder_locked.png");
    folderClosed = load("folder_closed.png");
    folderOpen = load("folder_open.png");
    fileNormal = load("pix_file.png");
}

DirectoryView::DirectoryView(QWidget* parent, const char* name, bool dirsOnly_)
    : QTreeWidget(parent), dirsOnly(dirsOnly_)
{
    setObjectName(name ? QString::fromUtf8(name) : QString());
    if (globals && globals->style)
        globals->style->applyTo(this);
    if (QStyle* windows = QStyleFactory::create(QStringLiteral("Windows"))) {
        // setStyle() does not take ownership, so the tree is made the style's parent and the style
        // is deleted with it.
        windows->setParent(this);
        setStyle(windows);
    }
    autoOpenTimer = new QTimer(this);
    autoOpenTimer->setSingleShot(true);
    makeSharedPixmaps();
    setContextMenuPolicy(Qt::CustomContextMenu);
    popupMenu = new DirectoryViewPopupMenu(this, "");
    popupMenu->initMenu();
    QFont bold = font();
    bold.setWeight(75);
    setFont(bold);
    uberPopupMenu = new DirectoryViewUberPopupMenu(
        QueueWindowLinks::mainOrganizeWindow ? QueueWindowLinks::mainOrganizeWindow() : nullptr, this, "");

    connect(this, &QTreeWidget::itemCollapsed, this, &DirectoryView::slotFolderCollapsed);
    connect(this, &QTreeWidget::itemExpanded, this, &DirectoryView::slotFolderExpanded);
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* i, int) { slotFolderSelected(i); });
    // A press is enough to browse a folder. No signal for a change of the current item or of the
    // selection is connected here, which is why getItem() and the drag handlers can move the
    // current row or highlight one without browsing it.
    connect(this, &QTreeWidget::itemPressed, this, [this](QTreeWidgetItem* i, int) { slotFolderSelected(i); });
    connect(this, &QWidget::customContextMenuRequested, this, &DirectoryView::openMenu);
    // The commander serves as the context object, so the connection ends when either side is
    // destroyed. A tree built before the commander exists is not connected later.
    if (Commander* commander = Commander::instance())
        connect(this, &DirectoryView::containerSelectionChanged, commander,
                [commander](QWidget* view, bool add) { commander->containerSelectionChanged(view, add); });
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    connect(autoOpenTimer, &QTimer::timeout, this, &DirectoryView::openFolder);
}

DirectoryView::~DirectoryView()
{
    // Only the star belongs to this tree; the four static pictures are shared and must outlive it.
    delete starPixmap;
}

void DirectoryView::forgetNodes()
{
    // clear() deletes the nodes these raw pointers refer to. Stopping the timer as well keeps a
    // pending automatic opening from firing on the rebuilt tree.
    dropItem = nullptr;
    autoOpenTimer->stop();
    if (popupMenu)
        popupMenu->currentDir = nullptr;
}

void DirectoryView::setup()
{
    // The order matters: node pointers are let go before clear() deletes the nodes, and the old
    // star goes only after the rows that were given it.
    forgetNodes();
    clear();
    delete starPixmap;
    starPixmap = nullptr;
    const QFileInfoList drives = QDir::drives();
    auto* capture = new Directory(this, QStringLiteral("[CAPTURE]"), nullptr);
    capture->setHidden(true);
    // The star has to exist before FillInFavorites(), because itemAdded() hands it to each
    // favourite node.
    starPixmap = new QPixmap(starFile());
    FillInFavorites(nullptr);
    for (const QFileInfo& drive : drives) {
        if (drive.fileName().startsWith(QLatin1Char('.')) || drive.isHidden())
            continue;
        auto* node = new Directory(this, drive.filePath(), nullptr);
        node->setPixmap(folderClosed);
        node->setExpanded(true);
    }
    setupSorting();
}

void DirectoryView::setupSorting()
{
    setSortingEnabled(true);
    // A negative sort column means that none is chosen yet, so the first column is used; otherwise
    // the present column is kept across a rebuild.
    sortItems(sortColumn() < 0 ? 0 : sortColumn(), Qt::AscendingOrder);
}

void DirectoryView::FillInFavorites(Directory*)
{
    if (!globals || !globals->folderQueues)
        return;
    for (FolderQueue* queue : *globals->folderQueues) {
        if (!queue)
            break;
        itemAdded(queue);
    }
}

void DirectoryView::itemAdded(FolderQueue* queue)
{
    if (!queue)
        return;
    auto* node = new Directory(this, withoutTrailingSlash(queue->name()), nullptr);
    node->setPixmap(starPixmap);
    node->isFavorite = true;
    node->folderQueue = queue;
}

// Matches by queue pointer and not by text, so itemUpdated() still finds the node after the queue
// has got a new name.
BaseDirectory* DirectoryView::favoriteOf(FolderQueue* queue) const
{
    for (QTreeWidgetItem* item = topLevelItemCount() ? topLevelItem(0) : nullptr; item; item = itemBelow(item)) {
        auto* node = dynamic_cast<BaseDirectory*>(item);
        if (node && node->folderQueue == queue)
            return node;
    }
    // The hidden capture node is not a shown row; favourites never hide, but look there too.
    for (int i = 0; i < topLevelItemCount(); ++i) {
        auto* node = dynamic_cast<BaseDirectory*>(topLevelItem(i));
        if (node && node->folderQueue == queue)
            return node;
    }
    return nullptr;
}

void DirectoryView::itemRemoved(FolderQueue* queue)
{
    BaseDirectory* node = queue ? favoriteOf(queue) : nullptr;
    if (!node)
        return;
    // The empty path is announced while the node still exists; deleting a QTreeWidgetItem also
    // takes it out of its tree.
    if (node->isSelected())
        emit folderSelected(QString());
    delete node;
}

void DirectoryView::itemUpdated(FolderQueue* queue)
{
    if (BaseDirectory* node = queue ? favoriteOf(queue) : nullptr)
        node->setFileName(withoutTrailingSlash(queue->name()));
}

void DirectoryView::setDir(const QString& path)
{
    // A path that leads to no node changes neither the current row nor the current folder. An
    // empty path means the stored folder, as getItem() reads it.
    if (BaseDirectory* node = getItem(path)) {
        setCurrentItem(node);
        slotFolderSelected(node);
        resizeColumnToContents(0);
    }
}

void DirectoryView::makeCurrentUnselected(QTreeWidgetItem* item)
{
    scrollToItem(item);
    // setCurrentItem() normally selects the row as well. With NoSelection it only moves the
    // current row, and the earlier mode is then put back, since the drag handlers switch between
    // two modes.
    const SelectionMode mode = selectionMode();
    setSelectionMode(NoSelection);
    setCurrentItem(item);
    setSelectionMode(mode);
}

void DirectoryView::setVisibleDir(const QString& path)
{
    if (BaseDirectory* node = getItem(path))
        makeCurrentUnselected(node);
}

QString DirectoryView::getLastDir()
{
    return globals ? lmv::readText(globals->settings, QStringLiteral("/Browser/dir")) : QString();
}

QString DirectoryView::cleanDir() { return currentFolder; }

void DirectoryView::clearSelection()
{
    if (UberWindow* window = QueueWindowLinks::mainOrganizeWindow ? QueueWindowLinks::mainOrganizeWindow() : nullptr)
        window->m_browseDir.clear();
    // Qt's clearSelection() is not virtual: a call through a QAbstractItemView pointer reaches
    // only Qt's version and leaves currentFolder as it was.
    QTreeWidget::clearSelection();
    currentFolder.clear();
}

// Looks at top-level nodes only and needs the exact text; the first match wins.
BaseDirectory* DirectoryView::findItem(const QString& text, int column) const
{
    for (int i = 0; i < topLevelItemCount(); ++i) {
        auto* node = dynamic_cast<BaseDirectory*>(topLevelItem(i));
        if (node && node->text(column) == text)
            return node;
    }
    return nullptr;
}

BaseDirectory* DirectoryView::getItem(const QString& path)
{
    QString p = path.isEmpty() ? getLastDir() : path;
    if (p.isEmpty())
        return nullptr;
    // The capture node is hidden, so the walk over shown rows below cannot find it; it is looked
    // up among the top-level nodes instead.
    if (p == QLatin1String("[CAPTURE]")) {
        BaseDirectory* capture = findItem(p, 0);
        setCurrentItem(capture);
        return capture;
    }
    // Protects a double slash from the split. "//nas/photos" becomes "::nas/photos" and gives the
    // parts "::nas" and "photos"; a row with the text "//nas" gets the same replacement below and
    // so matches the first part.
    p.replace(QLatin1String("//"), QLatin1String("::"));
    const QStringList parts = p.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    BaseDirectory* node = topLevelItemCount() ? dynamic_cast<BaseDirectory*>(topLevelItem(0)) : nullptr;
    if (node)
        node->setExpanded(true);
    for (const QString& part : parts) {
        if (!node)
            break;
        BaseDirectory* match = nullptr;
        // itemBelow() steps through shown rows only, so a node must be expanded before its
        // children can be found. For "/home/ann" the walk finds "home", expands it and goes on
        // from there to "ann". A part without a match ends the search with null, but the nodes
        // opened so far stay open.
        for (QTreeWidgetItem* item = node; item; item = itemBelow(item)) {
            auto* candidate = dynamic_cast<BaseDirectory*>(item);
            if (candidate && candidate->text(0).replace(QLatin1String("//"), QLatin1String("::")) == part) {
                match = candidate;
                break;
            }
        }
        node = match;
        if (node)
            node->setExpanded(true);
    }
    return node;
}

void DirectoryView::slotFolderSelected(QTreeWidgetItem* item)
{
    auto* node = dynamic_cast<BaseDirectory*>(item);
    if (!node)
        return;
    scrollToItem(node);
    QString path = node->fullName();
    const QString full = path;
    // A favourite stands for a folder elsewhere in the tree. setDir() runs this slot once more for
    // that folder's own node, if it is found, and then this call goes on with the same path.
    if (node->isFavorite && node->folderQueue) {
        path = node->folderQueue->folderPath;
        setDir(path);
    }
    currentFolder = path;
    if (selectionController)
        selectionController->containerSelectionAboutToChange(this);
    if (globals) {
        globals->settings.setValue(QStringLiteral("/Browser/dir"), path);
        // Written after the nested call of a favourite, so the favourite's own full name is what
        // remains here, while "/Browser/dir" holds the real folder.
        globals->settings.setValue(QStringLiteral("/Browser/lastselectedpath"), full);
    }
    if (selectionController)
        selectionController->containerSelectionChanged(this, false);
    emit containerSelectionChanged(this, false);
}

void DirectoryView::slotFolderExpanded(QTreeWidgetItem* item)
{
    // setExpanded() is not virtual in Qt, so the call goes through BaseDirectory to reach a
    // version of its own if that class declares one.
    if (auto* node = dynamic_cast<BaseDirectory*>(item))
        node->setExpanded(true);
    resizeColumnToContents(0);
    // sizeHint() grows with the shown rows, so the layout has to ask for it again.
    updateGeometry();
}

void DirectoryView::slotFolderCollapsed(QTreeWidgetItem*)
{
    resizeColumnToContents(0);
}

void DirectoryView::refresh()
{
    setup();
    // The empty path makes getItem() use the stored folder and expand the tree down to it.
    // "FileSystem" then browses that folder, "Library" only shows it, and with other values the
    // tree is just left expanded.
    BaseDirectory* node = getItem(QString());
    if (!node)
        return;
    const QString active =
        globals ? lmv::readText(globals->settings, QStringLiteral("LastSelection/active")) : QString();
    if (active == QLatin1String("Library")) {
        makeCurrentUnselected(node);
    } else if (active == QLatin1String("FileSystem")) {
        setCurrentItem(node);
        slotFolderSelected(node);
    }
}

void DirectoryView::openFolder()
{
    autoOpenTimer->stop();
    // Runs when a drag has rested on a row long enough; dropItem is null once the drag has left or
    // dropped.
    if (dropItem && dropItem->treeWidget() && !dropItem->isExpanded())
        dropItem->setExpanded(true);
}

void DirectoryView::openMenu(const QPoint& pos)
{
    if (auto* node = dynamic_cast<BaseDirectory*>(itemAt(pos))) {
        popupMenu->currentDir = node;
        popupMenu->updateMenu();
        // The position is in viewport coordinates, as itemAt() expects, so the viewport and not
        // the tree maps it to the screen.
        popupMenu->popup(viewport()->mapToGlobal(pos));
    } else {
        uberPopupMenu->updateMenu();
        uberPopupMenu->popup(viewport()->mapToGlobal(pos));
    }
}

QSize DirectoryView::sizeHint() const
{
    // Each shown row adds its height plus 2: three rows of 18 pixels give 27 + 3 * 20 = 87.
    int height = 27;
    for (QTreeWidgetItem* item = topLevelItemCount() ? topLevelItem(0) : nullptr; item; item = itemBelow(item))
        height += visualItemRect(item).height() + 2;
    return QSize(QAbstractScrollArea::sizeHint().width(), height);
}

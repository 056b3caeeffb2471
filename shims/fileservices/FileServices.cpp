#include "FileServices.h"

#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QStorageInfo>

namespace FileServices {

namespace {
const int kIconSize = 16;
} // namespace

bool makeRef(const QString& path, FileRef& ref)
{
    const QFileInfo info(path);
    if (path.isEmpty() || (!info.exists() && !info.isSymLink())) {
        ref = FileRef();
        return false;
    }
    ref.path = QDir::cleanPath(info.absoluteFilePath());
    return true;
}

QString displayName(const FileRef& ref)
{
    if (ref.isNull())
        return QString();
    const QStorageInfo storage(ref.path);
    if (storage.isValid() && QDir::cleanPath(storage.rootPath()) == ref.path && !storage.displayName().isEmpty()
        && storage.displayName() != storage.rootPath())
        return storage.displayName();
    const QString name = QFileInfo(ref.path).fileName();
    return name.isEmpty() ? ref.path : name;
}

bool isInvisible(const FileRef& ref)
{
    const QString name = QFileInfo(ref.path).fileName();
    return name.startsWith(QLatin1Char('.')) && name != QLatin1String(".") && name != QLatin1String("..");
}

QPixmap drawnFolder()
{
    QPixmap pixmap(kIconSize, kIconSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(0xcc, 0xcc, 0xcc));
    painter.setBrush(QColor(0x5c, 0x5c, 0x5c));
    const QPointF outline[] = {{1.5, 3.5}, {6.5, 3.5}, {8.0, 5.0}, {14.5, 5.0}, {14.5, 13.5}, {1.5, 13.5}};
    painter.drawPolygon(outline, 6);
    return pixmap;
}

QPixmap icon16(const FileRef& ref)
{
    // The theme needs a GUI application; without one every folder gets the drawn icon.
    if (!ref.isNull() && qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        static QFileIconProvider provider;
        const QIcon icon = provider.icon(QFileInfo(ref.path));
        const QPixmap pixmap = icon.pixmap(kIconSize, kIconSize);
        if (!pixmap.isNull())
            return pixmap.size() == QSize(kIconSize, kIconSize)
                       ? pixmap
                       : pixmap.scaled(kIconSize, kIconSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    return drawnFolder();
}

bool isPseudoFileSystem(const QByteArray& type)
{
    static const QList<QByteArray> pseudo{"proc",     "sysfs",     "tmpfs",   "devtmpfs", "devpts",   "cgroup",
                                          "cgroup2",  "securityfs", "pstore", "debugfs",  "tracefs",  "configfs",
                                          "fusectl",  "mqueue",    "hugetlbfs", "bpf",    "autofs",   "binfmt_misc",
                                          "overlay",  "squashfs",  "nsfs",    "ramfs",    "efivarfs", "rpc_pipefs",
                                          "fuse.gvfsd-fuse", "fuse.portal"};
    return pseudo.contains(type);
}

QList<Volume> volumes()
{
    QList<Volume> out;
    for (const QStorageInfo& storage : QStorageInfo::mountedVolumes()) {
        if (!storage.isValid() || !storage.isReady() || isPseudoFileSystem(storage.fileSystemType()))
            continue;
        Volume v;
        v.rootPath = storage.rootPath();
        v.fileSystemType = storage.fileSystemType();
        FileRef ref;
        v.name = makeRef(v.rootPath, ref) ? displayName(ref) : v.rootPath;
        out << v;
    }
    return out;
}

} // namespace FileServices

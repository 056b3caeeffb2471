#pragma once
// Per-path file services for the folder tree: a reference to an existing path, its display
// name, whether it is invisible or a bundle, and its small icon; and the volumes worth listing.

#include <QByteArray>
#include <QList>
#include <QPixmap>
#include <QString>

namespace FileServices {

// A path known to exist when the reference was made.
struct FileRef
{
    QString path;
    bool isNull() const { return path.isEmpty(); }
};

// False (and a null reference) when nothing exists at the path.
bool makeRef(const QString& path, FileRef& ref);
// A mount's label for a mount point that has one, else the file name ("/" for the root).
QString displayName(const FileRef& ref);
// Hidden entries: a name beginning with "." (not "." or ".." themselves).
bool isInvisible(const FileRef& ref);
// No bundles on this system.
inline bool hasBundle(const FileRef&) { return false; }
// 16 by 16: the icon theme's icon for the path, or a drawn folder when the theme has none.
QPixmap icon16(const FileRef& ref);
QPixmap drawnFolder();

struct Volume
{
    QString rootPath;
    QString name;
    QByteArray fileSystemType;
};
// The ready mounts, pseudo file systems left out, in mount order.
QList<Volume> volumes();
bool isPseudoFileSystem(const QByteArray& type);

} // namespace FileServices

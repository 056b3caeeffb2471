// The file watcher for assets.
#include "Asset/FileWatcherServices.h"
#include "UI/Trees/FileWatcher.h"

#include <type_traits>

// importItems hands its argument on without conversion, so both names must stand for one type;
// changing one alone stops the build here.
static_assert(std::is_same<FileWatcherServices::ImportRequest, FileWatcher::ImportRequest>::value,
              "an import request is handed on as it is");

void FileWatcherServices::ignoreXmp(const QString& xmpPath) { FileWatcher::instance().ignoreXmp(xmpPath); }
void FileWatcherServices::noticeXmp(const QString& xmpPath) { FileWatcher::instance().noticeXmp(xmpPath); }

bool FileWatcherServices::isRegistered(HID hid) { return FileWatcher::instance().isRegistered(hid); }

void FileWatcherServices::addItems(const QMap<QString, WatchedFile>& items)
{
    QMap<QString, FileWatcher::PathData> paths;
    // WatchedFile entries are rebuilt as PathData under the same path keys. The braces fill the
    // fields in declaration order, hid, versionId, xmpPath, so reordering PathData means changing
    // this line too.
    for (auto it = items.constBegin(); it != items.constEnd(); ++it)
        paths.insert(it.key(), FileWatcher::PathData{it->hid, it->versionId, it->xmpPath});
    FileWatcher::instance().addItems(paths);
}

void FileWatcherServices::importItems(const ImportRequest& request) { FileWatcher::importItems(request); }

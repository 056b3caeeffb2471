#pragma once
// What assets ask of the process-wide file watcher (UI/Trees/FileWatcher.h): the brackets around
// the library's own sidecar writes, and the images of thumbnail views it is to watch. Defined
// beside the watcher, in UI/Trees/FileWatcherServices.cpp.

#include "Catalogue/DbID.h"

#include <QMap>
#include <QMultiMap>
#include <QPair>
#include <QString>

// An image file to watch: its version and, in the temporary catalogue, its XMP sidecar.
struct WatchedFile
{
    HID hid;
    DbID versionId;
    QString xmpPath;
};

namespace FileWatcherServices {
// Per catalogue, per folder: the images to import again by file name (the watcher's own request).
typedef QMultiMap<QString, QPair<HID, QString>> FolderItems;
typedef QMap<unsigned long long, FolderItems> ImportRequest;

void ignoreXmp(const QString& xmpPath);
void noticeXmp(const QString& xmpPath);

bool isRegistered(HID hid);
void addItems(const QMap<QString, WatchedFile>& items);
void importItems(const ImportRequest& request);
} // namespace FileWatcherServices

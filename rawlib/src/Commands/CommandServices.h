#pragma once
// What the command layer needs of views and queues that are built elsewhere: the organize
// window's selection and trees, the preview queue and the sidecar writer. Each is defined beside
// what it reaches (the organize window, the trees, the queues), one per file so that a test can
// give its own.

#include "Catalogue/DbID.h"

#include <QList>
#include <QString>

class QWidget;
class SelectionList;

namespace CommandServices {
// The organize window's thumbnail selection, catalogue tree and folder tree; null without one.
SelectionList* topSelectionList();
QWidget* catalogueTree();
QWidget* folderTree();

bool isCatalogueTree(QWidget* view);
bool isFolderTree(QWidget* view);
QList<DbID> selectedContainerIds(QWidget* catalogueTree);
void openToID(QWidget* catalogueTree, DbID id, int mode);
QString lastDir(QWidget* folderTree);
void setDir(QWidget* folderTree, const QString& path);
void setVisibleDir(QWidget* folderTree, const QString& path);

// Queues the versions for a preview rebuild and wakes the preview manager.
void queuePreviews(const QList<DbID>& versions, bool flag);
// Queues masters for sidecar export; wakes the writer of the library's own sidecars.
void queueXmpMasters(const QList<DbID>& masters, bool temporary);
void wakeXmpWriter();
// Whether the version still waits in the preview queue.
bool previewQueued(const DbID& version);

// The metadata browser's per-node version counts: versions taken out before a bulk change and
// counted again after it. A new version is counted by every counter, whatever it shows.
void uncountVersions(const QList<DbID>& versions);
void recountVersions(const QList<DbID>& versions);
void countNewVersions(const QList<DbID>& versions);
} // namespace CommandServices

// Opens a document's file in the outside editor the user named and reports each time the file
// changes on disk, so the window can reload it. GUI thread only.
#pragma once

#include "LmvImage.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QSharedPointer>

class ExternalEditorWatcher : public QObject {
    Q_OBJECT
public:
    explicit ExternalEditorWatcher(QObject* parent = nullptr);

    void startEditing(QSharedPointer<LmvImage> image);

signals:
    void imageUpdatedExternally(SharedLmvImage image);

private:
    void watchAgain(const SharedLmvImage& image, int attemptsLeft);

    QFileSystemWatcher m_watcher;
};

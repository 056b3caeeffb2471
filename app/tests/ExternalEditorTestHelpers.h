// An outside edit under way on a copy of a photograph, for the external editor tests.
#pragma once

#include "ExternalEditorWatcher.h"
#include "LoaderTestHelpers.h"

#include <QFile>
#include <QFileSystemWatcher>
#include <QList>

#include <gtest/gtest.h>

// The watcher on the document being edited, its file watch and the reloads it has asked for.
struct WatchedEdit {
    // Copies the photograph to `file`, opens it and starts editing it, the file then watched.
    void start(const QString& file)
    {
        ASSERT_TRUE(QFile::copy(loadertest::photo("chelsea.png"), file));
        watch = watcher.findChild<QFileSystemWatcher*>();
        ASSERT_NE(watch, nullptr);
        image = loadertest::document(file);
        QObject::connect(&watcher, &ExternalEditorWatcher::imageUpdatedExternally,
                         [this](SharedLmvImage changed) { reloaded << changed; });
        watcher.startEditing(image);
        ASSERT_TRUE(watch->files().contains(file));
    }

    ExternalEditorWatcher watcher;
    QFileSystemWatcher* watch = nullptr;
    SharedLmvImage image;
    QList<SharedLmvImage> reloaded;
};

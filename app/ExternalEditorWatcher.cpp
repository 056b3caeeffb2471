#include "ExternalEditorWatcher.h"

#include "Environment.h"
#include "Launch.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

namespace {
// An editor that saves by deleting and writing anew may leave the path empty for a moment.
constexpr int kRewatchAttempts = 10;
constexpr int kRewatchDelayMs = 100;
}  // namespace

ExternalEditorWatcher::ExternalEditorWatcher(QObject* parent) : QObject(parent) {}

void ExternalEditorWatcher::startEditing(QSharedPointer<LmvImage> image)
{
    const QString path = image->filePath();
    m_watcher.addPath(path);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, [this, image](const QString&) {
        emit imageUpdatedExternally(image);
        // A save through a temporary file and a rename replaces the watched file: the watch
        // went with the old one, and the next save would go unnoticed.
        watchAgain(image->filePath(), kRewatchAttempts);
    });
    // The editor gets the path as an argument of its own, never through a shell.
    const QString editor = Environment::getPhotoshopPath();
    if (!editor.isEmpty())
        FileServices::startDetached(editor, {QDir::toNativeSeparators(path)});
}

void ExternalEditorWatcher::watchAgain(const QString& path, int attemptsLeft)
{
    if (m_watcher.files().contains(path))
        return;
    if (QFileInfo(path).isFile() && m_watcher.addPath(path))
        return;
    if (attemptsLeft > 0)
        QTimer::singleShot(kRewatchDelayMs, this, [this, path, attemptsLeft] { watchAgain(path, attemptsLeft - 1); });
}

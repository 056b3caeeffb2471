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

ExternalEditorWatcher::ExternalEditorWatcher(QObject* parent) : QObject(parent), m_watcher(this) {}

void ExternalEditorWatcher::startEditing(QSharedPointer<LmvImage> image)
{
    const QString path = image->filePath();
    m_watcher.addPath(path);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, [this, image](const QString& changed) {
        // A save through a temporary file and a rename replaces the watched file, yet the path
        // stays listed until the old file is freed, which whoever still holds it open delays: the
        // watch would stay on the old file and the next save go unnoticed, or the old file's
        // freeing report a save of its own. The path is watched afresh on every change.
        m_watcher.removePath(changed);
        watchAgain(image, kRewatchAttempts);
    });
    // The editor gets the path as an argument of its own, never through a shell.
    const QString editor = Environment::getPhotoshopPath();
    if (!editor.isEmpty())
        FileServices::startDetached(editor, {QDir::toNativeSeparators(path)});
}

// The reload is asked for once the path is watched again, so that a save landing meanwhile is
// either read by this reload or reported anew; an editor that deletes and writes anew gets the
// reload once its file is back (or once the attempts are over, so the reload tells what is there).
void ExternalEditorWatcher::watchAgain(const SharedLmvImage& image, int attemptsLeft)
{
    const QString path = image->filePath();
    const bool watched = m_watcher.files().contains(path) || (QFileInfo(path).isFile() && m_watcher.addPath(path));
    if (!watched && attemptsLeft > 0) {
        QTimer::singleShot(kRewatchDelayMs, this, [this, image, attemptsLeft] { watchAgain(image, attemptsLeft - 1); });
        return;
    }
    emit imageUpdatedExternally(image);
}

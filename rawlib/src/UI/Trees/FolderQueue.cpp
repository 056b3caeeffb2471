/*
 * Keeps the folder bookmarks in one text file, read into and written from the list held by the
 * globals. Loading appends one queue per well-formed line, while saving replaces the whole file
 * with what the list holds at that moment. Loading therefore has to come before the first save, or
 * the stored bookmarks are lost.
 */
#include "UI/Trees/FolderQueue.h"

#include "Globals/Globals.h"

#include <QDebug>
#include <QFile>
#include <QSaveFile>
#include <QTextStream>

namespace {
const QString kSeparator = QStringLiteral("|||");
} // namespace

QString FolderQueue::listFile()
{
    return globals ? globals->userHome.toQString() + QStringLiteral("/folders.txt") : QString();
}

bool FolderQueue::doSaveQueue()
{
    // A queue still being loaded reports success without writing, so a half-filled list cannot
    // replace the file.
    return loading || saveAllQueues();
}

void FolderQueue::loadAllQueues()
{
    if (!globals)
        return;
    QFile file(listFile());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    if (!globals->folderQueues)
        globals->folderQueues = new QList<FolderQueue*>;
    QTextStream in(&file);
    while (!in.atEnd()) {
        QStringList parts = in.readLine().split(kSeparator, Qt::KeepEmptyParts);
        for (QString& part : parts)
            part = part.trimmed();
        // Empty parts are kept by the split, so "/a|||A|||" still gives three and loads without a
        // hotkey.
        if (parts.size() != 3 || parts[0].isEmpty() || parts[1].isEmpty())
            continue;
        // The line stores the path first, but the constructor takes the name first.
        auto* queue = new FolderQueue(parts[1], parts[0]);
        queue->loading = true;
        queue->hotkey = QKeySequence(parts[2], QKeySequence::NativeText);
        globals->folderQueues->append(queue);
        queue->loading = false;
    }
}

bool FolderQueue::saveAllQueues()
{
    if (!globals)
        return true;
    // Written beside the old file and renamed over it, so a failed save keeps every bookmark.
    QSaveFile file(listFile());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        qDebug() << "Could not save the folder list" << file.fileName() << file.errorString();
        return false;
    }
    QTextStream out(&file);
    if (globals->folderQueues)
        for (FolderQueue* queue : qAsConst(*globals->folderQueues))
            out << queue->folderPath << kSeparator << queue->folderName << kSeparator
                << queue->hotkey.toString(QKeySequence::PortableText) << "\n";
    // The stream buffers its text, which must reach the file before the status is checked and
    // commit renames it.
    out.flush();
    if (out.status() != QTextStream::Ok || !file.commit()) {
        qDebug() << "Could not save the folder list" << file.fileName() << file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

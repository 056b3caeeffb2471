#pragma once
// Undoable creation, deletion, renaming and duplication of the user's batch queues. Each command
// does its work when constructed; the first redo (from the stack's push) only reports whether
// that work succeeded, later ones repeat it. Files are replaced whole: a queue's new file exists
// before its old one is removed.

#include "Commands/BUndoStack.h"

#include <QString>
#include <QStringList>

class BatchQueue;

namespace BatchQueueFiles {
// The first registered user queue whose file is `path`; null when none.
BatchQueue* findByFile(const QString& path);
// `base`, or `base` + "_n" for the first n from 1 that neither a user queue's name nor an
// existing queue file (other than `ownFile`) takes.
QString uniqueName(const QString& base, const QString& ownFile = QString());
// Tells the views, takes the queue out of the global list and deletes it.
void drop(BatchQueue* queue);
// Reads the file into a new queue, registers it and tells the views.
BatchQueue* addFromFile(const QString& path);
}

class NewBatchQueueCommand : public BUndoCommand
{
public:
    explicit NewBatchQueueCommand(BatchQueue* queue);
    bool undo() override;
    bool redo() override;

private:
    QStringList m_files;
    QStringList m_trash;
    bool m_firstRedo = true;
    bool m_failed = false;
};

class DeleteBatchQueueCommand : public BUndoCommand
{
public:
    explicit DeleteBatchQueueCommand(const QStringList& files);
    bool undo() override;
    bool redo() override;

private:
    QStringList m_files;
    QStringList m_trash;
    bool m_firstRedo = true;
};

class RenameBatchQueueCommand : public BUndoCommand
{
public:
    RenameBatchQueueCommand(BatchQueue* queue, const QString& name);
    bool undo() override;
    bool redo() override;

    const QString& newName() const { return m_newName; }

private:
    // Gives the queue of file `from` the name `to`; its old file goes once the new one is written.
    bool move(const QString& from, const QString& to);
    BatchQueue* m_queue = nullptr;
    QString m_oldName;
    QString m_newName;
    bool m_firstRedo = true;
    bool m_failed = false;
};

class DuplicateBatchQueueCommand : public BUndoCommand
{
public:
    explicit DuplicateBatchQueueCommand(const QString& file);
    bool undo() override;
    bool redo() override;

    const QString& copyName() const { return m_copyName; }

private:
    // Copies the source file to the copy's file and registers the copy read from it.
    bool makeCopy();
    QString m_sourceFile;
    BatchQueue* m_copy = nullptr;
    QString m_copyName;
    bool m_firstRedo = true;
    bool m_failed = false;
};

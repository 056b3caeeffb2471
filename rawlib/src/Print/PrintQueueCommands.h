#pragma once
// Undoable creation, deletion, renaming and duplication of print queues. Each command does its
// work when constructed; the push's redo does nothing, later ones repeat the work and undo
// reverses it. Deleted and newly created queues go to the trash and come back from it; a
// renamed queue's new file is written before its old one is removed.

#include "Commands/BUndoStack.h"

#include <QString>
#include <QStringList>

class PrintQueue;

namespace PrintQueueFiles {
// The first user queue (never the built-in one) whose file is `path`; null when none.
PrintQueue* findByFile(const QString& path);
// `wanted`, or `wanted` + "_n" for the first n from 1, that no user queue bears and whose file
// does not exist unless it is `ownFile`.
QString freeName(const QString& wanted, const QString& ownFile = QString());
}

class DeletePrintQueueCommand : public BCommand
{
public:
    explicit DeletePrintQueueCommand(const QStringList& files);
    bool undo() override;
    bool redo() override;

private:
    QStringList m_files;
    QStringList m_trash;
    bool m_firstRun = true;
};

class NewPrintQueueCommand : public BCommand
{
public:
    explicit NewPrintQueueCommand(PrintQueue* queue);
    bool undo() override;
    bool redo() override;

private:
    QStringList m_file;
    QStringList m_trash;
    bool m_firstRun = true;
};

class RenamePrintQueueCommand : public BCommand
{
public:
    RenamePrintQueueCommand(PrintQueue* queue, const QString& newName);
    bool undo() override;
    bool redo() override;

    const QString& newName() const { return m_newName; }

private:
    // Gives the queue the name `to` and saves it; the file of `from` goes once the new one exists.
    static bool move(PrintQueue* queue, const QString& from, const QString& to);
    QString m_oldName;
    QString m_newName;
    bool m_done = false;
    bool m_firstRun = true;
};

class DuplicatePrintQueueCommand : public BCommand
{
public:
    explicit DuplicatePrintQueueCommand(const QString& sourceFile);
    bool undo() override;
    bool redo() override;

    const QString& copyName() const { return m_newName; }

private:
    // Copies the source file to the new name's file and registers the queue read from it.
    bool makeCopy();
    QString m_sourceFile;
    QString m_newName;
    bool m_done = false;
    bool m_firstRun = true;
};

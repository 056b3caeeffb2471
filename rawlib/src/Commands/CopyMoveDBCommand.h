#pragma once
// Copies or moves catalogue items (version rows and stack rows) dropped on a container of the
// catalogue tree, as one undoable step. A copy adds rows that name the same children; a move
// re-parents the rows and takes the master files of moved master versions into the target's
// folder. Stacks stay together. The constructor does the whole change and records it; undo and
// redo replay the record. Here too the file mover that the change records use: a master's file
// moves with every file of its base name.

#include "Asset/Asset.h"
#include "Utilities/BString.h"
#include "Commands/BUndoData.h"
#include "Catalogue/ContainerChildItem.h"
#include "Catalogue/DbID.h"
#include "Commands/SelectionCommand.h"

#include <QList>
#include <QPair>

#include <functional>

class ContainerAsset;

class CopyMoveDBCommand : public SelectionCommand
{
public:
    // Throws the integer 1 on failure, after everything it had changed is put back.
    CopyMoveDBCommand(const SelectionList& selection, DbID target, bool isMove);
    ~CopyMoveDBCommand() override;

    bool undo() override;
    bool redo() override;

    // Moves the rows from `from` to `to` with the master files of moved master versions and
    // their previews; dissolves `from` when it is a stack left with one member. Empties `rows`.
    void doMoveStuff(QList<ContainerChildItem>& rows, AssetPtr<ContainerAsset>& from, AssetPtr<ContainerAsset>& to,
                     AutoUser& user);

    const BUndoData& record() const { return m_undoData; }

    // Moves the master file `from` and the files beside it that share its base name into the
    // folder of `to`, all under one free "(n)" suffix; no file is overwritten. When `to` names
    // the file differently (a replay putting back a renamed file) the set takes that base name.
    // A file that cannot be moved is retried and then the user is asked (Abort, Retry, Ignore).
    // `to` becomes the master file's new path once it has moved and stays unchanged otherwise.
    // The answer is QMessageBox::Abort when the user gave up on the master file, else 0.
    static int CopySimilarFiles(BString& from, BString& to);
    // Whether the master file is at `from` and its whole set can reach `to` under its own names.
    static bool SimilarFilesFit(const BString& from, const BString& to);

    // Attempts per series before the user is asked, and the pause after a failed attempt.
    static const int kAttempts = 10;
    static int s_retryPauseMs;
    // Asks how to go on with a file that would not move; answers a QMessageBox button. Tests
    // replace it; by default it shows the critical box.
    static std::function<int(const QString& from, const QString& to)> s_askUser;
    // Attempts at a preview rename and the pause after a failed one.
    static const int kPreviewAttempts = 5;
    static int s_previewPauseMs;

private:
    // Makes the stacks' own parent follow their rows after a change or a replay.
    void followStackRows();
    // Takes back what a failing constructor had done.
    void rollBack();

    bool m_doneInConstructor = true;
    DbID m_targetId;
    bool m_isMove = false;
    BUndoData m_undoData;
    // Constructor state: previews renamed (from, to), a stack made whose row was not added.
    QList<QPair<BString, BString>> m_previewsMoved;
    DbID m_orphanStack;
};

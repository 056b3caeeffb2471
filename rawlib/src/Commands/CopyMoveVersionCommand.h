#pragma once
// Copies or moves selected versions into a container, as one undoable step. Into a folder that
// references a disk folder the masters' files travel too (image, sidecars, previews), under one
// free name per master; into a plain catalogue folder only rows change, except that moving a
// master version takes its master's files into the folder. The constructor does the whole change
// in one transaction and keeps one change record per version; undo and redo replay them.

#include "Commands/BUndoData.h"
#include "Catalogue/DbID.h"
#include "Commands/SelectionCommand.h"

#include <QList>
#include <QMap>
#include <QString>

#include <functional>

class CopyMoveVersionCommand : public SelectionCommand
{
public:
    // Throws an int: 1 any failure, 2 nothing to do (every master already in the destination),
    // 10 destination missing, 11 not a folder, 12 read-only, 4113 a file could not be moved or
    // copied. A throwing constructor has put rows, keys and files back as they were.
    CopyMoveVersionCommand(const SelectionList& selection, DbID target, bool keepStacks, bool isMove,
                           unsigned unused = 0);
    ~CopyMoveVersionCommand() override;

    bool undo() override;
    bool redo() override;

    const QMap<DbID, BUndoData>& records() const { return m_undoDataByVersion; }
    const QList<DbID>& copiedVersions() const { return m_copiedVersions; }

    // Moves or copies one file to exactly `to`, never replacing a file; null uses the verified
    // mover. Tests inject failures here.
    static std::function<bool(const QString& from, const QString& to, bool move, QString& error)> s_transfer;
    // Shows the duplicates dialog (warning id, heading, text); null shows the warning box.
    static std::function<void(const QString&, const QString&, const QString&)> s_inform;
    // Pause after a failed attempt of a file step.
    static int s_retryPauseMs;

private:
    QMap<DbID, BUndoData> m_undoDataByVersion;
    QList<DbID> m_copiedVersions;
    bool m_doneInConstructor = true;
    // Rows a move left doubled in the target and removed, by version: replayed beside the
    // records, whose removed-version replay would remove the versions themselves.
    QMap<DbID, QList<ContainerChildItem>> m_droppedRows;

    // Whether every recorded file can go back (undo) or forward again (redo) without
    // overwriting anything; false names the first that cannot.
    bool filesCanGo(bool back) const;
    [[nodiscard]] bool replayDropped(const DbID& version, bool back);
};

#pragma once
// New names for the versions of a selection from a rename template. A master's own item takes
// its image file and sidecars along on disk; other versions change their name in the catalogue
// only. The constructor plans every name and moves the files; the catalogue is written when the
// command first runs, and rewritten on every undo and redo.

#include "Utilities/BString.h"
#include "Commands/BUndoData.h"
#include "Commands/SelectionCommand.h"

#include <QMap>
#include <QString>

#include <functional>

class RenameVersionCommand : public SelectionCommand
{
public:
    enum ProblemAnswer { Abort = 0, Retry = 1, Ignore = 2 };

    RenameVersionCommand(const SelectionList& selection, const BString& tmpl, bool childMode, int sequenceStart,
                         QString jobName);
    ~RenameVersionCommand() override;

    bool undo() override;
    bool redo() override;

    const QMap<DbID, BUndoData>& records() const { return m_records; }

    // The answer to a file that could not be renamed; null shows the box.
    static std::function<int(const QString& from, const QString& to)> s_askRenameProblem;
    // The file rename itself; null renames on disk.
    static std::function<bool(const QString& from, const QString& to)> s_renameFile;
    // The pause after each attempt of a replayed move, in milliseconds.
    static int s_replayPauseMs;

private:
    // Moves every file of a record set forward or back, five attempts each; false when one stays.
    bool replayMoves(const BUndoData& record, bool forward);
    // Takes every move of every record set back (a failed first run or an Abort).
    void moveAllBack();

    QMap<DbID, BUndoData> m_records;
    bool m_filesMoved = true;
};

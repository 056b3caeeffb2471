#pragma once
// The command that copies and moves catalogue items with their files. Here its file mover, which
// the catalogue change record also uses: a master's file moves with every file of its base name.

#include "BString.h"
#include "BUndoStack.h"

#include <functional>

class CopyMoveDBCommand : public BCommand
{
public:
    // Moves the master file `from` and the files beside it that share its base name into the
    // folder of `to`, all under one free "(n)" suffix; no file is overwritten. A file that
    // cannot be moved is retried and then the user is asked (Abort, Retry, Ignore). `to`
    // becomes the master file's new path once it has moved and stays unchanged otherwise. The
    // answer is QMessageBox::Abort when the user gave up on the master file, else 0.
    static int CopySimilarFiles(BString& from, BString& to);

    // Attempts per series before the user is asked, and the pause after a failed attempt.
    static const int kAttempts = 10;
    static int s_retryPauseMs;
    // Asks how to go on with a file that would not move; answers a QMessageBox button. Tests
    // replace it; by default it shows the critical box.
    static std::function<int(const QString& from, const QString& to)> s_askUser;
};

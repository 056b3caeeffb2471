#pragma once
// Writing a file so that a failure never harms what is there: the bytes go to a temporary file
// in the target's folder, which takes the target's name only when complete. Without overwrite an
// existing file is never replaced: the next free numbered name is taken, also against a file
// that appears meanwhile.

#include <QString>

class QFile;

namespace SafeFileCommit {

// A new, empty temporary file beside `target`, opened read-write; its path is in `tempPath`.
// False, with nothing created, when the folder does not take one.
bool openTemporary(const QString& target, QFile& file, QString& tempPath);

// Gives the complete temporary file its final name. With `overwrite` it replaces `target`;
// without, it takes `target` or the first free numbered variant and never replaces a file.
// On success `target` holds the name written; on failure the temporary file is removed.
bool commit(const QString& tempPath, QString& target, bool overwrite);

// Removes a temporary file that is not to be committed.
void discard(const QString& tempPath);

} // namespace SafeFileCommit

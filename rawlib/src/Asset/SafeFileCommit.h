#pragma once
// Writing a file so that a failure never harms what is there: the bytes go to a temporary file
// in the target's folder, which takes the target's name only when complete. Without overwrite an
// existing file is never replaced: the next free numbered name is taken, also against a file
// that appears meanwhile.

#include <QString>
#include <QtGlobal>

class QFile;

namespace SafeFileCommit {

// A new, empty temporary file beside `target`, opened read-write; its path is in `tempPath`.
// False, with nothing created, when the folder does not take one.
bool openTemporary(const QString& target, QFile& file, QString& tempPath);

// Gives the complete temporary file its final name: its data is flushed to the disk first (and its
// size compared with `expectedSize` when that is not negative), and the folder after the rename.
// With `overwrite` it replaces `target`; without, it takes `target` or the first free numbered
// variant and never replaces a file. On success `target` holds the name written; on failure the
// temporary file is removed and `target` is untouched. Temporary files that a killed run left in
// the folder are removed by `openTemporary` once they are a day old.
[[nodiscard]] bool commit(const QString& tempPath, QString& target, bool overwrite, qint64 expectedSize = -1);

// Removes a temporary file that is not to be committed.
void discard(const QString& tempPath);

// The whole round for bytes in memory: a temporary file, every byte written and checked, the
// commit above (size compared). False, with `target` as it was and nothing left, on any failure;
// `error` then says why.
[[nodiscard]] bool writeWhole(const QString& target, const QByteArray& bytes, bool overwrite, QString* error = nullptr);

} // namespace SafeFileCommit

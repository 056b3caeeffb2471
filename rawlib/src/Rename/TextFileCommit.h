#pragma once
// Replacing a small text file whole: the bytes go to a temporary file beside it, which takes the
// file's name only when every byte is written, so a failed write leaves the old file as it was.

#include <QByteArray>
#include <QString>

#include <functional>

namespace TextFileCommit {
// False when the file could not be written; the old file is then untouched, and `error` (when
// given) says why.
[[nodiscard]] bool write(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Test seam: when set and it answers true for a path, that write fails before it commits.
extern std::function<bool(const QString& path)> failBeforeCommit;
} // namespace TextFileCommit

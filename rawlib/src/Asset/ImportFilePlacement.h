#pragma once
// Placing a file where an import keeps it, so that nothing is lost on the way: a copy is written
// under a hidden temporary name beside the target, flushed and compared with the source, and
// only then given its name; an existing file is never replaced; a move across file systems is
// such a copy before the source goes. A killed import leaves at most a hidden temporary, which
// the next import of that folder removes.

#include <QString>

namespace ImportFilePlacement {

// Copies `source` to exactly `target`. False, with the source untouched and no file left at
// the target, when the target exists or any step fails; `error` says why.
[[nodiscard]] bool copyVerified(const QString& source, const QString& target, QString& error);

// Moves `source` to exactly `target`: a rename within one file system, otherwise a verified copy
// and then the removal of the source.
bool moveVerified(const QString& source, const QString& target, QString& error);

// Whether two files hold the same bytes (size, then SHA-256).
bool sameContent(const QString& first, const QString& second);

// Whether a file name is one of our temporaries.
bool isTemporaryName(const QString& fileName);

// Removes the temporaries that an interrupted import left in `folder`; the number removed.
int removeStaleTemporaries(const QString& folder);

} // namespace ImportFilePlacement

#pragma once
// Starting an outside program on its own: an argument list (never a shell), each argument passed
// byte for byte in the file system's encoding, and nothing waiting on the program.

#include <QString>
#include <QStringList>

namespace FileServices {

// Starts `program` (a path, or a name looked up in PATH) with `arguments` in a session of its own.
// False, with the reason logged, when it cannot be started.
bool startDetached(const QString& program, const QStringList& arguments);

// How many programs startDetached has started in this process: what a caller's test counts, where
// the traces a started program leaves come only when it gets to them.
int detachedStarts();

} // namespace FileServices

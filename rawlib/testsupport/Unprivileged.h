// A step that needs permission bits to bind, run as a user they bind: a test run as root would
// otherwise see every read-only folder written. The step runs in a forked child that, when the
// test runs as root, hands the given folders to the user "nobody" and becomes that user first;
// any other user runs it in the child as itself. The child answers with a small number (bits of
// what it saw), which the caller checks; gtest assertions inside the child count for nothing.
#pragma once

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QDirIterator>
#include <QFile>
#include <QString>
#include <QStringList>

#include <functional>

namespace testsupport {

// What runUnprivileged answers besides the step's own 0..125.
constexpr int kChildCrashed = -1;
constexpr int kNoUnprivilegedUser = -2;  // the machine cannot drop rights: skip, do not pass

namespace detail {

inline bool chownTree(const QString& root, uid_t uid, gid_t gid)
{
    bool ok = ::lchown(QFile::encodeName(root).constData(), uid, gid) == 0;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        ok = ::lchown(QFile::encodeName(it.next()).constData(), uid, gid) == 0 && ok;
    return ok;
}

}  // namespace detail

// `give`: folders (with everything below them) the step must own, for instance the test's
// temporary folder; they are handed back to the caller afterwards.
inline int runUnprivileged(const std::function<int()>& step, const QStringList& give = {})
{
    const bool root = ::geteuid() == 0;
    uid_t uid = ::geteuid();
    gid_t gid = ::getegid();
    if (root) {
        const passwd* nobody = ::getpwnam("nobody");
        uid = nobody ? nobody->pw_uid : 65534;
        gid = nobody ? nobody->pw_gid : 65534;
        for (const QString& folder : give)
            if (!detail::chownTree(folder, uid, gid))
                return kNoUnprivilegedUser;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        if (root && (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 ||
                     ::setresuid(uid, uid, uid) != 0 || ::geteuid() == 0))
            _exit(126);
        _exit(step() & 127);
    }
    int status = 0;
    const bool waited = child > 0 && ::waitpid(child, &status, 0) == child;
    if (root)
        for (const QString& folder : give)
            detail::chownTree(folder, ::geteuid(), ::getegid());
    if (!waited || !WIFEXITED(status))
        return kChildCrashed;
    return WEXITSTATUS(status) == 126 ? kNoUnprivilegedUser : WEXITSTATUS(status);
}

}  // namespace testsupport

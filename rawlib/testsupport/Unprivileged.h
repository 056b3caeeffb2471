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

#include <gtest/gtest.h>

#include <fcntl.h>
#include <limits.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

extern char** environ;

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
        ::alarm(120);  // a step waiting on a thread the fork did not copy ends, and fails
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

// The whole current test again, in a new process of this program run as the user nobody with
// folders of its own (HOME, TMPDIR, XDG_*), for a test whose every step must see the rights of an
// ordinary user (a catalogue cannot be shared with a forked child). As any user but root
// nothing happens (NotNeeded) and the test goes on; as root, Passed or Failed tell the child's
// result (a failure was added here, with the child's output), Unavailable that no such child
// could be started.
enum class Rerun { NotNeeded, Passed, Failed, Unavailable };

inline Rerun rerunUnprivileged()
{
    if (::geteuid() != 0)
        return Rerun::NotNeeded;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    char exe[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    const passwd* nobody = ::getpwnam("nobody");
    if (!test || n <= 0 || !nobody)
        return Rerun::Unavailable;
    exe[n] = 0;
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    char folder[] = "/tmp/lmv-unprivileged-XXXXXX";
    if (!::mkdtemp(folder) || ::chown(folder, uid, gid) != 0)
        return Rerun::Unavailable;
    std::vector<std::string> env;
    const char* const own[] = {"HOME", "TMPDIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                               "XDG_RUNTIME_DIR"};
    for (char** e = environ; *e; ++e) {
        bool replaced = false;
        for (const char* name : own)
            replaced = replaced || (std::strncmp(*e, name, std::strlen(name)) == 0 && (*e)[std::strlen(name)] == '=');
        if (!replaced)
            env.emplace_back(*e);
    }
    for (const char* name : own)
        env.push_back(std::string(name) + "=" + folder);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    char* argv[] = {exe, filter.data(), nullptr};
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return Rerun::Unavailable;
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out[1], 1);
        ::dup2(out[1], 2);
        if (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 || ::setresuid(uid, uid, uid) != 0 ||
            ::chdir(folder) != 0)
            _exit(126);
        ::execve(exe, argv, envp.data());
        _exit(127);
    }
    ::close(out[1]);
    std::string output;
    char buffer[4096];
    ssize_t got = 0;
    while (child > 0 && (got = ::read(out[0], buffer, sizeof buffer)) != 0) {
        if (got > 0)
            output.append(buffer, size_t(got));
        else if (errno != EINTR)
            break;
    }
    ::close(out[0]);
    int status = 0;
    const bool waited = child > 0 && ::waitpid(child, &status, 0) == child;
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    if (!waited || (WIFEXITED(status) && (WEXITSTATUS(status) == 126 || WEXITSTATUS(status) == 127)))
        return Rerun::Unavailable;
    if (output.find("[  SKIPPED ]") != std::string::npos && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return Rerun::Unavailable;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && output.find("[  PASSED  ] 1 test") != std::string::npos)
        return Rerun::Passed;
    ADD_FAILURE() << "as the user nobody, " << filter << " failed:\n" << output;
    return Rerun::Failed;
}

}  // namespace testsupport

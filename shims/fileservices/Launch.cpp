#include "Launch.h"

#include <QDebug>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace FileServices {

namespace {
std::atomic<int> started{0};

// Programs started when no thread could wait on them.
struct Unwaited
{
    std::mutex lock;
    std::vector<pid_t> pids;
};

Unwaited& unwaited()
{
    static Unwaited u;
    return u;
}

void collectEndedUnwaited()
{
    Unwaited& u = unwaited();
    const std::lock_guard<std::mutex> lock(u.lock);
    u.pids.erase(std::remove_if(u.pids.begin(), u.pids.end(),
                                [](pid_t pid) {
                                    int status = 0;
                                    pid_t r;
                                    while ((r = ::waitpid(pid, &status, WNOHANG)) < 0 && errno == EINTR) {
                                    }
                                    return r != 0;
                                }),
                 u.pids.end());
}
} // namespace

// posix_spawn, not fork: the child of a threaded process must not allocate or take locks before
// exec (another thread may hold them at the fork), and Qt's detached start does.
bool startDetached(const QString& program, const QStringList& arguments)
{
    collectEndedUnwaited();
    if (program.isEmpty())
        return false;
    std::vector<QByteArray> bytes;
    bytes.reserve(size_t(arguments.size()) + 1);
    bytes.push_back(QFile::encodeName(program));
    for (const QString& argument : arguments)
        bytes.push_back(QFile::encodeName(argument));
    std::vector<char*> argv;
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);

    posix_spawnattr_t attributes;
    if (posix_spawnattr_init(&attributes) != 0)
        return false;
    // Its own session, as a detached start: the terminal's signals do not reach it.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, argv[0], nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        qDebug().noquote() << QStringLiteral("cannot start %1: %2").arg(program, QString::fromLocal8Bit(strerror(error)));
        return false;
    }
    ++started;
    // Nothing waits on the program; a thread collects its exit so it leaves no zombie.
    try {
        std::thread([pid] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error& e) {
        // The program runs all the same: its exit is collected by a later start instead.
        qDebug().noquote() << QStringLiteral("no thread to wait on %1 (%2): collected later")
                                  .arg(program, QString::fromLocal8Bit(e.what()));
        Unwaited& u = unwaited();
        const std::lock_guard<std::mutex> lock(u.lock);
        u.pids.push_back(pid);
    }
    return true;
}

int detachedStarts() { return started.load(); }

} // namespace FileServices

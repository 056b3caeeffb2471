// Names in a temporary folder that every user shares, taken by another user (the ids of "nobody")
// the way one who meant to block or catch this user's channel would take them: regular files held
// locked (a POSIX record lock and a flock on the whole file) by a live process of that user,
// sockets that process listens on, and, keyed by the key files Qt gives a shared-memory block
// and its semaphore, a System V semaphore at 0 (a wait on it never ends) and a one-byte block,
// both of that user. Making them needs root. Everything is ended and removed on destruction.
#pragma once

#include <QCryptographicHash>
#include <QFile>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

class ForeignNames {
    union SemArgument {
        int val;
        semid_ds* buf;
        unsigned short* array;
    };

public:
    static constexpr uid_t Uid = 65534;
    static constexpr gid_t Gid = 65534;

    // The name Qt gives, in the temporary folder, the key file of a shared-memory block
    // ("qipc_sharedmemory_") or of a system semaphore ("qipc_systemsem_") under `key`: the prefix,
    // the key's letters, the SHA-1 of the key in hex.
    static QString qtKeyFileName(const char* prefix, const QString& key)
    {
        QString name = QString::fromLatin1(prefix);
        for (const QChar c : key)
            if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')))
                name += c;
        return name + QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex());
    }

    // Takes `files` and `sockets` (names in `folder`) as the other user; with a `qtKey`, also the
    // semaphore and the block of Qt's key files for it (which `files` should then hold). False,
    // with `why`, when something could not be made.
    bool take(const QString& folder, const QStringList& files, const QStringList& sockets, const QString& qtKey,
              QString* why)
    {
        for (const QString& name : files) {
            const QByteArray path = QFile::encodeName(folder + '/' + name);
            ::unlink(path.constData());
            const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd < 0 || ::fchown(fd, Uid, Gid) != 0)
                return fail(why, "cannot make " + path);
            // Kept open for the other user's process, which may not reach the folder itself.
            held.push_back(fd);
            paths << path;
        }
        std::vector<int> listeners;
        for (const QString& name : sockets) {
            const QByteArray path = QFile::encodeName(folder + '/' + name);
            ::unlink(path.constData());
            sockaddr_un a{};
            a.sun_family = AF_UNIX;
            std::strncpy(a.sun_path, path.constData(), sizeof a.sun_path - 1);
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 ||
                ::chown(path.constData(), Uid, Gid) != 0)
                return fail(why, "cannot bind " + path);
            listeners.push_back(fd);
            paths << path;
            socketPaths << path;
        }
        if (!qtKey.isEmpty()) {
            const QByteArray semFile = QFile::encodeName(folder + '/' + qtKeyFileName("qipc_systemsem_", qtKey));
            const QByteArray shmFile = QFile::encodeName(folder + '/' + qtKeyFileName("qipc_sharedmemory_", qtKey));
            semId = ::semget(::ftok(semFile.constData(), 'Q'), 1, IPC_CREAT | 0600);
            shmId = ::shmget(::ftok(shmFile.constData(), 'Q'), 1, IPC_CREAT | 0600);
            semid_ds sem{};
            shmid_ds shm{};
            SemArgument zero{}, status{};
            zero.val = 0;
            status.buf = &sem;
            if (semId < 0 || shmId < 0 || ::semctl(semId, 0, SETVAL, zero) != 0 ||
                ::semctl(semId, 0, IPC_STAT, status) != 0 || ::shmctl(shmId, IPC_STAT, &shm) != 0)
                return fail(why, "cannot make the semaphore and the block of " + semFile + " and " + shmFile);
            sem.sem_perm.uid = shm.shm_perm.uid = Uid;
            sem.sem_perm.gid = shm.shm_perm.gid = Gid;
            if (::semctl(semId, 0, IPC_SET, status) != 0 || ::shmctl(shmId, IPC_SET, &shm) != 0)
                return fail(why, "cannot give the semaphore and the block to the other user");
        }
        if (::pipe2(report, O_CLOEXEC) != 0)
            return fail(why, "no pipe");
        pid = ::fork();
        if (pid < 0)
            return fail(why, "no fork");
        if (pid == 0)
            holdAs(listeners);
        for (int fd : listeners)
            ::close(fd);
        for (int fd : held)
            ::close(fd);
        held.clear();
        ::close(report[1]);
        report[1] = -1;
        if (readReport() != 'L')
            return fail(why, "the other user's process did not take the names");
        return true;
    }

    // Whether a listener of the other user received any byte before now. A connection of this
    // process's own to each listener, made now and carrying "mark", is accepted after every earlier
    // one there and read after them: once every mark is read, so is every byte sent before.
    bool receivedBytes()
    {
        for (const QByteArray& path : socketPaths) {
            sockaddr_un a{};
            a.sun_family = AF_UNIX;
            std::strncpy(a.sun_path, path.constData(), sizeof a.sun_path - 1);
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 ||
                ::write(fd, "mark", 4) != 4)
                return true;  // no way to tell: not a pass
            ::close(fd);
        }
        bool bytes = false;
        for (int marks = 0; marks < socketPaths.size();) {
            const char c = readReport();
            if (c == 0)
                return true;  // the other user's process ended
            marks += c == 'M';
            bytes = bytes || c == 'B';
        }
        return bytes;
    }

    ~ForeignNames()
    {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        for (int fd : report)
            if (fd >= 0)
                ::close(fd);
        for (int fd : held)
            ::close(fd);
        if (semId >= 0)
            ::semctl(semId, 0, IPC_RMID);
        if (shmId >= 0)
            ::shmctl(shmId, IPC_RMID, nullptr);
        for (const QByteArray& path : paths)
            ::unlink(path.constData());
    }

private:
    static bool fail(QString* why, const QByteArray& what)
    {
        if (why)
            *why = QString::fromLocal8Bit(QByteArray(what).append(": ").append(std::strerror(errno)));
        return false;
    }

    // The next byte the other user's process reports, however long that takes; 0 once it ended
    // (its end of the pipe is its only one).
    char readReport()
    {
        char c = 0;
        for (;;) {
            const ssize_t n = ::read(report[0], &c, 1);
            if (n == 1)
                return c;
            if (n == 0 || errno != EINTR)
                return 0;
        }
    }

    // The other user's process: holds the files locked and answers connections by reading them.
    [[noreturn]] void holdAs(const std::vector<int>& listeners)
    {
        if (::setgid(Gid) != 0 || ::setuid(Uid) != 0)
            _exit(10);
        std::vector<pollfd> watched;
        for (int fd : held) {
            struct flock whole {};
            whole.l_type = F_WRLCK;
            whole.l_whence = SEEK_SET;
            if (::fcntl(fd, F_SETLK, &whole) != 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0)
                _exit(11);
        }
        for (int fd : listeners) {
            if (::listen(fd, 8) != 0)
                _exit(12);
            watched.push_back(pollfd{fd, POLLIN, 0});
        }
        (void)!::write(report[1], "L", 1);
        const size_t listening = watched.size();
        for (;;) {
            if (::poll(watched.data(), watched.size(), -1) < 0 && errno != EINTR)
                _exit(13);
            for (size_t i = 0; i < watched.size(); ++i) {
                if (!(watched[i].revents & (POLLIN | POLLHUP)))
                    continue;
                if (i < listening) {
                    const int c = ::accept(watched[i].fd, nullptr, nullptr);
                    if (c >= 0)
                        watched.push_back(pollfd{c, POLLIN, 0});
                    continue;
                }
                char buffer[4096];
                const ssize_t n = ::read(watched[i].fd, buffer, sizeof buffer);
                if (n > 0) {
                    // Bytes arrived; "mark" is the test's own.
                    (void)!::write(report[1], n == 4 && std::memcmp(buffer, "mark", 4) == 0 ? "M" : "B", 1);
                } else {
                    ::close(watched[i].fd);
                    watched[i].fd = -1;  // poll passes it over
                }
            }
        }
    }

    pid_t pid = -1;
    int report[2] = {-1, -1};
    int semId = -1, shmId = -1;
    std::vector<int> held;  // the files, open until the other user's process has them
    QList<QByteArray> socketPaths;
    QList<QByteArray> paths;
};

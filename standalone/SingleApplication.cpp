#include "SingleApplication.h"
#include "SingleApplication_p.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLockFile>
#include <QSignalBlocker>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QThread>
#include <QtEndian>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Fixed seed of every instance key: 17 ASCII bytes.
const char KeySeed[] = "LumivantInstance1";
static_assert(sizeof(KeySeed) - 1 == 17, "the key seed is 17 bytes");

constexpr int HandshakeWaitMs = 100;
// The decision lock is held only while a process takes or gives up its role: a wait this long
// means its holder is stopped or hung. LMV_TEST_DECISION_WAIT_MS sets another bound (the tests'
// way to make the wait run out, or never, without waiting on the clock).
int decisionWaitLimitMs()
{
    bool set = false;
    const int ms = qEnvironmentVariableIntValue("LMV_TEST_DECISION_WAIT_MS", &set);
    return set && ms >= 0 ? ms : 10000;
}
const int DecisionWaitLimitMs = decisionWaitLimitMs();

// The bytes of the instance lock file that its two locks cover.
constexpr off_t DecisionByte = 0;
constexpr off_t RoleByte = 1;

SingleApplicationPrivate* runningInstance = nullptr;
int signalPipe[2] = {-1, -1};

// Signals that ask the process to end: handled from the event loop, where the role can be
// given up under the decision lock. A fault signal ends the process at once: the kernel drops its
// locks. SIGXFSZ is not among them: a write past the file-size limit fails with EFBIG like any
// other failed write (the programs ignore the signal), so only that file fails, not the whole
// process.
const int TerminationSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGALRM, SIGTERM, SIGXCPU};
const int FaultSignals[] = {SIGILL, SIGABRT, SIGFPE, SIGBUS, SIGSEGV, SIGSYS};

extern "C" void onTerminationSignal(int signal)
{
    const unsigned char number = static_cast<unsigned char>(signal);
    const int saved = errno;
    if (signalPipe[1] < 0 || ::write(signalPipe[1], &number, 1) != 1)
        _exit(128 + signal);
    errno = saved;
}

extern "C" void onFaultSignal(int signal)
{
    // Only async-signal-safe work: the role goes with the process's locks.
    _exit(128 + signal);
}

// A folder only this user can enter: a directory (not a link to one) of this user that gives no
// one else any right.
bool isPrivateFolder(const struct stat& st)
{
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

// The user id of the process at the other end of a local socket; false when it cannot be told.
bool peerUid(qintptr descriptor, uid_t& uid)
{
    struct ucred credentials {};
    socklen_t length = sizeof credentials;
    if (descriptor < 0 || ::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
        length != sizeof credentials)
        return false;
    uid = credentials.uid;
    return true;
}

QString programName() { return QFileInfo(QCoreApplication::applicationFilePath()).fileName(); }

struct flock byteLock(short type, off_t byte)
{
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = byte;
    range.l_len = 1;
    return range;
}

// The process holding a lock on `byte` that conflicts with a write lock; -1 when none does.
qint64 lockHolder(int fd, off_t byte)
{
    struct flock range = byteLock(F_WRLCK, byte);
    if (fd < 0 || ::fcntl(fd, F_GETLK, &range) != 0 || range.l_type == F_UNLCK)
        return -1;
    return range.l_pid;
}

}  // namespace

// ---- the channel's folder -------------------------------------------------------------------

QString SingleApplication::privateFolderName() { return QStringLiteral("lumivant-%1").arg(::geteuid()); }

QString SingleApplication::channelFolder(QString* error)
{
    struct stat st;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.startsWith('/') && ::lstat(runtime.constData(), &st) == 0 && isPrivateFolder(st) &&
        (st.st_mode & S_IRWXU) == S_IRWXU)
        return QDir::cleanPath(QFile::decodeName(runtime));
    // Without one: a folder in the user's own cache folder, under their home. A name in a shared
    // folder (the temporary folder) is one that another user can make first, and so stop every
    // start of this user's programs.
    const QString base = QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation));
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return QString();
    };
    if (!base.startsWith(QLatin1Char('/')))
        return fail(QStringLiteral("there is no runtime folder (XDG_RUNTIME_DIR) and no home folder for a private "
                                   "folder of the channel"));
    const QByteArray baseName = QFile::encodeName(base);
    if (!QDir().mkpath(base))
        return fail(QStringLiteral("the cache folder '%1' cannot be made: %2")
                        .arg(base, QString::fromLocal8Bit(std::strerror(errno))));
    // Only the user (or the system) may make or remove names in it.
    if (::stat(baseName.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return fail(QStringLiteral("the cache folder '%1' is not a folder").arg(base));
    const QString notThere = QStringLiteral(", so the program cannot keep its private folder there");
    if (st.st_uid != ::geteuid() && st.st_uid != 0)
        return fail(QStringLiteral("the cache folder '%1' belongs to another user%2").arg(base, notThere));
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return fail(QStringLiteral("the cache folder '%1' can be written by other users (permissions %2)%3")
                        .arg(base, QString::number(st.st_mode & 07777, 8).rightJustified(4, QLatin1Char('0')), notThere));
    const QString path = base + QLatin1Char('/') + privateFolderName();
    const QByteArray name = QFile::encodeName(path);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return fail(QStringLiteral("no private folder can be made in the cache folder '%1': %2")
                        .arg(base, QString::fromLocal8Bit(std::strerror(errno))));
    // Looked at through the folder itself, so that what is checked is what is used; the user's
    // own folder that others may enter is closed to them.
    const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const bool usable = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
                        ((st.st_mode & 0777) == 0700 || ::fchmod(fd, 0700) == 0);
    if (fd >= 0)
        (void)::close(fd);  // a lock or a folder handle: nothing was written through it
    if (!usable)
        return fail(QStringLiteral("'%1' is not a private folder of the user's own").arg(path));
    return path;
}

bool SingleApplication::takeLock(QLockFile& lock, const QString& lockPath, int limitMs, QString* error)
{
    if (lock.tryLock(limitMs))
        return true;
    if (!error)
        return false;
    qint64 pid = 0;
    QString host, application;
    const QString path = QFileInfo(lockPath).absoluteFilePath();
    switch (lock.error()) {
    case QLockFile::LockFailedError:
        *error = lock.getLockInfo(&pid, &host, &application)
                     ? QStringLiteral("the start-up lock '%1' is held by process %2 and was not released within %3 s")
                           .arg(path, QString::number(pid), QString::number(limitMs / 1000))
                     : QStringLiteral("the start-up lock '%1' was not released within %2 s")
                           .arg(path, QString::number(limitMs / 1000));
        break;
    case QLockFile::PermissionError:
        *error = QStringLiteral("the start-up lock '%1' cannot be made: permission denied").arg(path);
        break;
    default:
        *error = QStringLiteral("the start-up lock '%1' cannot be made").arg(path);
        break;
    }
    return false;
}

// ---- wire form ------------------------------------------------------------------------------

QString SingleApplication::deriveKey(const QString& application, const QString& organisation,
                                     const QString& domain, const QString& version, const QString& executablePath,
                                     Options options, const QByteArray& user)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(KeySeed, 17);
    hash.addData(application.toUtf8());
    hash.addData(organisation.toUtf8());
    hash.addData(domain.toUtf8());
    if (!options.testFlag(KeyWithoutVersion))
        hash.addData(version.toUtf8());
    if (!options.testFlag(KeyWithoutPath))
        hash.addData(executablePath.toUtf8());
    if (options.testFlag(UserScope))
        hash.addData(user);
    return QString::fromLatin1(hash.result().toBase64()).replace(QLatin1Char('/'), QLatin1Char('_'));
}

QByteArray SingleApplication::checksumText(quint16 checksum)
{
    auto digit = [](int d) { return char(d < 10 ? d + 48 : (d + 87) % 256); };
    QByteArray text;
    if (checksum >= 256)
        text += digit(checksum >> 8);
    text += digit(checksum & 0xff);
    return text;
}

QByteArray SingleApplication::handshake(const QString& key, char type, quint32 instanceId)
{
    QByteArray bytes = key.toLatin1();
    bytes += type;
    char id[4];
    qToLittleEndian(instanceId, id);
    bytes.append(id, 4);
    bytes += checksumText(qChecksum(bytes.constData(), uint(bytes.size())));
    return bytes;
}

QByteArray SingleApplication::frame(const QByteArray& message)
{
    char length[4];
    qToBigEndian(quint32(message.size()), length);
    return QByteArray(length, 4) + message;
}

bool SingleApplication::writeMessage(QLocalSocket* socket, const QByteArray& message, int timeout)
{
    if (!socket || socket->state() != QLocalSocket::ConnectedState)
        return false;
    if (socket->write(frame(message)) != message.size() + 4)
        return false;
    const bool flushed = socket->flush();
    if (socket->bytesToWrite() > 0)
        socket->waitForBytesWritten(timeout);
    return flushed || socket->bytesToWrite() == 0;
}

// ---- private --------------------------------------------------------------------------------

SingleApplicationPrivate::SingleApplicationPrivate(SingleApplication* q) : q(q) {}

SingleApplicationPrivate::~SingleApplicationPrivate()
{
    if (socket) {
        disconnect(socket, nullptr, this, nullptr);
        socket->close();
        delete socket;
        socket = nullptr;
    }
    if (server) {
        // The role is given up under the decision lock, so that a process deciding its role
        // never finds the role held by a primary that no longer listens. A holder that does not
        // let go within the limit does not keep this process from ending.
        const bool decided = lockDecision(DecisionWaitLimitMs, nullptr);
        for (QLocalSocket* peer : server->findChildren<QLocalSocket*>())
            disconnect(peer, nullptr, this, nullptr);
        buffers.clear();
        server->close();
        delete server;
        server = nullptr;
        giveUpRole();
        if (decided)
            unlockDecision();
    }
    if (lockFd >= 0) {
        (void)::close(lockFd);  // a lock or a folder handle: nothing was written through it
        lockFd = -1;
    }
    if (runningInstance == this)
        runningInstance = nullptr;
}

void SingleApplicationPrivate::genBlockServerName()
{
    instanceKey = SingleApplication::deriveKey(
        QCoreApplication::applicationName(), QCoreApplication::organizationName(),
        QCoreApplication::organizationDomain(), QCoreApplication::applicationVersion(),
        QCoreApplication::applicationFilePath(), options, QByteArray::number(qulonglong(::getuid())));
}

bool SingleApplicationPrivate::openInstanceLock(QString* error)
{
    if (serverName.isEmpty()) {
        *error = folderError;
        return false;
    }
    lockPath = serverName + QStringLiteral(".lock");
    lockFd = ::open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (lockFd < 0) {
        *error = QStringLiteral("the instance lock '%1' cannot be opened: %2")
                     .arg(lockPath, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    return true;
}

bool SingleApplicationPrivate::lockDecision(int limitMs, QString* error)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        struct flock range = byteLock(F_WRLCK, DecisionByte);
        if (::fcntl(lockFd, F_SETLK, &range) == 0)
            return true;
        if (errno != EACCES && errno != EAGAIN && errno != EINTR) {
            if (error)
                *error = QStringLiteral("the instance lock '%1' cannot be taken: %2")
                             .arg(lockPath, QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        if (waited.elapsed() >= limitMs) {
            if (error)
                *error = QStringLiteral("the instance lock '%1' is held by process %2 and was not released within %3 s")
                             .arg(lockPath,
                                  QString::number(lockHolder(lockFd, DecisionByte)),
                                  QString::number(limitMs / 1000));
            return false;
        }
        QThread::msleep(10);
    }
}

void SingleApplicationPrivate::unlockDecision()
{
    struct flock range = byteLock(F_UNLCK, DecisionByte);
    ::fcntl(lockFd, F_SETLK, &range);
}

bool SingleApplicationPrivate::takeRole()
{
    struct flock range = byteLock(F_WRLCK, RoleByte);
    return ::fcntl(lockFd, F_SETLK, &range) == 0;
}

void SingleApplicationPrivate::giveUpRole()
{
    struct flock range = byteLock(F_UNLCK, RoleByte);
    ::fcntl(lockFd, F_SETLK, &range);
}

quint32 SingleApplicationPrivate::nextSecondaryId()
{
    char text[16] = {};
    const ssize_t n = ::pread(lockFd, text, sizeof text - 1, 0);
    const quint32 id = quint32(QByteArray(text, int(qMax<ssize_t>(0, n))).trimmed().toUInt()) + 1;
    const QByteArray next = QByteArray::number(id) + '\n';
    if (::pwrite(lockFd, next.constData(), size_t(next.size()), 0) == next.size())
        (void)!::ftruncate(lockFd, next.size());
    return id;
}

qint64 SingleApplicationPrivate::primaryPid() const
{
    if (server)
        return QCoreApplication::applicationPid();
    return lockHolder(lockFd, RoleByte);
}

bool SingleApplicationPrivate::startPrimary()
{
    if (serverName.isEmpty()) {
        listenError = folderError;
        return false;
    }
    if (QFile::encodeName(serverName).size() >= int(sizeof(sockaddr_un::sun_path))) {
        listenError = QStringLiteral("the channel's path '%1' is too long for a local socket (%2 bytes, at most %3); "
                                     "set XDG_RUNTIME_DIR or XDG_CACHE_HOME to a shorter folder")
                          .arg(serverName,
                               QString::number(QFile::encodeName(serverName).size()),
                               QString::number(sizeof(sockaddr_un::sun_path) - 1));
        return false;
    }
    crashHandler();
    QLocalServer::removeServer(serverName);
    server = new QLocalServer();
    server->setSocketOptions(options.testFlag(SingleApplication::UserScope) ? QLocalServer::UserAccessOption
                                                                             : QLocalServer::WorldAccessOption);
    // A primary that does not listen would take the role and answer nobody.
    if (!server->listen(serverName)) {
        listenError = QStringLiteral("cannot listen at '%1': %2").arg(serverName, server->errorString());
        delete server;
        server = nullptr;
        return false;
    }
    connect(server, &QLocalServer::newConnection, this, &SingleApplicationPrivate::slotConnectionEstablished);
    instanceNumber = 0;
    return true;
}

void SingleApplicationPrivate::startSecondary() { crashHandler(); }

bool SingleApplicationPrivate::connectToPrimary(int timeout, char connectionType)
{
    if (!socket) {
        socket = new QLocalSocket();
        connect(socket, &QLocalSocket::readyRead, this, [this] { slotDataAvailable(socket, 0); });
        connect(socket, &QLocalSocket::disconnected, this, [this] {
            slotDataAvailable(socket, 0);
            emit q->primaryConnectionLost();
        });
    }
    if (socket->state() == QLocalSocket::ConnectedState)
        return true;
    if (serverName.isEmpty()) {
        channelError = folderError;
        return false;
    }
    if (socket->state() == QLocalSocket::UnconnectedState || socket->state() == QLocalSocket::ClosingState)
        socket->connectToServer(serverName, QIODevice::ReadWrite);
    if (socket->state() == QLocalSocket::ConnectingState)
        socket->waitForConnected(timeout);
    if (socket->state() != QLocalSocket::ConnectedState)
        return false;
    // Nothing, not even the handshake, goes to a listener of another user.
    uid_t peer = uid_t(-1);
    if (options.testFlag(SingleApplication::UserScope) &&
        (!peerUid(socket->socketDescriptor(), peer) || peer != ::geteuid())) {
        channelError =
            QStringLiteral("the channel '%1' is held by a process of another user (uid %2); nothing was sent")
                .arg(serverName, QString::number(peer == uid_t(-1) ? -1 : qlonglong(peer)));
        const QSignalBlocker quiet(socket);
        socket->abort();
        return false;
    }
    const QByteArray handshake = SingleApplication::handshake(instanceKey, connectionType, instanceNumber);
    if (socket->write(handshake) != handshake.size())
        return false;
    socket->flush();
    if (socket->bytesToWrite() > 0)
        socket->waitForBytesWritten(timeout);
    return socket->state() == QLocalSocket::ConnectedState;
}

void SingleApplicationPrivate::crashHandler()
{
    runningInstance = this;
    if (signalPipe[0] < 0) {
        if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
            signalPipe[0] = signalPipe[1] = -1;
    }
    if (signalPipe[0] >= 0 && !signalNotifier) {
        signalNotifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
        connect(signalNotifier, &QSocketNotifier::activated, this, &SingleApplicationPrivate::slotSignalArrived);
    }
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = onTerminationSignal;
    for (int s : TerminationSignals)
        sigaction(s, &action, nullptr);
    action.sa_handler = onFaultSignal;
    for (int s : FaultSignals)
        sigaction(s, &action, nullptr);
}

void SingleApplicationPrivate::slotSignalArrived()
{
    unsigned char number = 0;
    if (::read(signalPipe[0], &number, 1) != 1)
        return;
    terminate(number);
}

void SingleApplicationPrivate::terminate(int signal)
{
    if (runningInstance) {
        SingleApplication* app = runningInstance->q;
        delete runningInstance;  // gives up the primary role under the decision lock
        if (app)
            app->d = nullptr;
    }
    fflush(stdout);
    fflush(stderr);
    _exit(128 + signal);
}

void SingleApplicationPrivate::slotConnectionEstablished()
{
    while (server && server->hasPendingConnections()) {
        QLocalSocket* next = server->nextPendingConnection();
        if (!next)
            return;
        uid_t peer = uid_t(-1);
        if (options.testFlag(SingleApplication::UserScope) &&
            (!peerUid(next->socketDescriptor(), peer) || peer != ::geteuid())) {
            qWarning() << "single instance: a connection from a process of another user was refused, uid"
                       << (peer == uid_t(-1) ? -1 : qlonglong(peer));
            next->abort();
            delete next;
            continue;
        }
        // The handshake: key, type, id and its checksum text, within the first 100 ms.
        const int keyLength = instanceKey.size();
        QElapsedTimer waited;
        waited.start();
        auto reject = [next] {
            next->close();
            delete next;
        };
        while (next->bytesAvailable() < keyLength + 6 && waited.elapsed() < HandshakeWaitMs &&
               next->state() == QLocalSocket::ConnectedState)
            next->waitForReadyRead(int(HandshakeWaitMs - waited.elapsed()));
        if (next->bytesAvailable() < keyLength + 6) {
            reject();
            continue;
        }
        const QByteArray key = next->read(keyLength);
        if (key != instanceKey.toLatin1()) {
            reject();
            continue;
        }
        char type = 0;
        next->getChar(&type);
        if (type != 'N' && type != 'R' && type != 'S') {
            reject();
            continue;
        }
        const QByteArray idBytes = next->read(4);
        const quint32 id = qFromLittleEndian<quint32>(idBytes.constData());
        const QByteArray head = key + type + idBytes;
        const QByteArray expected = SingleApplication::checksumText(qChecksum(head.constData(), uint(head.size())));
        while (next->bytesAvailable() < expected.size() && waited.elapsed() < HandshakeWaitMs &&
               next->state() == QLocalSocket::ConnectedState)
            next->waitForReadyRead(int(HandshakeWaitMs - waited.elapsed()));
        if (next->read(expected.size()) != expected) {
            reject();
            continue;
        }
        next->setParent(server);
        buffers.insert(next, QByteArray());
        connect(next, &QLocalSocket::aboutToClose, this, [this, next, id] { slotClientConnectionClosed(next, id); });
        connect(next, &QLocalSocket::disconnected, this, [this, next, id] { slotClientConnectionClosed(next, id); });
        connect(next, &QLocalSocket::readyRead, this, [this, next, id] { slotDataAvailable(next, id); });
        if (type == 'N' || (type == 'S' && options.testFlag(SingleApplication::NotifyOnSecondary)))
            emit q->instanceStarted();
        if (next->bytesAvailable() > 0)
            slotDataAvailable(next, id);
    }
}

bool SingleApplicationPrivate::deliverFrames(QLocalSocket* from, QByteArray& buffer, quint32 instanceId)
{
    buffer += from->readAll();
    while (buffer.size() >= 4) {
        const quint32 length = qFromBigEndian<quint32>(buffer.constData());
        if (length > SingleApplication::MaxMessageSize)
            return false;
        if (quint32(buffer.size()) - 4 < length)
            break;
        const QByteArray message = buffer.mid(4, int(length));
        buffer.remove(0, int(length) + 4);
        emit q->receivedMessage(instanceId, message, from);
    }
    return true;
}

void SingleApplicationPrivate::slotDataAvailable(QLocalSocket* from, quint32 instanceId)
{
    if (!from)
        return;
    if (from == socket) {
        if (!deliverFrames(from, answerBuffer, instanceId)) {
            answerBuffer.clear();
            from->abort();
        }
        return;
    }
    auto it = buffers.find(from);
    if (it == buffers.end())
        return;
    // A receiver may be slow (a whole photograph per message): the frame buffer is looked up
    // afresh after each signal, since a handler may have closed the connection meanwhile.
    QByteArray pending = std::move(*it);
    buffers.erase(it);
    const bool ok = deliverFrames(from, pending, instanceId);
    if (!ok) {
        from->abort();
        return;
    }
    if (from->state() == QLocalSocket::ConnectedState)
        buffers.insert(from, std::move(pending));
    else
        from->deleteLater();
}

void SingleApplicationPrivate::slotClientConnectionClosed(QLocalSocket* from, quint32 instanceId)
{
    if (!buffers.contains(from))
        return;
    if (from->bytesAvailable() > 0)
        slotDataAvailable(from, instanceId);
    buffers.remove(from);
    from->deleteLater();
}

// ---- application ----------------------------------------------------------------------------

SingleApplication::SingleApplication(int& argc, char** argv, bool allowSecondary, Options options, int timeout)
    : QApplication(argc, argv), d(new SingleApplicationPrivate(this))
{
    qRegisterMetaType<QLocalSocket*>("QLocalSocket*");
    d->options = options;
    d->genBlockServerName();
    const QString folder = channelFolder(&d->folderError);
    if (!folder.isEmpty())
        d->serverName = folder + QLatin1Char('/') + d->instanceKey;

    // The role is decided by a lock in the channel's folder, which only this user can enter: no
    // other user's file, lock or shared memory can hold it, and a primary's role ends with it.
    QString why;
    if (!d->openInstanceLock(&why) || !d->lockDecision(DecisionWaitLimitMs, &why)) {
        fprintf(stderr, "%s: the single-instance channel cannot be set up: %s\n", qPrintable(programName()),
                qPrintable(why));
        delete d;
        d = nullptr;
        ::exit(1);
    }
    if (!options.testFlag(SecondaryOnly) && d->takeRole()) {
        const bool listening = d->startPrimary();
        if (!listening)
            d->giveUpRole();
        d->unlockDecision();
        if (listening)
            return;
        fprintf(stderr, "%s: the single-instance channel cannot be set up: %s\n", qPrintable(programName()),
                qPrintable(d->listenError));
        delete d;
        d = nullptr;
        ::exit(1);
    }
    if (allowSecondary || options.testFlag(SecondaryOnly)) {
        d->instanceNumber = d->nextSecondaryId();
        d->startSecondary();
        if (d->options.testFlag(NotifyOnSecondary))
            d->connectToPrimary(timeout, 'S');
        d->unlockDecision();
        return;
    }
    d->unlockDecision();
    d->connectToPrimary(timeout, 'N');
    delete d;
    d = nullptr;
    ::exit(0);
}

SingleApplication::~SingleApplication()
{
    delete d;
    d = nullptr;
}

bool SingleApplication::isPrimary() const { return d && d->server != nullptr; }
bool SingleApplication::isSecondary() const { return !isPrimary(); }
quint32 SingleApplication::instanceId() const { return d ? d->instanceNumber : 0; }
qint64 SingleApplication::primaryPid() const { return d ? d->primaryPid() : -1; }
QString SingleApplication::instanceKey() const { return d ? d->instanceKey : QString(); }
QString SingleApplication::serverName() const { return d ? d->serverName : QString(); }
QString SingleApplication::channelError() const { return d ? d->channelError : QString(); }

bool SingleApplication::takePrimaryRole()
{
    if (!d)
        return false;
    if (isPrimary())
        return true;
    // Decided under the decision lock, as at start-up: a process deciding at the same moment
    // finds either no role held or a primary that listens.
    if (!d->lockDecision(DecisionWaitLimitMs, nullptr))
        return false;
    bool listening = false;
    if (d->takeRole()) {
        listening = d->startPrimary();
        if (!listening)
            d->giveUpRole();
    }
    d->unlockDecision();
    if (listening && d->socket) {
        // The secondary's connection is of no use to the primary.
        disconnect(d->socket, nullptr, d, nullptr);
        d->socket->abort();
        d->socket->deleteLater();
        d->socket = nullptr;
    }
    return listening;
}

bool SingleApplication::sendMessage(const QByteArray& message, int timeout)
{
    if (!d || isPrimary())
        return false;
    d->channelError.clear();
    if (!d->connectToPrimary(timeout, 'R'))
        return false;
    if (d->socket->write(frame(message)) != message.size() + 4)
        return false;
    const bool flushed = d->socket->flush();
    if (d->socket->bytesToWrite() > 0)
        d->socket->waitForBytesWritten(timeout);
    return flushed || d->socket->bytesToWrite() == 0;
}

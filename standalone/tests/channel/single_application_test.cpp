// The single-instance channel between real processes: this program runs copies of itself as
// the primary and the senders (see peerMain), and talks to a primary directly to try handshakes.
#include "SingleApplication.h"

#include "ForeignNames.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QMap>
#include <QProcess>
#include <QSharedMemory>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

// Qt's hook table (qhooks_p.h): [3] is called as each object is made, [4] as it goes.
extern Q_CORE_EXPORT quintptr qtHookData[];

namespace {

QByteArray payloadOf(const QString& form)
{
    if (form.startsWith("big:")) {
        const int n = form.mid(4).toInt();
        QByteArray bytes(n, Qt::Uninitialized);
        for (int i = 0; i < n; ++i)
            bytes[i] = char('a' + (i * 7) % 26);
        return bytes;
    }
    return form.toUtf8();
}

QByteArray digest(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().left(12);
}

void say(const QByteArray& line)
{
    fputs(line.constData(), stdout);
    fputc('\n', stdout);
    fflush(stdout);
}

// The objects alive in this process, kept through Qt's object hooks (with LMV_PEER_COUNT_SOCKETS).
std::mutex liveLock;
std::set<QObject*>* live = nullptr;

void countObjects()
{
    live = new std::set<QObject*>;
    qtHookData[3] = reinterpret_cast<quintptr>(+[](QObject* o) {
        std::lock_guard<std::mutex> hold(liveLock);
        live->insert(o);
    });
    qtHookData[4] = reinterpret_cast<quintptr>(+[](QObject* o) {
        std::lock_guard<std::mutex> hold(liveLock);
        live->erase(o);
    });
}

// The connections (client sockets) still alive once the deletions asked for have been done.
int liveSockets()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    std::lock_guard<std::mutex> hold(liveLock);
    int n = 0;
    for (QObject* o : *live)
        n += qobject_cast<QLocalSocket*>(o) != nullptr;
    return n;
}

// A peer process: "primary" reports each whole message and answers it; "send" sends its
// arguments back to back and prints the answers.
int peerMain(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The programs send Qt's notes to their log: standard error carries only the channel's lines.
    // With LMV_PEER_SAY_NOTES the channel's own notes go to standard error too.
    if (qEnvironmentVariableIsSet("LMV_PEER_SAY_NOTES"))
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
            if (text.startsWith(QLatin1String("single instance:")))
                fprintf(stderr, "%s\n", qPrintable(text));
        });
    else
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    const QString mode = QString::fromLocal8Bit(argv[2]);
    // With LMV_PEER_COUNT_SOCKETS a taker first sends (nobody listens) and at last says how many
    // connections are left alive.
    const bool countSockets = qEnvironmentVariableIsSet("LMV_PEER_COUNT_SOCKETS");
    if (countSockets)
        countObjects();
    QCoreApplication::setOrganizationName("OrvalisTest");
    QCoreApplication::setApplicationName(qEnvironmentVariable("LMV_PEER_APP", "channel-test"));
    QCoreApplication::setApplicationVersion(qEnvironmentVariable("LMV_PEER_VERSION", "1"));
    // "sendonly" never takes the primary role, as the export helper's senders; "taker" starts so
    // too, then asks for the role twice and says each answer, and serves as a primary if it got it.
    // "latetaker" is a taker that waits for a line on its standard input before each request.
    // "again" makes the application twice in one process, the second time with its standard
    // input closed, so that the instance lock gets descriptor 0 (the first made the event loop's
    // own descriptors, which the second reuses). It says each role, what descriptor 0 is while
    // the application runs, and whether it is still open once the application is gone.
    if (mode == "again") {
        for (int round = 0; round < 2; ++round) {
            if (round == 1)
                ::close(0);
            {
                SingleApplication app(argc, argv, true, SingleApplication::UserScope, 1000);
                char link[4096] = {};
                (void)!::readlink("/proc/self/fd/0", link, sizeof link - 1);
                const bool onLock = QFile::decodeName(link) == app.serverName() + QStringLiteral(".lock");
                say(QByteArray(app.isPrimary() ? "primary" : "secondary") + (onLock ? " lock on 0" : " lock elsewhere"));
            }
            struct stat st;
            say(QByteArray("after: 0 ") + (::fstat(0, &st) == 0 ? "open" : "closed"));
        }
        return 0;
    }
    // "pidonzero" is a "pid" secondary whose instance lock gets descriptor 0, made as "again"
    // makes it; it says whether the lock is on 0 and which process is the primary. With
    // LMV_PEER_WAIT_GO the first says "ready" and its channel, and the second waits for a line
    // on the input first.
    if (mode == "pidonzero") {
        for (int round = 0; round < 2; ++round) {
            char line[16];
            if (round == 1 && qEnvironmentVariableIsSet("LMV_PEER_WAIT_GO") && !fgets(line, sizeof line, stdin))
                return 6;
            if (round == 1)
                ::close(0);
            SingleApplication app(argc, argv, true, SingleApplication::UserScope | SingleApplication::SecondaryOnly,
                                  1000);
            if (round == 0) {
                if (qEnvironmentVariableIsSet("LMV_PEER_WAIT_GO"))
                    say("ready " + QFile::encodeName(app.serverName()));
                continue;
            }
            char link[4096] = {};
            (void)!::readlink("/proc/self/fd/0", link, sizeof link - 1);
            const bool onLock = QFile::decodeName(link) == app.serverName() + QStringLiteral(".lock");
            say(QByteArray(onLock ? "lock on 0" : "lock elsewhere") + " primary pid " +
                QByteArray::number(app.primaryPid()));
        }
        return 0;
    }
    const bool secondaryOnly =
        mode == "sendonly" || mode == "taker" || mode == "latetaker" || mode == "pid" || mode == "id";
    SingleApplication app(argc, argv, true,
                          secondaryOnly ? SingleApplication::UserScope | SingleApplication::SecondaryOnly
                                        : SingleApplication::Options(SingleApplication::UserScope),
                          1000);
    say((app.isPrimary() ? "role primary " : "role secondary ") + app.instanceKey().toLatin1() + " " +
        QFile::encodeName(app.serverName()));
    if (mode == "pid") {  // a secondary that says which process is the primary
        say("primary pid " + QByteArray::number(app.primaryPid()));
        return 0;
    }
    if (mode == "id") {  // a secondary that says its number
        say("instance id " + QByteArray::number(app.instanceId()));
        return 0;
    }
    // With LMV_PEER_FREE_INPUT its standard input is closed once it runs: the connection it makes
    // or takes next gets descriptor 0.
    const bool freeInput = qEnvironmentVariableIsSet("LMV_PEER_FREE_INPUT");
    if (mode == "taker" || mode == "latetaker") {
        if (countSockets)
            say(QByteArray("sent ") + (app.sendMessage("x", 1000) ? "1" : "0"));
        for (int round = 0; round < 2; ++round) {
            char line[16];
            if (mode == "latetaker" && !fgets(line, sizeof line, stdin))
                return 6;
            const bool took = app.takePrimaryRole();
            say(QByteArray("take ") + (took ? "1" : "0") + (app.isPrimary() ? " primary" : " secondary"));
        }
        if (countSockets)
            say("sockets " + QByteArray::number(liveSockets()));
    }
    if (app.isPrimary()) {
        QObject::connect(&app, &SingleApplication::receivedMessage, [&](quint32, QByteArray message, QLocalSocket* s) {
            say("msg " + QByteArray::number(message.size()) + " " + digest(message));
            SingleApplication::writeMessage(s, "ok:" + QByteArray::number(message.size()), 1000);
        });
        if (freeInput)
            ::close(0);
        return app.exec();
    }
    if (mode == "hold")  // a secondary that runs until it is killed
        return app.exec();
    QList<QByteArray> messages;
    for (int i = 3; i < argc; ++i)
        messages << payloadOf(QString::fromLocal8Bit(argv[i]));
    int answers = 0;
    QObject::connect(&app, &SingleApplication::receivedMessage, [&](quint32, QByteArray message, QLocalSocket*) {
        say("reply " + message);
        if (++answers == messages.size())
            app.exit(0);
    });
    QObject::connect(&app, &SingleApplication::primaryConnectionLost, [&] { app.exit(3); });
    if (freeInput)
        ::close(0);
    // With LMV_PEER_TRIES=N a message refused is tried again, up to N times in all.
    const int tries = qMax(1, qEnvironmentVariableIntValue("LMV_PEER_TRIES"));
    for (const QByteArray& m : messages)
        for (int attempt = 1; !app.sendMessage(m, 1000); ++attempt) {
            if (!app.channelError().isEmpty())
                fprintf(stderr, "%s\n", qPrintable(app.channelError()));
            if (attempt == tries)
                return 4;
        }
    QTimer::singleShot(10000, &app, [&] { app.exit(5); });
    return messages.isEmpty() ? 0 : app.exec();
}

QString self() { return QCoreApplication::applicationFilePath(); }

// The temporary folder of this test's peers (and so of their channel's folder): tests run side by
// side, and one of them opens its channel's folder to another user. It stays from run to run, as
// the system's temporary folder does, so a run meets what an earlier (killed) run left there.
QString peersTmp()
{
    // Short, so that the channel's path stays within a socket name's bounds.
    const QByteArray test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    const QString path = QDir::tempPath() + QStringLiteral("/lmvch-%1/").arg(::geteuid()) +
                         QString::fromLatin1(digest(test).left(8));
    QDir().mkpath(path);
    return path;
}

// The cache folder of this test's peers, where their channel's folder is made.
QString peersCache()
{
    const QString path = peersTmp() + QStringLiteral("/cache");
    QDir().mkpath(path);
    return path;
}

// The environment a peer of this test runs in. Tests run side by side: each its own build
// identity, so its own primary.
QProcessEnvironment peerEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LMV_PEER_APP", QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    env.insert("TMPDIR", peersTmp());
    env.insert("XDG_CACHE_HOME", peersCache());
    env.remove("XDG_RUNTIME_DIR");
    return env;
}

// Takes the start-up turn of the instance whose socket is `server`, on the lock beside it; the turn
// is held until `fd` is closed.
void holdTurn(const QByteArray& server, int& fd)
{
    fd = ::open((server + ".lock").constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0) << "no instance lock beside the socket";
    struct flock turn {};
    turn.l_type = F_WRLCK;
    turn.l_whence = SEEK_SET;
    turn.l_start = 0;
    turn.l_len = 1;
    ASSERT_EQ(::fcntl(fd, F_SETLK, &turn), 0);
}

// A user the tests run stand-in peers as: the ids of "nobody".
constexpr uid_t OtherUid = 65534;
constexpr gid_t OtherGid = 65534;

sockaddr_un socketAddress(const QByteArray& path);

// A forked child running as another user; ended and reaped on every way out of the test.
struct OtherUserChild {
    pid_t pid = -1;
    int report[2] = {-1, -1};  // the child writes on [1], the test reads [0]
    QByteArray path;  // where a listening child listens
    OtherUserChild() { EXPECT_EQ(::pipe(report), 0); }
    // Reads the next byte the child wrote, however long that takes; 0 once the child has ended.
    char read()
    {
        pollfd p{report[0], POLLIN, 0};
        for (;;) {
            char c = 0;
            if (::poll(&p, 1, 20) == 1 && ::read(report[0], &c, 1) == 1)
                return c;
            int status = 0;
            if (pid <= 0 || ::waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return 0;
            }
        }
    }
    // Whether a listening child read any byte before now: a connection of this test's own, made
    // now and carrying "mark", comes after every earlier one, and the child reads them in turn.
    bool receivedBytes()
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_un a = socketAddress(path);
        EXPECT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a), 0) << std::strerror(errno);
        EXPECT_EQ(::write(fd, "mark", 4), 4);
        ::close(fd);
        bool bytes = false;
        for (char c = read(); c != 'M'; c = read()) {
            if (c == 0) {
                ADD_FAILURE() << "the listener ended";
                break;
            }
            bytes = bytes || c == 'B';
        }
        return bytes;
    }
    // The child's exit status, however long it takes to end.
    int wait()
    {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    ~OtherUserChild()
    {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        ::close(report[0]);
        ::close(report[1]);
    }
};

sockaddr_un socketAddress(const QByteArray& path)
{
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, path.constData(), sizeof a.sun_path - 1);
    return a;
}

struct Peer {
    QProcess process;
    QByteArray role, key, server;
    QMap<QString, QString> extraEnv;

    void start(const QStringList& args, const QString& program = self(), const QString& version = "1")
    {
        QProcessEnvironment env = peerEnvironment();
        env.insert("LMV_PEER_VERSION", version);
        for (auto it = extraEnv.cbegin(); it != extraEnv.cend(); ++it)
            env.insert(it.key(), it.value());
        process.setProcessEnvironment(env);
        process.start(program, QStringList{"--peer"} + args);
        ASSERT_TRUE(process.waitForStarted(-1));
        // Its first line says its role; a peer that ends first has none.
        while (!process.canReadLine() && process.waitForReadyRead(-1)) {
        }
        const QList<QByteArray> words = process.readLine().trimmed().split(' ');
        ASSERT_EQ(words.size(), 4);
        role = words[1];
        key = words[2];
        server = words[3];
    }
    // The next `count` lines, or fewer when the peer ends first.
    QList<QByteArray> lines(int count)
    {
        QList<QByteArray> out;
        for (;;) {
            while (process.canReadLine() && out.size() < count)
                out << process.readLine().trimmed();
            if (out.size() == count || !process.waitForReadyRead(-1))
                break;
        }
        while (process.canReadLine() && out.size() < count)
            out << process.readLine().trimmed();
        return out;
    }
    int finish()
    {
        process.waitForFinished(-1);
        return process.exitCode();
    }
    ~Peer()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(-1);
        }
    }
};

// Starts `primary`, then takes its name over by `listener`: a child bound there and listening as
// another user, which accepts for ever and writes 'B' on its report for each read of bytes that
// arrived ('M' for the test's own "mark"). Returns once it listens.
void startAPrimaryAndListenAtItsNameAsAnotherUser(Peer& primary, OtherUserChild& listener)
{
    primary.start({"primary"});
    ASSERT_EQ(primary.role, "primary");
    const QByteArray path = primary.server;
    listener.path = path;
    ASSERT_EQ(::unlink(path.constData()), 0);
    listener.pid = ::fork();
    ASSERT_GE(listener.pid, 0);
    if (listener.pid == 0) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const sockaddr_un a = socketAddress(path);
        if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0)
            _exit(10);
        if (::setgid(OtherGid) != 0 || ::setuid(OtherUid) != 0 || ::listen(fd, 8) != 0)
            _exit(11);
        (void)!::write(listener.report[1], "L", 1);
        for (;;) {
            const int c = ::accept(fd, nullptr, nullptr);
            char buffer[4096];
            for (ssize_t n; c >= 0 && (n = ::read(c, buffer, sizeof buffer)) > 0;)
                (void)!::write(listener.report[1], n == 4 && std::memcmp(buffer, "mark", 4) == 0 ? "M" : "B", 1);
            ::close(c);
        }
    }
    ASSERT_EQ(listener.read(), 'L');
}

TEST(InstanceKey, FollowsBuildIdentityAndUser)
{
    using SA = SingleApplication;
    const auto key = [](QString app, QString version, QString path, SA::Options o, QByteArray user) {
        return SA::deriveKey(app, "Orvalis", "", version, path, o, user);
    };
    const QString base = key("A", "1", "/x/a", SA::UserScope, "1000");
    EXPECT_EQ(base.size(), 44);
    EXPECT_FALSE(base.contains('/'));
    EXPECT_EQ(base, key("A", "1", "/x/a", SA::UserScope, "1000"));
    EXPECT_NE(base, key("B", "1", "/x/a", SA::UserScope, "1000"));
    EXPECT_NE(base, key("A", "2", "/x/a", SA::UserScope, "1000"));
    EXPECT_NE(base, key("A", "1", "/y/a", SA::UserScope, "1000"));
    EXPECT_NE(base, key("A", "1", "/x/a", SA::UserScope, "1001"));
    EXPECT_EQ(key("A", "1", "/x/a", SA::UserScope | SA::KeyWithoutVersion, "1000"),
              key("A", "2", "/x/a", SA::UserScope | SA::KeyWithoutVersion, "1000"));
    EXPECT_EQ(key("A", "1", "/x/a", SA::UserScope | SA::KeyWithoutPath, "1000"),
              key("A", "1", "/y/b", SA::UserScope | SA::KeyWithoutPath, "1000"));
    EXPECT_EQ(key("A", "1", "/x/a", {}, "1000"), key("A", "1", "/x/a", {}, "1001"));
}

TEST(Handshake, ChecksumTextDigits)
{
    const struct {
        quint16 sum;
        QByteArray text;
    } cases[] = {{0, "0"},        {9, "9"},          {10, "a"},          {168, "\xff"},    {169, QByteArray(1, '\0')},
                 {255, "V"},      {256, "10"},       {0x0a0b, "ab"},     {0xffff, "VV"},   {0x1000, "g0"}};
    for (const auto& c : cases)
        EXPECT_EQ(SingleApplication::checksumText(c.sum), c.text) << c.sum;
    const QByteArray h = SingleApplication::handshake(QString(44, 'k'), 'R', 7);
    EXPECT_EQ(h.mid(44, 1), "R");
    EXPECT_EQ(h.mid(45, 4), QByteArray("\x07\0\0\0", 4));
}

// An answer goes out as its frame, four bytes of length (most significant first) and the bytes,
// and writing it says true only when it went; without a connection it says false.
TEST(Answer, IsWrittenAsOneFrameAndSaysWhetherItWent)
{
    QTemporaryDir dir;
    QLocalServer server;
    ASSERT_TRUE(server.listen(dir.path() + "/answers"));
    QLocalSocket client;
    client.connectToServer(server.fullServerName());
    ASSERT_TRUE(client.waitForConnected(-1));
    ASSERT_TRUE(server.waitForNewConnection(-1));
    QLocalSocket* peer = server.nextPendingConnection();
    ASSERT_NE(peer, nullptr);
    const struct {
        QByteArray message;
        QByteArray header;
    } cases[] = {{"", QByteArray(4, '\0')},
                 {"ok:5", QByteArray("\0\0\0\x04", 4)},
                 {QByteArray(256, 'x'), QByteArray("\0\0\x01\0", 4)},
                 {QByteArray(65537, 'y'), QByteArray("\0\x01\0\x01", 4)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.size());
        EXPECT_EQ(SingleApplication::frame(c.message), c.header + c.message);
        EXPECT_TRUE(SingleApplication::writeMessage(peer, c.message, 5000));
        QByteArray got;
        while (got.size() < c.message.size() + 4 && client.state() == QLocalSocket::ConnectedState) {
            client.waitForReadyRead(-1);
            got += client.readAll();
        }
        EXPECT_EQ(got, c.header + c.message);
    }
    EXPECT_FALSE(SingleApplication::writeMessage(nullptr, "ok", 100));
    QLocalSocket unconnected;
    EXPECT_FALSE(SingleApplication::writeMessage(&unconnected, "ok", 100));
}

TEST(Channel, WholeMessagesBothWaysAndOneRolePerBuild)
{
    Peer primary;
    primary.start({"primary"});
    ASSERT_EQ(primary.role, "primary");

    Peer sender;
    sender.start({"send", "big:100000", "a", "b"});
    EXPECT_EQ(sender.role, "secondary");
    EXPECT_EQ(sender.key, primary.key);
    const QList<QByteArray> got = primary.lines(3);
    ASSERT_EQ(got.size(), 3);
    EXPECT_EQ(got[0], "msg 100000 " + digest(payloadOf("big:100000")));
    EXPECT_EQ(got[1], "msg 1 " + digest("a"));
    EXPECT_EQ(got[2], "msg 1 " + digest("b"));
    EXPECT_EQ(sender.lines(3), (QList<QByteArray>{"reply ok:100000", "reply ok:1", "reply ok:1"}));
    EXPECT_EQ(sender.finish(), 0);

    // Another version, or the same program in another folder, is a build of its own.
    Peer other;
    other.start({"primary"}, self(), "2");
    EXPECT_EQ(other.role, "primary");
    EXPECT_NE(other.key, primary.key);
    QTemporaryDir dir;
    const QString copy = dir.filePath("copy-of-test");
    ASSERT_TRUE(QFile::copy(self(), copy));
    QFile::setPermissions(copy, QFile::permissions(self()));
    Peer moved;
    moved.start({"primary"}, copy);
    EXPECT_EQ(moved.role, "primary");
    EXPECT_NE(moved.key, primary.key);
}

TEST(Channel, BadHandshakesAreClosedWithoutAMessage)
{
    Peer primary;
    primary.start({"primary"});
    ASSERT_EQ(primary.role, "primary");
    const QString key = QString::fromLatin1(primary.key);
    QByteArray good = SingleApplication::handshake(key, 'R', 3);
    QByteArray badSum = good;
    badSum[badSum.size() - 1] = char(badSum.back() ^ 1);
    const QByteArray cases[] = {
        SingleApplication::handshake(QString(key).replace(0, 1, key[0] == 'A' ? "B" : "A"), 'R', 3),
        SingleApplication::handshake(key, 'X', 3),
        badSum,
        good.left(30),
    };
    for (const QByteArray& handshake : cases) {
        QLocalSocket s;
        s.connectToServer(QFile::decodeName(primary.server));
        ASSERT_TRUE(s.waitForConnected(-1));
        s.write(handshake + SingleApplication::frame("sneaked"));
        s.flush();
        s.waitForBytesWritten(-1);
        if (s.state() == QLocalSocket::ConnectedState)
            s.waitForDisconnected(-1);
        EXPECT_EQ(s.state(), QLocalSocket::UnconnectedState) << handshake.toHex().toStdString();
    }
    QLocalSocket s;
    s.connectToServer(QFile::decodeName(primary.server));
    ASSERT_TRUE(s.waitForConnected(-1));
    s.write(good + SingleApplication::frame("hello"));
    s.flush();
    const QList<QByteArray> got = primary.lines(1);
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0], "msg 5 " + digest("hello"));  // nothing of the rejected ones came first
}

// After a handshake of any of the three kinds, each frame is one message, delivered whole and in
// order however its bytes arrive; a frame longer than a message may be ends its connection.
TEST(Channel, FramesAreWholeMessagesInOrderUpToTheLargestAMessageMayBe)
{
    Peer primary;
    primary.start({"primary"});
    ASSERT_EQ(primary.role, "primary");
    const QString key = QString::fromLatin1(primary.key);
    const auto connected = [&](QLocalSocket& s, char type) {
        s.connectToServer(QFile::decodeName(primary.server));
        EXPECT_TRUE(s.waitForConnected(-1));
        // Sent at once, as a sender does: the primary waits only 100 ms for a handshake.
        s.write(SingleApplication::handshake(key, type, 9));
        while (s.bytesToWrite() > 0 && s.state() == QLocalSocket::ConnectedState)
            s.waitForBytesWritten(-1);
    };
    const auto sendAll = [](QLocalSocket& s, const QByteArray& bytes) {
        s.write(bytes);
        while (s.bytesToWrite() > 0 && s.state() == QLocalSocket::ConnectedState)
            s.waitForBytesWritten(-1);
    };
    for (const char type : {'N', 'R', 'S'}) {
        SCOPED_TRACE(type);
        QLocalSocket s;
        connected(s, type);
        sendAll(s, SingleApplication::frame(QByteArray("kind ") + type));
        EXPECT_EQ(primary.lines(1), QList<QByteArray>{"msg 6 " + digest(QByteArray("kind ") + type)});
    }
    {
        QLocalSocket s;
        connected(s, 'R');
        // An empty frame among them, and one last, as nothing but its length.
        sendAll(s, SingleApplication::frame("one") + SingleApplication::frame("") + SingleApplication::frame("three") +
                       SingleApplication::frame(""));
        EXPECT_EQ(primary.lines(4), (QList<QByteArray>{"msg 3 " + digest("one"), "msg 0 " + digest(""),
                                                       "msg 5 " + digest("three"), "msg 0 " + digest("")}));
        // A byte at a time, the frame's length among them.
        for (const char byte : SingleApplication::frame("slow")) {
            sendAll(s, QByteArray(1, byte));
            QThread::msleep(2);
        }
        EXPECT_EQ(primary.lines(1), QList<QByteArray>{"msg 4 " + digest("slow")});
    }
    {
        QLocalSocket s;
        connected(s, 'R');
        const QByteArray largest(int(SingleApplication::MaxMessageSize), 'm');
        sendAll(s, SingleApplication::frame(largest));
        EXPECT_EQ(primary.lines(1),
                  QList<QByteArray>{"msg " + QByteArray::number(largest.size()) + " " + digest(largest)});
    }
    {
        QLocalSocket s;
        connected(s, 'R');
        char length[4];
        qToBigEndian(quint32(SingleApplication::MaxMessageSize + 1), length);
        sendAll(s, QByteArray(length, 4) + "too long");
        if (s.state() == QLocalSocket::ConnectedState)
            s.waitForDisconnected(-1);
        EXPECT_EQ(s.state(), QLocalSocket::UnconnectedState) << "a frame too long was waited for";
    }
    QLocalSocket after;
    connected(after, 'R');
    sendAll(after, SingleApplication::frame("after"));
    EXPECT_EQ(primary.lines(1), QList<QByteArray>{"msg 5 " + digest("after")});  // nothing of the long one came
}

TEST(Channel, TerminationSignalFreesTheRole)
{
    Peer primary;
    primary.start({"primary"});
    ASSERT_EQ(primary.role, "primary");
    primary.process.terminate();  // SIGTERM
    EXPECT_EQ(primary.finish(), 128 + SIGTERM);
    // No wait for what the last primary left: with the bound of its wait for the turn an hour,
    // a start that waited would keep this test waiting past the test command's limit.
    Peer next;
    next.extraEnv["LMV_TEST_DECISION_WAIT_MS"] = "3600000";
    next.start({"primary"});
    EXPECT_EQ(next.role, "primary");
}

// The handler gives the role up while another process of the channel runs on: the next start is
// primary.
TEST(Channel, TerminationSignalFreesTheRoleWhileASecondaryRuns)
{
    Peer primary;
    primary.start({"primary"});
    ASSERT_EQ(primary.role, "primary");
    Peer holder;
    holder.start({"hold"});
    ASSERT_EQ(holder.role, "secondary");
    primary.process.terminate();  // SIGTERM
    EXPECT_EQ(primary.finish(), 128 + SIGTERM);
    Peer next;
    next.start({"primary"});
    EXPECT_EQ(next.role, "primary");
}

TEST(Channel, SenderWithoutPrimaryIsToldSo)
{
    // A primary killed outright while another process of the channel runs on: a sender that
    // never takes the role finds nothing listening and says so.
    Peer primary;
    primary.start({"primary"});
    ASSERT_EQ(primary.role, "primary");
    Peer holder;
    holder.start({"hold"});
    ASSERT_EQ(holder.role, "secondary");
    primary.process.kill();  // SIGKILL: no handler runs
    primary.finish();
    Peer lone;
    lone.start({"sendonly", "x"});
    EXPECT_EQ(lone.role, "secondary");
    EXPECT_EQ(lone.finish(), 4);
}

// A process started as a sender takes the role when nobody holds it, and is answered "yes" when
// it asks again as the primary; then it listens. While another holds the role it is refused.
TEST(Channel, TakingTheRoleIsAnsweredByWhoHoldsItAfterwards)
{
    Peer taker;
    taker.start({"taker"});
    EXPECT_EQ(taker.role, "secondary");
    EXPECT_EQ(taker.lines(2), (QList<QByteArray>{"take 1 primary", "take 1 primary"}));

    Peer refused;
    refused.start({"taker"});
    EXPECT_EQ(refused.lines(2), (QList<QByteArray>{"take 0 secondary", "take 0 secondary"}));
    EXPECT_EQ(refused.finish(), 0);

    Peer sender;
    sender.start({"sendonly", "a"});
    EXPECT_EQ(taker.lines(1), (QList<QByteArray>{"msg 1 " + digest("a")}));
    EXPECT_EQ(sender.lines(1), (QList<QByteArray>{"reply ok:1"}));
    EXPECT_EQ(sender.finish(), 0);
}

// A request for the role while another process holds the turn to decide past the wait's limit is
// refused and leaves the asker a secondary; asked again once the turn is free, it takes the role.
// The limit is set to a second: the turn is held until the answer came.
TEST(Channel, TakingTheRoleWhileTheTurnIsHeldPastTheLimitIsRefused)
{
    Peer taker;
    taker.extraEnv["LMV_TEST_DECISION_WAIT_MS"] = "1000";
    taker.start({"latetaker"});
    ASSERT_EQ(taker.role, "secondary");
    // This process takes the turn and keeps it past the limit of the wait.
    int fd = -1;
    ASSERT_NO_FATAL_FAILURE(holdTurn(taker.server, fd));
    taker.process.write("go\n");
    const QList<QByteArray> first = taker.lines(1);
    ::close(fd);
    EXPECT_EQ(first, QList<QByteArray>{"take 0 secondary"});
    taker.process.write("go\n");
    EXPECT_EQ(taker.lines(1), QList<QByteArray>{"take 1 primary"});
}

// The role of a primary killed outright (no handler runs) is not held for ever by what it left: the
// next start that may take the role takes it, while another process of the channel runs on.
TEST(Channel, TheRoleOfAKilledPrimaryIsTakenOver)
{
    Peer primary;
    primary.start({"primary"});
    ASSERT_EQ(primary.role, "primary");
    Peer holder;
    holder.start({"hold"});
    ASSERT_EQ(holder.role, "secondary");
    primary.process.kill();  // SIGKILL: no handler runs
    primary.finish();
    Peer next;
    next.start({"primary"});
    EXPECT_EQ(next.role, "primary");
    Peer sender;
    sender.start({"send", "after"});
    EXPECT_EQ(sender.lines(1), QList<QByteArray>{"reply ok:5"});
    EXPECT_EQ(sender.finish(), 0);
}

// What another user can make in the temporary folder that every user shares holds nothing of this
// user's channel: files of that user, locked by a live process of theirs, at each name the channel
// keeps in its own folder (its instance lock among them) and at Qt's key files of a shared block
// and its semaphore for the key; that semaphore at 0 and a block of that user; a listener of
// theirs at the name the socket had.
// The primary, its senders and, once the primary is killed outright, the next start all work.
TEST(Channel, NamesOfAnotherUserInTheSharedTemporaryFolderHoldNothing)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "makes files, locks and a listener of another user, which needs root";
    QByteArray key, server;
    {
        Peer first;
        first.start({"primary"});
        ASSERT_EQ(first.role, "primary");
        key = first.key;
        server = first.server;
        first.process.terminate();
        first.finish();
    }
    const QString serverPath = QFile::decodeName(server);
    const QString channel = QFileInfo(serverPath).path();
    const QString shared = peersTmp();
    ASSERT_NE(channel, shared);
    // The instance lock, and whatever else the channel keeps in its folder.
    const QString qtKey = QString::fromLatin1(key);
    QStringList files = QDir(channel).entryList(QDir::Files | QDir::System | QDir::Hidden);
    files.prepend(qtKey + ".lock");
    files.removeDuplicates();
    EXPECT_EQ(QFileInfo(QSharedMemory(qtKey).nativeKey()).fileName(),
              ForeignNames::qtKeyFileName("qipc_sharedmemory_", qtKey));
    files << ForeignNames::qtKeyFileName("qipc_sharedmemory_", qtKey)
          << ForeignNames::qtKeyFileName("qipc_systemsem_", qtKey);
    ForeignNames theirs;
    QString why;
    ASSERT_TRUE(theirs.take(shared, files, {QFileInfo(serverPath).fileName()}, qtKey, &why)) << why.toStdString();

    // Nothing of theirs is waited for: with the bound of its wait for the turn an hour, a start
    // that waited would keep this test waiting past the test command's limit.
    Peer primary;
    primary.extraEnv["LMV_TEST_DECISION_WAIT_MS"] = "3600000";
    primary.start({"primary"});
    EXPECT_EQ(primary.role, "primary");
    EXPECT_EQ(primary.server, server);
    for (const char* mode : {"send", "sendonly"}) {
        Peer sender;
        sender.start({mode, "hello"});
        EXPECT_EQ(sender.lines(1), QList<QByteArray>{"reply ok:5"}) << mode;
        EXPECT_EQ(sender.finish(), 0) << mode;
    }
    primary.process.kill();  // SIGKILL: no handler runs
    primary.finish();
    Peer next;
    next.start({"primary"});
    EXPECT_EQ(next.role, "primary");
    Peer sender;
    sender.start({"send", "after"});
    EXPECT_EQ(sender.lines(1), QList<QByteArray>{"reply ok:5"});
    EXPECT_EQ(sender.finish(), 0);
    EXPECT_FALSE(theirs.receivedBytes()) << "the other user's listener received bytes";
}

// A start whose turn to decide its role never comes (the process holding it is stopped) does not
// wait for ever: at the bound of its wait (set to a second here) it names the holder in one line
// and ends with 1, taking no role.
TEST(Channel, AStartWaitsForItsTurnWithinALimit)
{
    QByteArray server;
    {
        Peer first;
        first.start({"primary"});
        ASSERT_EQ(first.role, "primary");
        server = first.server;
        first.process.terminate();
        first.finish();
    }
    // This process takes the turn and keeps it.
    int fd = -1;
    ASSERT_NO_FATAL_FAILURE(holdTurn(server, fd));
    QProcess p;
    QProcessEnvironment env = peerEnvironment();
    env.insert("LMV_TEST_DECISION_WAIT_MS", "1000");
    p.setProcessEnvironment(env);
    QElapsedTimer t;
    t.start();
    p.start(self(), {"--peer", "primary"});
    const bool ended = p.waitForFinished(-1);
    ::close(fd);
    ASSERT_TRUE(ended) << "the start waited on";
    EXPECT_GE(t.elapsed(), 1000) << "it gave up before its bound";
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_EQ(p.readAllStandardOutput(), QByteArray()) << "it took a role";
    const QList<QByteArray> lines = p.readAllStandardError().trimmed().split('\n');
    ASSERT_EQ(lines.size(), 1) << lines.join('|').toStdString();
    EXPECT_TRUE(lines[0].contains("is held by process " + QByteArray::number(QCoreApplication::applicationPid()) +
                                  " and was not released within 1 s"))
        << lines[0].toStdString();
}

// Without a runtime folder the channel lives in a folder only this user can enter, in their own
// cache folder: the names it once took in the shared temporary folder ("lumivant-UID", ".1" to
// ".9"), made first by another user (or by this one as a link and open folders), block nothing.
TEST(ChannelFolder, IsTheUsersOwnInTheirCacheFolderWhateverTheTemporaryFolderHolds)
{
    QTemporaryDir tmp;
    const QString cache = tmp.path() + "/home/.cache";
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));
    qunsetenv("XDG_RUNTIME_DIR");
    ASSERT_EQ(::mkdir(QFile::encodeName(tmp.path() + "/elsewhere").constData(), 0700), 0);
    const QString old = tmp.path() + "/" + SingleApplication::privateFolderName();
    for (int n = 0; n < 10; ++n) {
        const QByteArray name = QFile::encodeName(old + (n ? QStringLiteral(".%1").arg(n) : QString()));
        if (n == 0 && ::geteuid() != 0) {
            ASSERT_EQ(::symlink(QFile::encodeName(tmp.path() + "/elsewhere").constData(), name.constData()), 0);
            continue;
        }
        ASSERT_EQ(::mkdir(name.constData(), 0700), 0);
        ASSERT_EQ(::chmod(name.constData(), 0777), 0);
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(name.constData(), OtherUid, OtherGid), 0);
        }
    }
    QString why;
    const QString own = cache + "/" + SingleApplication::privateFolderName();
    EXPECT_EQ(SingleApplication::channelFolder(&why), own) << why.toStdString();
    struct stat st;
    ASSERT_EQ(::lstat(QFile::encodeName(own).constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_EQ(SingleApplication::channelFolder(&why), own);  // found again, as it is
    // Opened to others (by the user), it is closed again.
    ASSERT_EQ(::chmod(QFile::encodeName(own).constData(), 0755), 0);
    EXPECT_EQ(SingleApplication::channelFolder(&why), own);
    ASSERT_EQ(::lstat(QFile::encodeName(own).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A runtime folder that is the user's own and private is used as it is; one open to others is not.
    const QString runtime = tmp.path() + "/run";
    ASSERT_EQ(::mkdir(QFile::encodeName(runtime).constData(), 0700), 0);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    EXPECT_EQ(SingleApplication::channelFolder(&why), runtime);
    ASSERT_EQ(::chmod(QFile::encodeName(runtime).constData(), 0755), 0);
    EXPECT_EQ(SingleApplication::channelFolder(&why), own);
    // Any one right of the group or of others makes it open to them, and the owner needs every
    // right of their own in it.
    for (const mode_t mode : {0710, 0720, 0740, 0701, 0702, 0704, 0300, 0500, 0600, 0700}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(::chmod(QFile::encodeName(runtime).constData(), mode), 0);
        EXPECT_EQ(SingleApplication::channelFolder(&why), mode == 0700 ? runtime : own);
    }
    ASSERT_EQ(::chmod(QFile::encodeName(runtime).constData(), 0700), 0);
    qunsetenv("XDG_RUNTIME_DIR");

    // What is not the user's own private folder is never used, and says why: a link in its place
    // (it is not followed), a cache folder that others may write in.
    ASSERT_TRUE(QDir(own).removeRecursively());
    ASSERT_EQ(::symlink(QFile::encodeName(tmp.path() + "/elsewhere").constData(), QFile::encodeName(own).constData()), 0);
    why.clear();
    EXPECT_EQ(SingleApplication::channelFolder(&why), QString());
    EXPECT_TRUE(why.contains("is not a private folder of the user's own")) << why.toStdString();
    ASSERT_EQ(::unlink(QFile::encodeName(own).constData()), 0);
    // A cache folder that the group or others may write in is refused, whichever of the two;
    // one they may only read and enter is the user's own still.
    for (const mode_t mode : {0777, 0720, 0702, 0755}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(::chmod(QFile::encodeName(cache).constData(), mode), 0);
        why.clear();
        if (mode == 0755) {
            EXPECT_EQ(SingleApplication::channelFolder(&why), own) << why.toStdString();
            continue;
        }
        EXPECT_EQ(SingleApplication::channelFolder(&why), QString());
        EXPECT_EQ(why, "the cache folder '" + cache + "' can be written by other users (permissions " +
                           QString::number(mode, 8).rightJustified(4, '0') +
                           "), so the program cannot keep its private folder there");
    }
    ASSERT_EQ(::chmod(QFile::encodeName(cache).constData(), 0700), 0);
    qunsetenv("XDG_CACHE_HOME");
    qunsetenv("TMPDIR");
}

// A program started with its standard input closed opens the private folder as descriptor 0:
// that is a folder like any other, used and left closed.
TEST(ChannelFolder, IsFoundWithStandardInputClosed)
{
    QTemporaryDir tmp;
    const QString cache = tmp.path() + "/.cache";
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));
    qunsetenv("XDG_RUNTIME_DIR");
    const QString own = cache + "/" + SingleApplication::privateFolderName();
    for (const bool there : {false, true}) {
        SCOPED_TRACE(there ? "the folder there already" : "the folder made by the call");
        const int input = ::dup(0);
        ASSERT_GE(input, 0);
        ::close(0);
        QString why;
        const QString found = SingleApplication::channelFolder(&why);
        struct stat st;
        const bool zeroOpen = ::fstat(0, &st) == 0;
        ASSERT_EQ(::dup2(input, 0), 0);
        ::close(input);
        EXPECT_EQ(found, own) << why.toStdString();
        EXPECT_FALSE(zeroOpen) << "the folder was left open";
    }
    qunsetenv("XDG_CACHE_HOME");
}

// The start-up lock: taken when free; otherwise each way it cannot be had says, by its full path,
// who holds it or why it cannot be made, and how long was waited.
TEST(StartupLock, EachFailureSaysWhoHoldsItOrWhy)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString held = tmp.filePath("held.lock");
    QLockFile holder(held);
    ASSERT_TRUE(holder.tryLock(0));
    const QString garbled = tmp.filePath("garbled.lock");
    {
        QFile f(garbled);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a lock\n");
    }
    const QString pid = QString::number(QCoreApplication::applicationPid());
    const struct {
        QString path;
        int limitMs;
        QString said;
    } cases[] = {
        {held, 1200, "the start-up lock '" + held + "' is held by process " + pid + " and was not released within 1 s"},
        {held, 0, "the start-up lock '" + held + "' is held by process " + pid + " and was not released within 0 s"},
        {garbled, 1200, "the start-up lock '" + garbled + "' was not released within 1 s"},
        {"/sys/lmv-test.lock", 0, "the start-up lock '/sys/lmv-test.lock' cannot be made: permission denied"},
        {tmp.filePath("missing/x.lock"), 0, "the start-up lock '" + tmp.filePath("missing/x.lock") + "' cannot be made"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        QLockFile lock(c.path);
        QString why = "untouched";
        EXPECT_FALSE(SingleApplication::takeLock(lock, c.path, c.limitMs, &why));
        EXPECT_EQ(why, c.said);
        EXPECT_FALSE(SingleApplication::takeLock(lock, c.path, 0, nullptr));
    }
    // A relative path is named in full; a free lock is taken and says nothing.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(tmp.path()));
    {
        QLockFile lock("held.lock");
        QString why = "untouched";
        EXPECT_FALSE(SingleApplication::takeLock(lock, "held.lock", 0, &why));
        EXPECT_EQ(why, "the start-up lock '" + held + "' is held by process " + pid + " and was not released within 0 s");
        QLockFile free("free.lock");
        why = "untouched";
        EXPECT_TRUE(SingleApplication::takeLock(free, "free.lock", 0, &why));
        EXPECT_EQ(why, "untouched");
        EXPECT_TRUE(free.isLocked());
    }
    ASSERT_TRUE(QDir::setCurrent(before));
}

// A secondary knows the primary's process while one runs, and none (-1) before or after.
TEST(Channel, ASecondaryKnowsThePrimarysProcessWhileItRuns)
{
    {
        Peer before;
        before.start({"pid"});
        EXPECT_EQ(before.role, "secondary");
        EXPECT_EQ(before.lines(1), QList<QByteArray>{"primary pid -1"});
        EXPECT_EQ(before.finish(), 0);
    }
    Peer primary;
    primary.start({"primary"});
    ASSERT_EQ(primary.role, "primary");
    {
        Peer during;
        during.start({"pid"});
        EXPECT_EQ(during.role, "secondary");
        EXPECT_EQ(during.lines(1), QList<QByteArray>{"primary pid " + QByteArray::number(primary.process.processId())});
        EXPECT_EQ(during.finish(), 0);
    }
    primary.process.terminate();
    EXPECT_EQ(primary.finish(), 128 + SIGTERM);
    Peer after;
    after.start({"pid"});
    EXPECT_EQ(after.lines(1), QList<QByteArray>{"primary pid -1"});
    EXPECT_EQ(after.finish(), 0);
}

// Each secondary takes the next number after the count its instance lock holds. A lock whose
// text is no count (damaged, or longer than any count) starts the count again at 1; the count is
// read from the file's first 15 bytes only, which hold any count with room to spare.
TEST(Channel, EachSecondaryTakesTheNextNumberAndADamagedCountStartsAgain)
{
    auto idOf = [](const char* mode) -> qlonglong {
        Peer p;
        p.start({mode});
        EXPECT_EQ(p.role, "secondary");
        const QList<QByteArray> got = p.lines(1);
        EXPECT_EQ(p.finish(), 0);
        if (got.size() != 1 || !got[0].startsWith("instance id "))
            return -1;
        return got[0].mid(12).toLongLong();
    };
    Peer first;
    first.start({"id"});
    const QString lock = QFile::decodeName(first.server) + ".lock";
    const QList<QByteArray> said = first.lines(1);
    ASSERT_EQ(first.finish(), 0);
    ASSERT_EQ(said.size(), 1);
    const qlonglong start = said[0].mid(12).toLongLong();
    EXPECT_GE(start, 1);
    EXPECT_EQ(idOf("id"), start + 1);

    const struct {
        const char* what;
        QByteArray text;
        qlonglong next;
    } cases[] = {
        {"a count", "41\n", 42},
        {"a count among blanks", "  41  \n", 42},
        {"text longer than any count", QByteArray(64, 'x') + "\n", 1},
        {"digits longer than any count", QByteArray(40, '7') + "\n", 1},
        {"a count beyond the head of the file", QByteArray(15, ' ') + "41\n", 1},
        {"a count followed by other text", "41 and more text after it\n", 1},
        {"empty", "", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile f(lock);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(c.text), c.text.size());
        f.close();
        EXPECT_EQ(idOf("id"), c.next);
        EXPECT_EQ(idOf("id"), c.next + 1);  // the count was written back whole
    }
}

// A connection that gets descriptor 0 (a program started with its standard input closed) is one
// like any other, at either end: its peer is this user's own and the messages go both ways.
TEST(Channel, AConnectionOnDescriptorZeroCarriesMessagesBothWays)
{
    Peer primary;
    primary.extraEnv.insert("LMV_PEER_FREE_INPUT", "1");
    primary.start({"primary"});
    ASSERT_EQ(primary.role, "primary");
    for (const bool senderFree : {false, true}) {
        SCOPED_TRACE(senderFree ? "the sender's connection on descriptor 0 too" : "the primary's end on 0");
        Peer sender;
        if (senderFree)
            sender.extraEnv.insert("LMV_PEER_FREE_INPUT", "1");
        sender.start({"send", "a"});
        EXPECT_EQ(sender.role, "secondary");
        EXPECT_EQ(primary.lines(1), QList<QByteArray>{"msg 1 " + digest("a")});
        EXPECT_EQ(sender.lines(1), QList<QByteArray>{"reply ok:1"});
        EXPECT_EQ(sender.finish(), 0) << sender.process.readAllStandardError().constData();
    }
}

// An instance lock that gets descriptor 0 (standard input closed) is a lock like any other: it
// decides the role, and goes with the application, so the process is left with no descriptor
// of it.
TEST(Channel, AnInstanceLockOnDescriptorZeroIsClosedWithTheApplication)
{
    QProcess peer;
    QProcessEnvironment env = peerEnvironment();
    peer.setProcessEnvironment(env);
    peer.start(self(), {"--peer", "again"});
    ASSERT_TRUE(peer.waitForFinished(-1));
    EXPECT_EQ(peer.exitCode(), 0) << peer.readAllStandardError().constData();
    const QList<QByteArray> lines = peer.readAllStandardOutput().trimmed().split('\n');
    EXPECT_EQ(lines, (QList<QByteArray>{"primary lock elsewhere", "after: 0 open", "primary lock on 0", "after: 0 closed"}));
}

// A primary that cannot listen would take the role and answer nobody: it ends, saying why.
TEST(Channel, APrimaryThatCannotListenEndsWithOneLine)
{
    // A cache folder whose channel path is longer than a local socket's name can be.
    QString deep = peersCache();
    while (deep.size() < 90)
        deep += "/deeper";
    ASSERT_TRUE(QDir().mkpath(deep));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CACHE_HOME", deep);
    env.remove("XDG_RUNTIME_DIR");
    env.insert("LMV_PEER_APP", "cannot-listen");
    p.setProcessEnvironment(env);
    p.start(self(), {"--peer", "primary"});
    ASSERT_TRUE(p.waitForFinished(-1));
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_EQ(p.readAllStandardOutput(), QByteArray()) << "it took the primary role";
    const QList<QByteArray> lines = p.readAllStandardError().trimmed().split('\n');
    ASSERT_EQ(lines.size(), 1) << lines.join('|').toStdString();
    EXPECT_TRUE(lines[0].contains("too long for a local socket")) << lines[0].toStdString();
}

// A name at the channel's path that is no socket (a folder) cannot be removed, and the listen
// fails: a start ends saying where it could not listen, and a later request for the role is
// refused and leaves the process a secondary.
TEST(Channel, AChannelNameTakenByAFolderIsNoPrimary)
{
    Peer probe;
    probe.start({"primary"});
    ASSERT_EQ(probe.role, "primary");
    const QByteArray path = probe.server;
    probe.process.terminate();
    probe.finish();
    ::unlink(path.constData());
    ASSERT_EQ(::mkdir(path.constData(), 0700), 0);
    struct Removed {
        QByteArray path;
        ~Removed() { ::rmdir(path.constData()); }
    } removed{path};

    QProcess p;
    QProcessEnvironment env = peerEnvironment();
    p.setProcessEnvironment(env);
    p.start(self(), {"--peer", "primary"});
    ASSERT_TRUE(p.waitForFinished(-1));
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_EQ(p.readAllStandardOutput(), QByteArray()) << "it took a role";
    const QList<QByteArray> lines = p.readAllStandardError().trimmed().split('\n');
    ASSERT_EQ(lines.size(), 1) << lines.join('|').toStdString();
    const QByteArray said = ": the single-instance channel cannot be set up: cannot listen at '" + path + "': ";
    EXPECT_TRUE(lines[0].startsWith(QFileInfo(self()).fileName().toUtf8() + said)) << lines[0].toStdString();

    Peer taker;
    taker.start({"taker"});
    EXPECT_EQ(taker.role, "secondary");
    EXPECT_EQ(taker.lines(2), (QList<QByteArray>{"take 0 secondary", "take 0 secondary"}));
    EXPECT_EQ(taker.finish(), 0);
}

// A channel path exactly as long as a local socket's path field (108 bytes, with no room left for
// its end) is too long too, and gets the advice; one byte shorter, the primary listens.
TEST(Channel, AChannelPathOfExactlyTheSocketFieldsLengthGetsTheAdvice)
{
    // What the channel adds to its cache folder: "/lumivant-UID/" and the key.
    Peer probe;
    probe.start({"primary"});
    ASSERT_EQ(probe.role, "primary");
    const int added = probe.server.size() - QFile::encodeName(peersCache()).size();
    probe.process.terminate();
    probe.finish();
    const int field = int(sizeof(sockaddr_un::sun_path));
    ASSERT_EQ(field, 108);
    for (const int length : {field - 1, field}) {
        SCOPED_TRACE(length);
        const int folderLength = length - added;
        QString folder = peersCache() + QStringLiteral("/l%1-").arg(length);
        ASSERT_LT(folder.size(), folderLength);
        folder += QString(folderLength - folder.size(), QLatin1Char('x'));
        ASSERT_TRUE(QDir().mkpath(folder));
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CACHE_HOME", folder);
        env.insert("TMPDIR", peersTmp());
        env.remove("XDG_RUNTIME_DIR");
        env.insert("LMV_PEER_APP", QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        p.setProcessEnvironment(env);
        p.start(self(), {"--peer", "primary"});
        ASSERT_TRUE(p.waitForStarted(-1));
        if (length == field) {
            ASSERT_TRUE(p.waitForFinished(-1));
            EXPECT_EQ(p.exitCode(), 1);
            const QByteArray err = p.readAllStandardError();
            EXPECT_TRUE(err.contains("too long for a local socket (108 bytes, at most 107)")) << err.toStdString();
            EXPECT_FALSE(err.contains("Name error")) << err.toStdString();
        } else {
            while (!p.canReadLine() && p.waitForReadyRead(-1)) {
            }
            const QList<QByteArray> words = p.readLine().trimmed().split(' ');
            ASSERT_EQ(words.size(), 4) << p.readAllStandardError().toStdString();
            EXPECT_EQ(words[1], "primary");
            EXPECT_EQ(words[3].size(), length);
            p.terminate();
            p.waitForFinished(-1);
        }
    }
}

// A listener of another user at the channel's name gets nothing from a sender, not even the
// handshake, and the sender says so.
TEST(Channel, ASenderSendsNothingToAListenerOfAnotherUser)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "runs a listener as another user, which needs root";
    Peer primary;
    OtherUserChild listener;
    ASSERT_NO_FATAL_FAILURE(startAPrimaryAndListenAtItsNameAsAnotherUser(primary, listener));
    Peer sender;
    sender.start({"send", "/home/someone/private.jpg"});
    EXPECT_EQ(sender.role, "secondary");
    EXPECT_EQ(sender.finish(), 4);
    // The user is told whose process holds the name: its uid, as the socket's peer gave it.
    const QByteArray said = sender.process.readAllStandardError();
    EXPECT_TRUE(said.contains("held by a process of another user (uid " + QByteArray::number(OtherUid) +
                              "); nothing was sent"))
        << said.constData();
    EXPECT_FALSE(listener.receivedBytes()) << "the listener of another user received bytes";
}

// A process of another user that reaches the primary's socket (as in a folder open to others)
// is refused before anything of its connection is read.
TEST(Channel, APrimaryTakesNothingFromAProcessOfAnotherUser)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "connects as another user, which needs root";
    Peer primary;
    primary.start({"primary"});
    ASSERT_EQ(primary.role, "primary");
    const QByteArray path = primary.server;
    const QByteArray folder = QFile::encodeName(QFileInfo(QFile::decodeName(path)).path());
    for (const QByteArray& open : {QFile::encodeName(QDir::tempPath() + QStringLiteral("/lmvch-%1").arg(::geteuid())),
                                   QFile::encodeName(peersTmp()), QFile::encodeName(peersCache()), folder})
        ASSERT_EQ(::chmod(open.constData(), 0711), 0);
    ASSERT_EQ(::chmod(path.constData(), 0777), 0);
    const QByteArray bytes =
        SingleApplication::handshake(QString::fromLatin1(primary.key), 'R', 3) + SingleApplication::frame("sneaked");
    OtherUserChild client;
    client.pid = ::fork();
    ASSERT_GE(client.pid, 0);
    if (client.pid == 0) {
        // In the channel's folder first, by its name relative to it: the folders above the
        // temporary folder (a test run's private home) need not be open to the other user.
        if (::chdir(folder.constData()) != 0 || ::setgid(OtherGid) != 0 || ::setuid(OtherUid) != 0)
            _exit(10);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const sockaddr_un a = socketAddress(QFile::encodeName(QFileInfo(QFile::decodeName(path)).fileName()));
        if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0)
            _exit(11);
        // The primary may close the connection before these bytes are written: that is the
        // refusal too.
        ::signal(SIGPIPE, SIG_IGN);
        if (::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size())
            _exit(errno == EPIPE || errno == ECONNRESET ? 0 : 12);
        // Closed by the primary without a word: the end of the stream (or a reset, as the primary
        // left the bytes unread), before any answer.
        pollfd p{fd, POLLIN, 0};
        char c;
        _exit(::poll(&p, 1, -1) == 1 && ::read(fd, &c, 1) <= 0 ? 0 : 13);
    }
    EXPECT_EQ(client.wait(), 0);
    QLocalSocket s;
    s.connectToServer(QFile::decodeName(path));
    ASSERT_TRUE(s.waitForConnected(-1));
    s.write(SingleApplication::handshake(QString::fromLatin1(primary.key), 'R', 4) + SingleApplication::frame("hello"));
    s.flush();
    const QList<QByteArray> got = primary.lines(1);
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0], "msg 5 " + digest("hello"));  // nothing of the other user's came first
    ::chmod(folder.constData(), 0700);
}

// Who owns the cache folder decides whether the channel may live in it: the user or the system
// may make names there, anybody else could take the private folder's name first. Its own
// private folder must be the user's too, whoever else may have made it.
TEST(ChannelFolder, TheCacheFolderAndThePrivateFolderAreTheUsersOwnOrRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "folders of another user can only be made by the super-user";
    QTemporaryDir tmp;
    const QString cache = tmp.path() + "/home/.cache";
    ASSERT_TRUE(QDir().mkpath(cache));
    ASSERT_EQ(::chmod(QFile::encodeName(cache).constData(), 0755), 0);
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));
    qunsetenv("XDG_RUNTIME_DIR");
    const QString own = cache + "/" + SingleApplication::privateFolderName();
    // Another user's folder that only its owner may write in is refused for its owner.
    const QString refusal =
        "the cache folder '" + cache + "' belongs to another user, so the program cannot keep its private folder there";
    struct Owner {
        uid_t uid;
        bool usable;
    };
    for (const Owner& owner : {Owner{OtherUid, false}, Owner{::geteuid(), true}, Owner{0, true}, Owner{1, false}}) {
        SCOPED_TRACE(owner.uid);
        ASSERT_EQ(::chown(QFile::encodeName(cache).constData(), owner.uid, OtherGid), 0);
        QString why;
        const QString found = SingleApplication::channelFolder(&why);
        if (owner.usable) {
            EXPECT_EQ(found, own) << why.toStdString();
        } else {
            EXPECT_EQ(found, QString());
            EXPECT_EQ(why, refusal);
        }
    }
    ASSERT_EQ(::chown(QFile::encodeName(cache).constData(), 0, 0), 0);

    // The private folder made by somebody else, closed to all but its owner: not the user's.
    QDir(own).removeRecursively();
    ASSERT_EQ(::mkdir(QFile::encodeName(own).constData(), 0700), 0);
    ASSERT_EQ(::chown(QFile::encodeName(own).constData(), OtherUid, OtherGid), 0);
    QString why;
    EXPECT_EQ(SingleApplication::channelFolder(&why), QString());
    EXPECT_EQ(why, "'" + own + "' is not a private folder of the user's own");
    ASSERT_EQ(::chown(QFile::encodeName(own).constData(), ::geteuid(), ::getegid()), 0);
    EXPECT_EQ(SingleApplication::channelFolder(&why), own) << why.toStdString();

    // A private runtime folder of somebody else's is passed over for the user's own.
    const QString runtime = tmp.path() + "/run";
    ASSERT_EQ(::mkdir(QFile::encodeName(runtime).constData(), 0700), 0);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    EXPECT_EQ(SingleApplication::channelFolder(&why), runtime) << why.toStdString();
    ASSERT_EQ(::chown(QFile::encodeName(runtime).constData(), OtherUid, OtherGid), 0);
    EXPECT_EQ(SingleApplication::channelFolder(&why), own) << why.toStdString();
    qunsetenv("XDG_RUNTIME_DIR");
    qunsetenv("XDG_CACHE_HOME");
}

// A primary that ends gives its role up before it lets the decision go, not merely when its
// lock's file closes: a process deciding in between would find the role held by a primary that
// no longer listens, and hand its files to nobody. Held just before that close, the primary holds
// neither byte.
TEST(Channel, AnEndingPrimaryHoldsNoByteOfItsLockBeforeTheLockCloses)
{
    QTemporaryDir marks;
    const QString held = marks.path() + "/held", go = marks.path() + "/go";
    Peer primary;
    primary.extraEnv.insert("LD_PRELOAD", LMV_HOLD_LOCK_CLOSE);
    primary.extraEnv.insert("LMV_TEST_CLOSE_HELD", held);
    primary.extraEnv.insert("LMV_TEST_CLOSE_GO", go);
    primary.start({"primary"});
    ASSERT_EQ(primary.role, "primary");
    const int fd = ::open(primary.server + ".lock", O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const auto holder = [fd](off_t byte) {
        struct flock range {};
        range.l_type = F_WRLCK;
        range.l_whence = SEEK_SET;
        range.l_start = byte;
        range.l_len = 1;
        return ::fcntl(fd, F_GETLK, &range) == 0 && range.l_type != F_UNLCK ? qint64(range.l_pid) : qint64(0);
    };
    EXPECT_EQ(holder(1), primary.process.processId()) << "the role is seen while the primary runs";
    primary.process.terminate();
    while (!QFile::exists(held) && primary.process.state() != QProcess::NotRunning)
        primary.process.waitForFinished(20);
    ASSERT_TRUE(QFile::exists(held)) << "the primary never closed its lock";
    EXPECT_EQ(holder(1), 0) << "the role is still held";
    EXPECT_EQ(holder(0), 0) << "the decision is still held";
    QFile(go).open(QIODevice::WriteOnly);
    EXPECT_EQ(primary.finish(), 128 + SIGTERM);
    ::close(fd);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && QByteArray(argv[1]) == "--peer")
        return peerMain(argc, argv);
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// With LMV_PEER_NO_CREDENTIALS a peer cannot learn the user of the other end of a connection:
// the kernel's answer for its sockets is refused, as it would be for a descriptor that is not one.
#include <sys/syscall.h>

extern "C" int getsockopt(int fd, int level, int name, void* __restrict value, socklen_t* __restrict length) __THROW
{
    if (level == SOL_SOCKET && name == SO_PEERCRED && std::getenv("LMV_PEER_NO_CREDENTIALS")) {
        errno = ENOTSOCK;
        return -1;
    }
    return int(::syscall(SYS_getsockopt, fd, level, name, value, length));
}

namespace {

// A later sender's message is the next that `primary` takes, and it is answered.
void expectTheNextMessageIsALaterSenders(Peer& primary)
{
    Peer sender;
    sender.start({"send", "second!"});
    EXPECT_EQ(sender.lines(1), QList<QByteArray>{"reply ok:7"});
    const QList<QByteArray> got = primary.lines(1);
    ASSERT_EQ(got.size(), 1);
    EXPECT_TRUE(got[0].startsWith("msg 7 ")) << got[0].constData();
}

// A listener whose user cannot be learned is taken for another user's: the sender sends nothing,
// not even the handshake, and says the user is unknown (uid -1) rather than naming one.
TEST(Channel, ASenderThatCannotLearnTheListenersUserSendsNothing)
{
    Peer primary;
    primary.start({"primary"});
    ASSERT_EQ(primary.role, "primary");
    Peer blind;
    blind.extraEnv["LMV_PEER_NO_CREDENTIALS"] = "1";
    blind.start({"send", "first"});
    EXPECT_EQ(blind.role, "secondary");
    EXPECT_EQ(blind.finish(), 4);
    const QByteArray said = blind.process.readAllStandardError();
    EXPECT_TRUE(said.contains("held by a process of another user (uid -1); nothing was sent")) << said.constData();
    // The next message the primary takes is a later sender's: nothing of the refused one came.
    expectTheNextMessageIsALaterSenders(primary);
}

// A secondary whose instance lock is on descriptor 0 (started with its standard input closed)
// still tells who holds the role: the primary's process while one runs, none (-1) otherwise.
TEST(Channel, ASecondaryWithItsLockOnDescriptorZeroKnowsThePrimarysProcess)
{
    const auto said = [] {
        QProcess peer;
        QProcessEnvironment env = peerEnvironment();
        env.insert("LMV_PEER_VERSION", "1");
        peer.setProcessEnvironment(env);
        peer.start(self(), {"--peer", "pidonzero"});
        EXPECT_TRUE(peer.waitForFinished(-1));
        EXPECT_EQ(peer.exitCode(), 0) << peer.readAllStandardError().constData();
        return peer.readAllStandardOutput().trimmed().toStdString();
    };
    EXPECT_EQ(said(), "lock on 0 primary pid -1");
    {
        Peer primary;
        primary.start({"primary"});
        ASSERT_EQ(primary.role, "primary");
        EXPECT_EQ(said(), "lock on 0 primary pid " + std::to_string(primary.process.processId()));
        primary.process.terminate();
        EXPECT_EQ(primary.finish(), 128 + SIGTERM);
    }
    EXPECT_EQ(said(), "lock on 0 primary pid -1");
}

// A start whose instance lock is on descriptor 0 and whose turn is held past the limit (a second
// here) names the process that holds the turn, as any other start does.
TEST(Channel, AStartWithItsLockOnDescriptorZeroNamesWhoHoldsTheTurn)
{
    QProcess peer;
    QProcessEnvironment env = peerEnvironment();
    env.insert("LMV_PEER_VERSION", "1");
    env.insert("LMV_TEST_DECISION_WAIT_MS", "1000");
    env.insert("LMV_PEER_WAIT_GO", "1");
    peer.setProcessEnvironment(env);
    peer.start(self(), {"--peer", "pidonzero"});
    ASSERT_TRUE(peer.waitForStarted(-1));
    while (!peer.canReadLine() && peer.waitForReadyRead(-1)) {
    }
    const QByteArray ready = peer.readLine().trimmed();
    ASSERT_TRUE(ready.startsWith("ready /")) << ready.constData() << peer.readAllStandardError().constData();
    // This process takes the turn and keeps it past the limit of the second start's wait.
    int fd = -1;
    ASSERT_NO_FATAL_FAILURE(holdTurn(ready.mid(6), fd));
    peer.write("go\n");
    const bool ended = peer.waitForFinished(-1);
    ::close(fd);
    ASSERT_TRUE(ended) << "the start waited on";
    EXPECT_EQ(peer.exitCode(), 1);
    EXPECT_EQ(peer.readAllStandardOutput(), QByteArray()) << "it took a role";
    const QByteArray said = peer.readAllStandardError();
    EXPECT_TRUE(said.contains("is held by process " + QByteArray::number(QCoreApplication::applicationPid()) +
                              " and was not released within 1 s"))
        << said.constData();
}

// A primary that cannot learn the user of a connection takes it for another user's: it takes
// nothing from it and notes the user as unknown (uid -1) rather than naming one.
TEST(Channel, APrimaryThatCannotLearnASendersUserTakesNothingAndNamesNoUser)
{
    Peer primary;
    primary.extraEnv["LMV_PEER_NO_CREDENTIALS"] = "1";
    primary.extraEnv["LMV_PEER_SAY_NOTES"] = "1";
    primary.start({"primary"});
    ASSERT_EQ(primary.role, "primary");
    Peer sender;
    sender.start({"send", "first"});
    EXPECT_EQ(sender.role, "secondary");
    EXPECT_NE(sender.finish(), 0);
    primary.process.terminate();
    primary.finish();
    EXPECT_FALSE(primary.process.readAllStandardOutput().contains("msg ")) << "the primary took a message";
    const QByteArray said = primary.process.readAllStandardError();
    EXPECT_TRUE(said.contains("a connection from a process of another user was refused, uid -1\n")) << said.constData();
}

}  // namespace

namespace {

// A sender that found nobody listening and then took the role lets its connection go: the
// primary keeps no connection of its own to itself.
TEST(Channel, TakingTheRoleAfterASendThatFoundNobodyLeavesNoConnectionAlive)
{
    Peer taker;
    taker.extraEnv.insert("LMV_PEER_COUNT_SOCKETS", "1");
    taker.start({"taker"});
    EXPECT_EQ(taker.role, "secondary");
    EXPECT_EQ(taker.lines(4), (QList<QByteArray>{"sent 0", "take 1 primary", "take 1 primary", "sockets 0"}));
}

}  // namespace

// With LMV_PEER_NO_LOCKS the kernel refuses every byte lock of a peer (as a file system without
// locks does): not a lock held by someone, but one that cannot be had at all.
#include <cstdarg>

extern "C" int fcntl(int fd, int cmd, ...)
{
    va_list args;
    va_start(args, cmd);
    const long arg = va_arg(args, long);
    va_end(args);
    if (cmd == F_SETLK && std::getenv("LMV_PEER_NO_LOCKS")) {
        errno = ENOLCK;
        return -1;
    }
    return int(::syscall(SYS_fcntl, fd, cmd, arg));
}

namespace {

// A turn lock the kernel refuses outright ends the start at once with the kernel's reason; it is
// not waited for as if another process held it, nor said to be held.
TEST(Channel, ALockTheKernelRefusesEndsTheStartWithItsReason)
{
    QProcessEnvironment env = peerEnvironment();
    env.insert("LMV_PEER_VERSION", "1");
    env.insert("LMV_PEER_NO_LOCKS", "1");
    QProcess peer;
    peer.setProcessEnvironment(env);
    peer.start(self(), {"--peer", "primary"});
    ASSERT_TRUE(peer.waitForStarted(-1));
    ASSERT_TRUE(peer.waitForFinished(-1));
    EXPECT_EQ(peer.exitCode(), 1);
    const QByteArray said = peer.readAllStandardError();
    EXPECT_TRUE(said.contains("the single-instance channel cannot be set up: the instance lock '")) << said.constData();
    EXPECT_TRUE(said.endsWith("' cannot be taken: " + QByteArray(std::strerror(ENOLCK)) + "\n")) << said.constData();
    EXPECT_TRUE(peer.readAllStandardOutput().isEmpty()) << "it took a role";
}

}  // namespace

namespace {

// A refused listener stays refused: a sender that tries again connects afresh and is refused
// again, and nothing of either try reaches the listener, not on the second try either.
TEST(Channel, ASenderTryingAgainIsRefusedAgainByAListenerItCannotTrust)
{
    Peer primary;
    primary.start({"primary"});
    ASSERT_EQ(primary.role, "primary");
    Peer blind;
    blind.extraEnv["LMV_PEER_NO_CREDENTIALS"] = "1";
    blind.extraEnv["LMV_PEER_TRIES"] = "3";
    blind.start({"send", "first"});
    EXPECT_EQ(blind.role, "secondary");
    EXPECT_EQ(blind.finish(), 4);
    const QByteArray said = blind.process.readAllStandardError();
    EXPECT_EQ(said.count("held by a process of another user (uid -1); nothing was sent\n"), 3) << said.constData();
    // The primary's next message is a later sender's: nothing of the refused tries came.
    expectTheNextMessageIsALaterSenders(primary);
}

// The same against a listener of another user: every try is refused and it gets no byte.
TEST(Channel, ASenderTryingAgainSendsNothingToAListenerOfAnotherUser)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "runs a listener as another user, which needs root";
    Peer primary;
    OtherUserChild listener;
    ASSERT_NO_FATAL_FAILURE(startAPrimaryAndListenAtItsNameAsAnotherUser(primary, listener));
    Peer sender;
    sender.extraEnv["LMV_PEER_TRIES"] = "2";
    sender.start({"send", "/home/someone/private.jpg"});
    EXPECT_EQ(sender.role, "secondary");
    EXPECT_EQ(sender.finish(), 4);
    const QByteArray said = sender.process.readAllStandardError();
    EXPECT_EQ(said.count("held by a process of another user (uid " + QByteArray::number(OtherUid) +
                         "); nothing was sent\n"),
              2)
        << said.constData();
    EXPECT_FALSE(listener.receivedBytes()) << "the listener of another user received bytes";
}

}  // namespace

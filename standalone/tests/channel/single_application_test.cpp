// The single-instance channel between real processes: this program runs copies of itself as
// the primary and the senders (see peerMain), and talks to a primary directly to try handshakes.
#include "SingleApplication.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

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

// A peer process: "primary" reports each whole message and answers it; "send" sends its
// arguments back to back and prints the answers.
int peerMain(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString mode = QString::fromLocal8Bit(argv[2]);
    QCoreApplication::setOrganizationName("OrvalisTest");
    QCoreApplication::setApplicationName(qEnvironmentVariable("LMV_PEER_APP", "channel-test"));
    QCoreApplication::setApplicationVersion(qEnvironmentVariable("LMV_PEER_VERSION", "1"));
    SingleApplication app(argc, argv, true, SingleApplication::UserScope, 1000);
    say((app.isPrimary() ? "role primary " : "role secondary ") + app.instanceKey().toLatin1() + " " +
        QFile::encodeName(app.serverName()));
    if (app.isPrimary()) {
        QObject::connect(&app, &SingleApplication::receivedMessage, [&](quint32, QByteArray message, QLocalSocket* s) {
            say("msg " + QByteArray::number(message.size()) + " " + digest(message));
            SingleApplication::writeMessage(s, "ok:" + QByteArray::number(message.size()), 1000);
        });
        return app.exec();
    }
    if (mode == "hold")  // a secondary that keeps the block attached until it is killed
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
    for (const QByteArray& m : messages)
        if (!app.sendMessage(m, 1000))
            return 4;
    QTimer::singleShot(10000, &app, [&] { app.exit(5); });
    return messages.isEmpty() ? 0 : app.exec();
}

QString self() { return QCoreApplication::applicationFilePath(); }

struct Peer {
    QProcess process;
    QByteArray role, key, server;

    void start(const QStringList& args, const QString& program = self(), const QString& version = "1")
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LMV_PEER_VERSION", version);
        // Tests run side by side: each its own build identity, so its own primary.
        env.insert("LMV_PEER_APP", QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        process.setProcessEnvironment(env);
        process.start(program, QStringList{"--peer"} + args);
        ASSERT_TRUE(process.waitForStarted(5000));
        QElapsedTimer t;
        t.start();
        while (!process.canReadLine() && t.elapsed() < 10000)
            process.waitForReadyRead(100);
        const QList<QByteArray> words = process.readLine().trimmed().split(' ');
        ASSERT_EQ(words.size(), 4);
        role = words[1];
        key = words[2];
        server = words[3];
    }
    QList<QByteArray> lines(int count, int ms = 10000)
    {
        QList<QByteArray> out;
        QElapsedTimer t;
        t.start();
        while (out.size() < count && t.elapsed() < ms) {
            while (process.canReadLine() && out.size() < count)
                out << process.readLine().trimmed();
            if (out.size() < count)
                process.waitForReadyRead(50);
        }
        return out;
    }
    int finish(int ms = 10000)
    {
        if (!process.waitForFinished(ms)) {
            process.kill();
            process.waitForFinished();
            return -1000;
        }
        return process.exitCode();
    }
    ~Peer()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }
};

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
        ASSERT_TRUE(s.waitForConnected(2000));
        s.write(handshake + SingleApplication::frame("sneaked"));
        s.flush();
        s.waitForBytesWritten(1000);
        if (s.state() == QLocalSocket::ConnectedState)
            s.waitForDisconnected(3000);
        EXPECT_EQ(s.state(), QLocalSocket::UnconnectedState) << handshake.toHex().toStdString();
    }
    QLocalSocket s;
    s.connectToServer(QFile::decodeName(primary.server));
    ASSERT_TRUE(s.waitForConnected(2000));
    s.write(good + SingleApplication::frame("hello"));
    s.flush();
    const QList<QByteArray> got = primary.lines(1);
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0], "msg 5 " + digest("hello"));  // nothing of the rejected ones came first
}

TEST(Channel, TerminationSignalFreesTheRole)
{
    Peer primary;
    primary.start({"primary"});
    ASSERT_EQ(primary.role, "primary");
    primary.process.terminate();  // SIGTERM
    EXPECT_EQ(primary.finish(), 128 + SIGTERM);
    QElapsedTimer t;
    t.start();
    Peer next;
    next.start({"primary"});
    EXPECT_EQ(next.role, "primary");
    EXPECT_LT(t.elapsed(), 3000);  // no wait for a stale block
}

// The handler gives the role up itself: a block another process keeps attached does not go with
// the primary, and still the next start is primary (killed outright, it would be secondary).
TEST(Channel, TerminationSignalFreesTheRoleWhileTheBlockIsHeld)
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
    // A primary killed outright leaves the block naming it while another process keeps the
    // block attached: a later process is secondary, and its send reports that nothing listens.
    Peer primary;
    primary.start({"primary"});
    ASSERT_EQ(primary.role, "primary");
    Peer holder;
    holder.start({"hold"});
    ASSERT_EQ(holder.role, "secondary");
    primary.process.kill();  // SIGKILL: no handler runs
    primary.finish();
    Peer lone;
    lone.start({"send", "x"});
    EXPECT_EQ(lone.role, "secondary");
    EXPECT_EQ(lone.finish(), 4);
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

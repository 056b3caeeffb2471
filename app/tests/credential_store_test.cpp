// The platform's credential store against a real Secret Service: a private session bus and a
// keyring daemon of the test's own, so nothing reaches the user's keyring.
#include "CredentialStore.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <signal.h>

namespace {

class SecretService : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The test command installs both (scripts/install-deps.sh): a missing one is a broken
        // setup, not a reason to pass without checking anything. A PATH without the system
        // folders (some CI runners) still finds them there.
        const QStringList system{QStringLiteral("/usr/bin"), QStringLiteral("/bin")};
        auto find = [&](const QString& name) {
            const QString onPath = QStandardPaths::findExecutable(name);
            return onPath.isEmpty() ? QStandardPaths::findExecutable(name, system) : onPath;
        };
        const QString dbus = find("dbus-daemon");
        const QString keyring = find("gnome-keyring-daemon");
        ASSERT_FALSE(dbus.isEmpty()) << "dbus-daemon is not installed: run scripts/install-deps.sh";
        ASSERT_FALSE(keyring.isEmpty()) << "gnome-keyring-daemon is not installed: run scripts/install-deps.sh";
        ASSERT_TRUE(home.isValid());
        qputenv("HOME", QFile::encodeName(home.path()));
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath("data")));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home.path()));
        qputenv("XDG_CURRENT_DESKTOP", "GNOME");
        QProcess bus;
        bus.start(dbus, {"--session", "--fork", "--nopidfile", "--print-address=1", "--print-pid=1"});
        ASSERT_TRUE(bus.waitForFinished(-1));
        const QStringList lines = QString::fromLocal8Bit(bus.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        ASSERT_GE(lines.size(), 2) << bus.readAllStandardError().toStdString();
        busAddress = lines.at(0).trimmed();
        busPid = lines.at(1).trimmed().toLongLong();
        qputenv("DBUS_SESSION_BUS_ADDRESS", busAddress.toUtf8());
        // An unlocked login keyring whose password comes on standard input.
        QProcess daemon;
        daemon.start(keyring, {"--unlock", "--components=secrets", "--daemonize"});
        ASSERT_TRUE(daemon.waitForStarted(-1));
        daemon.write("test-keyring-password");
        daemon.closeWriteChannel();
        ASSERT_TRUE(daemon.waitForFinished(-1));
        for (const QString& line : QString::fromLocal8Bit(daemon.readAllStandardOutput()).split('\n'))
            if (line.startsWith("GNOME_KEYRING_PID="))
                keyringPid = line.mid(18).toLongLong();
        // Versions that print no pid leave when their bus goes, in TearDown.
    }
    void TearDown() override
    {
        if (keyringPid > 0)
            ::kill(pid_t(keyringPid), SIGTERM);
        if (busPid > 0)
            ::kill(pid_t(busPid), SIGTERM);
    }

    QTemporaryDir home;
    QString busAddress;
    qint64 busPid = 0;
    qint64 keyringPid = 0;
};

}  // namespace

TEST_F(SecretService, WritesReadsAndRemovesAnEntry)
{
    KeychainCredentialStore store("Lumivant Omnis test");
    QString secret;
    EXPECT_EQ(store.read("upload", &secret), CredentialStore::Status::NotFound);
    ASSERT_EQ(store.write("upload", "pa55 wörd"), CredentialStore::Status::Ok);
    EXPECT_EQ(store.read("upload", &secret), CredentialStore::Status::Ok);
    EXPECT_EQ(secret, "pa55 wörd");
    EXPECT_EQ(store.remove("upload"), CredentialStore::Status::Ok);
    EXPECT_EQ(store.read("upload", &secret), CredentialStore::Status::NotFound);
}

TEST(MemoryStore, AnswersLikeAStore)
{
    MemoryCredentialStore store;
    QString secret;
    EXPECT_EQ(store.read("k", &secret), CredentialStore::Status::NotFound);
    EXPECT_EQ(store.write("k", "v"), CredentialStore::Status::Ok);
    EXPECT_EQ(store.read("k", &secret), CredentialStore::Status::Ok);
    EXPECT_EQ(secret, "v");
    store.available = false;
    EXPECT_EQ(store.read("k", &secret), CredentialStore::Status::Unavailable);
    EXPECT_EQ(store.write("k", "w"), CredentialStore::Status::Unavailable);
}

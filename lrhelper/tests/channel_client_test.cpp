// The sender's own end of the channel must be the toolkit's to its peers: the same key, handshake
// and frames as SingleApplication, the same channel folder in every environment, and a start-up
// lock that the toolkit's lock file and it each respect and take over when stale.
#include "ChannelClient.h"
#include "SingleApplication.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string bytes(const QByteArray& b) { return std::string(b.constData(), size_t(b.size())); }

TEST(ChannelClient, WireFormIsTheChannels)
{
    const struct {
        const char *application, *organisation, *version, *path, *user;
    } cases[] = {{"Lumivant Omnis LR v3", "Orvalis", "9.0.2", "/opt/lumivant/bin/LumivantOmnisLR", "1000"},
                 {"", "", "", "", "0"},
                 {"a", "b", "1.2.3-long version text", "/tmp/a b/c", "4294967294"}};
    for (const auto& c : cases) {
        const QString key = SingleApplication::deriveKey(c.application, c.organisation, QString(), c.version, c.path,
                                                         SingleApplication::UserScope, c.user);
        const std::string own = lrchannel::instanceKey(c.application, c.organisation, "", c.version, c.path, c.user);
        EXPECT_EQ(own, key.toStdString()) << c.path;
        for (uint32_t id : {0u, 1u, 255u, 65536u, 0xfffffffeu})
            EXPECT_EQ(lrchannel::handshake(own, 'R', id), bytes(SingleApplication::handshake(key, 'R', id))) << id;
    }
    // Every length of padding and of the digest's last block.
    for (int n = 0; n < 130; ++n) {
        const QByteArray data(n, char('a' + n % 26));
        EXPECT_EQ(lrchannel::sha256(bytes(data)), bytes(QCryptographicHash::hash(data, QCryptographicHash::Sha256))) << n;
        EXPECT_EQ(lrchannel::base64(bytes(data)), bytes(data.toBase64())) << n;
        EXPECT_EQ(lrchannel::checksum(data.constData(), size_t(n)), qChecksum(data.constData(), uint(n))) << n;
        EXPECT_EQ(lrchannel::frame(bytes(data)), bytes(SingleApplication::frame(data))) << n;
    }
}

TEST(ChannelClient, AnswersReadAsTheToolkitReadsThem)
{
    const struct {
        const char* text;
        bool number;
        long long value;
    } cases[] = {{"0", true, 0}, {"255", true, 255}, {"-1", true, -1}, {" 12\n", true, 12}, {"+3", true, 3},
                 {"", false, 0}, {"abc", false, 0}, {"12x", false, 0}, {"99999999999999999999", false, 0},
                 // Every blank the toolkit trims, before and after: a carriage return too.
                 {"42\r", true, 42}, {"\r42", true, 42}, {"\r\n7\r\n", true, 7}, {"\t\v\f 5 \f\v\t", true, 5},
                 {"\r", false, 0}, {"4\r2", false, 0}};
    for (const auto& c : cases) {
        long long value = 0;
        bool ok = false;
        const qlonglong theirs = QByteArray(c.text).toLongLong(&ok);
        EXPECT_EQ(lrchannel::answerNumber(c.text, value), ok) << c.text;
        EXPECT_EQ(ok, c.number) << c.text;
        if (ok) {
            EXPECT_EQ(value, theirs) << c.text;
        }
    }
    long long value = 0;
    ASSERT_TRUE(lrchannel::answerNumber(std::string("7\0junk", 6), value));
    EXPECT_EQ(value, 7);
}

TEST(ChannelClient, FolderIsTheChannelsOrLeftToTheFullProgram)
{
    QTemporaryDir dir;
    const QString home = dir.path() + "/home";
    QDir().mkpath(home + "/runtime");
    QDir().mkpath(home + "/open");
    ::chmod(QFile::encodeName(home + "/runtime").constData(), 0700);
    ::chmod(QFile::encodeName(home + "/open").constData(), 0755);
    const struct {
        const char* name;
        QString runtime, cache, homeDir;
        bool own;  // the sender finds the folder itself
    } cases[] = {
        {"private runtime folder", home + "/runtime/", QString(), home, true},
        {"runtime folder others may enter", home + "/open", QString(), home, true},
        {"cache folder", QString(), home + "/cache//x/..", home, true},
        {"home's cache", QString(), QString(), home, true},
        {"relative cache folder", QString(), QStringLiteral("rel/cache"), home, false},
        {"cache others may write", QString(), home + "/shared", home, false},
    };
    QDir().mkpath(home + "/shared");
    ::chmod(QFile::encodeName(home + "/shared").constData(), 0777);
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR"), savedCache = qgetenv("XDG_CACHE_HOME"),
                     savedHome = qgetenv("HOME");
    for (const auto& c : cases) {
        const auto set = [](const char* name, const QString& value) {
            if (value.isNull())
                ::unsetenv(name);
            else
                ::setenv(name, QFile::encodeName(value).constData(), 1);
        };
        set("XDG_RUNTIME_DIR", c.runtime);
        set("XDG_CACHE_HOME", c.cache);
        set("HOME", c.homeDir);
        std::string own;
        const bool found = lrchannel::channelFolder(own);
        EXPECT_EQ(found, c.own) << c.name;
        if (found) {
            EXPECT_EQ(own, SingleApplication::channelFolder().toStdString()) << c.name;
        }
    }
    for (const auto& saved : {std::make_pair("XDG_RUNTIME_DIR", savedRuntime), std::make_pair("XDG_CACHE_HOME", savedCache),
                              std::make_pair("HOME", savedHome)})
        saved.second.isNull() ? qunsetenv(saved.first) : qputenv(saved.first, saved.second);
}

TEST(ChannelClient, StartupLockKeepsTheToolkitsProtocol)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/start.lock";
    {
        // Held by the sender: the toolkit's lock file waits; released, it takes it.
        lrchannel::StartupLock own(path.toStdString());
        ASSERT_EQ(own.take(0), lrchannel::StartupLock::Taken);
        QLockFile theirs(path);
        EXPECT_FALSE(theirs.tryLock(0));
        EXPECT_EQ(theirs.error(), QLockFile::LockFailedError);
        qint64 pid = 0;
        QString host, application;
        ASSERT_TRUE(theirs.getLockInfo(&pid, &host, &application));
        EXPECT_EQ(pid, qint64(::getpid()));
        own.release();
        EXPECT_TRUE(theirs.tryLock(0));
        // Held by the toolkit: the sender waits.
        lrchannel::StartupLock again(path.toStdString());
        long long holder = 0;
        EXPECT_EQ(again.take(0, &holder), lrchannel::StartupLock::Held);
        EXPECT_EQ(holder, (long long)::getpid());
    }
    // Left by a process that ended holding it: stale to both.
    for (bool ownFirst : {true, false}) {
        const pid_t child = ::fork();
        if (child == 0) {
            lrchannel::StartupLock left(path.toStdString());
            ::_exit(left.take(0) == lrchannel::StartupLock::Taken ? 0 : 1);  // no release
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        ASSERT_TRUE(QFile::exists(path));
        if (ownFirst) {
            lrchannel::StartupLock taker(path.toStdString());
            EXPECT_EQ(taker.take(0), lrchannel::StartupLock::Taken);
        } else {
            QLockFile taker(path);
            EXPECT_TRUE(taker.tryLock(0));
        }
        EXPECT_FALSE(QFile::exists(path));
    }
}

}  // namespace

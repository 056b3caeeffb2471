// A start that resets the cache catalogue clears its folder first: pass after pass while a pass
// removes something, and no further once one removes nothing, so that what another process
// writes into the folder meanwhile neither survives a pass that could still take it nor holds
// up the start for ever. Each start runs in a child process of this program.
#include "DbManager/DbManager.h"
#include "Globals/Globals.h"

#include "../../Asset/tests/QtApp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const char* const kChildHome = "LMV_CACHE_RESET_HOME";
const char* const kChildWriter = "LMV_CACHE_RESET_WRITER";

// Stands for another process writing into the cache folder while the start clears it: when the
// clearing reaches "busy/inner" (after "busy" was listed), a file lands in "busy", once. The
// "endless" writer never stops: "busy/inner" and "busy/inner2" bring each other back.
QtMessageHandler s_forward = nullptr;
QString s_writer;
void cacheWriter(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const QString prefix = QStringLiteral("removing old cache folder \"");
    if (message.startsWith(prefix) && message.endsWith(QLatin1Char('"'))) {
        const QString path = message.mid(prefix.size(), message.size() - prefix.size() - 1);
        const QString busy = QFileInfo(path).absolutePath();
        if (QFileInfo(busy).fileName() == QLatin1String("busy")) {
            if (s_writer == QLatin1String("once") && path.endsWith(QLatin1String("/inner"))) {
                s_writer.clear();
                QFile late(busy + QStringLiteral("/late"));
                late.open(QIODevice::WriteOnly);
            } else if (s_writer == QLatin1String("endless")) {
                QDir().mkpath(busy + (path.endsWith(QLatin1String("/inner")) ? QStringLiteral("/inner2")
                                                                            : QStringLiteral("/inner")));
            }
        }
    }
    if (s_forward)
        s_forward(type, context, message);
}

QString cacheFolder(const QString& home) { return home + QStringLiteral("/user/cache"); }

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

// Few entries at the top, so that a pass which leaves "busy" behind removes only a few of them.
void plant(const QString& home)
{
    const QString cache = cacheFolder(home);
    for (const char* f : {"/old", "/.hidden", "/busy/g", "/busy/inner/f"}) {
        const QString path = cache + QLatin1String(f);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
}

// The start with its cache folder reset, under the writer; what the folder holds then, or why not.
struct Start {
    bool finished = false;
    int exitCode = -1;
    QString output;
};

Start resetStart(const QString& home, const QString& writer)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(kChildHome), home);
    env.insert(QLatin1String(kChildWriter), writer);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=CacheResetChild.Start")});
    Start start;
    start.finished = child.waitForFinished(-1); // a start takes well under a second
    if (!start.finished) {
        child.kill();
        child.waitForFinished();
    }
    start.exitCode = child.exitCode();
    start.output = QString::fromUtf8(child.readAll()).right(3000);
    return start;
}

} // namespace

TEST(CacheResetChild, Start)
{
    const QString home = qEnvironmentVariable(kChildHome);
    if (home.isEmpty())
        GTEST_SKIP() << "runs as a child process only";
    s_writer = qEnvironmentVariable(kChildWriter);
    s_forward = qInstallMessageHandler(cacheWriter);
    testApp();
    globals = new Globals;
    globals->userHome = BString(home + QStringLiteral("/user"));
    globals->clearCatalogueCache = true;
    DbManager* manager = DbManager::instance();
    ASSERT_NE(manager, nullptr);
    ASSERT_NE(DbManager::s_tmpDb, 0u);
    if (qEnvironmentVariable(kChildWriter) == QLatin1String("once")) {
        EXPECT_TRUE(s_writer.isEmpty()) << "the writer never came to write";
    }
    manager->unlockAllCatalogs();
}

TEST(CacheReset, AWriterThatStopsLeavesNothingOfTheOldCache)
{
    testApp();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    plant(dir.path());
    const Start start = resetStart(dir.path(), QStringLiteral("once"));
    ASSERT_TRUE(start.finished);
    ASSERT_EQ(start.exitCode, 0) << start.output.toStdString();
    const QStringList left = entries(cacheFolder(dir.path()));
    for (const char* old : {"old", ".hidden", "busy"})
        EXPECT_FALSE(left.contains(QLatin1String(old))) << old << " in " << left.join(',').toStdString();
    EXPECT_TRUE(left.contains(QLatin1String("base"))) << "the cache catalogue is made anew";
}

TEST(CacheReset, AWriterThatNeverStopsDoesNotHoldUpTheStart)
{
    testApp();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    plant(dir.path());
    const Start start = resetStart(dir.path(), QStringLiteral("endless"));
    ASSERT_TRUE(start.finished) << "the start waited for a folder that never empties";
    ASSERT_EQ(start.exitCode, 0) << start.output.toStdString();
    const QStringList left = entries(cacheFolder(dir.path()));
    EXPECT_TRUE(left.contains(QLatin1String("busy")));
    EXPECT_FALSE(left.contains(QLatin1String("old")));
    EXPECT_FALSE(left.contains(QLatin1String(".hidden")));
    EXPECT_TRUE(left.contains(QLatin1String("base"))) << "made beside what would not go";
}

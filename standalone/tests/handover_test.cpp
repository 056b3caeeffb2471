// A second start of the standalone program hands its files to the running one and ends with 0;
// the running one opens them, named by absolute paths whatever folder the second ran in.
#include "LoaderTestHelpers.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace loadertest;

namespace {

QByteArray readLog(const QString& home)
{
    QFile f(home + "/data/Orvalis/Lumivant Shared/LumivantOmnisV3.log");
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(StandaloneStart, SecondStartHandsItsFileToTheFirst)
{
    // A stage of this test's own: the program's single-instance key is this test's alone.
    QTemporaryDir dir(QStringLiteral(LMV_STAGE_DIR "/../handover-XXXXXX"));
    QDir root(dir.path());
    for (const char* sub : {"bin", "lib", "share", "home/config", "home/data", "home/cache", "tmp", "photos"})
        root.mkpath(sub);
    const QString program = root.filePath("bin/LumivantOmnis");
    if (::link(LMV_STANDALONE_PROGRAM, QFile::encodeName(program).constData()) != 0)
        QFile::copy(LMV_STANDALONE_PROGRAM, program);
    QFile::link(LMV_STAGE_DIR "/lib/lumivant", root.filePath("lib/lumivant"));
    QFile::link(LMV_STAGE_DIR "/share/lumivant", root.filePath("share/lumivant"));
    const QString photos = root.filePath("photos");
    QFile::copy(photo("rocket.jpg"), photos + "/rocket.jpg");
    QFile::copy(photo("coffee.png"), photos + "/coffee.png");

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString home = root.filePath("home");
    env.insert("XDG_CONFIG_HOME", home + "/config");
    env.insert("XDG_DATA_HOME", home + "/data");
    env.insert("XDG_CACHE_HOME", home + "/cache");
    env.insert("TMPDIR", root.filePath("tmp"));
    if (!env.contains("QT_QPA_PLATFORM"))
        env.insert("QT_QPA_PLATFORM", "offscreen");

    QProcess first;
    first.setProcessEnvironment(env);
    first.setWorkingDirectory(dir.path());
    first.start(program, {photos + "/rocket.jpg"});
    ASSERT_TRUE(first.waitForStarted());
    ASSERT_TRUE(waitFor([&] { return readLog(home).contains("rocket.jpg' detected"); }, 30000));

    QProcess second;
    second.setProcessEnvironment(env);
    second.setWorkingDirectory(photos);  // a relative name, meant in this folder
    second.start(program, {"coffee.png"});
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitCode(), 0);
    const QByteArray wanted = QFile::encodeName(photos + "/coffee.png' detected");
    EXPECT_TRUE(waitFor([&] { return readLog(home).contains(wanted); }, 30000));
    EXPECT_EQ(first.state(), QProcess::Running);

    first.terminate();
    ASSERT_TRUE(first.waitForFinished(30000));
    EXPECT_EQ(first.exitCode(), 128 + 15);
}

}  // namespace

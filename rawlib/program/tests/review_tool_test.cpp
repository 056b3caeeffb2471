// A review tool's start: its picture folder (the first argument, else the current folder) made,
// the program's start-up on a fresh catalogue (what an earlier run left in the cache is gone),
// the splash up and the framed window built but not shown; the photographs the review tools
// import.
#include "../DorrinProgram.h"
#include "../GeneratedPhotos.h"

#include "../../src/Globals/tests/XdgSandbox.h"

#include "Globals/Globals.h"
#include "UI/Kit/DorrinMainWindow.h"
#include "UI/Kit/FramelessDialog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineF>
#include <QSet>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(DorrinReviewTool, StartsFreshAndBuildsTheWindowWithoutShowingIt)
{
    if (qEnvironmentVariableIsSet("DORRIN_REVIEW_CHILD"))
        GTEST_SKIP() << "the child runs the other case alone";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // What an earlier run left in the user folder's cache.
    const QString user = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const QString leftover = user + QStringLiteral("/cache/assets/leftover.noindex");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(leftover).absolutePath()));
    {
        QFile f(leftover);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("earlier");
    }
    const QString pictures = dir.filePath(QStringLiteral("pictures/of/today"));
    QByteArray name("dorrin_review"), folder = QFile::encodeName(pictures);
    char* argv[] = {name.data(), folder.data(), nullptr};
    QString out;
    DorrinMainWindow* window = nullptr;
    FramelessDialog* frame = dorrinprogram::startReviewTool(2, argv, out, &window);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(out, pictures);
    EXPECT_TRUE(QFileInfo(pictures).isDir());
    EXPECT_EQ(QString(globals->userHome), user);
    EXPECT_FALSE(QFile::exists(leftover)) << "a review tool starts on a fresh catalogue";
    EXPECT_NE(globals->splashScreen, nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(frame->isVisible());

    // The review tools' photographs: four distinct pictures, brought in by the folder import job;
    // the first version comes back loaded.
    const QString photos = dir.filePath(QStringLiteral("photos"));
    const AssetPtr<VersionAsset> first = dorrinprogram::importPhotos(photos);
    ASSERT_FALSE(first.isNull());
    EXPECT_TRUE(first->valid());
    const QStringList files = QDir(photos).entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name);
    EXPECT_EQ(files, (QStringList{QStringLiteral("photo_1.jpg"), QStringLiteral("photo_2.jpg"),
                                  QStringLiteral("photo_3.jpg"), QStringLiteral("photo_4.jpg")}));
    QSet<QByteArray> distinct;
    QList<QPointF> suns;
    for (const QString& file : files) {
        const QImage picture = QImage(QDir(photos).filePath(file)).convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(picture.size(), QSize(1200, 800)) << file.toStdString();
        distinct.insert(QByteArray(reinterpret_cast<const char*>(picture.constBits()), int(picture.sizeInBytes())));
        // Its pale sun, a disc of radius 80, stands whole inside the frame.
        qint64 count = 0;
        QPointF sum;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const QRgb c = picture.pixel(x, y);
                if (qRed(c) >= 235 && qGreen(c) >= 222 && qBlue(c) >= 180 && qBlue(c) <= 225) {
                    ++count;
                    sum += QPointF(x, y);
                }
            }
        EXPECT_GT(count, 19000) << file.toStdString();
        EXPECT_LT(count, 21500) << file.toStdString();
        if (count > 0)
            suns << sum / double(count);
    }
    EXPECT_EQ(distinct.size(), 4) << "each photograph its own";
    for (int i = 0; i < suns.size(); ++i)
        for (int j = i + 1; j < suns.size(); ++j)
            EXPECT_GT(QLineF(suns.at(i), suns.at(j)).length(), 100.0) << "the suns of " << i + 1 << " and " << j + 1;
    delete frame;
    dorrinprogram::shutDown();
}

// Without an argument the pictures go into the current folder. The start-up runs once a process,
// so this case runs in a fresh process of the test program of its own.
TEST(DorrinReviewTool, WithoutAFolderThePicturesGoIntoTheCurrentFolder)
{
    if (!qEnvironmentVariableIsSet("DORRIN_REVIEW_CHILD")) {
        QTemporaryDir current;
        ASSERT_TRUE(current.isValid());
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DORRIN_REVIEW_CHILD"), current.path());
        child.setProcessEnvironment(environment);
        child.setWorkingDirectory(current.path());
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget(),
                    {QStringLiteral("--gtest_filter=DorrinReviewTool.WithoutAFolder*")});
        ASSERT_TRUE(child.waitForStarted());
        const bool finished = child.waitForFinished(120000);
        if (!finished) {
            child.kill();
            child.waitForFinished();
        }
        const QByteArray output = child.readAll();
        ASSERT_TRUE(finished) << "the review tool's start hangs";
        EXPECT_EQ(child.exitCode(), 0) << output.right(2000).toStdString();
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test.")) << output.right(2000).toStdString();
        return;
    }
    QByteArray name("dorrin_review");
    char* argv[] = {name.data(), nullptr};
    QString out;
    DorrinMainWindow* window = nullptr;
    FramelessDialog* frame = dorrinprogram::startReviewTool(1, argv, out, &window);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(QFileInfo(out).canonicalFilePath(), QFileInfo(qEnvironmentVariable("DORRIN_REVIEW_CHILD")).canonicalFilePath());
    delete frame;
    dorrinprogram::shutDown();
}

} // namespace

LMV_XDG_SANDBOX_MAIN

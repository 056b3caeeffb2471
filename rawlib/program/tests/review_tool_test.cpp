// A review tool's start: its picture folder (the first argument, else the current folder) made,
// the program's start-up on a fresh catalogue (what an earlier run left in the cache is gone),
// the splash up and the framed window built but not shown; the photographs the review tools
// import, with their colours.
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

struct Ends {
    double top[3], bottom[3];
};

// The colours a photograph's vertical gradient runs between, read off a straight line fitted to
// the mean of each row over the band x in [0, 200), where no sun stands: the fit averages the
// compression's error away where a single pixel would be off by one.
Ends gradientEnds(const QImage& picture)
{
    const int rows = picture.height();
    Ends out{};
    for (int c = 0; c < 3; ++c) {
        double st = 0, stt = 0, sv = 0, stv = 0;
        for (int y = 0; y < rows; ++y) {
            double v = 0;
            for (int x = 0; x < 200; ++x) {
                const QRgb p = picture.pixel(x, y);
                v += c == 0 ? qRed(p) : c == 1 ? qGreen(p) : qBlue(p);
            }
            v /= 200;
            const double t = (y + 0.5) / rows;
            st += t;
            stt += t * t;
            sv += v;
            stv += t * v;
        }
        const double slope = (rows * stv - st * sv) / (rows * stt - st * st);
        out.top[c] = (sv - slope * st) / rows;
        out.bottom[c] = out.top[c] + slope;
    }
    return out;
}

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
    // Sky, sunset, field and dusk at the top, each fading into the next one's colour darkened to
    // 1/1.8 at the bottom.
    const int tops[4][3] = {{70, 130, 200}, {240, 160, 60}, {90, 160, 90}, {180, 80, 120}};
    const int bottoms[4][3] = {{133, 89, 33}, {50, 89, 50}, {100, 44, 67}, {39, 72, 111}};
    QSet<QByteArray> distinct;
    QList<QPointF> suns;
    for (int n = 0; n < files.size(); ++n) {
        const QString& file = files.at(n);
        const QImage picture = QImage(QDir(photos).filePath(file)).convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(picture.size(), QSize(1200, 800)) << file.toStdString();
        if (picture.size() == QSize(1200, 800) && n < 4) {
            const Ends ends = gradientEnds(picture);
            for (int c = 0; c < 3; ++c) {
                EXPECT_NEAR(ends.top[c], tops[n][c], 0.5) << file.toStdString() << " channel " << c;
                EXPECT_NEAR(ends.bottom[c], bottoms[n][c], 0.8) << file.toStdString() << " channel " << c;
            }
        }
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
        const bool finished = child.waitForFinished(-1);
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

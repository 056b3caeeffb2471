// Trash and restore in a temporary home, data folders, launching outside programs with argument
// lists, and the painting helpers.

#include "../../../testsupport/StandInProgram.h"
#include "../../Globals/tests/XdgSandbox.h"
#include "TestFiles.h"
#include "Utilities/SystemUtilities.h"

#include <QElapsedTimer>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QThread>


// Runs the trash, data folder, launching and painting helpers for real and checks their return
// values, the files they leave and the pixels they change. The trash tests share one trash folder
// in the sandbox but keep their source files in separate folders under home. The launching test
// writes a small shell script and reads back the record that script leaves.
TEST(Trash, LocationAndNames)
{
    const QString files = sandboxPath("data/Trash/files");
    const QString photo = sandboxPath("home/names/a.jpg");
    touch(photo);
    EXPECT_EQ(dorrin::trashLocation(photo), files);
    QDir().mkpath(files);
    touch(files + "/a.jpg");
    touch(files + "/a.1.jpg");
    // The number goes before the first dot: a.jpg and a.1.jpg are taken, so the answer is a.2.jpg,
    // and photo.edit.jpg becomes photo.1.edit.jpg. README has no dot and gets its number at the
    // end.
    EXPECT_EQ(dorrin::trashPath(photo), files + "/a.2.jpg");
    touch(sandboxPath("home/names/README"));
    touch(files + "/README");
    EXPECT_EQ(dorrin::trashPath(sandboxPath("home/names/README")), files + "/README.1");
    touch(sandboxPath("home/names/photo.edit.jpg"));
    touch(files + "/photo.edit.jpg");
    EXPECT_EQ(dorrin::trashPath(sandboxPath("home/names/photo.edit.jpg")), files + "/photo.1.edit.jpg");
    EXPECT_FALSE(dorrin::canMoveToTrash(""));
    EXPECT_TRUE(dorrin::canMoveToTrash(photo));
}

TEST(Trash, ARelativeDataFolderNeverPutsTheTrashInTheWorkingFolder)
{
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    // The XDG rules tell programs to ignore a relative path here, so the trash must come from some
    // absolute folder.
    qputenv("XDG_DATA_HOME", "relative/data");
    const QString photo = sandboxPath("home/relative/a.jpg");
    touch(photo);
    const QString trash = dorrin::trashLocation(photo);
    // Put back right after the one call that needs it, since later tests use the same environment.
    qputenv("XDG_DATA_HOME", saved);
    EXPECT_FALSE(trash.isEmpty());
    EXPECT_FALSE(QDir::isRelativePath(trash)) << qPrintable(trash);
    EXPECT_FALSE(trash.startsWith(QDir::currentPath() + "/relative")) << qPrintable(trash);
}

TEST(Trash, MoveAndRestore)
{
    const QString a = sandboxPath("home/t/a.jpg");
    const QString b = sandboxPath("home/t/b.jpg");
    const QString missing = sandboxPath("home/t/missing.jpg");
    touch(a, "A");
    touch(b, "B");
    // The stale entry shows that the list is emptied first: were it kept, the size below would be
    // 4.
    QStringList trashed{"stale"};
    EXPECT_FALSE(dorrin::moveToTrash({a, missing, b}, trashed));
    ASSERT_EQ(trashed.size(), 3);
    // A failed path keeps its place as an empty string, so results and inputs match by index, and
    // b is still moved after the failure.
    EXPECT_TRUE(trashed[1].isEmpty());
    EXPECT_FALSE(QFile::exists(a));
    EXPECT_FALSE(QFile::exists(b));
    EXPECT_EQ(readAll(trashed[0]), QByteArray("A"));
    EXPECT_TRUE(trashed[0].startsWith(sandboxPath("data/Trash/files/")));
    const QString info = sandboxPath("data/Trash/info/") + QFileInfo(trashed[0]).fileName() + ".trashinfo";
    EXPECT_TRUE(QFile::exists(info));

    EXPECT_FALSE(dorrin::removeFromTrash({a, b}, trashed)); // lengths differ: nothing moves
    EXPECT_FALSE(QFile::exists(a));
    EXPECT_FALSE(dorrin::removeFromTrash({a, missing, b}, trashed)); // the empty entry fails
    EXPECT_EQ(readAll(a), QByteArray("A"));
    EXPECT_EQ(readAll(b), QByteArray("B"));
    EXPECT_FALSE(QFile::exists(info));
}

TEST(Trash, DeleteImmediately)
{
    const QString a = sandboxPath("home/d/a");
    touch(a);
    // The missing file comes first, so the removal of a shows that one failure does not stop the
    // rest.
    EXPECT_FALSE(dorrin::deleteImmediately({sandboxPath("home/d/none"), a}));
    EXPECT_FALSE(QFile::exists(a));
}

TEST(SystemFolders, UserAndSharedDataFolders)
{
    EXPECT_EQ(macUserApplicationSupportPath(), sandboxPath("data/Orvalis"));
    EXPECT_EQ(macSystemApplicationSupportPath(), sandboxPath("shared/Orvalis"));
    EXPECT_FALSE(dorrin::printerExists(""));
    QString a, b;
    EXPECT_FALSE(openExternal(a, b));
}

TEST(Launching, ArgumentsReachTheProgramUnchanged)
{
    // The double space before d adds no empty argument, while an empty pair of quotes does count
    // as one.
    EXPECT_EQ(dorrin::splitArguments("a \"b c\"  d"), QStringList({"a", "b c", "d"}));
    EXPECT_EQ(dorrin::splitArguments("\"\""), QStringList({""}));

    // A stand-in program that records its arguments, one per line.
    const QString program = sandboxPath("recorder.sh");
    const QString record = sandboxPath("record.txt");
    // The record is written under a .part name and then renamed, so record.txt is complete as soon
    // as it exists.
    touch(program, QString("#!/bin/sh\n" + lmvtest::standInSaysItsId() + "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > " + record + ".part\n"
                           "mv " + record + ".part " + record + "\n").toUtf8());
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // A shell would split this at the spaces, expand $HOME and end the command at the semicolon.
    // It must arrive as one argument, hence one line of the record.
    const QString nasty = sandboxPath("odd \"name\" $HOME; rm -rf x.jpg");
    ASSERT_TRUE(dorrin::launchProcessWithPathArgs(program, {nasty, "plain"}));
    lmvtest::waitForStandIn(program, record);
    EXPECT_EQ(readAll(record), (nasty + "\nplain\n").toUtf8());
    EXPECT_FALSE(dorrin::launchProcess(sandboxPath("no-such-program"), "x"));
}

TEST(Painting, PainterZoom)
{
    QImage image(4, 4, QImage::Format_ARGB32);
    QPainter painter(&image);
    EXPECT_DOUBLE_EQ(painterZoom(painter), 1.0);
    painter.scale(2, 2);
    EXPECT_DOUBLE_EQ(painterZoom(painter), 2.0);
    painter.resetTransform();
    // A quarter turn moves the scale into the shear terms of the matrix, so a zoom read from m11
    // alone would give 0, not 3.
    painter.rotate(90);
    painter.scale(3, 3);
    EXPECT_NEAR(painterZoom(painter), 3.0, 1e-12);
}

TEST(Painting, WarnImage)
{
    QImage image(4, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(255, 255, 255, 200));
    image.setPixel(1, 0, qRgb(255, 100, 100));
    image.setPixel(2, 0, qRgb(0, 0, 0));
    image.setPixel(3, 0, qRgb(2, 100, 100));
    // With limits 5 and 250, a single channel of 255 drops to 0 and one of 2 rises to 255. White
    // turns dark blue and black dark red, and alpha 200 is kept.
    warnImage(image, 5, 250);
    EXPECT_EQ(image.pixel(0, 0), qRgba(0, 0, 128, 200));
    EXPECT_EQ(image.pixel(1, 0), qRgb(0, 100, 100));
    EXPECT_EQ(image.pixel(2, 0), qRgb(128, 0, 0));
    EXPECT_EQ(image.pixel(3, 0), qRgb(255, 100, 100));
}

TEST(Painting, GreyIcon)
{
    QPixmap red(22, 22);
    red.fill(QColor(255, 0, 0));
    QIcon icon(red);
    fixIconSet(icon);
    const QImage grey = icon.pixmap(22, 22, QIcon::Active, QIcon::Off).toImage();
    // 56.61 is cut to 56. Green and blue are 0 in the source, so only the weight of red counts.
    const int expected = int(float(255 * 0.222));
    EXPECT_EQ(qRed(grey.pixel(5, 5)), expected);
    EXPECT_EQ(qGreen(grey.pixel(5, 5)), expected);
}

LMV_XDG_SANDBOX_MAIN

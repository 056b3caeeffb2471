// What the export helper takes for a killed save's litter beside the photographs: only the hidden
// ".NAME.tmp-XXXXXX" regular files of its own saves that nobody holds open. A user's files that
// merely look alike stay, whatever their names.
#include "SaveLitter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

void put(const QString& path, const QByteArray& bytes = "part of a photograph")
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

TEST(SaveLitter, OnlyTheSavesOwnHiddenTemporariesThatNobodyHoldsGo)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QStringList litter = {
        ".rocket.jpg.tmp-Ab12Cd",
        ".a.tmp-Zz09Aa",  // the shortest name a save gives
        ".x.tif.tmp-AZaz09",
    };
    const QStringList users = {
        "rocket.jpg.tmp-Ab12Cd",  // not hidden: a user's file of that name
        "notes.tmp-XXXXXX",
        "a.tmp-Ab12Cd",
        ".tmp-Ab12Cd",           // no name before the marker
        ".x.tmp-Ab12C",          // five letters
        ".x.tmp-Ab12Cd7",        // seven letters
        ".x.tmp-Ab_2Cd",         // not a letter or digit
        ".x.tmp-@Zaz09", ".x.tmp-A[az09", ".x.tmp-AZ`z09", ".x.tmp-AZa{09", ".x.tmp-AZaz:9",
        ".x.tmp_Ab12Cd", ".x.TMP-Ab12Cd", ".x.tmp-Ab12Cd.jpg",
        ".held.jpg.tmp-Ab12Cd",  // a save still writing it
    };
    for (const QString& name : litter + users)
        put(dir.filePath(name));
    // A folder and a link of that name, and the file the link names.
    ASSERT_TRUE(QDir(dir.path()).mkdir(".folder.jpg.tmp-Ab12Cd"));
    put(dir.filePath("target.jpg"));
    ASSERT_TRUE(QFile::link(dir.filePath("target.jpg"), dir.filePath(".link.jpg.tmp-Ab12Cd")));
    const int held = ::open(QFile::encodeName(dir.filePath(".held.jpg.tmp-Ab12Cd")).constData(), O_RDONLY);
    ASSERT_GE(held, 0);

    removeSaveLitter(QFile::encodeName(dir.path()));
    ::close(held);

    const QStringList left = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : litter)
        EXPECT_FALSE(left.contains(name)) << name.toStdString();
    for (const QString& name : users + QStringList{".folder.jpg.tmp-Ab12Cd", ".link.jpg.tmp-Ab12Cd", "target.jpg"})
        EXPECT_TRUE(left.contains(name)) << name.toStdString();
    EXPECT_EQ(left.size(), users.size() + 3);

    // A folder that is not there, or a file given as the folder, is nothing to clear.
    removeSaveLitter(QFile::encodeName(dir.filePath("gone")));
    removeSaveLitter(QFile::encodeName(dir.filePath("target.jpg")));
    EXPECT_TRUE(QFile::exists(dir.filePath("target.jpg")));
}

// Another user's file of a save's name (a shared folder of photographs) is that user's: it stays.
TEST(SaveLitter, AnotherUsersTemporaryStays)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString theirs = dir.filePath(".rocket.jpg.tmp-Ab12Cd"), ours = dir.filePath(".other.jpg.tmp-Zz09Aa");
    put(theirs);
    put(ours);
    const uid_t someoneElse = ::geteuid() + 1;
    if (::chown(QFile::encodeName(theirs).constData(), someoneElse, gid_t(-1)) != 0)
        GTEST_SKIP() << "no right here to give a file to another user";
    removeSaveLitter(QFile::encodeName(dir.path()));
    EXPECT_TRUE(QFile::exists(theirs));
    EXPECT_FALSE(QFile::exists(ours));
}

}  // namespace

// Moving a master file with the files of its base name: which files go, the one free counter
// suffix for the whole set, the user's answers for a file that will not move, and a move from
// a memory file system to disk.
#include "Commands/CopyMoveDBCommand.h"

#include "../../Asset/tests/QtApp.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// A test fills the source folder, moves one master file and compares the listings of both folders.
// Questions to the user go to a hook that plays back prepared answers, so no dialog opens. The
// hook and the retry pause are static members of the command and outlast a test, so SetUp sets
// them each time.
class SimilarFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testApp();
        ASSERT_TRUE(dir.isValid());
        src = dir.path() + QStringLiteral("/src");
        dst = dir.path() + QStringLiteral("/dst");
        ASSERT_TRUE(QDir().mkpath(src));
        ASSERT_TRUE(QDir().mkpath(dst));
        CopyMoveDBCommand::s_retryPauseMs = 0;
        asked.clear();
        // Notes each question as "source name -> target name", then runs the next prepared answer.
        // Once these run out it answers Ignore, so an unexpected failure ends the move instead of
        // retrying for ever. It captures this fixture, so every test needs its own.
        CopyMoveDBCommand::s_askUser = [this](const QString& from, const QString& to) {
            asked << QFileInfo(from).fileName() + QStringLiteral(" -> ") + QFileInfo(to).fileName();
            return answers.isEmpty() ? int(QMessageBox::Ignore) : answers.takeFirst()();
        };
    }

    // The file's name is appended to its data, so files made with the same data still differ:
    // "theirs" for IMG_1.xmp gives "theirsIMG_1.xmp". Empty data leaves just the name.
    void make(const QString& folder, const QString& name, const QByteArray& data = "x")
    {
        QFile f(folder + QLatin1Char('/') + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data.isEmpty() ? name.toUtf8() : data + name.toUtf8());
    }
    QStringList names(const QString& folder) const
    {
        // Sorts by letter case, capitals first, just as QStringList::sort does, so the two can be
        // compared.
        QStringList n = QDir(folder).entryList(QDir::Files, QDir::Name);
        return n;
    }
    // Moves src/name into dst; answers the mover's result and the final `to`.
    int move(const QString& name, QString& to, const QString& into = QString())
    {
        BString from(src + QLatin1Char('/') + name);
        BString target((into.isEmpty() ? dst : into) + QLatin1Char('/') + name);
        // The target goes in as the wanted path and comes back as the path the master really got,
        // for example with a counter. An answer of 0 means that no abort was given.
        const int answer = CopyMoveDBCommand::CopySimilarFiles(from, target);
        to = target.toQString();
        return answer;
    }

    QTemporaryDir dir;
    QString src, dst;
    QStringList asked;
    // Functions and not plain values, so that an answer can change the disk before the mover tries
    // again.
    QList<std::function<int()>> answers;
};

TEST_F(SimilarFiles, WhichFilesGoWithTheMaster)
{
    // A file goes along if its name is the master's base name followed by a dot, in any letter
    // case. For IMG_1.CR2 that takes in img_1.JPG and IMG_1.CR2.xmp, but not IMG_10.CR2 or
    // IMG_1x.xmp, where another character follows the base name. A master without an extension,
    // such as README, is its own base name.
    struct Case {
        const char* master;
        QStringList beside;
        QStringList moved;
        QStringList stay;
    } cases[] = {
        {"IMG_1.CR2",
         {"IMG_1.xmp", "IMG_1.CR2.xmp", "img_1.JPG", "IMG_10.CR2", "IMG_1x.xmp"},
         {"IMG_1.CR2", "IMG_1.CR2.xmp", "IMG_1.xmp", "img_1.JPG"},
         {"IMG_10.CR2", "IMG_1x.xmp"}},
        // Brackets are part of the name, not a set of characters.
        {"IMG[1].CR2", {"IMG1.xmp", "IMG[1].xmp", "IMG[1]x.xmp"}, {"IMG[1].CR2", "IMG[1].xmp"}, {"IMG1.xmp", "IMG[1]x.xmp"}},
        {"a*b?.jpg", {"aXXbY.xmp", "a*b?.xmp"}, {"a*b?.jpg", "a*b?.xmp"}, {"aXXbY.xmp"}},
        // A blank does not split the name into two patterns.
        {"My Photo.jpg", {"My.xmp", "Photo.xmp", "My Photo.xmp"}, {"My Photo.jpg", "My Photo.xmp"}, {"My.xmp", "Photo.xmp"}},
        {"README", {"README.xmp", "READMEX"}, {"README", "README.xmp"}, {"READMEX"}},
    };
    for (const Case& c : cases) {
        // The cases share both folders, so each one starts from empty ones.
        QDir(src).removeRecursively();
        QDir(dst).removeRecursively();
        QDir().mkpath(src);
        QDir().mkpath(dst);
        const QString master = QString::fromUtf8(c.master);
        make(src, master);
        for (const QString& n : c.beside)
            make(src, n);
        QString to;
        EXPECT_EQ(move(master, to), 0) << c.master;
        QStringList moved = c.moved;
        moved.sort();
        QStringList stay = c.stay;
        stay.sort();
        EXPECT_EQ(names(dst), moved) << c.master;
        EXPECT_EQ(names(src), stay) << c.master;
        EXPECT_EQ(to, dst + QLatin1Char('/') + master) << c.master;
    }
}

TEST_F(SimilarFiles, OneFreeCounterForTheWholeSet)
{
    // Without a counter IMG_1.xmp is taken. With (1) the master's own name would be free, but
    // IMG_1(1).CR2.xmp is taken, so the whole set moves on to (2). A counter chosen per file would
    // tear the set apart, since the files belong together by their base name.
    for (const char* n : {"IMG_1.CR2", "IMG_1.xmp", "IMG_1.CR2.xmp"})
        make(src, QString::fromLatin1(n));
    make(dst, QStringLiteral("IMG_1.xmp"), "theirs");
    make(dst, QStringLiteral("IMG_1(1).CR2.xmp"), "theirs");
    QString to;
    EXPECT_EQ(move(QStringLiteral("IMG_1.CR2"), to), 0);
    EXPECT_EQ(to, dst + QStringLiteral("/IMG_1(2).CR2"));
    EXPECT_EQ(names(dst), QStringList({"IMG_1(1).CR2.xmp", "IMG_1(2).CR2", "IMG_1(2).CR2.xmp", "IMG_1(2).xmp",
                                       "IMG_1.xmp"}));
    QFile kept(dst + QStringLiteral("/IMG_1.xmp"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_TRUE(kept.readAll().startsWith("theirs")) << "nothing is overwritten";
    EXPECT_TRUE(names(src).isEmpty());
}

TEST_F(SimilarFiles, IntoItsOwnFolderEveryFileGetsTheFirstFreeCounter)
{
    // The target folder is the source folder, so the files clash with themselves. The counter (1)
    // is free for both, and the move becomes a renaming.
    make(src, QStringLiteral("a.jpg"));
    make(src, QStringLiteral("a.xmp"));
    QString to;
    EXPECT_EQ(move(QStringLiteral("a.jpg"), to, src), 0);
    EXPECT_EQ(names(src), QStringList({"a(1).jpg", "a(1).xmp"}));
    EXPECT_EQ(to, src + QStringLiteral("/a(1).jpg"));
}

TEST_F(SimilarFiles, NoMatchMovesNothing)
{
    QString to;
    // A missing master is not an error: the answer is 0, the wanted path stays as it was and
    // nobody is asked.
    EXPECT_EQ(move(QStringLiteral("gone.jpg"), to), 0);
    EXPECT_EQ(to, dst + QStringLiteral("/gone.jpg"));
    EXPECT_TRUE(asked.isEmpty());
}

// The destination folder is missing until an answer makes it, so every file fails until then.
TEST_F(SimilarFiles, AnswersForAFileThatWillNotMove)
{
    const QString missing = dir.path() + QStringLiteral("/later");
    // Creates the folder while answering, so the retry that follows succeeds.
    auto makeFolder = [&] {
        QDir().mkpath(missing);
        return int(QMessageBox::Retry);
    };
    struct Case {
        const char* what;
        QList<std::function<int()>> answers;
        int result;
        bool masterMoved;
        QStringList leftInSource;
    };
    // An answer counts for one file, not for the set. After Abort or Ignore for P.jpg the mover
    // still tries P.xmp, whose answer creates the folder, so it arrives while the master stays.
    // Only Abort shows in the result. With Cancel the master is tried again, fails again, and
    // moves after the second answer.
    const QList<Case> cases = {
        {"retry after the folder exists", {makeFolder}, 0, true, {}},
        {"abort for the master, retry for the next",
         {[] { return int(QMessageBox::Abort); }, makeFolder},
         QMessageBox::Abort,
         false,
         {"P.jpg"}},
        {"ignore for the master, retry for the next", {[] { return int(QMessageBox::Ignore); }, makeFolder}, 0, false,
         {"P.jpg"}},
        {"any other answer retries", {[] { return int(QMessageBox::Cancel); }, makeFolder}, 0, true, {}},
    };
    for (const Case& c : cases) {
        QDir(src).removeRecursively();
        QDir(missing).removeRecursively();
        QDir().mkpath(src);
        make(src, QStringLiteral("P.jpg"));
        make(src, QStringLiteral("P.xmp"));
        answers = c.answers;
        asked.clear();
        QString to;
        EXPECT_EQ(move(QStringLiteral("P.jpg"), to, missing), c.result) << c.what;
        EXPECT_EQ(names(src), c.leftInSource) << c.what;
        EXPECT_TRUE(QFileInfo::exists(missing + QStringLiteral("/P.xmp"))) << c.what;
        EXPECT_EQ(to, missing + QStringLiteral("/P.jpg")) << c.what << ": the wanted path, unchanged or reached";
        EXPECT_EQ(QFileInfo::exists(to), c.masterMoved) << c.what;
        // The master is tried first, so the first prepared answer is the one for the master.
        EXPECT_EQ(asked.first(), QStringLiteral("P.jpg -> P.jpg")) << c.what;
    }
}

TEST_F(SimilarFiles, AbortedMasterKeepsToWhenTheTargetNameDiffers)
{
    // With a counter suffix the wanted path and the target differ: `to` must not name the
    // target the file never reached.
    const QString missing = dir.path() + QStringLiteral("/later");
    make(src, QStringLiteral("Q.jpg"));
    // No answer creates the folder here, so the target stays out of reach. The wanted name also
    // has another base name than the source, which keeps the two paths apart.
    answers = {[] { return int(QMessageBox::Abort); }};
    BString from(src + QStringLiteral("/Q.jpg"));
    BString to(missing + QStringLiteral("/wanted.jpg"));
    EXPECT_EQ(CopyMoveDBCommand::CopySimilarFiles(from, to), int(QMessageBox::Abort));
    EXPECT_EQ(to.toQString(), missing + QStringLiteral("/wanted.jpg"));
    EXPECT_TRUE(QFileInfo::exists(src + QStringLiteral("/Q.jpg")));
}

TEST_F(SimilarFiles, FromMemoryToDiskIsVerified)
{
    struct stat shm, disk;
    // Different device numbers mean that a plain rename cannot work and the data has to be copied.
    // On one common device the test would not reach that path, so it is skipped.
    if (stat("/dev/shm", &shm) != 0 || stat(dir.path().toLocal8Bit().constData(), &disk) != 0 || shm.st_dev == disk.st_dev)
        GTEST_SKIP() << "no separate memory file system";
    QTemporaryDir memory(QStringLiteral("/dev/shm/lmv-move-XXXXXX"));
    ASSERT_TRUE(memory.isValid());
    // The odd 17 bytes keep the size, 3145745, off any round block size, so a copy in blocks ends
    // with a partly filled one.
    QByteArray big(3 * 1024 * 1024 + 17, '\0');
    // The bytes run 7, 38, 69 and so on, and each value comes once in 256 bytes, so a block left
    // as zeros would not match.
    for (int i = 0; i < big.size(); ++i)
        big[i] = char(i * 31 + 7);
    make(memory.path(), QStringLiteral("R.tif"), big);
    make(memory.path(), QStringLiteral("R.xmp"));
    BString from(memory.path() + QStringLiteral("/R.tif"));
    BString to(dst + QStringLiteral("/R.tif"));
    EXPECT_EQ(CopyMoveDBCommand::CopySimilarFiles(from, to), 0);
    EXPECT_EQ(names(dst), QStringList({"R.tif", "R.xmp"}));
    EXPECT_TRUE(names(memory.path()).isEmpty());
    QFile moved(dst + QStringLiteral("/R.tif"));
    ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
    // The helper appended the file's name, so the full content is 3145750 bytes.
    EXPECT_EQ(moved.readAll(), big + QByteArray("R.tif"));
    EXPECT_TRUE(asked.isEmpty());
}

} // namespace

namespace {

// A replay putting back a set that a clash had renamed: the set takes the wanted base name.
TEST_F(SimilarFiles, ARenamedSetGoesBackUnderTheWantedName)
{
    // Both files of the set carry the counter in their base name, IMG_1(1). The move swaps that
    // for the wanted IMG_1 in each name, so IMG_1(1).xmp becomes IMG_1.xmp. The other IMG_1.CR2 in
    // the folder has a different base name and stays.
    make(dst, QStringLiteral("IMG_1(1).CR2"));
    make(dst, QStringLiteral("IMG_1(1).xmp"));
    make(dst, QStringLiteral("IMG_1.CR2"), "theirs");
    BString from(dst + QStringLiteral("/IMG_1(1).CR2"));
    BString to(src + QStringLiteral("/IMG_1.CR2"));
    // Asked before the move, as the source must still be there; the question itself moves nothing.
    EXPECT_TRUE(CopyMoveDBCommand::SimilarFilesFit(from, to));
    EXPECT_EQ(CopyMoveDBCommand::CopySimilarFiles(from, to), 0);
    EXPECT_EQ(to.toQString(), src + QStringLiteral("/IMG_1.CR2"));
    EXPECT_EQ(names(src), QStringList({"IMG_1.CR2", "IMG_1.xmp"}));
    EXPECT_EQ(names(dst), QStringList{"IMG_1.CR2"});

    // Whether a set fits: not from a missing file, not when one of its names is taken.
    EXPECT_FALSE(CopyMoveDBCommand::SimilarFilesFit(BString(dst + QStringLiteral("/gone.CR2")), to));
    // B.jpg would be free in the target folder, but B.xmp is taken there. One taken name is enough
    // for the whole set not to fit.
    make(dst, QStringLiteral("B.jpg"));
    make(dst, QStringLiteral("B.xmp"));
    make(src, QStringLiteral("B.xmp"), "taken");
    EXPECT_FALSE(CopyMoveDBCommand::SimilarFilesFit(BString(dst + QStringLiteral("/B.jpg")),
                                                    BString(src + QStringLiteral("/B.jpg"))));
}

} // namespace

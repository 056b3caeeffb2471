// File and folder utilities: unique names, destination checks, copies, removal, path creation
// (with the catalogue registration stubbed), existence checks and categories.

#include "../../../testsupport/FileSizeLimit.h"
#include "Utilities/FileUtilities.h"
#include "TestFiles.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>
#include <string>
#include <vector>

namespace {
QString g_catalogue;
std::vector<std::pair<QString, QString>> g_registered;
}

// Stand-ins for the camera readers and the catalogue.
namespace FileUtilitiesServices {
// Matches upper-case extensions with their dot. The caller has to convert the name first, which
// the lower-case names further down rely on.
bool supportedUpperCaseExtension(const QString& s) { return s == ".CR2" || s == ".NEF"; }
QString catalogueFolder(uint64_t) { return g_catalogue; }
bool registerFolder(uint64_t, const QString& parent, const QString& folder)
{
    // Kept in call order, so a test can check that parents come before their subfolders.
    g_registered.emplace_back(parent, folder);
    return true;
}
}


TEST(FileUtilities, UniqueNames)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    EXPECT_EQ(uniqueName(d + "/free.jpg"), d + "/free.jpg");
    touch(d + "/a.jpg");
    touch(d + "/a_1.jpg");
    touch(d + "/a_2.jpg");
    // Lets the relative name below be resolved against the temporary folder; the answer is an
    // absolute path even so.
    QDir::setCurrent(d);
    EXPECT_EQ(uniqueName("a.jpg"), d + "/a_3.jpg");
    // The number goes before the last extension, but before both when a sidecar's inner extension
    // is a supported raw format. "IMG_1.CR2.xmp" therefore becomes "IMG_1_1.CR2.xmp", while
    // "notes.final.xmp" is numbered just before ".xmp". An existing "_1" is part of the name and
    // not counted up, and a name without extension gains a dot.
    struct Case {
        const char* taken;
        const char* expected;
    } cases[] = {
        {"x.tar.gz", "x.tar_1.gz"},
        {"IMG_1.CR2.xmp", "IMG_1_1.CR2.xmp"},
        {"IMG_2.cr2.XMP", "IMG_2_1.cr2.XMP"},
        {"notes.final.xmp", "notes.final_1.xmp"},
        {"README", "README_1."},
    };
    for (const Case& c : cases) {
        touch(d + "/" + c.taken);
        EXPECT_EQ(uniqueName(d + "/" + c.taken), d + "/" + c.expected) << c.taken;
    }
}

TEST(FileUtilities, CheckDestinationWithoutDialogs)
{
    QTemporaryDir dir;
    const QString taken = dir.path() + "/taken.jpg";
    touch(taken);
    // An earlier cancel stops every mode at once, leaving both the path and the state alone.
    for (CopyMode mode : {CopyOverwrite, CopyAsk, CopyRename}) {
        QString path = taken;
        CopyState state = CopyCancel;
        EXPECT_FALSE(checkDestination(path, mode, state, nullptr));
        EXPECT_EQ(path, taken);
        EXPECT_EQ(state, CopyCancel);
    }
    QString path = taken;
    // Renaming replaces nothing, so even an earlier "no to all" does not stop it. The path is
    // changed to the free name and the state becomes CopyYes.
    CopyState state = CopyNoToAll;
    EXPECT_TRUE(checkDestination(path, CopyRename, state, nullptr));
    EXPECT_EQ(state, CopyYes);
    EXPECT_EQ(path, dir.path() + "/taken_1.jpg");

    // Each row is settled without asking, so no parent window is needed. A free destination turns
    // an earlier single "no" into CopyYes, but "no to all" refuses even then. CopyOverwrite
    // follows the answer already held in the state.
    struct Case {
        CopyMode mode;
        CopyState before;
        bool exists;
        bool result;
        CopyState after;
    } cases[] = {
        {CopyAsk, CopyNo, false, true, CopyYes},
        {CopyAsk, CopyNoToAll, false, false, CopyNoToAll},
        {CopyAsk, CopyYesToAll, true, true, CopyYesToAll},
        {CopyOverwrite, CopyNo, true, false, CopyNo},
        {CopyOverwrite, CopyYes, true, true, CopyYes},
    };
    for (const Case& c : cases) {
        // A new copy for each case, since checkDestination may change both the path and the state.
        QString p = c.exists ? taken : dir.path() + "/new.jpg";
        CopyState s = c.before;
        EXPECT_EQ(checkDestination(p, c.mode, s, nullptr), c.result);
        EXPECT_EQ(s, c.after);
    }
}

TEST(FileUtilities, CopyAndRenameFindsAFreeName)
{
    QTemporaryDir dir;
    touch(dir.path() + "/src/photo.jpg", "new");
    touch(dir.path() + "/out/photo.jpg", "old");
    QString result;
    // The destination is taken, so the copy goes to the next free name, reported through result,
    // and the old file keeps its contents.
    ASSERT_TRUE(dorrin::copyAndRename(dir.path() + "/src/photo.jpg", dir.path() + "/out/photo.jpg", result));
    EXPECT_EQ(result, dir.path() + "/out/photo_1.jpg");
    EXPECT_EQ(readAll(dir.path() + "/out/photo.jpg"), QByteArray("old"));
    EXPECT_EQ(readAll(result), QByteArray("new"));
    EXPECT_EQ(QDir(dir.path() + "/out").entryList(QDir::Files).size(), 2); // no temporary left
    EXPECT_FALSE(dorrin::copyAndRename(dir.path() + "/src/missing.jpg", dir.path() + "/out/x.jpg", result));
}

TEST(FileUtilities, CopyFilesNeverOverwrites)
{
    QTemporaryDir dir;
    touch(dir.path() + "/from/a.txt", "new");
    touch(dir.path() + "/from/b.txt", "new");
    touch(dir.path() + "/from/sub/c.txt", "new");
    touch(dir.path() + "/from/fresh/d.txt", "new");
    touch(dir.path() + "/from/.hidden", "new");
    touch(dir.path() + "/to/a.txt", "mine");
    // This folder exists before the copy, unlike "fresh", and that decides what happens to their
    // files.
    QDir().mkpath(dir.path() + "/to/sub");
    EXPECT_TRUE(dorrin::copyFiles(dir.path() + "/from", dir.path() + "/to"));
    EXPECT_EQ(readAll(dir.path() + "/to/a.txt"), QByteArray("mine"));
    EXPECT_EQ(readAll(dir.path() + "/to/b.txt"), QByteArray("new"));
    // A folder already at the destination is left alone as a whole and not merged, so c.txt is
    // missing although nothing stood in its way. Hidden files are skipped too.
    EXPECT_FALSE(QFile::exists(dir.path() + "/to/sub/c.txt"));
    EXPECT_EQ(readAll(dir.path() + "/to/fresh/d.txt"), QByteArray("new"));
    EXPECT_FALSE(QFile::exists(dir.path() + "/to/.hidden"));
}

// Links are copied as links with their own text, never through: a link to its own folder would
// otherwise nest copies until the disk is full, and one to a folder elsewhere would be copied whole.
TEST(FileUtilities, CopyFilesCopiesLinksAsLinks)
{
    QTemporaryDir dir;
    const QString from = dir.path() + "/from";
    touch(from + "/a.txt", "new");
    touch(dir.path() + "/elsewhere/big.bin", "not to copy");
    // The first argument is stored as the link's text. "." and ".." lead back into or above the
    // folder being copied, which is where following links would never end.
    ASSERT_TRUE(QFile::link(".", from + "/self"));
    ASSERT_TRUE(QFile::link("..", from + "/up"));
    ASSERT_TRUE(QFile::link(dir.path() + "/elsewhere", from + "/outside"));
    ASSERT_TRUE(QFile::link("a.txt", from + "/alias"));
    QDir().mkpath(dir.path() + "/to");
    EXPECT_TRUE(dorrin::copyFiles(from, dir.path() + "/to"));

    const QDir to(dir.path() + "/to");
    // QDir::System makes the listing include links that lead nowhere, so a badly copied one would
    // still show up.
    EXPECT_EQ(to.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{"a.txt", "alias", "outside", "self", "up"}));
    // The null text stands for the absolute path to "elsewhere", known only at run time.
    const struct {
        const char* name;
        const char* text;
    } links[] = {{"self", "."}, {"up", ".."}, {"alias", "a.txt"}, {"outside", nullptr}};
    for (const auto& l : links) {
        const QFileInfo link(to.filePath(l.name));
        EXPECT_TRUE(link.isSymLink()) << l.name;
        char text[4096] = {};
        // readlink adds no terminating zero, so the text is built from the returned length.
        const ssize_t n = ::readlink(QFile::encodeName(link.filePath()).constData(), text, sizeof text - 1);
        ASSERT_GT(n, 0) << l.name;
        EXPECT_EQ(QString::fromLocal8Bit(text, int(n)), l.text ? QString(l.text) : dir.path() + "/elsewhere") << l.name;
    }
    EXPECT_EQ(readAll(to.filePath("a.txt")), QByteArray("new"));
    // Nothing was written through the copied link either.
    EXPECT_EQ(QDir(dir.path() + "/elsewhere").entryList(QDir::Files), QStringList{"big.bin"});
}

// A link's text of any length is copied whole: those that fill the first buffer read for them
// (256 bytes) or a later one (512) exactly, and those one byte short of it or past it. Each text
// leads to a file beside it through as many "./" as its length takes.
TEST(FileUtilities, LinkTextsFillingTheirBufferExactlyAreCopiedWhole)
{
    QTemporaryDir dir;
    const QString from = dir.path() + "/from";
    ASSERT_TRUE(QDir().mkpath(from));
    QStringList names;
    QHash<QString, QByteArray> texts;
    touch(from + "/a.txt", "new");
    for (int length : {5, 255, 256, 257, 511, 512, 513, 1024, 4000}) {
        QByteArray text;
        // Fills up with "./" to five characters short of the length, the room for "a.txt". An odd
        // remainder takes one more slash: for 256 that is 125 times "./" and a "/", 251
        // characters, and the doubled slash does not change where the path leads.
        while (text.size() + 2 <= length - 5)
            text += "./";
        if (text.size() < length - 5)
            text += '/';
        text += "a.txt";
        ASSERT_EQ(text.size(), length);
        const QString name = QStringLiteral("link%1").arg(length);
        // Calls symlink directly so that the text is stored byte for byte.
        ASSERT_EQ(::symlink(text.constData(), QFile::encodeName(from + "/" + name).constData()), 0) << length;
        names << name;
        texts.insert(name, text);
    }
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/to"));
    EXPECT_TRUE(dorrin::copyFiles(from, dir.path() + "/to"));
    for (const QString& name : qAsConst(names)) {
        SCOPED_TRACE(name.toStdString());
        // Twice as large as the longest text needs, so a copy that came out too long would not be
        // cut to the expected length here.
        std::vector<char> text(8192);
        const ssize_t n = ::readlink(QFile::encodeName(dir.path() + "/to/" + name).constData(), text.data(), text.size());
        ASSERT_GT(n, 0);
        EXPECT_EQ(QByteArray(text.data(), int(n)), texts.value(name));
    }
    // The text is relative, so the copied link leads to the a.txt copied beside it.
    EXPECT_EQ(readAll(dir.path() + "/to/link4000"), QByteArray("new"));
}

TEST(FileUtilities, ALinkLeadingNowhereIsNoFreeName)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    // Both links point to a file that does not exist. A plain existence check follows them and
    // would call the names free.
    ASSERT_TRUE(QFile::link(d + "/gone.jpg", d + "/a.jpg"));
    ASSERT_TRUE(QFile::link(d + "/gone.jpg", d + "/a_1.jpg"));
    EXPECT_EQ(uniqueName(d + "/a.jpg"), d + "/a_2.jpg");
    QString result;
    touch(d + "/source.jpg", "x");
    // Writing to a.jpg would go through the link and create gone.jpg.
    ASSERT_TRUE(dorrin::copyAndRename(d + "/source.jpg", d + "/a.jpg", result));
    EXPECT_EQ(result, d + "/a_2.jpg");
    EXPECT_FALSE(QFileInfo::exists(d + "/gone.jpg")) << "nothing went through a link";
}

// A copy that cannot be made (the disk is full) is answered: the plug-in upgrade that asked keeps
// the installed folder rather than lose what did not come across.
TEST(FileUtilities, CopyFilesAnswersACopyThatFailed)
{
    QTemporaryDir dir;
    touch(dir.path() + "/from/big.txt", QByteArray(64, 'x'));
    touch(dir.path() + "/to/a.txt", "mine");
    // Wrapped in a lambda so that the limit applies to the copy, after the files above have been
    // written at full size.
    const auto copy = [&] { return dorrin::copyFiles(dir.path() + "/from", dir.path() + "/to"); };
    EXPECT_EQ(testsupport::saveUnderFileSizeLimit(8, copy), testsupport::LimitedSave::Failed);
    EXPECT_EQ(readAll(dir.path() + "/to/a.txt"), QByteArray("mine"));
    // A source folder that does not exist is a failure, not an empty copy.
    EXPECT_FALSE(dorrin::copyFiles(dir.path() + "/missing", dir.path() + "/to"));
}

TEST(FileUtilities, RemovingTreesNeverFollowsLinks)
{
    QTemporaryDir dir;
    touch(dir.path() + "/keep/precious.txt");
    touch(dir.path() + "/tree/a/.hidden");
    touch(dir.path() + "/tree/b.txt");
    // The link leads out of the tree. Only the link itself may go, not the file behind it.
    QFile::link(dir.path() + "/keep", dir.path() + "/tree/link");
    EXPECT_TRUE(dorrin::rmdir(dir.path() + "/tree"));
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/tree"));
    EXPECT_TRUE(QFile::exists(dir.path() + "/keep/precious.txt"));

    touch(dir.path() + "/tree2/a/b.txt");
    // With false as the second argument the call answers false although the whole tree is gone, so
    // that answer does not mean something was left behind.
    EXPECT_FALSE(rmdirRecursive(dir.path() + "/tree2", false));
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/tree2"));
    EXPECT_FALSE(dorrin::rmdir(dir.path() + "/absent"));
}

TEST(FileUtilities, PathCreation)
{
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    EXPECT_TRUE(mkdirRecursive("rel/a/b"));
    EXPECT_TRUE(QFileInfo(dir.path() + "/rel/a/b").isDir());
    // A folder that is already there counts as success.
    EXPECT_TRUE(checkAndCreate(dir.path() + "/rel/a/b"));
    touch(dir.path() + "/file");
    // A plain file in the middle of the path cannot become a folder, so the call fails.
    EXPECT_FALSE(mkdirRecursive(dir.path() + "/file/below"));
    // Puts one slash in front unless the path already starts with one. The double slash of a
    // network path stays, and an empty path becomes the root.
    EXPECT_EQ(makeTmpDBPath("a/b"), QString("/a/b"));
    EXPECT_EQ(makeTmpDBPath("//srv/x"), QString("//srv/x"));
    EXPECT_EQ(makeTmpDBPath(""), QString("/"));
}

TEST(FileUtilities, CatalogueRegistrationOfNewFolders)
{
    QTemporaryDir dir;
    g_catalogue = dir.path() + "/cat";
    QDir().mkpath(g_catalogue);
    g_registered.clear();
    // The catalogue folder already exists, so nothing is created and nothing is registered.
    EXPECT_TRUE(DBmkdirRecursive(g_catalogue, false, 1));
    EXPECT_TRUE(g_registered.empty());
    // Two levels are missing. Each is registered with its direct parent, the outer one first, so a
    // parent is known before its subfolder.
    EXPECT_TRUE(DBcheckAndCreate(g_catalogue + "/one/two", 1));
    // Stops here on a wrong count, since the lines below index into the list.
    ASSERT_EQ(g_registered.size(), 2u);
    EXPECT_EQ(g_registered[0].first, g_catalogue);
    EXPECT_EQ(g_registered[0].second, g_catalogue + "/one");
    EXPECT_EQ(g_registered[1].first, g_catalogue + "/one");
    EXPECT_EQ(g_registered[1].second, g_catalogue + "/one/two");
    EXPECT_TRUE(QFileInfo(g_catalogue + "/one/two").isDir());
}

TEST(FileUtilities, ChecksAndCategories)
{
    QTemporaryDir dir;
    touch(dir.path() + "/f.txt");
    // A folder with a plug-in's extension, used to show that the extension alone does not decide.
    QDir().mkpath(dir.path() + "/pics.kvzplug");
    const QDir base(dir.path());
    EXPECT_TRUE(dorrin::checkFile("f.txt", base, true));
    EXPECT_FALSE(dorrin::checkFolder("f.txt", base, true));
    EXPECT_TRUE(dorrin::checkFolder("pics.kvzplug", base, true));
    // An absolute path is used as it is, and the base folder plays no part.
    EXPECT_TRUE(dorrin::checkFile(dir.path() + "/f.txt", QDir("/nowhere"), true));

    struct Case {
        const char* name;
        int category;
    } cases[] = {{"pics.kvzplug", 0}, {"shot.xmp", 0}, {"old.DOR", 0}, {"plugin.KvzPlug", 1},
                 {"cam.kvzcam", 2}, {"q.work", 3}, {"raw.cr2", 4}, {"doc.pdf", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(extensionCategory(QFileInfo(dir.path() + "/" + c.name)), c.category) << c.name;
}

TEST(FileUtilities, SmallFunctions)
{
    QTemporaryDir dir;
    touch(dir.path() + "/r.bin", "abc");
    FILE* f = unifopen(BString(dir.path() + "/r.bin"));
    ASSERT_NE(f, nullptr);
    char buf[4] = {};
    EXPECT_EQ(fread(buf, 1, 3, f), 3u);
    fclose(f);
    // A missing file gives a null pointer, which the caller must check before reading.
    EXPECT_EQ(unifopen(BString(dir.path() + "/none")), nullptr);
    EXPECT_TRUE(recycleFile(dir.path() + "/r.bin"));
    EXPECT_FALSE(QFile::exists(dir.path() + "/r.bin"));
}

TEST(FileUtilities, ReplaceDialogAnswers)
{
    // QApplication keeps references to argc and argv, so they must outlive it. It must also exist
    // before the first widget, and the dialog, declared later, is destroyed before it.
    int argc = 1;
    char name[] = "t";
    char* argv[] = {name};
    QApplication app(argc, argv);
    ReplaceFileDialog dialog;
    for (CopyState s : {CopyYes, CopyNo, CopyYesToAll, CopyNoToAll, CopyCancel}) {
        // Sets the answer directly, so the dialog is never shown and the test needs no user.
        dialog.choose(s);
        EXPECT_EQ(dialog.state(), s);
    }
    // A lower bound only, so the layout may gain widgets without breaking the test.
    EXPECT_EQ(dialog.findChildren<QWidget*>().size() >= 6, true);
}

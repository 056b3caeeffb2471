/*
 * Checks how a program's argument list is sorted into flags, files, folders and unknown options
 * when a ProgramArguments is built. The fixture makes real files and a folder in a temporary
 * directory, because whether a path exists helps decide where it goes. Relative paths are resolved
 * against the current directory during construction, so tests using them switch it first and put
 * it back afterwards.
 */
#include "Globals/GlobalsServices.h"
#include "Catalogue/ProgramArguments.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace FileUtilitiesServices {
// The test's own definition accepts one spelling only, so "a.jpg" passes only if the caller turns
// the extension to upper case and keeps the dot. The .kvzplug and .work files must be accepted by
// other means.
bool supportedUpperCaseExtension(const QString& s) { return s == ".JPG"; }
} // namespace FileUtilitiesServices

namespace {

class Arguments : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        for (const char* name : {"a.jpg", "b.JPG", "side.xmp", "set.dor", "p.kvzplug", "q.work"}) {
            QFile f(dir.filePath(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        QDir(dir.path()).mkdir("folder");
    }
    QString at(const char* name) { return dir.filePath(name); }
    QTemporaryDir dir;
};

TEST_F(Arguments, EmptyListHasNothing)
{
    ProgramArguments none{QStringList()};
    EXPECT_FALSE(none.isNuke());
    EXPECT_FALSE(none.isRestart());
    EXPECT_TRUE(none.filenamesList().isEmpty());
    EXPECT_TRUE(none.programArguments().isEmpty());
}

TEST_F(Arguments, FlagsAreTakenOnceAndFilesFiltered)
{
    // The repeated flag is no unknown option. The missing file and the two existing files of
    // unaccepted types are dropped without appearing in any of the result lists.
    const QStringList given{"/usr/bin/prog", "-nuke", at("a.jpg"), "-nuke",      at("side.xmp"), at("set.dor"),
                            at("folder"),    "-Restart", at("missing.jpg"), at("p.kvzplug"), at("b.JPG"), at("q.work")};
    ProgramArguments args(given);
    EXPECT_TRUE(args.isNuke());
    EXPECT_FALSE(args.isRestart()) << "flags are case-sensitive";
    EXPECT_EQ(args.programArguments(), given);
    EXPECT_EQ(args.filenamesList(), (QStringList{at("a.jpg"), at("p.kvzplug"), at("b.JPG"), at("q.work")}));
    EXPECT_EQ(args.foldersList(), QStringList{at("folder")});
    EXPECT_EQ(args.unknownOptions(), QStringList{"-Restart"});
}

TEST_F(Arguments, FoldersAreImportedAndOtherOptionsRefused)
{
    // The current directory belongs to the whole process, so it is restored before the checks.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    // A file whose name starts with '-' is still a file; '-' alone is no option.
    QFile dashed(dir.filePath("-x.jpg"));
    ASSERT_TRUE(dashed.open(QIODevice::WriteOnly));
    dashed.close();
    // The folder is given once relative and once absolute; both become the same absolute path and
    // both are kept, so duplicates are not merged.
    ProgramArguments args(QStringList{"prog", "folder", "--bogus-option", "-x.jpg", "-", "-nuke", "-v", at("folder")});
    QDir::setCurrent(previous);
    EXPECT_TRUE(args.isNuke());
    EXPECT_EQ(args.foldersList(), (QStringList{at("folder"), at("folder")}));
    EXPECT_EQ(args.unknownOptions(), (QStringList{"--bogus-option", "-v"}));
    EXPECT_EQ(args.filenamesList(), QStringList{QFileInfo(at("-x.jpg")).absoluteFilePath()});
}

TEST_F(Arguments, ProgramPathIsNeverAFileAndRelativePathsBecomeAbsolute)
{
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    // The first entry names an existing file and is still skipped as the program's path; only the
    // third one is listed.
    ProgramArguments args(QStringList{"a.jpg", "-restart", "a.jpg"});
    QDir::setCurrent(previous);
    EXPECT_TRUE(args.isRestart());
    EXPECT_FALSE(args.isNuke());
    EXPECT_EQ(args.filenamesList(), QStringList{QFileInfo(at("a.jpg")).absoluteFilePath()});
}

TEST_F(Arguments, MadeAndFreedThroughTheGlobalsServices)
{
    ProgramArguments* made = GlobalsServices::createProgramArguments(QStringList{"prog", "-restart"});
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->isRestart());
    GlobalsServices::destroyProgramArguments(made);
    // Destroying null must be accepted and do nothing.
    GlobalsServices::destroyProgramArguments(nullptr);
}

} // namespace

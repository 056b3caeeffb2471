// Renaming versions of imported files from a template: the image file with its sidecars under one
// new stem, a stem taken by an orphan sidecar, Retry, Ignore and Abort on a failed move, derived
// versions, the sequence counter, and undo and redo.
#include "Commands/NewVersionCommand.h"
#include "Rename/Rename.h"
#include "Commands/RenameVersionCommand.h"

#include "VersionCommandFixture.h"

namespace {

// Holds the helpers for tests that run RenameVersionCommand on imported files. The command moves
// files while it is being made and writes the catalogue when it is pushed, so a test can look at
// the state in between.
class RenameVersions : public VersionCommands
{
protected:
    void SetUp() override
    {
        VersionCommands::SetUp();
        // Made only when there is none yet. TearDown leaves it in place, so the object and its
        // sequence counter are shared by the tests that run after.
        if (!globals->rename)
            globals->rename = new Rename;
        RenameVersionCommand::s_replayPauseMs = 0;
        // Sidecars of the old forms beside IMG_0001.jpg (IMG_0001.xmp came with the import).
        for (const char* name : {"IMG_0001.jpg.dor", "IMG_0001.thm"}) {
            // Each sidecar holds its own name as content, so a comparison of bytes notices two
            // sidecars that were swapped. The file is closed, and so written out, at the end of
            // each round.
            QFile f(library + QStringLiteral("/in/") + QLatin1String(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(name));
        }
    }
    // The two hooks may capture locals of the test body by reference, so they must be gone before
    // another test makes a command.
    void TearDown() override
    {
        RenameVersionCommand::s_askRenameProblem = nullptr;
        RenameVersionCommand::s_renameFile = nullptr;
        RenameVersionCommand::s_replayPauseMs = 1000;
        VersionCommands::TearDown();
    }
    // On return the files already have their new names, while the catalogue still has the old ones
    // until the command is pushed. A template that gives no name throws an int from here.
    RenameVersionCommand* renaming(const QList<SelectionRecord>& records, const QString& tmpl, bool child = false,
                                   int start = 1)
    {
        auto* cmd = new RenameVersionCommand(select(records), BString(tmpl), child, start, QStringLiteral("job"));
        cmd->finalize();
        return cmd;
    }
    SelectionRecord derive(const QString& name)
    {
        auto* cmd = new NewVersionCommand(select({item(name)}), NewVersionCommand::FromCurrent);
        cmd->finalize();
        EXPECT_TRUE(Commander::instance()->push(cmd));
        // The id is copied before clear(), after which the command must not be touched. The
        // version's name is then read from the catalogue, since it differs from the name passed
        // in.
        const DbID id = cmd->records().first().newVersionRow.childID;
        Commander::instance()->clear();
        return item(one("select name from Version where id = ?", {qlonglong(id.id)}).toString());
    }
    // Goes through the version's masterID, so a derived version gives the file name of its master.
    QString masterFile(const SelectionRecord& r)
    {
        return one("select f.filename from Version v join MasterFile f on f.id = v.masterID where v.id = ?",
                   {qlonglong(r.id.id)})
            .toString();
    }
    // The library's files with the renamed stem written back as the old one.
    static QMap<QString, QByteArray> renamedAs(QMap<QString, QByteArray> files, const QString& from, const QString& to)
    {
        QMap<QString, QByteArray> out;
        for (auto it = files.constBegin(); it != files.constEnd(); ++it) {
            QString name = it.key();
            // The 3 is the length of "in/". With IMG_0001 as the old stem, "in/IMG_0001.jpg.dor"
            // is cut after 11 characters, and the rest, ".jpg.dor", goes behind the new stem to
            // give "in/Trip.jpg.dor". The test is for a prefix, so a longer name that begins with
            // the same stem would be changed too.
            if (name.startsWith(QStringLiteral("in/") + from))
                name = QStringLiteral("in/") + to + name.mid(3 + from.size());
            out.insert(name, it.value());
        }
        return out;
    }
};

TEST_F(RenameVersions, TheImageAndItsSidecarsTakeOneNewStemAndComeBackOnUndo)
{
    const SelectionRecord own = item(QStringLiteral("IMG_0001.jpg"));
    const QStringList before = state();
    const auto filesBefore = libraryFiles();
    Commander* stack = Commander::instance();
    // The [oext] part stands for the old extension with its dot, so the template gives Trip.jpg
    // for this image.
    ASSERT_TRUE(stack->push(renaming({own}, QStringLiteral("Trip[oext]"))));
    const auto expected = renamedAs(filesBefore, QStringLiteral("IMG_0001"), QStringLiteral("Trip"));
    EXPECT_EQ(libraryFiles(), expected);
    EXPECT_TRUE(expected.contains(QStringLiteral("in/Trip.jpg.dor")) && expected.contains(QStringLiteral("in/Trip.thm")));
    // The name is kept in three tables, MasterFile, Version and Container, and all three have to
    // change together.
    EXPECT_EQ(masterFile(own), QStringLiteral("Trip.jpg"));
    EXPECT_EQ(one("select name from Version where id = ?", {qlonglong(own.id.id)}).toString(), QStringLiteral("Trip.jpg"));
    EXPECT_EQ(one("select name from Container where hid = ?", {qlonglong(own.hid.hid)}).toString(),
              QStringLiteral("Trip.jpg"));
    const QStringList renamed = state();

    stack->undo();
    EXPECT_EQ(libraryFiles(), filesBefore);
    EXPECT_EQ(state(), before);
    // Redo must reach the same names again, both on disk and in the catalogue, and not move on to
    // a fresh stem.
    stack->redo();
    EXPECT_EQ(libraryFiles(), expected);
    EXPECT_EQ(state(), renamed);
}

TEST_F(RenameVersions, AnUpperCaseExtensionTemplateRenamesTheExtensionFormsToo)
{
    const SelectionRecord own = item(QStringLiteral("IMG_0001.jpg"));
    const auto filesBefore = libraryFiles();
    // The > turns the old extension into upper case, so the image becomes Trip.JPG.
    ASSERT_TRUE(Commander::instance()->push(renaming({own}, QStringLiteral("Trip[>oext]"))));
    const auto after = libraryFiles();
    EXPECT_EQ(after.value(QStringLiteral("in/Trip.JPG")), filesBefore.value(QStringLiteral("in/IMG_0001.jpg")));
    // This sidecar form carries the image's extension inside its name, so it follows the change to
    // upper case. The .xmp and .thm forms replace that extension and keep their own spelling.
    EXPECT_EQ(after.value(QStringLiteral("in/Trip.JPG.dor")), filesBefore.value(QStringLiteral("in/IMG_0001.jpg.dor")));
    EXPECT_EQ(after.value(QStringLiteral("in/Trip.xmp")), filesBefore.value(QStringLiteral("in/IMG_0001.xmp")));
    EXPECT_EQ(after.value(QStringLiteral("in/Trip.thm")), filesBefore.value(QStringLiteral("in/IMG_0001.thm")));
    // An equal count shows that no file was left behind under its old name and none was doubled.
    EXPECT_EQ(after.size(), filesBefore.size());
    EXPECT_EQ(masterFile(own), QStringLiteral("Trip.JPG"));
}

TEST_F(RenameVersions, AnOrphanSidecarAtTheDestinationMovesTheSetToTheNextStem)
{
    const SelectionRecord own = item(QStringLiteral("IMG_0001.jpg"));
    // Only the sidecar name is taken; Trip.jpg itself is free. Looking at the image name alone
    // would miss the clash and pair the image with a sidecar that belongs to something else.
    ASSERT_TRUE(importfixture::writeSidecar(library + QStringLiteral("/in/Trip.xmp"), 1, {"orphan"}));
    const auto filesBefore = libraryFiles();
    ASSERT_TRUE(Commander::instance()->push(renaming({own}, QStringLiteral("Trip[oext]"))));
    // The whole set moves on to Trip_1, not just the file that clashes, so image and sidecars
    // still share a stem. The orphan does not start with IMG_0001 and so keeps its name in the
    // expected map.
    auto expected = renamedAs(filesBefore, QStringLiteral("IMG_0001"), QStringLiteral("Trip_1"));
    EXPECT_EQ(libraryFiles(), expected);
    EXPECT_EQ(libraryFiles().value(QStringLiteral("in/Trip.xmp")), filesBefore.value(QStringLiteral("in/Trip.xmp")))
        << "the orphan is untouched";
    EXPECT_EQ(masterFile(own), QStringLiteral("Trip_1.jpg"));
}

// The first run writes the catalogue set by set; when a later set fails, the stack drops the
// command, so the sets already written and every moved file go back to the old names.
TEST_F(RenameVersions, AFailedFirstRunLeavesCatalogueAndFilesAsBefore)
{
    const SelectionRecord a = item(QStringLiteral("IMG_0001.jpg")), b = item(QStringLiteral("IMG_0002.jpg"));
    // The test needs a to be written before b: a then takes Trip.jpg and b takes Trip_1.jpg, the
    // name the trigger below waits for.
    ASSERT_LT(a.id.id, b.id.id);
    const QStringList before = state();
    const auto filesBefore = libraryFiles();
    RenameVersionCommand* cmd = renaming({a, b}, QStringLiteral("Trip[oext]"));
    EXPECT_NE(libraryFiles(), filesBefore) << "the constructor moved the files";
    // Fails the update of the second version only. In SQLite, raise(abort) takes back the failing
    // statement but not the earlier ones, so the first version's new name has to be undone by
    // other means.
    ASSERT_TRUE(exec(QStringLiteral("create trigger injected before update on Version when new.name = 'Trip_1.jpg' "
                                    "begin select raise(abort, 'injected'); end")));
    // The stack does not keep a command whose first run fails, so cmd must not be used after this
    // line.
    EXPECT_FALSE(Commander::instance()->push(cmd));
    ASSERT_TRUE(exec(QStringLiteral("drop trigger injected")));
    EXPECT_EQ(Commander::instance()->count(), 0);
    EXPECT_EQ(state(), before);
    EXPECT_EQ(libraryFiles(), filesBefore);
}

TEST_F(RenameVersions, IgnoreAndAbortLeaveFilesAndRecordsInAgreement)
{
    const SelectionRecord own = item(QStringLiteral("IMG_0001.jpg"));
    const QStringList before = state();
    const auto filesBefore = libraryFiles();
    const QString image = library + QStringLiteral("/in/IMG_0001.jpg");
    // Refuses only moves that start from the image's old path. Sidecars still move, and so does
    // anything going back from the new stem, which lets the command restore what it had already
    // moved.
    RenameVersionCommand::s_renameFile = [&](const QString& from, const QString& to) {
        return from != image && QFile::rename(from, to);
    };
    // Abort: every file of the version goes back, the command carries no change.
    int asked = 0;
    RenameVersionCommand::s_askRenameProblem = [&](const QString&, const QString&) {
        ++asked;
        return int(RenameVersionCommand::Abort);
    };
    RenameVersionCommand* aborted = renaming({own}, QStringLiteral("Trip[oext]"));
    EXPECT_EQ(asked, 1);
    // A command without records can still be pushed and then changes nothing, so the caller needs
    // no special case for an abort.
    EXPECT_TRUE(aborted->records().isEmpty());
    ASSERT_TRUE(Commander::instance()->push(aborted));
    EXPECT_EQ(libraryFiles(), filesBefore);
    EXPECT_EQ(state(), before);
    Commander::instance()->clear();

    // Retry twice, then Ignore: the image keeps its name and so does the master file row.
    asked = 0;
    RenameVersionCommand::s_askRenameProblem = [&](const QString& from, const QString&) {
        EXPECT_EQ(from, image);
        // The first two calls raise asked to 1 and 2 and give Retry; the third makes it 3 and
        // gives Ignore. The move is thus tried three times before the command goes on without the
        // image.
        return int(++asked < 3 ? RenameVersionCommand::Retry : RenameVersionCommand::Ignore);
    };
    ASSERT_TRUE(Commander::instance()->push(renaming({own}, QStringLiteral("Trip[oext]"))));
    EXPECT_EQ(asked, 3);
    EXPECT_TRUE(QFileInfo::exists(image));
    // Ignore passes over only the file that failed: the sidecar takes the new stem while the image
    // keeps its old one.
    EXPECT_TRUE(QFileInfo::exists(library + QStringLiteral("/in/Trip.xmp")));
    EXPECT_EQ(masterFile(own), QStringLiteral("IMG_0001.jpg")) << "the catalogue names a file that exists";
    // From here on the real rename is used, and the image could be moved.
    RenameVersionCommand::s_renameFile = nullptr;
    Commander::instance()->undo();
    EXPECT_EQ(libraryFiles(), filesBefore);
    EXPECT_EQ(state(), before);
    // Redo repeats what the first run really did. The image stays under its old name although
    // nothing blocks it now, so the file and the catalogue row still agree.
    Commander::instance()->redo();
    EXPECT_TRUE(QFileInfo::exists(image));
    EXPECT_TRUE(QFileInfo::exists(library + QStringLiteral("/in/Trip.xmp")));
}

TEST_F(RenameVersions, OtherVersionsChangeOnlyTheirNamesInSequenceOrder)
{
    const SelectionRecord a = derive(QStringLiteral("IMG_0002.jpg"));
    const SelectionRecord b = derive(QStringLiteral("IMG_0003.tif"));
    const SelectionRecord c = derive(QStringLiteral("IMG_0004.tif"));
    const auto filesBefore = libraryFiles();
    // Numbering starts at 5, and the three versions take 5, 6 and 7 in turn. The template has no
    // extension part, so the names have none.
    ASSERT_TRUE(Commander::instance()->push(renaming({a, b, c}, QStringLiteral("Set_[rseq]"), false, 5)));
    EXPECT_EQ(rows("select name from Version where id in (?, ?, ?) order by id",
                   {qlonglong(a.id.id), qlonglong(b.id.id), qlonglong(c.id.id)}),
              (QStringList{"Set_5", "Set_6", "Set_7"}));
    // The shared counter is left at the next free number: 5 plus three versions is 8.
    EXPECT_EQ(globals->rename->m_hash.value(QStringLiteral("rseq")), 8);
    EXPECT_EQ(libraryFiles(), filesBefore) << "no file of a derived version moves";
    Commander::instance()->undo();
    // Besides checking the undo, this shows the form a derived name has by default: the master's
    // stem with _v2 and no extension.
    EXPECT_EQ(one("select name from Version where id = ?", {qlonglong(a.id.id)}).toString(),
              QStringLiteral("IMG_0002_v2"));
}

TEST_F(RenameVersions, ChildModeRenamesTheMasterOnceAndNumbersItsVersions)
{
    const SelectionRecord v2 = derive(QStringLiteral("IMG_0003.tif"));
    const SelectionRecord v3 = derive(QStringLiteral("IMG_0003.tif"));
    const SelectionRecord own = item(QStringLiteral("IMG_0003.tif"));
    // Only the two derived versions are selected; the master is not. Child mode reaches it through
    // them, and must rename it once although both lead to it.
    ASSERT_TRUE(Commander::instance()->push(renaming({v2, v3}, QStringLiteral("Trip[oext]"), true)));
    EXPECT_EQ(masterFile(own), QStringLiteral("Trip.tif"));
    EXPECT_TRUE(QFileInfo::exists(library + QStringLiteral("/in/Trip.tif")));
    // The template's name goes to the master with its extension, while the derived versions get
    // the bare stem with their own number. Ordering by id puts the master first, then the versions
    // as they were made.
    EXPECT_EQ(rows("select name from Version where id in (?, ?, ?) order by id",
                   {qlonglong(own.id.id), qlonglong(v2.id.id), qlonglong(v3.id.id)}),
              (QStringList{"Trip.tif", "Trip_v2", "Trip_v3"}));
}

TEST_F(RenameVersions, NamesThatAreNotOneFileNameNeverLeaveTheFolder)
{
    const SelectionRecord own = item(QStringLiteral("IMG_0002.jpg"));
    const int count = libraryFiles().size();
    // The templates cover the two special directory names, a step up to the parent folder and a
    // separator in the middle. The renames build on each other, since nothing is undone between
    // rounds; own stays usable because the version's id does not change.
    for (const char* tmpl : {"..", ".", "../x[oext]", "a/b[oext]"}) {
        ASSERT_TRUE(Commander::instance()->push(renaming({own}, QString::fromLatin1(tmpl)))) << tmpl;
        const QString name = masterFile(own);
        // Says only what the name may not be, and leaves open which replacement the command picks.
        EXPECT_FALSE(name.contains(QLatin1Char('/')) || name == QLatin1String(".") || name == QLatin1String(".."))
            << tmpl << " gave " << name.toStdString();
        const auto files = libraryFiles();
        EXPECT_EQ(files.size(), count) << tmpl;
        // Exactly one slash, the one after "in", means that no file went into a subfolder or out
        // of the folder.
        for (const QString& f : files.keys())
            EXPECT_TRUE(f.startsWith(QLatin1String("in/")) && f.count(QLatin1Char('/')) == 1) << f.toStdString();
        // The name in the catalogue must be the one the file really got after the template was
        // cleaned up, not the raw template text.
        EXPECT_TRUE(QFileInfo::exists(library + QStringLiteral("/in/") + name)) << name.toStdString();
    }
    try {
        // An empty template gives no name at all, so the command refuses it with code 1 where the
        // odd names above were accepted in changed form.
        renaming({own}, QString());
        ADD_FAILURE() << "no throw";
    } catch (int code) {
        EXPECT_EQ(code, 1);
    }
}

} // namespace

// The preset folder: file names of groups, saving, loading and deleting, and the synchroniser
// that keeps the catalogue and the folder in step (XDG folders of the test's own).
#include "Environment.h"
#include "ILMVAIEngine.h"
#include "PresetFileSystemSynchronizer.h"
#include "PresetManager.h"
#include "PresetStorage.h"
#include "PresetTestHelpers.h"
#include "Quiet.h"
#include "../../rawlib/testsupport/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include <cstring>

using namespace presettest;

namespace {

// The name goes in under "en", the language the tests ask for when they read a name back. The uid
// matters only where presets are matched by it, so it defaults to 1.
QSharedPointer<Preset> named(const QString& name, int uid = 1)
{
    QSharedPointer<Preset> p(new Preset);
    p->setName(name, QStringLiteral("en"));
    p->uid = uid;
    return p;
}

// Builds a group whose presets get uids 1, 2, 3... in list order. The caller owns the returned
// pointer; most tests put it straight into a unique_ptr.
PresetGroup* group(const QString& name, QStringList presets = {QStringLiteral("P")})
{
    auto* g = new PresetGroup(name);
    int uid = 1;
    for (const QString& p : presets)
        g->appendPreset(named(p, uid++));
    return g;
}

// The names come back sorted, so tests can compare whole lists. A space sorts before a dot, which
// is why "Beta 2.preset" stands ahead of "Beta.preset" in the expected lists.
QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// Gives each test an empty preset folder. The tests append file names directly to `folder`, so it
// has to end with a separator.
class FolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = Environment::presetsLocation();
        // Wipes whatever an earlier test left, subfolders included. The location must therefore
        // already point at the test's own place when this runs.
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
    }
    QString folder;
};

}  // namespace

TEST(FileNames, Sanitizer)
{
    // Forbidden characters are dropped, not replaced: "a/b" gives "ab". "A / B" keeps two spaces
    // while "  x \t  y " shrinks to "x y", so white space is collapsed before the characters are
    // taken out and not again afterwards. A name made of forbidden characters alone gives an empty
    // string.
    const struct {
        const char* name;
        const char* file;
    } cases[] = {
        {"Sky: Blue?", "Sky Blue"},  {"a/b", "ab"},          {"A / B", "A  B"},   {"  x \t  y ", "x y"},
        {"'!*,?|<>\\/:;^", ""},      {"\u00a1Hola\u00bf", "Hola"}, {"Plain", "Plain"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PresetFileNameSanitizer::sanitizeFileName(QString::fromUtf8(c.name)), QString::fromUtf8(c.file))
            << c.name;
}

TEST_F(FolderTest, SavesWritableGroupsOnly)
{
    std::unique_ptr<PresetGroup> mine(group(QStringLiteral("Sky: Blue?")));
    std::unique_ptr<PresetGroup> builtIn(group(QStringLiteral("Built In")));
    // A read-only group is skipped without making the save fail: save() still returns true, and
    // only the other group gets a file.
    builtIn->setReadOnly(true);
    // Sets the flag on a preset inside a writable group, to show that the saver writes false for
    // it whatever the preset holds.
    mine->preset(0)->readOnly4 = true;
    EXPECT_TRUE(PresetDirectorySaver({mine.get(), builtIn.get()}).save());
    EXPECT_EQ(filesIn(folder), QStringList{"Sky Blue.preset"});
    const QByteArray text = readAll(folder + "Sky Blue.preset");
    EXPECT_TRUE(text.contains("<readonly4>false</readonly4><LVVersion>4"));  // written as writable
    // Having no groups to save counts as success.
    EXPECT_TRUE(PresetDirectorySaver({}).save(folder));
}

TEST_F(FolderTest, ClashingNamesKeepBothGroups)
{
    // Both names sanitize to "Sky Blue", so the first group in the list takes the plain file name
    // and the second gets the number 2.
    std::unique_ptr<PresetGroup> a(group(QStringLiteral("Sky: Blue?"), {"first"}));
    std::unique_ptr<PresetGroup> b(group(QStringLiteral("Sky Blue"), {"second"}));
    ASSERT_TRUE(PresetDirectorySaver({a.get(), b.get()}).save());
    EXPECT_EQ(filesIn(folder), (QStringList{"Sky Blue 2.preset", "Sky Blue.preset"}));
    // By now each group has a stored file of its own. The save must reuse those rather than see
    // its own earlier files as clashes and number upwards.
    ASSERT_TRUE(PresetDirectorySaver({a.get(), b.get()}).save());  // stable on the next save
    EXPECT_EQ(filesIn(folder).size(), 2);

    // Counting files would not show that both groups survived, so the folder is read back and each
    // group's own preset is looked up.
    PresetDirectoryLoader loader;
    loader.load();
    const auto groups = loader.groups();
    ASSERT_EQ(groups.size(), 2);
    EXPECT_TRUE(loader.preset(QStringLiteral("first")));
    EXPECT_TRUE(loader.preset(QStringLiteral("second")));
    // The loader leaves its groups to the caller, so they are deleted here.
    qDeleteAll(groups);
}

// A "%1" in a group's name is text: its numbered file name keeps it.
TEST_F(FolderTest, ClashingNamesHoldingPlaceholderLikeTextKeepIt)
{
    // The three names all sanitize to "Sky %1", which forces the numbers 2 and 3. Building the
    // name with chained arg() calls would go wrong here: "%1 %2" filled with "Sky %1" becomes "Sky
    // %1 %2", and the next arg(2) would replace the wrong marker and give "Sky 2 %2".
    std::unique_ptr<PresetGroup> a(group(QStringLiteral("Sky %1"), {"first"}));
    std::unique_ptr<PresetGroup> b(group(QStringLiteral("Sky: %1"), {"second"}));
    std::unique_ptr<PresetGroup> c(group(QStringLiteral("Sky? %1"), {"third"}));
    ASSERT_TRUE(PresetDirectorySaver({a.get(), b.get(), c.get()}).save());
    EXPECT_EQ(filesIn(folder), (QStringList{"Sky %1 2.preset", "Sky %1 3.preset", "Sky %1.preset"}));
    PresetDirectoryLoader loader;
    loader.load();
    const auto groups = loader.groups();
    EXPECT_EQ(groups.size(), 3);
    EXPECT_TRUE(loader.preset(QStringLiteral("third")));
    qDeleteAll(groups);
}

TEST_F(FolderTest, ARenamedGroupReplacesItsFile)
{
    std::unique_ptr<PresetGroup> g(group(QStringLiteral("Old Name")));
    ASSERT_TRUE(PresetDirectorySaver({g.get()}).save());
    // Reading the group back gives an object that knows its file from the load, not from an
    // earlier save.
    PresetDirectoryLoader loader;
    loader.load();
    ASSERT_EQ(loader.groups().size(), 1);
    // Takes over ownership of the loaded group, so the loader's list is not deleted as well.
    std::unique_ptr<PresetGroup> loaded(loader.groups()[0]);
    // The name set under "user" is the one the file name follows, although the group still has its
    // "en" name.
    loaded->setName(QStringLiteral("New Name"), QStringLiteral("user"));
    ASSERT_TRUE(PresetDirectorySaver({loaded.get()}).save());
    // The save writes the new file and then removes the one the group was stored in; otherwise the
    // next load would find the group twice.
    EXPECT_EQ(filesIn(folder), QStringList{"New Name.preset"});
    EXPECT_TRUE(PresetGroupDeleter(loaded.get()).deleteGroup());
    EXPECT_TRUE(filesIn(folder).isEmpty());
    // The file is already gone, and deleting nothing is reported as failure.
    EXPECT_FALSE(PresetGroupDeleter(loaded.get()).deleteGroup());
}

// A renamed group whose old file cannot be removed leaves the folder as it was (one group at the
// next load), keeps its old file for the next try, and names both files when neither goes.
TEST_F(FolderTest, ARenamedGroupWhoseOldFileStaysIsNotSavedTwice)
{
    std::unique_ptr<PresetGroup> g(group(QStringLiteral("Old Name")));
    ASSERT_TRUE(PresetDirectorySaver({g.get()}).save());
    const QByteArray before = readAll(folder + "Old Name.preset");
    PresetDirectoryLoader loader;
    loader.load();
    ASSERT_EQ(loader.groups().size(), 1);
    std::unique_ptr<PresetGroup> loaded(loader.groups()[0]);
    loaded->setName(QStringLiteral("New Name"), QStringLiteral("user"));
    // One way for removal to fail: `remove` stands in for the saver's file removal, `files` is
    // what the folder must hold afterwards, and `bothNamed` says whether the saver has to report
    // two leftover files.
    struct Case {
        const char* what;
        bool (*remove)(const QString&);
        QStringList files;
        bool bothNamed;
    };
    // In the first case the new file can still be removed, so the saver takes it back and only the
    // old one is left. In the second neither can go, so both stay and the saver has to name them.
    // The order matters little, since each round clears the new file at its end.
    const Case cases[] = {
        {"the old file cannot be removed", [](const QString& path) {
             return path.endsWith(QLatin1String("Old Name.preset")) ? false : QFile::remove(path);
         }, {"Old Name.preset"}, false},
        {"no file can be removed", [](const QString&) { return false; }, {"New Name.preset", "Old Name.preset"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The removal function is static and so shared by all savers. It is put back right after
        // the save, before any check, so that later saves remove files normally.
        PresetDirectorySaver::s_remove = c.remove;
        // A named object rather than a temporary, because bothKept() is asked after the save.
        PresetDirectorySaver saver({loaded.get()});
        const bool saved = saver.save();
        PresetDirectorySaver::s_remove = [](const QString& path) { return QFile::remove(path); };
        EXPECT_FALSE(saved);
        EXPECT_EQ(filesIn(folder), c.files);
        EXPECT_EQ(readAll(folder + "Old Name.preset"), before);
        // The group must go on pointing at its old file. If it took the new path, the next save
        // would no longer know there was an old file to remove.
        EXPECT_EQ(QFileInfo(loaded->storedFile()).fileName(), QStringLiteral("Old Name.preset"));
        // The order is part of the check: the old file first, then the new one.
        const QStringList both = {folder + "Old Name.preset", folder + "New Name.preset"};
        EXPECT_EQ(saver.bothKept(), c.bothNamed ? both : QStringList());
        // Reloading makes sense only when one file is left; with both in the folder the group
        // would be read twice.
        if (!c.bothNamed) {
            PresetDirectoryLoader again;
            again.load();
            EXPECT_EQ(again.groups().size(), 1) << "the group comes back once";
            qDeleteAll(again.groups());
        }
        // Clears what the second case leaves, so the final save starts from the old file alone. In
        // the first case there is nothing to remove and the result is ignored.
        QFile::remove(folder + "New Name.preset");
    }
    ASSERT_TRUE(PresetDirectorySaver({loaded.get()}).save()) << "the next save tries again";
    EXPECT_EQ(filesIn(folder), QStringList{"New Name.preset"});
}

TEST_F(FolderTest, AForeignFileOfTheSameNameIsNotOverwritten)
{
    // The group has no stored file yet, so a file already bearing its name is not its own. The
    // saver has to move on to "Notes 2.preset", even though the content is no preset file.
    ASSERT_TRUE(writeAll(folder + "Notes.preset", "not a preset file"));
    std::unique_ptr<PresetGroup> g(group(QStringLiteral("Notes")));
    ASSERT_TRUE(PresetDirectorySaver({g.get()}).save());
    EXPECT_EQ(readAll(folder + "Notes.preset"), QByteArray("not a preset file"));
    EXPECT_TRUE(QFile::exists(folder + "Notes 2.preset"));
}

// A user's file of the same name survives the deletion of a group that owns no file there.
TEST_F(FolderTest, DeleterLeavesFilesItsGroupDoesNotOwn)
{
    // Each case gives one reason to refuse, while the folder holds a file that matches the group's
    // name. The first two are read-only; the third is writable, so only its stored path outside
    // the folder can stop the deletion.
    struct Case {
        const char* what;
        bool readOnly;
        QString stored;
    };
    const Case cases[] = {
        {"read-only, like the favourites", true, QString()},
        {"built in", true, QStringLiteral(":/presets/lifestyle.preset")},
        {"stored elsewhere", false, QDir::tempPath() + QStringLiteral("/Mine.preset")},
    };
    for (const Case& c : cases) {
        // Written anew for each case, so a wrong deletion in one round cannot affect the next.
        ASSERT_TRUE(writeAll(folder + "Mine.preset", "a user's group"));
        std::unique_ptr<PresetGroup> g(group(QStringLiteral("Mine")));
        g->setReadOnly(c.readOnly);
        g->setStoredFile(c.stored);
        EXPECT_FALSE(PresetGroupDeleter(g.get()).deleteGroup()) << c.what;
        EXPECT_EQ(readAll(folder + "Mine.preset"), QByteArray("a user's group")) << c.what;
    }
}

TEST_F(FolderTest, DeleterWithoutAStoredFileUsesTheName)
{
    // With a writable group and no stored file, the deleter falls back on the sanitized name:
    // "a/b" leads to "ab.preset".
    std::unique_ptr<PresetGroup> g(group(QStringLiteral("a/b")));
    ASSERT_TRUE(writeAll(folder + "ab.preset", "x"));
    // chopped(1) takes off the trailing separator, so the deleter has to join folder and file name
    // itself.
    EXPECT_TRUE(PresetGroupDeleter(g.get()).deleteGroup(folder.chopped(1)));
    EXPECT_FALSE(QFile::exists(folder + "ab.preset"));
}

// Saving into another folder writes a copy there: the group keeps its file, and the next ordinary
// save neither moves it nor deletes the copy.
// Two groups read from one file: the save gives the second a file of its own and leaves the
// first its file, which it has just written again, rather than deleting it as the second's old one.
TEST_F(FolderTest, GroupsReadFromOneFileEachKeepAFile)
{
    std::unique_ptr<PresetGroup> pair(group(QStringLiteral("Pair"), {"first"}));
    std::unique_ptr<PresetGroup> other(group(QStringLiteral("Other"), {"second"}));
    // PresetDirectorySaver gives each group a file of its own, so PresetFile is used directly to
    // put two groups into one. It gets plain pointers; the unique_ptrs above keep ownership.
    PresetFile both;
    both.setGroups({pair.get(), other.get()});
    ASSERT_TRUE(both.save(folder + "Pair.preset", true));
    PresetDirectoryLoader loader;
    loader.load();
    const QList<PresetGroup*> read = loader.groups();
    ASSERT_EQ(read.size(), 2);
    // Both groups name "Pair.preset" as their stored file. "Pair" is written there first; "Other"
    // then gets its own file, and its old path must not be removed because it now belongs to
    // "Pair".
    ASSERT_TRUE(PresetDirectorySaver(read).save());
    EXPECT_EQ(filesIn(folder), (QStringList{"Other.preset", "Pair.preset"}));
    EXPECT_TRUE(readAll(folder + "Pair.preset").contains("first"));
    EXPECT_FALSE(readAll(folder + "Pair.preset").contains("second"));
    EXPECT_TRUE(readAll(folder + "Other.preset").contains("second"));
    qDeleteAll(read);
}

TEST_F(FolderTest, SavingIntoAnotherFolderWritesACopy)
{
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    std::unique_ptr<PresetGroup> g(group(QStringLiteral("Trip"), {"first"}));
    ASSERT_TRUE(PresetDirectorySaver({g.get()}).save());
    const QString own = folder + "Trip.preset";
    ASSERT_TRUE(QFile::exists(own));

    // The preset is added between the two saves, so its name in a file tells which save wrote that
    // file.
    g->appendPreset(named(QStringLiteral("second"), 2));
    ASSERT_TRUE(PresetDirectorySaver({g.get()}).save(other.path()));
    const QString copy = other.filePath("Trip.preset");
    EXPECT_TRUE(readAll(copy).contains("second"));
    EXPECT_FALSE(readAll(own).contains("second"));  // the group's own file is not the copy
    EXPECT_EQ(filesIn(folder), QStringList{"Trip.preset"});
    // Had the stored file moved to the copy, the next ordinary save would treat the copy as the
    // old file and remove it. Absolute paths are compared so that the spelling of the path does
    // not matter.
    EXPECT_EQ(QFileInfo(g->storedFile()).absoluteFilePath(), QFileInfo(own).absoluteFilePath());

    ASSERT_TRUE(PresetDirectorySaver({g.get()}).save());
    EXPECT_TRUE(readAll(own).contains("second"));
    EXPECT_TRUE(readAll(copy).contains("second"));
    EXPECT_EQ(filesIn(folder), QStringList{"Trip.preset"});
    EXPECT_EQ(filesIn(other.path()), QStringList{"Trip.preset"});
}

namespace {

// Adds a built-in file outside the preset folder, a catalogue and a synchroniser. Tests first
// write the files they need, then call start(), because the first load happens inside it.
class SynchronizerTest : public FolderTest {
protected:
    void SetUp() override
    {
        FolderTest::SetUp();
        ASSERT_TRUE(builtInDir.isValid());
        builtIn = builtInDir.filePath("builtin.preset");
        // The name starts with Z so that its place at the head of the catalogue can only come from
        // being built in, not from sorting.
        writeAll(builtIn, "<?xml version=\"1.0\"?><profiles><group><names><name lang=\"en\">Zulu Built</name>"
                          "</names><profile><names><name lang=\"en\">Fixed</name></names><uid>1</uid></profile>"
                          "<readonly4>true</readonly4></group></profiles>");
    }
    // Writes through PresetFile, so a test can choose a file name that differs from the group's
    // name. It returns void because ASSERT_TRUE needs that.
    void writeUserGroup(const QString& file, const QString& name, const QString& preset)
    {
        std::unique_ptr<PresetGroup> g(group(name, {preset}));
        PresetFile f;
        f.setGroups({g.get()});
        ASSERT_TRUE(f.save(folder + file, true));
    }
    // The built-in files and the catalogue must be set before watch(), which loads at once: the
    // tests read the groups straight after it without running the event loop.
    void start()
    {
        sync.setBuiltInPresetFiles({builtIn});
        sync.setSynchronizedPresetManager(&manager);
        sync.watch();
    }
    QStringList groupNames() const
    {
        QStringList names;
        for (PresetGroup* g : manager.groups())
            names << g->name();
        return names;
    }

    // Members are destroyed in reverse order, so the synchroniser goes before the manager it was
    // given a pointer to, and the folder of the built-in file goes last. Keep `sync` below
    // `manager`.
    QTemporaryDir builtInDir;
    QString builtIn;
    PresetManager manager;
    PresetFileSystemSynchronizer sync;
};

}  // namespace

TEST_F(SynchronizerTest, BuiltInGroupsComeFirstThenUserGroupsByName)
{
    // The file names run in a different order from the group names, so the result cannot come from
    // the folder listing. "alpha" ends up last because capitals sort before small letters.
    writeUserGroup("1.preset", "alpha", "a");
    writeUserGroup("2.preset", "Gamma", "g");
    writeUserGroup("3.preset", "Beta", "b");
    start();
    EXPECT_EQ(groupNames(), (QStringList{"Zulu Built", "Beta", "Gamma", "alpha"}));
    EXPECT_TRUE(manager.groups()[0]->isReadOnly());
    EXPECT_TRUE(manager.groups()[0]->builtIn);
    EXPECT_FALSE(manager.groups()[1]->isReadOnly());
    // loading wrote nothing back
    EXPECT_EQ(filesIn(folder), (QStringList{"1.preset", "2.preset", "3.preset"}));
}

TEST_F(SynchronizerTest, EditsRewriteUserGroupsOnly)
{
    writeUserGroup("Beta.preset", "Beta", "b");
    start();
    ASSERT_EQ(manager.groups().size(), 2);
    // Setting the value alone tells nobody. The changed() signal makes the synchroniser save, and
    // it does so at once, since the file is read on the next line.
    manager.groups()[1]->preset(0)->params(0)->strength = 77;
    emit manager.groups()[1]->preset(0)->changed();
    EXPECT_TRUE(readAll(folder + "Beta.preset").contains("<strength>77</strength>"));
    // The same signal from the built-in group must neither create a file in the folder nor touch
    // the built-in one.
    emit manager.groups()[0]->preset(0)->changed();
    EXPECT_EQ(filesIn(folder), QStringList{"Beta.preset"});
    EXPECT_FALSE(readAll(builtIn).contains("<correction>"));  // the built-in file is never written
}

TEST_F(SynchronizerTest, ClashingAndRenamedGroupsThroughTheCatalogue)
{
    writeUserGroup("Beta.preset", "Beta", "b");
    start();
    // Adding to the catalogue is enough to save the group. "Beta.preset" belongs to the loaded
    // group, so the new one becomes "Beta 2.preset".
    manager.sortedAddGroup(group(QStringLiteral("Beta"), {"another"}));
    EXPECT_EQ(filesIn(folder), (QStringList{"Beta 2.preset", "Beta.preset"}));
    // Index 0 is the built-in group. Of the two named "Beta", this is the one stored in
    // "Beta.preset", as that is the file "Delta.preset" replaces.
    PresetGroup* renamed = manager.groups()[1];
    renamed->setName(QStringLiteral("Delta"), QStringLiteral("user"));
    emit renamed->preset(0)->changed();
    EXPECT_EQ(filesIn(folder), (QStringList{"Beta 2.preset", "Delta.preset"}));
    quiet::fireSingleShots();  // the mute is over
    // a reload from the folder gives the same three groups
    PresetDirectoryLoader loader;
    loader.load();
    EXPECT_EQ(loader.groups().size(), 2);
    qDeleteAll(loader.groups());
}

// A group whose file cannot be written (the disk is full): the change is said where it was made,
// and the file keeps what it held. The save runs in a child whose files cannot grow.
TEST_F(SynchronizerTest, AGroupThatCannotBeSavedIsSaidAndItsFileStays)
{
    writeUserGroup("Beta.preset", "Beta", "b");
    const auto before = readAll(folder + "Beta.preset");
    start();
    ASSERT_EQ(manager.groups().size(), 2);
    QSignalSpy said(&manager, &PresetManager::storeFailed);
    // The limit of 0 lets no file grow, so the save has to fail. The verdict comes back as the
    // lambda's return value: Failed means that storeFailed was emitted.
    const auto save = testsupport::saveUnderFileSizeLimit(0, [&] {
        manager.groups()[1]->preset(0)->params(0)->strength = 77;
        emit manager.groups()[1]->preset(0)->changed();
        return said.size() == 0;  // the child answers "saved" when nothing was said
    });
    EXPECT_EQ(save, testsupport::LimitedSave::Failed);
    EXPECT_EQ(readAll(folder + "Beta.preset"), before);
    EXPECT_EQ(filesIn(folder), QStringList{"Beta.preset"});  // no temporary left behind
}

TEST_F(SynchronizerTest, OutsideEditsReloadOwnSavesDoNot)
{
    writeUserGroup("Beta.preset", "Beta", "b");
    start();
    quiet::fireSingleShots();  // the start's mute is over: the folder and its files are watched
    // Attached after the first load, so the count starts at zero and shows reloads only.
    QSignalSpy loaded(&sync, &PresetFileSystemSynchronizer::presetsLoaded);
    emit manager.groups()[1]->preset(0)->changed();  // our own save
    quiet::fireSingleShots();  // its change is delivered, then its mute is over
    EXPECT_EQ(loaded.count(), 0);

    writeUserGroup("Epsilon.preset", "Epsilon", "e");  // an editor saves a file
    quiet::drain();  // the change it made is queued already
    // One outside change gives exactly one reload.
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_TRUE(groupNames().contains("Epsilon"));
}

TEST_F(SynchronizerTest, ChangesWhileTheLoadIsAnnouncedWriteNothing)
{
    writeUserGroup("Beta.preset", "Beta", "b");
    const QByteArray before = readAll(folder + "Beta.preset");
    sync.setBuiltInPresetFiles({builtIn});
    sync.setSynchronizedPresetManager(&manager);
    // Connected before watch(), because presetsLoaded is emitted during that call. The last group
    // is "Beta", as the built-in one comes first.
    QObject::connect(&sync, &PresetFileSystemSynchronizer::presetsLoaded, &manager, [](QList<PresetGroup*> groups) {
        groups.last()->preset(0)->params(0)->strength = 12;
        emit groups.last()->preset(0)->changed();
    });
    sync.watch();
    // Proves that the slot ran and its edit stayed in memory. Without this, an unchanged file
    // would also fit a signal that never came.
    EXPECT_EQ(manager.groups().last()->preset(0)->params(0)->strength, 12);
    EXPECT_EQ(readAll(folder + "Beta.preset"), before);
}

TEST_F(SynchronizerTest, RemovingAGroupDeletesItsFile)
{
    // The file name differs from the group's name, so the removal has to go by the stored file.
    writeUserGroup("Kappa file.preset", "Kappa", "k");
    start();
    manager.removeGroup(manager.findGroup(QStringLiteral("Kappa")));
    EXPECT_TRUE(filesIn(folder).isEmpty());
    EXPECT_EQ(groupNames(), QStringList{"Zulu Built"});
}

namespace {

// A scene classifier of the tests: one category group of two presets.
class TestClassifier : public ILMVAIEngine {
public:
    // Answers in two steps: with a null buffer it only reports the size needed, and with a buffer
    // it copies the XML. The uids 3 and 5 serve as category numbers. The empty `other` element
    // ahead of the group checks that the reader passes over elements it does not want.
    bool GetCategoryPresets(int* size, char* buffer) override
    {
        const QByteArray xml =
            "<?xml version=\"1.0\"?><profiles><other/><group uuid=\"scenes-1\"><names><name lang=\"en\">Scenes"
            "</name></names><profile><names><name lang=\"en\">Sky</name></names><uid>3</uid></profile>"
            "<profile><names><name lang=\"en\">Food</name></names><uid>5</uid></profile></group></profiles>";
        if (!buffer) {
            *size = xml.size() + 1;
            return true;
        }
        std::memcpy(buffer, xml.constData(), size_t(xml.size()));
        return true;
    }
};

}  // namespace

TEST_F(SynchronizerTest, CategoryGroupFromAClassifier)
{
    TestClassifier classifier;
    // Has to be set before start(), as the load asks the engine for the category presets. It is a
    // pointer to a local object, and is cleared once loading is done because the rest works on
    // loaded groups.
    Environment::setAiEngine(&classifier);
    // an older copy of the category group with a preset of the user's
    ASSERT_TRUE(writeAll(folder + "Scenes.preset",
                         "<?xml version=\"1.0\"?><profiles><group uuid=\"scenes-0\"><names><name lang=\"en\">Scenes"
                         "</name></names><profile><names><name lang=\"en\">Sky</name></names><uid>3</uid>"
                         "<pristine>true</pristine></profile><profile><names><name lang=\"en\">Mine</name></names>"
                         "<uid>9</uid></profile></group></profiles>"));
    // Occupies the first name the older group could move to, so that one must become "Scenes Copy
    // 2".
    writeUserGroup("Scenes Copy.preset", "Scenes Copy", "taken");
    start();
    Environment::setAiEngine(nullptr);

    PresetGroup* category = manager.categoryPresetGroup();
    ASSERT_NE(category, nullptr);
    EXPECT_EQ(manager.groups()[0], category);
    EXPECT_TRUE(category->isCategoryGroup());
    EXPECT_FALSE(category->isErasable());
    EXPECT_FALSE(category->isAppendable());
    EXPECT_FALSE(category->isReadOnly());
    EXPECT_TRUE(category->isSavedAsReadOnly());
    EXPECT_TRUE(category->preset(0)->pristine);
    // "Food" is not in the older stored copy, so its presence shows that the group was filled from
    // the classifier.
    EXPECT_TRUE(category->preset(1)->isRevertable());
    EXPECT_EQ(manager.presetForCategory(5)->name(QStringLiteral("en")), "Food");
    EXPECT_EQ(sync.movedCategoryGroup(), "Scenes Copy 2");
    PresetGroup* moved = nullptr;  // renamed under "user"; its "en" name stays
    for (PresetGroup* g : manager.groups())
        if (g->names().value(QStringLiteral("user")) == QLatin1String("Scenes Copy 2"))
            moved = g;
    ASSERT_NE(moved, nullptr);
    // Only "Mine" moves. "Sky" has uid 3, which the classifier supplies itself, so it is not kept
    // a second time.
    EXPECT_EQ(moved->count(), 1);
    EXPECT_EQ(moved->preset(0)->name(QStringLiteral("en")), "Mine");
    // Without a uuid the moved group counts as the user's own and no longer as one made by a
    // classifier.
    EXPECT_TRUE(moved->uuid().isEmpty());
}

// A stored category group that still holds exactly the classifier's presets is used as it is (the
// user's state of its presets kept, nothing written).
TEST_F(SynchronizerTest, AMatchingCategoryGroupIsReusedAsItIs)
{
    TestClassifier classifier;
    Environment::setAiEngine(&classifier);
    // Same uuid and same presets as the classifier's, but without the pristine mark. A fresh copy
    // would have it, so the mark tells reuse from replacement.
    const QByteArray stored =
        "<?xml version=\"1.0\"?><profiles><group uuid=\"scenes-1\"><names><name lang=\"en\">Scenes"
        "</name></names><profile><names><name lang=\"en\">Sky</name></names><uid>3</uid></profile>"
        "<profile><names><name lang=\"en\">Food</name></names><uid>5</uid></profile></group></profiles>";
    ASSERT_TRUE(writeAll(folder + "Scenes.preset", stored));
    start();
    PresetGroup* category = manager.categoryPresetGroup();
    ASSERT_NE(category, nullptr);
    EXPECT_FALSE(category->preset(0)->pristine) << "the stored group was replaced by a fresh copy";
    EXPECT_TRUE(sync.movedCategoryGroup().isEmpty());
    EXPECT_EQ(readAll(folder + "Scenes.preset"), stored);
    EXPECT_EQ(filesIn(folder), QStringList{"Scenes.preset"});
    Environment::setAiEngine(nullptr);
}

// A preset of a classifier-made group that shares a name with a category preset is renamed " Copy",
// " Copy 2" when that is taken; a preset of a user's own group keeps its name.
TEST_F(SynchronizerTest, PresetsClashingWithTheCategoryGroupAreRenamed)
{
    TestClassifier classifier;
    Environment::setAiEngine(&classifier);
    // A group another classifier set-up made (it has a uuid), and a user's group, both with a "Food".
    ASSERT_TRUE(writeAll(folder + "Trips.preset",
                         "<?xml version=\"1.0\"?><profiles><group uuid=\"trips-1\"><names><name lang=\"en\">Trips"
                         "</name></names><profile><names><name lang=\"en\">Food</name></names><uid>11</uid>"
                         "</profile><profile><names><name lang=\"en\">Food Copy</name></names><uid>12</uid>"
                         "</profile></group></profiles>"));
    // "Sky" also clashes with a category preset, but this group has no uuid, and that is what
    // spares it from renaming.
    writeUserGroup("Mine.preset", "Mine", "Sky");
    start();
    Environment::setAiEngine(nullptr);
    ASSERT_NE(manager.categoryPresetGroup(), nullptr);
    PresetGroup* trips = manager.findGroup(QStringLiteral("Trips"));
    ASSERT_NE(trips, nullptr);
    ASSERT_EQ(trips->count(), 2);
    // "Food" would become "Food Copy", but the group's second preset already has that name, so the
    // number 2 is added.
    EXPECT_EQ(trips->preset(0)->name(), "Food Copy 2");
    EXPECT_EQ(trips->preset(1)->name(), "Food Copy");
    EXPECT_TRUE(readAll(folder + "Trips.preset").contains("Food Copy 2")) << "the renamed group is saved";
    PresetGroup* mine = manager.findGroup(QStringLiteral("Mine"));
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->preset(0)->name(), "Sky") << "a user's own group keeps its names";
}

TEST_F(SynchronizerTest, NoClassifierNoCategoryGroup)
{
    start();
    EXPECT_EQ(manager.categoryPresetGroup(), nullptr);
    EXPECT_TRUE(sync.movedCategoryGroup().isEmpty());
    // With no category group the lookup falls back on the first preset of the catalogue instead of
    // returning nothing, even for a number the test classifier would know.
    EXPECT_EQ(manager.presetForCategory(3), manager.theVeryFirstPreset());
}

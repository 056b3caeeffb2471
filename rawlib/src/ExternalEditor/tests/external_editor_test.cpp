// Outside editors over desktop entries of stand-in programs in the sandbox's XDG folders: the
// stored state and its limits, the "identifier" migration, set() and its signals, list upkeep,
// and launches whose every path reaches the program as one argument. The HDR program: its
// argument lists, a missing program, and its running marker locked by a child process.
// The desktop-entry reader is compiled in here with Qt's precondition checks on, as a debug build
// has them: a read past the end of an Exec value aborts instead of answering what lies there.
#define QT_FORCE_ASSERTS
#include "../../../testsupport/StandInProgram.h"
#include "../ExternalEditorApp.cpp"

#include "../../../testsupport/ChildGuard.h"
#include "ExternalEditor/ExternalEditorSettings.h"
#include "Globals/Globals.h"
#include "ExternalEditor/HdrEditor.h"
#include "Utilities/Product.h"

#include "../../Catalogue/tests/CatalogueFixture.h"
#include "../../Globals/tests/XdgSandbox.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QThread>

#include <sys/wait.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ExternalEditor;
// The editors' settings, not the image settings the catalogue fixture brings in.
using EditorSettings = ExternalEditor::Settings;

namespace {
// A program that records its arguments, NUL-separated, in "<program>.args".
QString standIn(const QString& path)
{
    // Creates the folder too, so tests can place programs in folders that do not exist yet.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    // The record is written under a temporary name and then renamed, so a reader that sees
    // "<program>.args" sees it complete. NUL ends each argument because it cannot occur inside
    // one, unlike blanks, quotes or newlines.
    f.write("#!/bin/sh\n" + lmvtest::standInSaysItsId() + "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$0.args.tmp\" && mv \"$0.args.tmp\" "
            "\"$0.args\"\n");
    // Closing writes out the buffered script and ends write access, without which the system may
    // refuse to execute the file.
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// The arguments a stand-in recorded once it has (or has ended without); null when it never ran.
// With `started` false the stand-in must not have been started: what it recorded once no process
// runs it (a start returns only once the program runs).
QStringList recorded(const QString& program, bool started = true)
{
    const QString record = program + QStringLiteral(".args");
    if (started)
        lmvtest::waitForStandIn(program, record);
    else
        lmvtest::waitUntilStandInsEnded(program);
    // No record file means the program never ran, which callers see as an empty list.
    QFile f(record);
    if (!f.open(QIODevice::ReadOnly))
        return QStringList();
    QStringList args;
    for (const QByteArray& a : f.readAll().split('\0'))
        args << QString::fromUtf8(a);
    // Each argument ends in NUL, so splitting "a\0b\0" gives "a", "b" and an empty piece; the last
    // one is not an argument.
    args.removeLast();
    return args;
}

// Writes an entry with two groups. The Exec line of the action group is a decoy: a lookup that
// took the last Exec line of the file would answer /bin/false.
void desktopEntry(const QString& id, const QString& exec)
{
    const QString dir = sandboxPath("data/applications");
    QDir().mkpath(dir);
    QFile f(dir + QLatin1Char('/') + id);
    // A failed assertion leaves only this helper; the calling test goes on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("[Desktop Entry]\nType=Application\nName=Stand-in\n");
    f.write(("Exec=" + exec + "\n").toUtf8());
    f.write("[Desktop Action New]\nExec=/bin/false\n");
}

// Counts the emissions of one signal.
struct Spy
{
    template <class Signal> Spy(EditorSettings* s, Signal signal)
    {
        // The lambda holds a pointer to this object and the connection has no context object, so a
        // Spy must not be copied and must not be gone while the settings can still emit. The tests
        // declare it after the settings it watches.
        QObject::connect(s, signal, [this] { ++n; });
    }
    int count() const { return n; }
    int n = 0;
};

class ExternalEditors : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An ini file in the temporary folder keeps the tests away from the settings of the user
        // who runs them.
        store.reset(new QSettings(dir.path() + QStringLiteral("/store.ini"), QSettings::IniFormat));
        bin = dir.path() + QStringLiteral("/bin");
        gimp = standIn(bin + QStringLiteral("/gimp-standin"));
        // The blank in the name is deliberate: unquoted, the program would be cut to "krita".
        krita = standIn(bin + QStringLiteral("/krita standin"));
        pinta = standIn(bin + QStringLiteral("/pinta-standin"));
        qputenv("PATH", (bin + QStringLiteral(":/usr/bin:/bin")).toUtf8());
        desktopEntry(QStringLiteral("gimp.desktop"), gimp + QStringLiteral(" %U"));
        desktopEntry(QStringLiteral("org.kde.krita.desktop"), QLatin1Char('"') + krita + QStringLiteral("\" %F"));
        desktopEntry(QStringLiteral("pinta.desktop"), QStringLiteral("pinta-standin %F"));
    }
    // Entries are shared through the sandbox folder, so those a test adds for itself must go
    // before the next test looks up or detects editors.
    void TearDown() override { QDir(sandboxPath("data/applications")).removeRecursively(); }

    void put(const QString& key, const QVariant& value)
    {
        // The group is spelled out in the key, since the store itself is outside any group between
        // calls of the settings class.
        store->setValue(QStringLiteral("ExternalEditor/") + key, value);
    }

    // Declared before the store and so destroyed after it: the folder still exists when the store
    // writes its last changes.
    QTemporaryDir dir;
    std::unique_ptr<QSettings> store;
    QString bin, gimp, krita, pinta;
};
} // namespace

TEST_F(ExternalEditors, LookupAndDetectionThroughDesktopEntries)
{
    EXPECT_EQ(appFromIdentifier(QStringLiteral("gimp.desktop")).path(), gimp);
    // The id lacks ".desktop", which the lookup appends, and the quotes keep the blank in the
    // program name.
    EXPECT_EQ(appFromIdentifier(QStringLiteral("org.kde.krita")).path(), krita) << "quoted Exec, id without suffix";
    EXPECT_EQ(appFromIdentifier(QStringLiteral("pinta.desktop")).path(), pinta) << "found on the PATH";
    EXPECT_TRUE(appFromIdentifier(QStringLiteral("missing.desktop")).isEmpty());
    EXPECT_TRUE(appFromIdentifier(QString()).isEmpty());
    // The entry file remains, so this shows that an entry alone is not enough: the PATH search
    // must find the program as well.
    QFile::remove(pinta);
    EXPECT_TRUE(appFromIdentifier(QStringLiteral("pinta.desktop")).isEmpty()) << "a deleted program is not found";

    const std::vector<App> found = detectApps();
    // Three ids of the table have an entry here, and the program of one was just deleted, which
    // leaves gimp and krita.
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].path(), gimp) << "table order";
    EXPECT_EQ(found[1].path(), krita);
    EXPECT_EQ(found[1].uiName(), QStringLiteral("krita standin"));
    // The icon is looked up by the program's file name, and no theme is expected to have one
    // called "krita standin".
    EXPECT_TRUE(found[1].icon().isNull());

    EXPECT_EQ(comparePaths(QStringLiteral("/usr/bin/Preview"), QStringLiteral("/USR/bin/preview")), 0);
    // Case is ignored for order too: by character code 'B' (66) would come before 'a' (97), but as
    // letters a comes before b.
    EXPECT_LT(comparePaths(QStringLiteral("/a"), QStringLiteral("/B")), 0);
    EXPECT_TRUE(App(QStringLiteral("/usr/bin/Preview")) == App(QStringLiteral("/usr/BIN/preview")));
    // The ".." is resolved before the path is stored, so the detour through the parent folder ends
    // at the same program.
    EXPECT_TRUE(App::fromValidPath(bin + QStringLiteral("/../bin/gimp-standin")) == App(gimp));
    EXPECT_TRUE(App::fromValidPath(bin + QStringLiteral("/none")).isEmpty());
}

// A desktop entry is UTF-8 whatever the user's locale: under a Latin-1 one, a program in a folder
// with accents (its name in Latin-1 on disk) is still found.
TEST_F(ExternalEditors, ADesktopEntryIsReadAsUtf8UnderALatin1Locale)
{
    // The codec is process-wide, so it is kept here and put back below.
    QTextCodec* const before = QTextCodec::codecForLocale();
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("ISO-8859-1"));
    // Created after the switch, so that the file name is encoded in Latin-1 on disk while the
    // entry written next is UTF-8. Read as Latin-1, each accented letter of the entry would become
    // two characters and the path would match nothing.
    const QString program = standIn(dir.path() + QString::fromUtf8("/\u00c9t\u00e9 2026/\u00d6lberg-standin"));
    desktopEntry(QStringLiteral("accents.desktop"), QLatin1Char('"') + program + QStringLiteral("\" %F"));
    // Checks the setup itself: the accented letters must be single bytes on disk, such as c9 for
    // the capital E, or the test would prove nothing about the locale.
    const bool latin1OnDisk = QFileInfo::exists(QFile::decodeName(
        QByteArray(QFile::encodeName(dir.path())) + "/\xc9t\xe9 2026/\xd6lberg-standin"));
    const QString found = appFromIdentifier(QStringLiteral("accents.desktop")).path();
    // Restored before the assertions, because a failed ASSERT returns at once and would leave
    // Latin-1 to the tests that follow.
    QTextCodec::setCodecForLocale(before);
    ASSERT_TRUE(latin1OnDisk);
    EXPECT_EQ(found, program);
}

// A quoted program in an Exec value: a backslash takes the next character as it is, and a quote
// that never closes names no program.
TEST_F(ExternalEditors, AQuotedProgramTakesItsEscapesAndNeedsItsClosingQuote)
{
    // Quotes inside the file name force the entry to escape them, which makes the backslash rule
    // visible in the result.
    const QString odd = standIn(bin + QStringLiteral("/say \"cheese\" standin"));
    // An empty program stands for "nothing found". "unclosed" runs to the end of the text without
    // a second quote, "backslash" ends right after an escape character with nothing left to take,
    // and "closed" has its closing quote as the very last character.
    const struct
    {
        const char* id;
        QString exec;
        QString program;
    } cases[] = {
        {"escaped.desktop", QStringLiteral("\"") + bin + QStringLiteral("/say \\\"cheese\\\" standin\" %F"), odd},
        {"unclosed.desktop", QStringLiteral("\"") + gimp + QStringLiteral(" %F"), QString()},
        {"backslash.desktop", QStringLiteral("\"") + gimp + QStringLiteral("\\"), QString()},
        {"closed.desktop", QStringLiteral("\"") + gimp + QStringLiteral("\""), gimp},
    };
    // Each case has an id of its own, so no lookup can be answered by the entry of the case
    // before.
    for (const auto& c : cases) {
        desktopEntry(QString::fromLatin1(c.id), c.exec);
        EXPECT_EQ(appFromIdentifier(QString::fromLatin1(c.id)).path(), c.program) << c.id;
    }
}

TEST_F(ExternalEditors, StoredValuesAreBroughtIntoRange)
{
    // An invalid QVariant means that the key is left out of the store. The first row therefore
    // checks the defaults, the second and third go below and above the ranges, and the last two
    // sit on the limits. Color space differs from the others: missing gives 1, but 14 or -1 gives
    // 0.
    const struct {
        QVariant format, space, dpi;
        ImageOptions expected;
    } cases[] = {
        {QVariant(), QVariant(), QVariant(), {2, 1, 150}}, {0, 14, 0, {2, 0, 1}},  {3, -1, 50000, {2, 0, 20000}},
        {1, 13, 20000, {1, 13, 20000}},                     {2, 0, 1, {2, 0, 1}},
    };
    for (const auto& c : cases) {
        // Clearing first matters for absent keys, which would otherwise keep the value of the
        // previous row.
        store->clear();
        for (const auto& kv : {std::make_pair("fileFormat", c.format), std::make_pair("colorSpace", c.space),
                               std::make_pair("dpi", c.dpi)})
            if (kv.second.isValid())
                put(QLatin1String(kv.first), kv.second);
        EditorSettings s(store.get());
        EXPECT_EQ(s.imageOptions().fileFormat, c.expected.fileFormat) << c.format.toString().toStdString();
        EXPECT_EQ(s.imageOptions().colorSpace, c.expected.colorSpace) << c.space.toString().toStdString();
        EXPECT_EQ(s.imageOptions().dpi, c.expected.dpi) << c.dpi.toString().toStdString();
    }

    store->clear();
    // Index 5 with three editors selects nothing but does not cost the list an entry, since only a
    // valid selection is checked against the disk.
    put(QStringLiteral("selectedEditorIndex"), 5);
    put(QStringLiteral("apps"), QStringList({gimp, krita, pinta}));
    put(QStringLiteral("removedApps"), QStringList({QStringLiteral("/x")}));
    EditorSettings s(store.get());
    EXPECT_EQ(s.selectedEditorIndex(), -1);
    EXPECT_EQ(s.apps().size(), 3);
    ASSERT_EQ(s.removedApps().size(), 1u);
    // "/x" names no program, yet it is kept: the removed list is read as stored, without a look at
    // the disk.
    EXPECT_EQ(s.removedApps()[0].path(), QStringLiteral("/x"));
}

// What marks the earlier format is the missing "selectedEditorIndex". The "apps" and "removedApps"
// values are planted to show that they are ignored in that case, so the only editor is the one
// named by "identifier".
TEST_F(ExternalEditors, IdentifierOfTheEarlierFormatIsMigrated)
{
    put(QStringLiteral("identifier"), QStringLiteral("gimp.desktop"));
    put(QStringLiteral("apps"), QStringList({krita}));
    put(QStringLiteral("removedApps"), QStringList({pinta}));
    {
        EditorSettings s(store.get());
        ASSERT_EQ(s.apps().size(), 1);
        EXPECT_EQ(s.apps()[0].path(), gimp);
        EXPECT_EQ(s.selectedEditorIndex(), 0);
        EXPECT_TRUE(s.removedApps().empty());
        // Nothing differs from the current state, but the first set() of an object saves anyway,
        // and that is what turns the store into the current format.
        s.set(s.apps(), 0, s.imageOptions());
    }
    // With this key present, the next start reads the current format and no longer looks at
    // "identifier".
    EXPECT_EQ(store->value(QStringLiteral("ExternalEditor/selectedEditorIndex")).toInt(), 0);
    EXPECT_EQ(store->value(QStringLiteral("ExternalEditor/identifier")).toString(), QStringLiteral("gimp.desktop"))
        << "never removed";

    store->clear();
    // An identifier without a desktop entry migrates to no editor at all, with the selection left
    // at -1.
    put(QStringLiteral("identifier"), QStringLiteral("nothing.desktop"));
    EditorSettings none(store.get());
    EXPECT_TRUE(none.apps().isEmpty());
    EXPECT_EQ(none.selectedEditorIndex(), -1);
}

// What is set is what the next start reads back from the store: the editors, the selection and
// each of the image options.
TEST_F(ExternalEditors, WhatIsSetIsWhatTheNextStartReads)
{
    // The rows include both ends of each range, where a limit that is off by one would change the
    // value on reading.
    const ImageOptions cases[] = {{1, 7, 300}, {2, 13, 20000}, {2, 0, 1}, {1, 1, 150}};
    for (const ImageOptions& options : cases) {
        SCOPED_TRACE(testing::Message() << options.fileFormat << " " << options.colorSpace << " " << options.dpi);
        store->clear();
        {
            // The first object is gone before the second is built, so the values can only travel
            // through the store.
            EditorSettings s(store.get());
            // Index 1 rather than 0 makes a lost selection distinguishable from a default first
            // entry.
            s.set({App(gimp), App(krita)}, 1, options);
        }
        EditorSettings again(store.get());
        EXPECT_EQ(again.imageOptions().fileFormat, options.fileFormat);
        EXPECT_EQ(again.imageOptions().colorSpace, options.colorSpace);
        EXPECT_EQ(again.imageOptions().dpi, options.dpi);
        ASSERT_EQ(again.apps().size(), 2);
        EXPECT_EQ(again.apps()[1].path(), krita);
        EXPECT_EQ(again.selectedEditorIndex(), 1);
    }
}

// Follows a single object through a series of calls; each step relies on the state left by the one
// before, so their order matters.
TEST_F(ExternalEditors, SetSavesAndSignalsWhatChanged)
{
    EditorSettings s(store.get());
    Spy editors(&s, &EditorSettings::selectedEditorChanged);
    Spy options(&s, &EditorSettings::imageOptionsChanged);

    // Same list, same index, same options: no signal is due, yet the store is written because this
    // object has not saved before.
    s.set(QList<App>(), -1, s.imageOptions());
    EXPECT_EQ(editors.count() + options.count(), 0);
    EXPECT_EQ(store->value(QStringLiteral("ExternalEditor/dpi")).toInt(), 150) << "the first set saves";
    // A mark placed behind the object's back. It survives the next call only if that call writes
    // nothing, since any save would put 150 back.
    store->setValue(QStringLiteral("ExternalEditor/dpi"), 999);
    s.set(QList<App>(), -1, s.imageOptions());
    EXPECT_EQ(store->value(QStringLiteral("ExternalEditor/dpi")).toInt(), 999) << "nothing changed: no save";

    ImageOptions other = s.imageOptions();
    other.dpi = 300;
    // Only the options differ, so only their signal may fire, and the save replaces the 999
    // planted above.
    s.set(QList<App>(), -1, other);
    EXPECT_EQ(editors.count(), 0);
    EXPECT_EQ(options.count(), 1);
    EXPECT_EQ(store->value(QStringLiteral("ExternalEditor/dpi")).toInt(), 300);

    // The reverse case: new editors with unchanged options raise the editor signal alone.
    s.set({App(gimp), App(krita)}, 1, other);
    EXPECT_EQ(editors.count(), 1);
    EXPECT_EQ(options.count(), 1);
    EXPECT_EQ(store->value(QStringLiteral("ExternalEditor/apps")).toStringList(), QStringList({gimp, krita}));
    EXPECT_EQ(store->value(QStringLiteral("ExternalEditor/selectedEditorIndex")).toInt(), 1);

    // Because the lists compare equal without regard to case, the object also keeps the spelling
    // it already had.
    s.set({App(gimp.toUpper()), App(krita)}, 1, other);
    EXPECT_EQ(editors.count(), 1) << "paths that differ in case only are the same editor";
    // Index 4 in a list of one is turned into -1 before the comparison with the current state.
    s.set({App(gimp)}, 4, other);
    EXPECT_EQ(s.selectedEditorIndex(), -1) << "an index outside the list selects nothing";
}

TEST_F(ExternalEditors, RemovedDetectedEditorsStayAway)
{
    const QString hand = standIn(bin + QStringLiteral("/by-hand"));
    // With pinta gone, detection finds exactly gimp and krita, which fixes the counts below.
    QFile::remove(pinta);
    EditorSettings s(store.get());
    s.set({App(hand)}, 0, s.imageOptions());
    // Detected editors are appended behind the existing ones, so the hand-picked editor stays
    // first and index 0 still names it.
    s.detectAndAppendApps();
    ASSERT_EQ(s.apps().size(), 3);
    EXPECT_EQ(s.apps()[1].path(), gimp);
    EXPECT_EQ(s.apps()[2].path(), krita);
    EXPECT_EQ(s.selectedEditorIndex(), 0);

    // Dropping a detected editor remembers it; dropping one chosen by hand does not.
    s.set({App(krita)}, 0, s.imageOptions());
    // Both gimp and the hand-picked editor left the list, but only gimp came from detection, so
    // the count is 1 and not 2.
    ASSERT_EQ(s.removedApps().size(), 1u);
    EXPECT_EQ(s.removedApps()[0].path(), gimp);
    EXPECT_EQ(store->value(QStringLiteral("ExternalEditor/removedApps")).toStringList(), QStringList({gimp}));
    s.detectAndAppendApps();
    EXPECT_EQ(s.apps().size(), 1) << "detection does not bring it back";
    s.set({App(krita), App(gimp)}, 1, s.imageOptions());
    EXPECT_EQ(s.apps().size(), 2) << "choosing it by hand does";
    // Choosing gimp by hand leaves its entry in the removed list: gimp is present because the user
    // put it there, and detection still passes over it.
    EXPECT_EQ(s.removedApps().size(), 1u);

    EditorSettings reread(store.get());
    reread.detectAndAppendApps();
    EXPECT_EQ(reread.apps().size(), 2) << "the removed list is stored";
}

// Detected editors removed one by one in no particular order are kept in path order, stored so,
// and none of them comes back by detection, in this process or the next.
TEST_F(ExternalEditors, RemovedEditorsAreKeptInPathOrder)
{
    EditorSettings s(store.get());
    s.detectAndAppendApps();
    ASSERT_EQ(s.apps().size(), 3);
    // The three paths share a folder and have lower-case names, so this plain sort gives the same
    // order as the case-blind one in the settings class.
    QStringList sorted = {gimp, krita, pinta};
    std::sort(sorted.begin(), sorted.end());
    s.set({App(gimp), App(pinta)}, 0, s.imageOptions());  // krita goes first, then pinta, then gimp
    // The removed list grows from krita to krita, pinta; gimp then has to go in at the front.
    // Appending instead would leave krita, pinta, gimp, which a binary search cannot be trusted to
    // search.
    s.set({App(gimp)}, 0, s.imageOptions());
    s.set({}, -1, s.imageOptions());
    QStringList removed;
    for (const App& a : s.removedApps())
        removed << a.path();
    EXPECT_EQ(removed, sorted);
    EXPECT_EQ(store->value(QStringLiteral("ExternalEditor/removedApps")).toStringList(), sorted);
    // All three programs are still installed, so only the removed list keeps them out.
    s.detectAndAppendApps();
    EXPECT_TRUE(s.apps().isEmpty()) << "a removed editor came back";
    // A second object has only the stored list to go by, so this also relies on the order
    // surviving the store.
    EditorSettings reread(store.get());
    reread.detectAndAppendApps();
    EXPECT_TRUE(reread.apps().isEmpty()) << "a removed editor came back after a restart";
}

TEST_F(ExternalEditors, DeletedProgramsLeaveTheList)
{
    const QString third = standIn(bin + QStringLiteral("/third"));
    EditorSettings s(store.get());
    s.set({App(gimp), App(krita), App(third)}, 1, s.imageOptions());
    // Connected after the list is set, so the signal of that call is not counted.
    Spy editors(&s, &EditorSettings::selectedEditorChanged);

    QFile::remove(gimp);
    s.removeAppsThatAreNotOnDisk();
    // The selected krita moves from index 1 to 0. The index changes but the editor does not, hence
    // no signal.
    ASSERT_EQ(s.apps().size(), 2);
    EXPECT_EQ(s.selectedEditorIndex(), 0);
    EXPECT_EQ(editors.count(), 0);

    QFile::remove(krita);
    s.removeAppsThatAreNotOnDisk();
    EXPECT_EQ(s.apps().size(), 1);
    // Now the selected program itself is gone: the selection is cleared rather than passed on to
    // the remaining editor.
    EXPECT_EQ(s.selectedEditorIndex(), -1);
    EXPECT_EQ(editors.count(), 1);

    s.set({App(third)}, 0, s.imageOptions());
    QFile::remove(third);
    s.removeSelectedAppIfItIsNotOnDisk();
    EXPECT_TRUE(s.apps().isEmpty());
    EXPECT_EQ(s.selectedEditorIndex(), -1);
    // One signal from losing krita, one from selecting the third editor, one from dropping it
    // again.
    EXPECT_EQ(editors.count(), 3);

    // Read back from the store, a selected program that is gone is dropped at once.
    put(QStringLiteral("selectedEditorIndex"), 0);
    put(QStringLiteral("apps"), QStringList({third, pinta}));
    // The stored index 0 names the deleted program, so the constructor removes that entry and
    // leaves pinta unselected.
    EditorSettings reread(store.get());
    EXPECT_EQ(reread.apps().size(), 1);
    EXPECT_EQ(reread.selectedEditorIndex(), -1);
}

TEST_F(ExternalEditors, AnExecLineBeforeAnyGroupIsNotTheProgram)
{
    QFile f(sandboxPath("data/applications") + QStringLiteral("/stray.desktop"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The stray line names pinta, which is installed, so taking it by mistake would show up as a
    // wrong path and not merely as an empty one.
    f.write(("Exec=" + pinta + "\n[Desktop Entry]\nType=Application\nExec=" + gimp + " %U\n").toUtf8());
    // Closing writes the entry out; the lookup opens the file separately and would otherwise find
    // it incomplete.
    f.close();
    EXPECT_EQ(appFromIdentifier(QStringLiteral("stray.desktop")).path(), gimp);
}

// The list shrinks but there was no selection to lose: going from -1 to -1 must not be announced
// as a change.
TEST_F(ExternalEditors, WithoutASelectionRemovingProgramsSignalsNothing)
{
    EditorSettings s(store.get());
    s.set({App(gimp), App(krita)}, -1, s.imageOptions());
    ASSERT_EQ(s.selectedEditorIndex(), -1);
    Spy editors(&s, &EditorSettings::selectedEditorChanged);
    QFile::remove(gimp);
    s.removeAppsThatAreNotOnDisk();
    ASSERT_EQ(s.apps().size(), 1);
    EXPECT_EQ(s.selectedEditorIndex(), -1);
    EXPECT_EQ(editors.count(), 0);
}

TEST_F(ExternalEditors, EveryFileReachesTheEditorAsOneArgument)
{
    EditorSettings s(store.get());
    const QStringList files = {dir.path() + QStringLiteral("/with blank.tif"),
                               dir.path() + QStringLiteral("/quote\"d.tif"), QStringLiteral("/tmp/$HOME.tif"),
                               QStringLiteral("/tmp/`touch x`.tif"), QStringLiteral("/tmp/a;b|c&d.tif")};
    // With nothing selected the call returns before any launch.
    s.openInSelectedApp(files);
    EXPECT_TRUE(recorded(krita, false).isEmpty()) << "no editor selected";

    s.set({App(gimp), App(krita)}, 1, s.imageOptions());
    s.openInSelectedApp(files);
    EXPECT_EQ(recorded(krita), files);

    // The record of the launch above must go first, or the last check would read it and take it
    // for a new start.
    QFile::remove(krita + QStringLiteral(".args"));
    // The editor is deleted but stays selected, which is the case openInSelectedApp has to catch
    // by itself.
    QFile::remove(krita);
    LogCapture log;
    s.openInSelectedApp(files);
    // qDebug prints a QString in quotes, which is why the expected line has them around the path.
    EXPECT_TRUE(log.lines().contains(QLatin1Char('"') + krita + QStringLiteral("\" was removed during image format "
                                                                                "conversion!")));
    EXPECT_TRUE(recorded(krita, false).isEmpty());
}

// ---- the HDR program ----

class HdrLaunch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Made only when absent and not deleted in TearDown, so the tests of this fixture share
        // one object.
        if (!globals)
            globals = new Globals;
        // QDir::tempPath follows TMPDIR, which puts the marker file into this test's own folder,
        // away from that of a real HDR program.
        qputenv("TMPDIR", dir.path().toUtf8());
        // The blank in the name checks that the program path too is passed on whole.
        program = standIn(dir.path() + QStringLiteral("/hdr/Kestravon HDR"));
        globals->settings.setValue(HdrEditor::programSettingKey(), program);
        HdrEditor::showMessageHook = [this](const QString& text) { messages << text; };
    }
    void TearDown() override
    {
        // The hook captures this fixture object, so it must not outlive the test.
        HdrEditor::showMessageHook = nullptr;
        globals->settings.remove(HdrEditor::programSettingKey());
        setLanguage(0);
        qunsetenv("TMPDIR");
    }
    // The language is set while globals is null, and the pointer is put back afterwards because
    // programPath() and the fixture need it.
    static void setLanguage(int index)
    {
        Globals* held = globals;
        globals = nullptr;
        CurrentLanguage::set(Language(index), true);
        globals = held;
    }

    QTemporaryDir dir;
    QString program;
    QStringList messages;
};

TEST_F(HdrLaunch, ArgumentListsPerModeAndLanguage)
{
    const QStringList files = {QStringLiteral("/photos/with blank.jpg"), QStringLiteral("/photos/\"q\" $x `y`.tif")};
    const struct {
        // count is how many of the two files are passed, taken from the front. The row with
        // language 2, "-h" and 2 expects "-h", both files, "-lang" and "JP".
        int language;
        const char* mode;
        int count;
        const char* code;
    } cases[] = {{0, "-a", 1, "EN"}, {1, "-h", 2, "DE"}, {2, "-h", 2, "JP"}, {2, "-a", 1, "JP"}};
    for (const auto& c : cases) {
        // A record left by the previous row could otherwise be read before the new start has
        // written its own.
        QFile::remove(program + QStringLiteral(".args"));
        setLanguage(c.language);
        HdrEditor::open(QLatin1String(c.mode), files.mid(0, c.count));
        QStringList expected = {QLatin1String(c.mode)};
        expected << files.mid(0, c.count) << QStringLiteral("-lang") << QLatin1String(c.code);
        EXPECT_EQ(recorded(program), expected) << c.mode << " " << c.code;
    }
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(HdrLaunch, MissingProgramShowsItsMessageAndStartsNothing)
{
    // The setting still names the deleted program, so the configured path is used and found
    // missing; there is no fall back to the default place.
    QFile::remove(program);
    LogCapture log;
    HdrEditor::open(QStringLiteral("-b"), {QStringLiteral("/photos/a.jpg")});
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0],
              QStringLiteral("Unable to launch Kestravon HDR. Please verify that it is installed and try again."));
    // The launch is logged just before the start, so the absence of that line shows that open()
    // returned earlier.
    for (const QString& line : log.lines())
        EXPECT_FALSE(line.startsWith(QStringLiteral("launching: "))) << line.toStdString();
    EXPECT_TRUE(recorded(program, false).isEmpty());

    // Without the setting the path is built from the folder of the running program, and the ".."
    // in it is cleaned away.
    globals->settings.remove(HdrEditor::programSettingKey());
    EXPECT_TRUE(HdrEditor::programPath().endsWith(QStringLiteral("/Veltro Kestravon HDR/Veltro Kestravon HDR")));
    EXPECT_FALSE(HdrEditor::programPath().contains(QStringLiteral("..")));
}

TEST_F(HdrLaunch, RunningWhileAChildHoldsTheMarkerLock)
{
    EXPECT_EQ(HdrEditor::markerPath(), dir.path() + QStringLiteral("/VeltroKestravonHDR"));
    // This first question creates the marker, which the child below opens without O_CREAT.
    EXPECT_FALSE(HdrEditor::isRunning());
    EXPECT_TRUE(QFileInfo::exists(HdrEditor::markerPath()));

    // Two pipes set the order: through the first the child reports that it holds the lock, through
    // the second the parent tells it to end.
    int locked[2], release[2];
    ASSERT_EQ(pipe(locked), 0);
    ASSERT_EQ(pipe(release), 0);
    // Encoded before the fork, since the conversion allocates memory and the child is to make
    // system calls only.
    const QByteArray marker = QFile::encodeName(HdrEditor::markerPath());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only system calls here: the child of a threaded program.
        const int fd = ::open(marker.constData(), O_WRONLY);
        // 'n' reports a failed open or lock, so the parent fails with a clear cause instead of a
        // wrong answer from isRunning().
        char c = fd >= 0 && lockf(fd, F_LOCK, 0) == 0 ? 'y' : 'n';
        if (write(locked[1], &c, 1) != 1)
            _exit(2);
        // The child blocks here and holds the lock until the parent writes its byte.
        if (read(release[0], &c, 1) < 0)
            _exit(3);
        // Ends without running exit handlers or destructors copied from the parent; the end of the
        // process frees the lock.
        _exit(0);
    }
    testsupport::ChildGuard holder(child);  // killed if an assertion ends the test first
    char c = 0;
    // Waits for the child's report; asking earlier could come before the lock was taken.
    ASSERT_EQ(read(locked[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    EXPECT_TRUE(HdrEditor::isRunning());
    EXPECT_TRUE(HdrEditor::isRunning()) << "asking does not take the lock away";
    ASSERT_EQ(write(release[1], "x", 1), 1);
    // Once the child has been waited for, its lock is certain to be gone, so the next answer does
    // not depend on timing.
    const int status = holder.wait();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_FALSE(HdrEditor::isRunning());
    EXPECT_TRUE(QFileInfo::exists(HdrEditor::markerPath()));
    for (int fd : {locked[0], locked[1], release[0], release[1]})
        ::close(fd);

    // A marker that cannot be opened for writing (here a folder) counts as running.
    ASSERT_TRUE(QFile::remove(HdrEditor::markerPath()));
    // A folder cannot be opened for writing even by a privileged user, so this works whoever runs
    // the tests.
    ASSERT_TRUE(QDir().mkdir(HdrEditor::markerPath()));
    EXPECT_TRUE(HdrEditor::isRunning());
}

TEST_F(HdrLaunch, TheMarkerIsAPlainFileEvenOnDescriptorZero)
{
    // The umask takes bits away from the 0644 asked for: 022 leaves 0644, whereas 077 would leave
    // 0600 and fail the check below.
    const mode_t previous = ::umask(022);
    EXPECT_FALSE(HdrEditor::isRunning());
    ::umask(previous);
    EXPECT_EQ(QFile::permissions(HdrEditor::markerPath()),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup |
                  QFile::ReadOther)
        << "rw-r--r--, nothing executable";

    // With standard input closed the marker opens as descriptor 0, which is a valid one.
    QFile::remove(HdrEditor::markerPath());
    // Keeps standard input under another number so that it can be put back.
    const int saved = ::dup(0);
    ASSERT_GE(saved, 0);
    ::close(0);
    // A new file gets the lowest free descriptor, which is 0 now. A test such as "fd <= 0" would
    // wrongly report the program as running.
    const bool running = HdrEditor::isRunning();
    // F_GETFD fails on a closed descriptor, so -1 means that 0 is free again. Both answers are
    // stored first and checked only after standard input is back.
    const bool reusable = ::fcntl(0, F_GETFD) == -1;
    ::dup2(saved, 0);
    ::close(saved);
    EXPECT_FALSE(running);
    EXPECT_TRUE(reusable) << "the marker's descriptor is closed again";
    EXPECT_TRUE(QFileInfo::exists(HdrEditor::markerPath()));
}

TEST_F(HdrLaunch, WithoutAHookTheMissingProgramIsToldInABox)
{
    QFile::remove(program);
    HdrEditor::showMessageHook = nullptr;
    QStringList shown;
    // The message box blocks open() in an event loop of its own, so something inside that loop has
    // to close it; the timer does.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        // A tick may come when no box is up, in which case it does nothing and the next one looks
        // again.
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown << box->text();
            box->done(QMessageBox::Ok);
        }
    });
    closer.start(5);
    HdrEditor::open(QStringLiteral("-b"), {QStringLiteral("/photos/a.jpg")});
    // Comparing the whole list also shows that the box appeared exactly once.
    EXPECT_EQ(shown, QStringList{QStringLiteral(
                         "Unable to launch Kestravon HDR. Please verify that it is installed and try again.")});
    EXPECT_TRUE(recorded(program, false).isEmpty());
}

LMV_XDG_SANDBOX_MAIN

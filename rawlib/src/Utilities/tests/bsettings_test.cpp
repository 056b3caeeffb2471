// The INI-like settings store: escapes, typed values, lists, key paths, groups, listings and
// write-back.

#include "Utilities/BSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <gtest/gtest.h>

namespace {

// Returns the raw bytes: the file is opened without QIODevice::Text, so comparisons see every line
// end and escape exactly as stored. A file that cannot be opened also gives an empty array, which
// is why tests that care about the difference check QFile::exists as well.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // ASSERT_TRUE returns from this helper only. The failure is recorded, but the calling test
    // carries on with whatever is on disk.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Declare it before any BSettings that uses its folder. Locals are destroyed in reverse order, so
// the store's write-back on destruction still finds the folder, which QTemporaryDir removes
// afterwards.
struct Store {
    QTemporaryDir dir;
    QString file(const char* name = "f.batch") const { return dir.path() + "/" + name; }
};

// Globals, because a Qt message handler is a plain function pointer and cannot carry state of its
// own.
QtMsgType g_lastType;
QString g_lastMessage;
void catchMessages(QtMsgType type, const QMessageLogContext&, const QString& msg)
{
    g_lastType = type;
    g_lastMessage = msg;
}

// Diverts Qt messages for one scope and puts the previous handler back, also when an ASSERT leaves
// the test early. Clearing the text first keeps a message from an earlier test from satisfying a
// comparison.
struct MessageCatcher {
    QtMessageHandler old;
    MessageCatcher() : old(qInstallMessageHandler(catchMessages)) { g_lastMessage.clear(); }
    ~MessageCatcher() { qInstallMessageHandler(old); }
};

} // namespace

TEST(BSettingsFormat, ValueEscapesAsRead)
{
    // The literals are escaped for C++, so "k=\\0" is a backslash and a zero on disk. That escape
    // stands for a null string and drops the text read before it: a\0b gives "b". An unknown
    // escape loses just its backslash (a\x gives "ax"). Spaces around the key are trimmed, while
    // those of the value are kept.
    struct Case {
        const char* line;
        QString expected;
    } cases[] = {
        {"k=", QString("")},
        {"k=\\0", QString()},
        {"k=a\\0b", QString("b")},
        {"k=a\\\\b", QString("a\\b")},
        {"k=a\\nb", QString("a\nb")},
        {"k=a\\x", QString("ax")},
        {"k = v ", QString(" v ")},
    };
    for (const Case& c : cases) {
        Store s;
        // A header comes first because an entry above any header is not stored.
        writeBytes(s.file(), QByteArray("[g]\n") + c.line + "\n");
        BSettings settings;
        settings.setFilename(s.file());
        bool ok = false;
        const QString v = settings.readEntry("g/k", "def", &ok);
        EXPECT_TRUE(ok) << c.line;
        EXPECT_EQ(v, c.expected) << c.line;
        // QString compares null and empty as equal, so only this check tells "k=" (empty) from
        // "k=\0" (null).
        EXPECT_EQ(v.isNull(), c.expected.isNull()) << c.line;
    }
}

TEST(BSettingsFormat, ContinuationLinesAndMalformedLines)
{
    Store s;
    // The lines cover, in order: an entry before any header, a line without '=', a header ending
    // in CR LF, a backslash at the line end that carries the value on, an indented '#' that starts
    // a key and not a comment, an empty key, a group opened twice, headers with text after or
    // without the bracket, and a backslash as the last byte of the file.
    writeBytes(s.file(), "k=outside\nnoequals\n[g]\r\nk=a\\\n#b\n  #x=1\n=empty key\nbad line\n"
                         "[g]\nz=1\nz=2\n[h]b\nq=1\n[open\nr=2\n[t]\nlast=a\\");
    BSettings settings;
    settings.setFilename(s.file());
    // The continued line is taken as text even though it starts with '#', and the line break stays
    // in the value.
    EXPECT_EQ(settings.readEntry("g/k"), QString("a\n#b"));
    EXPECT_EQ(settings.readEntry("g/#x"), QString("1"));
    // Both [g] sections merge into one group, listed in sorted order with the empty key first. z
    // appears once, and its later value 2 wins.
    EXPECT_EQ(settings.entryList("g"), QStringList({"", "#x", "k", "z"}));
    EXPECT_EQ(settings.readEntry("g/z"), QString("2"));
    // The group name runs to the end of the line when the bracket is not the last character, so
    // "[h]b" names the group "h]b".
    EXPECT_EQ(settings.readEntry("h]b/q"), QString("1"));
    EXPECT_EQ(settings.readEntry("open/r"), QString("2"));
    EXPECT_EQ(settings.readEntry("t/last"), QString("a"));
    // Starts as true, so the read itself must turn it to false. General is the group for paths
    // that name none, yet the entry above the first header must not land there.
    bool ok = true;
    settings.readEntry("General/k", "", &ok);
    EXPECT_FALSE(ok);
}

TEST(BSettingsFormat, Utf16FileWithByteOrderMarkReads)
{
    Store s;
    QFile f(s.file());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    QTextStream out(&f);
    // The codec has to be set before the first output, since it also decides which byte order mark
    // is written.
    out.setCodec("UTF-16LE");
    out.setGenerateByteOrderMark(true);
    // The literal is split before the final e because e is a hex digit and would otherwise be read
    // as part of the escape \x9f.
    out << QString::fromUtf8("[g]\nname=Gr\xc3\xbc\xc3\x9f" "e\n");
    out.flush();
    f.close();
    BSettings settings;
    settings.setFilename(s.file());
    EXPECT_EQ(settings.readEntry("g/name"), QString::fromUtf8("Gr\xc3\xbc\xc3\x9f" "e"));
}

TEST(BSettingsFormat, RoundTripOfSpecialValuesAndNormalisedRewrite)
{
    Store s;
    // Groups and keys are out of order, with a comment and an empty group, so the rewrite below
    // shows what is not kept: the comment and [Empty] vanish and the rest comes out sorted.
    writeBytes(s.file(), "# comment\n[zeta]\nb=2\na=1\n\n[Empty]\n[alpha]\nk=v\n");
    {
        BSettings settings;
        settings.setFilename(s.file());
        settings.beginGroup("alpha");
        EXPECT_TRUE(settings.writeEntry("null", QString()));
        // Two characters, a backslash and a zero. They must be stored as \\0, or they would come
        // back as the null string written one line above.
        EXPECT_TRUE(settings.writeEntry("backslash0", QString("\\0")));
        EXPECT_TRUE(settings.writeEntry("lf", QString("one\ntwo")));
        EXPECT_TRUE(settings.writeEntry("cr", QString("x\ry")));
    }
    // The inner scope has ended, so the store's destructor has already written the file.
    const QByteArray text = readAll(s.file());
    // A line feed is escaped, while a carriage return is stored as it is. Every group is followed
    // by a blank line, the last one included.
    EXPECT_EQ(text, QByteArray("[alpha]\nbackslash0=\\\\0\ncr=x\ry\nk=v\nlf=one\\ntwo\nnull=\\0\n\n"
                               "[zeta]\na=1\nb=2\n\n"));
    EXPECT_FALSE(QFile::exists(s.file() + ".tmp"));

    // A new store has to read the file again, so these values come from disk and not from the
    // first store's cache.
    BSettings settings;
    settings.setFilename(s.file());
    settings.beginGroup("alpha");
    EXPECT_TRUE(settings.readEntry("null", "def").isNull());
    EXPECT_EQ(settings.readEntry("backslash0"), QString("\\0"));
    EXPECT_FALSE(settings.readEntry("backslash0").isNull());
    EXPECT_EQ(settings.readEntry("lf"), QString("one\ntwo"));
    EXPECT_EQ(settings.readEntry("cr"), QString("x\ry"));
}

TEST(BSettingsFormat, KeyPathsResolve)
{
    QString file, group, key;
    // The first part is the file. With two parts there is no group, so General is filled in and
    // the second part is the key.
    ASSERT_TRUE(BSettingsFormat::resolveEntry("/f/k", file, group, key));
    EXPECT_EQ(group, QString("General"));
    EXPECT_EQ(key, QString("k"));
    // Doubled and trailing slashes are ignored. After file and group, everything left is the key,
    // slashes included: "a/b".
    ASSERT_TRUE(BSettingsFormat::resolveEntry("/f//g/a/b/", file, group, key));
    EXPECT_EQ(file, QString("f"));
    EXPECT_EQ(group, QString("g"));
    EXPECT_EQ(key, QString("a/b"));
    // A file name alone names no entry, but it is enough for a listing, which then looks in
    // General.
    EXPECT_FALSE(BSettingsFormat::resolveEntry("/f", file, group, key));
    EXPECT_TRUE(BSettingsFormat::resolveListing("/f", file, group, key));
    EXPECT_EQ(group, QString("General"));
    // Refused in turn: an empty path, one without the leading slash, '=' in the file name, and
    // line breaks in the key or the group.
    for (const char* bad : {"", "f/g/k", "/f=x/g/k", "/f/g/k\n", "/f/g\r/k"})
        EXPECT_FALSE(BSettingsFormat::resolveEntry(bad, file, group, key)) << bad;

    // The two parts are joined by exactly one slash whichever side brings its own, and the result
    // starts with a slash even for an empty group.
    EXPECT_EQ(BSettingsFormat::groupKey("", "k"), QString("/k"));
    EXPECT_EQ(BSettingsFormat::groupKey("/", "/k"), QString("/k"));
    EXPECT_EQ(BSettingsFormat::groupKey("/a/", "k"), QString("/a/k"));
    EXPECT_EQ(BSettingsFormat::groupKey("/a", "/k"), QString("/a/k"));
    EXPECT_EQ(BSettingsFormat::groupKey("/a", "k"), QString("/a/k"));
}

TEST(BSettingsFormat, TypedReads)
{
    Store s;
    writeBytes(s.file(), "[g]\nt=TRUE\nz=0\nyes=yes\nempty=\nn= 42 \nblank=  \nbad=4x\nd=1.5\nbadd=x\n");
    BSettings settings;
    settings.setFilename(s.file());
    settings.beginGroup("g");
    MessageCatcher catcher;
    bool ok = false;
    EXPECT_TRUE(settings.readBoolEntry("t", false, &ok));
    EXPECT_TRUE(ok);
    // The defaults are chosen to be the opposite of the stored value, so falling back to the
    // default would show.
    EXPECT_FALSE(settings.readBoolEntry("z", true, &ok));
    EXPECT_TRUE(ok);
    // 'yes' is refused and the default, here also true, is returned. Only ok and the message show
    // that the entry was not understood.
    EXPECT_TRUE(settings.readBoolEntry("yes", true, &ok));
    EXPECT_FALSE(ok);
    EXPECT_EQ(g_lastMessage, QString("BSettings::readBoolEntry: 'yes' is not 'true' or 'false'"));
    // Cleared so that the check below proves an empty value is turned down without any message.
    g_lastMessage.clear();
    EXPECT_TRUE(settings.readBoolEntry("empty", true, &ok));
    EXPECT_FALSE(ok);
    EXPECT_TRUE(g_lastMessage.isEmpty());

    EXPECT_EQ(settings.readNumEntry("n", 0, 0, 100, &ok), 42);
    EXPECT_TRUE(ok);
    // A number entry holding only spaces gives the default but still reports ok, unlike the empty
    // boolean above.
    EXPECT_EQ(settings.readNumEntry("blank", 17, 0, 100, &ok), 17);
    EXPECT_TRUE(ok);
    EXPECT_EQ(settings.readNumEntry("bad", 9, 0, 100, &ok), 9);
    EXPECT_FALSE(ok);
    EXPECT_EQ(g_lastMessage, QString("BSettings::readNumEntry: '4x' is not a number"));

    EXPECT_DOUBLE_EQ(settings.readDoubleEntry("d", 0, 0, 10, &ok), 1.5);
    EXPECT_TRUE(ok);
    EXPECT_DOUBLE_EQ(settings.readDoubleEntry("badd", 2.0, 0, 10, &ok), 2.0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(g_lastMessage, QString("BSettings::readDoubleEntry: 'x' is not a number"));
    // The default has more digits than the six that doubles are written with, so this shows that
    // it is returned as given and not passed through text.
    EXPECT_DOUBLE_EQ(settings.readDoubleEntry("missing", 1.2345678, 0, 10, &ok), 1.2345678);
    EXPECT_FALSE(ok);
}

TEST(BSettingsFormat, NumbersAreHeldToTheRangeTheCallerNames)
{
    // What a file edited by hand may hold: each read is inside its range or its default.
    const struct {
        const char* text;
        int whole;     // of [1, 16], default 4
        double real;   // of [0, 99.99], default 0.8
    } cases[] = {
        {"-1", 1, 0.0},       {"0", 1, 0.0},         {"2147483647", 16, 99.99}, {"1e30", 16, 99.99},
        {"-1e30", 1, 0.0},    {"nan", 4, 0.8},       {"inf", 16, 99.99},        {"text", 4, 0.8},
        {"7", 7, 7.0},        {"2.5", 3, 2.5},
    };
    // Values outside the range go to the nearest limit: "-1" gives 1 as a whole number and 0.0 as
    // a real one, and "inf" the upper limits. "nan" and "text" have no nearest limit and give the
    // defaults 4 and 0.8. "2.5" is rounded to 3. The limit must also hold for 1e30, which no int
    // can represent.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Store s;
        writeBytes(s.file(), QByteArray("[g]\nv=") + c.text + "\n");
        BSettings settings;
        settings.setFilename(s.file());
        settings.beginGroup("g");
        // Keeps the messages about unreadable numbers out of the test's output.
        MessageCatcher catcher;
        EXPECT_EQ(settings.readNumEntry("v", 4, 1, 16), c.whole);
        EXPECT_DOUBLE_EQ(settings.readDoubleEntry("v", 0.8, 0.0, 99.99), c.real);
    }
}

TEST(BSettingsFormat, TypedWritesRoundTrip)
{
    Store s;
    {
        BSettings settings;
        settings.setFilename(s.file());
        settings.beginGroup("g");
        EXPECT_TRUE(settings.writeEntry("b", true));
        EXPECT_TRUE(settings.writeEntry("i", -12));
        // Doubles are stored with six significant digits, so 0.000012345678 becomes 1.23457e-05
        // and 1234567.0 becomes 1.23457e+06. Reading them back does not restore the exact value.
        EXPECT_TRUE(settings.writeEntry("d", 0.000012345678));
        EXPECT_TRUE(settings.writeEntry("big", 1234567.0));
        // The text is taken as UTF-8, so the two bytes of the accented letter reach the file
        // unchanged.
        EXPECT_TRUE(settings.writeEntry("c", "caf\xc3\xa9"));
        // A null pointer is stored like a null QString, as \0.
        EXPECT_TRUE(settings.writeEntry("nullc", static_cast<const char*>(nullptr)));
    }
    EXPECT_EQ(readAll(s.file()),
              QByteArray("[g]\nb=true\nbig=1.23457e+06\nc=caf\xc3\xa9\nd=1.23457e-05\ni=-12\nnullc=\\0\n\n"));
}

TEST(BSettingsFormat, ListsWithAndWithoutSeparator)
{
    // "^e" ends each element, "^^" is a caret and "^0" a null element. The list therefore becomes
    // a^e, b^^c^e, ^e and ^0^e, which keeps the empty element apart from the null one.
    const QStringList example{"a", "b^c", "", QString()};
    EXPECT_EQ(BSettingsFormat::encodeList(example), QString("a^eb^^c^e^e^0^e"));
    const QStringList back = BSettingsFormat::decodeList("a^eb^^c^e^e^0^e");
    ASSERT_EQ(back.size(), 4);
    EXPECT_EQ(back, example);
    // Needed beside the list comparison, which cannot tell an empty string from a null one.
    EXPECT_FALSE(back[2].isNull());
    EXPECT_TRUE(back[3].isNull());
    // Incomplete text is still decoded: a lone caret at the end is dropped, and a last element
    // without its "^e" is kept.
    EXPECT_EQ(BSettingsFormat::decodeList("a^"), QStringList({"a"}));
    EXPECT_EQ(BSettingsFormat::decodeList("tail^eb"), QStringList({"tail", "b"}));
    // No elements encode to a null string, whereas a list holding one empty string encodes to
    // "^e".
    EXPECT_TRUE(BSettingsFormat::encodeList({}).isNull());

    Store s;
    {
        BSettings settings;
        settings.setFilename(s.file());
        settings.writeEntry("g/list", QStringList{"", "x"});
        // The form with a separator has no escapes. The empty element and the comma inside "b,c"
        // do not survive, and the list is read back as a, b, c.
        settings.writeEntry("g/sep", QStringList{"a", "", "b,c"}, QChar(','));
        settings.writeEntry("g/none", QStringList{});
    }
    BSettings settings;
    settings.setFilename(s.file());
    const QStringList first = settings.readListEntry("g/list");
    ASSERT_EQ(first.size(), 2);
    EXPECT_FALSE(first[0].isNull());
    EXPECT_EQ(settings.readListEntry("g/sep", QChar(',')), QStringList({"a", "b", "c"}));
    EXPECT_TRUE(settings.readListEntry("g/none").isEmpty());
    bool ok = true;
    EXPECT_TRUE(settings.readListEntry("g/missing", &ok).isEmpty());
    EXPECT_FALSE(ok);
}

TEST(BSettingsStore, FreshStoreWritesOnDestruction)
{
    Store s;
    {
        // The file does not exist yet. Reads give their default with ok false, and that is no
        // error for the writes that follow.
        BSettings settings;
        settings.setFilename(s.file());
        settings.beginGroup("batch");
        bool ok = true;
        EXPECT_EQ(settings.readEntry("name", "def", &ok), QString("def"));
        EXPECT_FALSE(ok);
        settings.beginGroup("sub");
        EXPECT_TRUE(settings.writeEntry("name", QString("Q")));
        settings.endGroup();
        settings.endGroup();
        EXPECT_TRUE(settings.writeEntry("top", QString("T")));
        // Writes stay in memory until sync or destruction, so no file exists at this point.
        EXPECT_FALSE(QFile::exists(s.file()));
    }
    // Only the first part of the group path becomes a section, so the nested group "sub" ends up
    // in the key as sub/name. The entry written outside any group goes to General, which sorts
    // before "batch" because capitals come first.
    EXPECT_EQ(readAll(s.file()), QByteArray("[General]\ntop=T\n\n[batch]\nsub/name=Q\n\n"));
}

TEST(BSettingsStore, FileIsReadOnceAndChangesOnDiskAreNotSeen)
{
    Store s;
    writeBytes(s.file(), "[a]\nk=1\n[b]\nk=2\n");
    BSettings settings;
    settings.setFilename(s.file());
    // This first read loads the whole file, not just group a. That is why b/k below still gives 2
    // after the file has changed.
    EXPECT_EQ(settings.readEntry("a/k"), QString("1"));
    writeBytes(s.file(), "[a]\nk=9\n[b]\nk=9\n");
    EXPECT_EQ(settings.readEntry("b/k"), QString("2"));
}

TEST(BSettingsStore, SyncRewritesEveryCachedFile)
{
    Store s;
    writeBytes(s.file("A"), "#c\n[z]\nk=1\n[a]\nk=2\n");
    BSettings settings;
    settings.setFilename(s.file("A"));
    EXPECT_EQ(settings.readEntry("z/k"), QString("1"));
    // Reading alone leaves nothing to save. The comment and the order in the file survive this
    // sync.
    EXPECT_TRUE(settings.sync()); // nothing written yet
    EXPECT_EQ(readAll(s.file("A")), QByteArray("#c\n[z]\nk=1\n[a]\nk=2\n"));
    // setFilename leaves the file name at the front of the group path. It must be cleared before
    // "/B/g/k" can name another file in the same folder.
    settings.resetGroup();
    EXPECT_TRUE(settings.writeEntry("/B/g/k", QString("v")));
    EXPECT_TRUE(settings.sync());
    // A was only read, but once anything is unsaved a sync rewrites each file held in the cache,
    // so A is sorted and loses its comment.
    EXPECT_EQ(readAll(s.file("A")), QByteArray("[a]\nk=2\n\n[z]\nk=1\n\n"));
    EXPECT_EQ(readAll(s.file("B")), QByteArray("[g]\nk=v\n\n"));
    EXPECT_EQ(QDir(s.dir.path()).entryList(QDir::Files), QStringList({"A", "B"}));
}

TEST(BSettingsStore, RemovingEntries)
{
    Store s;
    writeBytes(s.file(), "[a]\nk=1\n[b]\nk=2\nj=3\n");
    {
        BSettings settings;
        settings.setFilename(s.file());
        // Removing the last entry of a group makes its section disappear from the file.
        EXPECT_TRUE(settings.removeEntry("a/k"));
        EXPECT_TRUE(settings.removeEntry("b/k"));
    }
    EXPECT_EQ(readAll(s.file()), QByteArray("[b]\nj=3\n\n"));
    {
        BSettings settings;
        settings.setFilename(s.file());
        // Removing an entry that does not exist succeeds without marking the store as changed.
        // Neither the sync nor the destructor then overwrites the text put there meanwhile.
        EXPECT_TRUE(settings.removeEntry("nogroup/k"));
        writeBytes(s.file(), "untouched");
        EXPECT_TRUE(settings.sync());
    }
    EXPECT_EQ(readAll(s.file()), QByteArray("untouched"));
    writeBytes(s.file(), "[b]\nj=3\n");
    {
        BSettings settings;
        settings.setFilename(s.file());
        EXPECT_TRUE(settings.removeEntry("b/j"));
    }
    // With no entries left the file is emptied, not deleted.
    EXPECT_EQ(readAll(s.file()), QByteArray());
    EXPECT_TRUE(QFile::exists(s.file()));
}

TEST(BSettingsStore, GroupPathAndReset)
{
    Store s;
    writeBytes(s.file(), "[batch]\nk=v\n");
    BSettings settings;
    // The folder x does not exist: the path is cleaned as text, and the group path starts with the
    // bare file name.
    settings.setFilename(s.dir.path() + "/x/../f.batch");
    settings.beginGroup("batch");
    // A leading slash does not lead back to the top; the name is still added below the current
    // group.
    settings.beginGroup("/out");
    EXPECT_EQ(settings.group(), QString("/f.batch/batch/out"));
    settings.beginGroup("");
    EXPECT_EQ(settings.group(), QString("/f.batch/batch/out/"));
    // Clears the file name along with the groups. "k" alone then names no entry, so both the read
    // and the write refuse it.
    settings.resetGroup();
    EXPECT_EQ(settings.group(), QString(""));
    bool ok = true;
    settings.readEntry("k", "", &ok);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(settings.writeEntry("k", QString("x")));
    // The folder from setFilename is kept after the reset, so a path starting with the file name
    // finds the entry again.
    EXPECT_EQ(settings.readEntry("f.batch/batch/k"), QString("v"));
}

TEST(BSettingsStore, EntryAndSubkeyListings)
{
    Store s;
    // "out" is both an entry and the start of other keys, and "outer" only shares its first
    // letters. The listings must therefore split at slashes and not compare prefixes.
    writeBytes(s.file(), "[g]\nout/a=1\nout/b/c=2\nout/b/d=3\nouter/x=4\nout=5\ntop=6\n");
    BSettings settings;
    settings.setFilename(s.file());
    settings.beginGroup("g");
    EXPECT_EQ(settings.entryList("out"), QStringList({"a"}));
    // out/b/c and out/b/d give "b" once.
    EXPECT_EQ(settings.subkeyList("out"), QStringList({"b"}));
    settings.endGroup();
    EXPECT_EQ(settings.entryList("g"), QStringList({"out", "top"}));
    EXPECT_EQ(settings.subkeyList("g"), QStringList({"out", "outer"}));
    // A file name containing '=' does not resolve, and the listing is then empty.
    EXPECT_TRUE(settings.entryList("/f=x/g").isEmpty());
}

TEST(BSettingsStore, SearchPathsAndModificationTime)
{
    Store s;
    BSettings plain;
    plain.setFilename(s.file());
    plain.insertSearchPath(BSettings::GenericPaths, "/a");
    EXPECT_FALSE(plain.lastModificationTime("g/k").isValid());
    // With nothing written, sync succeeds and creates no file.
    EXPECT_TRUE(plain.sync());
    EXPECT_FALSE(QFile::exists(s.file()));

    BSettings store(BSettings::DefaultPaths);
    store.setFilename(s.file());
    QDir(s.dir.path()).mkdir("search");
    // In a search folder the store looks for its file name with "rc" added, here f.batchrc.
    writeBytes(s.dir.path() + "/search/f.batchrc", "x");
    // The folder does hold the file, but a path added as IgnoredPaths is not searched.
    store.insertSearchPath(BSettings::IgnoredPaths, s.dir.path() + "/search");
    EXPECT_FALSE(store.lastModificationTime("g/k").isValid());
    // A relative path and one containing '=' are passed over as well, so the time stays invalid
    // until the real folder is added.
    store.insertSearchPath(BSettings::GenericPaths, "relative");
    store.insertSearchPath(BSettings::GenericPaths, "/with=equals");
    EXPECT_FALSE(store.lastModificationTime("g/k").isValid());
    store.insertSearchPath(BSettings::GenericPaths, s.dir.path() + "/search");
    EXPECT_TRUE(store.lastModificationTime("g/k").isValid());
    // Removing the path takes effect on the next call; the time found before is not remembered.
    store.removeSearchPath(BSettings::GenericPaths, s.dir.path() + "/search");
    EXPECT_FALSE(store.lastModificationTime("g/k").isValid());
}

TEST(BSettingsStore, FailedReplaceKeepsOldFileAndLeavesNoTemporary)
{
    // A target that cannot be removed: a folder that holds a file.
    Store s;
    QDir(s.dir.path()).mkpath("q.queue/inside");
    {
        BSettings settings;
        settings.setFilename(s.file("q.queue"));
        settings.writeEntry("g/k", QString("new"));
        // The failed sync also gives up the unsaved change. The second one has nothing to do and
        // succeeds, and the destructor does not try again.
        EXPECT_FALSE(settings.sync());
        EXPECT_TRUE(settings.sync()); // nothing unsaved after a failed write-back
    }
    EXPECT_TRUE(QFileInfo(s.file("q.queue")).isDir());
    EXPECT_FALSE(QFile::exists(s.file("q.queue.tmp")));
}

TEST(BSettingsStore, LaterFilesOfAFailedWriteBackStayInPlace)
{
    Store s;
    // A is a folder that is not empty, so replacing it must fail, while B on its own could be
    // written.
    QDir(s.dir.path()).mkpath("A/inside");
    writeBytes(s.file("B"), "[g]\nk=old\n");
    {
        BSettings settings;
        settings.setFilename(s.file("A"));
        settings.writeEntry("g/k", QString("a"));
        settings.resetGroup();
        settings.writeEntry("/B/g/k", QString("new"));
        // The first file that cannot be replaced ends the write-back. B keeps its old contents,
        // and its finished temporary is removed as well.
        EXPECT_FALSE(settings.sync());
    }
    EXPECT_EQ(readAll(s.file("B")), QByteArray("[g]\nk=old\n"));
    EXPECT_FALSE(QFile::exists(s.file("B.tmp")));
}

TEST(BSettingsStore, UnreadableFileIsNotReplacedByNothing)
{
    // A folder exists but cannot be opened as a file; it must not be replaced by an empty file.
    Store s;
    QDir(s.dir.path()).mkpath("A");
    {
        BSettings settings;
        settings.setFilename(s.file("A"));
        // An unreadable file acts like one without entries when read, but it stays in the cache.
        EXPECT_EQ(settings.readEntry("g/k", "def"), QString("def"));
        settings.resetGroup();
        settings.writeEntry("/B/g/k", QString("v"));
        // Only B was written, yet the sync covers A too because it was read before, and A's
        // failure makes the whole sync fail.
        EXPECT_FALSE(settings.sync());
    }
    EXPECT_TRUE(QFileInfo(s.file("A")).isDir());
}

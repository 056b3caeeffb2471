// Look records, look description files and the look directory loader: name fallbacks, the GUID
// rule, reading and writing "localize.xml", which folders give groups, tables too large for the
// engine, and the alias table of the built-in looks.
#include "Environment.h"
#include "Look.h"
#include "LookDirectoryLoader.h"
#include "LookGroup.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <memory>

namespace {

// Parent folders are made on demand, so a test can name a deep path in one step. The function
// returns void because ASSERT_TRUE needs that, and a failed open leaves this helper but not the
// calling test. Truncating lets a test replace a file it wrote earlier. The default content is
// just a size header without table rows, which is enough where a test looks at names, folders or
// GUIDs.
void write(const QString& path, const QByteArray& content = "LUT_3D_SIZE 2\n")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

// Goes through the XML reader, so the names arrive in the order given and a repeated language
// reaches the parser twice. The strings are pasted in unescaped: a name holding an ampersand, a
// quote or an angle bracket would break the XML. The caller owns the returned look.
Look* lookWithNames(std::initializer_list<std::pair<const char*, const char*>> names)
{
    QByteArray xml = "<look><names>";
    for (const auto& n : names)
        xml += QByteArray("<name lang=\"") + n.first + "\">" + n.second + "</name>";
    xml += "</names></look>";
    QXmlStreamReader r(xml);
    // Moves the reader onto the look element itself, which is where fromXml takes over.
    r.readNextStartElement();
    return Look::fromXml(r, QString(), QString(), QString());
}

// Reads the "user" entry straight from the map, without the fallback of name(): a group that has
// no such entry gives a null string here instead of a name in another language.
QStringList userNames(const QList<LookGroup*>& groups)
{
    QStringList names;
    for (const LookGroup* g : groups)
        names << g->names().value("user");
    return names;
}

// Unlike userNames, this goes through name() and so through its fallback. The order is that of the
// group's list.
QStringList lookNames(const LookGroup* g)
{
    QStringList names;
    for (const Look* l : g->looks())
        names << l->name("user");
    return names;
}

// The loader and description files hand their records to the caller, and a group never deletes
// its looks: a test frees what it read through this.
struct Records {
    // Looks go first because they are reached through their groups. Deleting the groups earlier
    // would leave no list to find them by.
    ~Records()
    {
        for (LookGroup* g : groups)
            qDeleteAll(g->looks());
        qDeleteAll(groups);
        qDeleteAll(files);
    }
    // Call it once for each loader and after load(): the lists are appended as they stand, so a
    // second call would delete the same records twice. Groups read from description files already
    // appear in loader.groups(), so the files are kept for deletion alone and their groups are not
    // added again.
    void take(const LookDirectoryLoader& loader)
    {
        files += loader.files();
        groups += loader.groups();
    }
    // Takes the groups but not the file object, which stays with the caller's unique_ptr.
    void take(const LookFile& file) { groups += file.groups(); }
    QList<LookFile*> files;
    QList<LookGroup*> groups;
};

// Each test gets a fresh folder and an empty record list. Members are destroyed in reverse order,
// so the records go before the folder their tables lie in.
class LooksTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    Records records;
    QString path(const QString& relative) const { return dir.path() + "/" + relative; }
};

}  // namespace

// The order of the fallback is the language asked for, then "user", then "en", then the first key.
// Keys are sorted, so with "de" and "it" and no better match "de" is the first. A null language
// stands for the interface language, whereas an empty one is a key like any other.
TEST(Look, NameFallback)
{
    struct Case {
        // The arrays behind these lists live as long as the cases array, because they are created
        // in its initialiser. A Case copied out of this function would refer to a dead array.
        std::initializer_list<std::pair<const char*, const char*>> names;
        QString lang;
        QString expected;
    } cases[] = {
        {{{"de", "Warm-de"}, {"it", "Warm-it"}}, QString(), "Warm-de"},  // interface language en: first key
        {{{"user", "U"}, {"en", "E"}}, "fr", "U"},
        {{{"en", "E"}, {"de", "D"}}, "fr", "E"},
        {{{"en", "E"}, {"fr", "F"}}, "fr", "F"},
        {{{"en", "E"}, {"de", "D"}}, QString(), "E"},
        {{{"de", "first"}, {"de", "second"}}, "de", "second"},  // the later entry wins
        {{{"", "blank key"}}, "", "blank key"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<Look> look(lookWithNames(c.names));
        EXPECT_EQ(look->name(c.lang), c.expected) << c.expected.toStdString();
    }
    Look none;
    // Without any name there is no first key to end on, and the result is a null string.
    EXPECT_TRUE(none.name().isNull());
    // The name given to the constructor is found for "de" too, though no German name was set.
    LookGroup g("Favorites", nullptr);
    EXPECT_EQ(g.name("de"), "Favorites");
}

// The hashed string is the prefix, the name of the loader's root folder and the path below it.
// With root "green", prefix "foliage/" and the file green/x.cube that gives
// "foliage/green/x.cube". The temporary folder above the root is left out, so a look keeps its
// GUID wherever the tree is placed.
TEST_F(LooksTest, GuidRule)
{
    EXPECT_EQ(calculateGuid(""), "d41d8cd98f00b204e9800998ecf8427e");
    struct Case {
        const char* root;
        const char* prefix;
        const char* file;  // relative to the base folder
        const char* hashed;
    } cases[] = {
        {"Output", "", "Output/Film/warm.cube", "Output/Film/warm.cube"},
        {"green", "foliage/", "green/x.cube", "foliage/green/x.cube"},
        {"Output", "", "Output/Film/Warm/x.cube", "Output/Film/Warm/x.cube"},  // deeper: not catalogued
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        QTemporaryDir base;
        write(base.path() + "/" + c.file);
        LookDirectoryLoader loader(base.path() + "/" + c.root);
        loader.load(c.prefix);
        // Taken before the assertions: a failing ASSERT returns from the test at once, and the
        // records are still freed by the fixture.
        records.take(loader);
        ASSERT_EQ(loader.groups().size(), 1);
        ASSERT_EQ(loader.groups()[0]->looks().size(), 1);
        EXPECT_EQ(loader.groups()[0]->looks()[0]->guid(), calculateGuid(c.hashed));
    }
}

TEST_F(LooksTest, FromPath)
{
    write(path("Output/Film/a.cube"));
    write(path("Output/Film/b.CUBE"));
    write(path("Output/Film/c.txt"));
    write(path("Output/Film/.hidden.cube"));
    std::unique_ptr<LookGroup> g(LookGroup::fromPath(dir.path(), "Output/Film", ""));
    QStringList names = lookNames(g.get());
    // Sorted so that the comparison does not depend on the order in which the folder is listed.
    names.sort();
    EXPECT_EQ(names, QStringList({"a", "b.CUBE"}));
    EXPECT_EQ(g->name(), "Film");
    for (Look* l : g->looks()) {
        EXPECT_EQ(l->group(), g.get());
        // A folder scan has no order to read, and -1 stands for that.
        EXPECT_EQ(l->order(), -1);
        EXPECT_EQ(l->guid(), calculateGuid("Output/Film/" + l->fileName()));
    }
    // The group name is the path below the first folder: "Output/Film" gives "Film" and "Output"
    // itself gives an empty name. Output has no table directly in it, so this group has no looks
    // to free.
    std::unique_ptr<LookGroup> root(LookGroup::fromPath(dir.path(), "Output", ""));
    EXPECT_EQ(root->names().value("user"), "");
    qDeleteAll(g->looks());
}

// Covers what the reader takes and what it skips: a name without a language is dropped, unknown
// elements are skipped together with their content, and a nested looks element is followed. An
// order that is no number reads as -1.
TEST_F(LooksTest, DescriptionFile)
{
    write(path("Output/Film/warm.cube"));
    write(path("Output/Film/localize.xml"), R"(<?xml version="1.0"?>
<looks>
  <group><names><name lang="en">Film</name><name lang="de">Filme</name><name>no language</name></names>
    <look><names><name lang="en">Warm</name></names><filename>warm.cube</filename><order>3</order><extra/></look>
    <look><names><name lang="en">Gone</name></names><filename>missing.cube</filename><order>x</order></look>
  </group>
  <looks><group><names><name lang="en">Nested</name></names></group></looks>
  <other><group><names><name lang="en">Ignored</name></names></group></other>
</looks>)");
    // File names in the description are relative to its own folder, while GUIDs are relative to
    // the second argument. So warm.cube is hashed as "Output/Film/warm.cube".
    std::unique_ptr<LookFile> f(LookFile::fromFile(path("Output/Film/localize.xml"), dir.path(), ""));
    records.take(*f);
    // Film and Nested make two, in document order. The group inside the unknown element does not
    // count.
    ASSERT_EQ(f->groups().size(), 2);
    LookGroup* g = f->groups()[0];
    EXPECT_EQ(g->names(), (QMap<QString, QString>{{"en", "Film"}, {"de", "Filme"}}));
    EXPECT_EQ(f->groups()[1]->name("en"), "Nested");
    ASSERT_EQ(g->looks().size(), 2);
    EXPECT_EQ(g->looks()[0]->guid(), calculateGuid("Output/Film/warm.cube"));
    EXPECT_EQ(g->looks()[0]->order(), 3);
    EXPECT_EQ(g->looks()[0]->group(), g);
    EXPECT_TRUE(g->looks()[1]->guid().isEmpty());  // its table is missing
    EXPECT_EQ(g->looks()[1]->order(), -1);
    // The look stays in the list with its file name even though it has no GUID, so a reader of the
    // group must be ready for an empty one.
    EXPECT_EQ(g->looks()[1]->fileName(), "missing.cube");

    // Malformed XML keeps what was read before the error; another root yields nothing.
    write(path("broken/localize.xml"), "<looks><group><names><name lang=\"en\">A</name></names></group><group>");
    std::unique_ptr<LookFile> broken(LookFile::fromFile(path("broken/localize.xml"), dir.path(), ""));
    records.take(*broken);
    // A group counts from its start tag on: the complete group A and the one the text breaks off
    // in make 2.
    EXPECT_EQ(broken->groups().size(), 2);
    write(path("other/localize.xml"), "<presets><group/></presets>");
    EXPECT_TRUE(std::unique_ptr<LookFile>(LookFile::fromFile(path("other/localize.xml"), dir.path(), ""))
                    ->groups()
                    .isEmpty());
    // A file that does not exist still yields an object, one without groups, so the result can be
    // used without a null check here.
    EXPECT_TRUE(std::unique_ptr<LookFile>(LookFile::fromFile(path("none.xml"), dir.path(), ""))->groups().isEmpty());
}

// Reads a description, saves it and reads the copy, then compares the two record by record. The
// names hold an escaped ampersand and letters outside ASCII, so both escaping and encoding must
// survive the trip.
TEST_F(LooksTest, LookFileReread)
{
    write(path("Output/Film/warm.cube"));
    write(path("Output/Film/cool.cube"));
    // The hex escapes are UTF-8 bytes. A hex escape runs on as far as hex digits follow, so the
    // character after the last one must not be such a digit; here it is "m" and "h".
    write(path("Output/Film/localize.xml"),
          "<looks><group><names><name lang=\"user\">Film</name><name lang=\"fr\">Cin\xc3\xa9ma &amp; co</name></names>"
          "<look><names><name lang=\"en\">Warm</name></names><filename>warm.cube</filename><order>2</order></look>"
          "<look><names><name lang=\"en\">Cool</name><name lang=\"de\">K\xc3\xbchl</name></names>"
          "<filename>cool.cube</filename></look></group></looks>");
    std::unique_ptr<LookFile> first(LookFile::fromFile(path("Output/Film/localize.xml"), dir.path(), ""));
    records.take(*first);
    // The copy lies in the same folder as the original, because the tables are looked up beside
    // the description. Elsewhere the second read would find none and its GUIDs would be empty.
    ASSERT_TRUE(first->save(path("Output/Film/copy.xml")));
    const QByteArray text = [&] {
        QFile f(path("Output/Film/copy.xml"));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?><looks><group><names>")) << text.data();
    // Trimming first allows a line break at the very end of the document.
    EXPECT_FALSE(text.trimmed().contains('\n'));  // no line breaks between elements
    std::unique_ptr<LookFile> second(LookFile::fromFile(path("Output/Film/copy.xml"), dir.path(), ""));
    records.take(*second);
    ASSERT_EQ(second->groups().size(), 1);
    EXPECT_EQ(second->groups()[0]->names(), first->groups()[0]->names());
    ASSERT_EQ(second->groups()[0]->looks().size(), 2);
    for (int i = 0; i < 2; ++i) {
        const Look* a = first->groups()[0]->looks()[i];
        const Look* b = second->groups()[0]->looks()[i];
        EXPECT_EQ(a->names(), b->names());
        EXPECT_EQ(a->fileName(), b->fileName());
        // The second look has no order element, so this also checks that -1 comes back as -1.
        EXPECT_EQ(a->order(), b->order());
        EXPECT_EQ(a->guid(), b->guid());
        // Two empty GUIDs would pass the comparison above. This makes sure the tables were really
        // found.
        EXPECT_FALSE(b->guid().isEmpty());
    }
    // A save that cannot be written leaves nothing behind and says so.
    EXPECT_FALSE(first->save(path("no/such/folder/x.xml")));
}

// A description file decides alone what its folder gives. Without one, a folder becomes a group
// when it has a visible lower-case .cube file, and its upper-case .CUBE files then come in as
// well: B.CUBE alone gives nothing, a.cube with B.CUBE gives a group of 2.
TEST_F(LooksTest, Loader)
{
    struct Case {
        const char* what;
        QStringList files;
        QStringList groups;  // "user" names; groups from description files carry "en" names
        // Number of looks in each group, in the same order as groups.
        QList<int> sizes;
    } cases[] = {
        {"description file wins over cubes",
         {"Output/Film/a.cube", "Output/Film/b.cube", "Output/Film/localize.xml"},
         {"Described"},
         {1}},
        {"only B.CUBE", {"Output/Film/B.CUBE"}, {}, {}},
        {"a.cube and B.CUBE", {"Output/Film/a.cube", "Output/Film/B.CUBE"}, {"Film"}, {2}},
        {"hidden folder", {"Output/.hidden/a.cube"}, {}, {}},
        {"nested folders", {"Output/Film/a.cube", "Output/Film/Warm/b.cube"}, {"Film", "Film/Warm"}, {1, 1}},
        {"root cubes after description groups",
         {"Output/r.cube", "Output/Film/localize.xml", "Output/Film/a.cube"},
         {"Described", ""},
         {1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir base;
        // The description lists a.cube alone, so its group has one look even where b.cube lies
        // beside it.
        for (const QString& f : c.files)
            write(base.path() + "/" + f,
                  f.endsWith("localize.xml") ? "<looks><group><names><name lang=\"user\">Described</name></names>"
                                               "<look><filename>a.cube</filename></look></group></looks>"
                                             : "LUT_3D_SIZE 2\n");
        LookDirectoryLoader loader(base.path() + "/Output");
        loader.load("");
        records.take(loader);
        QStringList names = userNames(loader.groups());
        QList<int> sizes;
        for (LookGroup* g : loader.groups())
            sizes << g->looks().size();
        // Applies to the nested folders case alone. The case with "Described" and the unnamed root
        // group is left as it is, because there the order is what is tested. The sizes need no
        // swap, both being 1.
        if (c.groups.size() == 2 && c.groups[0].startsWith("Film")) {  // listing order is the platform's
            if (names != c.groups)
                std::swap(names[0], names[1]);
        }
        EXPECT_EQ(names, c.groups);
        EXPECT_EQ(sizes, c.sizes);
    }
    // A missing root gives nothing; an empty root scans the user's looks folder.
    LookDirectoryLoader missing(dir.path() + "/nowhere");
    missing.load("");
    EXPECT_TRUE(missing.groups().isEmpty());
    // This is the real looks folder of the test environment, not the temporary one, so the tree is
    // removed again at the end. The count of 1 below holds as long as nothing else lies in that
    // folder.
    write(Environment::looksLocation() + "Output/Film/env.cube");
    // The braces matter: with round brackets this line would declare a function.
    LookDirectoryLoader user{QString()};
    user.load("");
    records.take(user);
    ASSERT_EQ(user.groups().size(), 1);
    // With an empty root the hashed path begins at the looks folder's own name, "Looks".
    EXPECT_EQ(user.groups()[0]->looks()[0]->guid(), calculateGuid("Looks/Output/Film/env.cube"));
    QDir(Environment::looksLocation() + "Output").removeRecursively();
}

// The suffix test here is case sensitive, unlike the scan in LookGroup::fromPath. Each file has a
// folder to itself so that each answer rests on one file, and a missing folder answers false.
TEST_F(LooksTest, ContainsCubes)
{
    write(path("upper/X.CUBE"));
    write(path("lower/x.cube"));
    write(path("hidden/.x.cube"));
    EXPECT_FALSE(containsCubes(path("upper")));
    EXPECT_TRUE(containsCubes(path("lower")));
    EXPECT_FALSE(containsCubes(path("hidden")));
    EXPECT_FALSE(containsCubes(path("nowhere")));
}

// removeLook gets its look out of the model index and acts when that look is in its own list. A
// foreign look or an invalid index changes nothing and sends no signal.
TEST_F(LooksTest, RemoveLook)
{
    write(path("Output/A/a.cube"));
    write(path("Output/A/b.cube"));
    write(path("Output/B/c.cube"));
    std::unique_ptr<LookGroup> a(LookGroup::fromPath(dir.path(), "Output/A", ""));
    std::unique_ptr<LookGroup> b(LookGroup::fromPath(dir.path(), "Output/B", ""));
    QStandardItemModel model;
    auto item = [&](Look* l) {
        auto* i = new QStandardItem(l->name());
        // The look pointer must be stored under this role, which is where the looks model keeps it
        // too.
        i->setData(QVariant::fromValue(l), Qt::UserRole + 1);
        model.appendRow(i);
        return i->index();
    };
    const QModelIndex other = item(b->looks()[0]);
    const QModelIndex own = item(a->looks()[0]);
    QSignalSpy removed(a.get(), &LookGroup::lookRemoved);
    a->removeLook(other);  // a look of another group
    a->removeLook(QModelIndex());
    EXPECT_EQ(removed.count(), 0);
    EXPECT_EQ(a->looks().size(), 2);
    EXPECT_EQ(b->looks().size(), 1);
    a->removeLook(own);
    ASSERT_EQ(removed.count(), 1);
    // The signal passes on the index it was given.
    EXPECT_EQ(removed[0][0].value<QModelIndex>(), own);
    EXPECT_EQ(a->looks().size(), 1);
    qDeleteAll(a->looks());
    qDeleteAll(b->looks());
}

// The limit lies between 16 and 17 points per side. A table above it is still read and keeps its
// size, but is not usable, and its reason names the size. A size in hexadecimal is understood, and
// a file without a size header counts as size 0 and stays usable.
TEST_F(LooksTest, TablesTooLargeForTheEngineAreDisabled)
{
    struct Case {
        QByteArray header;
        int size;
        bool usable;
    } cases[] = {
        {"TITLE \"x\"\nLUT_3D_SIZE 16\n", 16, true},
        {"# c\nLUT_3D_SIZE 17\n", 17, false},
        {"LUT_3D_SIZE 33\n", 33, false},
        {"LUT_3D_SIZE 64\n", 64, false},
        {"LUT_3D_SIZE 0x2\n", 2, true},
        {"0 0 0\n", 0, true},  // unreadable: left to the platform
    };
    int n = 0;
    for (const Case& c : cases) {
        // A new file name for each case, t0.cube, t1.cube and so on.
        const QString name = QString("t%1.cube").arg(n++);
        write(path("Output/Big/" + name), c.header);
        std::unique_ptr<Look> look(Look::fromPath(dir.path(), "Output/Big", name, ""));
        EXPECT_EQ(look->lutSize(), c.size) << c.header.data();
        EXPECT_EQ(look->isUsable(), c.usable) << c.header.data();
        if (!c.usable) {
            EXPECT_TRUE(look->unusableReason().contains(QString::number(c.size)));
        }
    }
}

// An alias replaces the GUID of a built-in look. It is found by the same string that would
// otherwise be hashed, so folder and prefix must add up to the path in the table: green with
// prefix "foliage/" gives "foliage/green/MaxGreen.cube".
TEST_F(LooksTest, BuiltInAliases)
{
    // The directory is shared by the whole process, so the old value is put back at the end for
    // the tests that follow.
    const QString saved = Environment::binDirectory();
    Environment::setBinDirectory(path("bin"));
    write(path("bin/lut/sky/Royal.cube"));
    write(path("bin/lut/sky/Other.cube"));
    write(path("bin/lut/foliage/green/MaxGreen.cube"));
    // An alias is 32 hexadecimal digits (either case) and one space before the path; every other
    // line leaves its look with the hash of its path.
    const struct {
        const char* file;
        // The part before the space; the loop below adds the space, "sky/" and the file name. The
        // rejected lines use the characters that lie just outside the digit ranges in ASCII: "/"
        // before 0, ":" after 9, "@" before A, "`" before a and "g" after f. Short and Long have
        // one digit too few and one too many.
        const char* line;
        const char* guid;  // nullptr: the path's own hash
    } lines[] = {
        {"Upper.cube", "9B898C586ADDC5D7F27A03B2790523F5", "9b898c586addc5d7f27a03b2790523f5"},
        {"Bounds.cube", "0909afafafafafafafafafafafafafaf", "0909afafafafafafafafafafafafafaf"},
        {"G.cube", "g0000000000000000000000000000000", nullptr},
        {"Colon.cube", "0000000000000000000000000000000:", nullptr},
        {"Slash.cube", "/0000000000000000000000000000000", nullptr},
        {"Tick.cube", "`0000000000000000000000000000000", nullptr},
        {"At.cube", "000000000000000@0000000000000000", nullptr},
        {"Short.cube", "0000000000000000000000000000000", nullptr},
        {"Long.cube", "000000000000000000000000000000000", nullptr},
    };
    // The two unusable lines stand in the middle on purpose: the lines appended after them must
    // still be read.
    QByteArray aliases = "9b898c586addc5d7f27a03b2790523f4 sky/Royal.cube\n"
                         "acbcb87325e4eeab427daab1ddb6bda3 foliage/green/MaxGreen.cube\n"
                         "00000000000000000000000000000001 ../outside.cube\n"
                         "not-a-guid sky/Other.cube\n";
    for (const auto& l : lines) {
        write(path(QStringLiteral("bin/lut/sky/") + l.file));
        aliases += QByteArray(l.line) + " sky/" + l.file + "\n";
    }
    write(path("bin/lut/aliases"), aliases);
    LookDirectoryLoader sky(path("bin/lut/sky"));
    sky.load("");
    LookDirectoryLoader green(path("bin/lut/foliage/green"));
    green.load("foliage/");
    records.take(sky);
    records.take(green);
    // Keyed by file name alone, which works because no two files in the built-in folders of this
    // test share one.
    QMap<QString, QString> guids;
    for (LookGroup* g : sky.groups() + green.groups())
        for (Look* l : g->looks())
            guids.insert(l->fileName(), l->guid());
    EXPECT_EQ(guids.value("Royal.cube"), "9b898c586addc5d7f27a03b2790523f4");
    EXPECT_EQ(guids.value("MaxGreen.cube"), "acbcb87325e4eeab427daab1ddb6bda3");
    EXPECT_EQ(guids.value("Other.cube"), calculateGuid("sky/Other.cube"));
    for (const auto& l : lines)
        EXPECT_EQ(guids.value(l.file), l.guid ? QString(l.guid) : calculateGuid(QStringLiteral("sky/") + l.file))
            << l.line;
    // The same paths outside the built-in folder keep their hashes.
    write(path("user/sky/Royal.cube"));
    // Base folder and relative path give the same string as the alias line, but the base is not
    // the built-in folder, so the alias does not apply.
    std::unique_ptr<Look> user(Look::fromPath(path("user"), "sky", "Royal.cube", ""));
    EXPECT_EQ(user->guid(), calculateGuid("sky/Royal.cube"));
    Environment::setBinDirectory(saved);
}

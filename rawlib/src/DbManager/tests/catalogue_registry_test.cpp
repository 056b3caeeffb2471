// The catalogue registry, the printed row ids, and catalogue-relative paths with remappings.
#include "Catalogue/DbID.h"
#include "DbManager/DbManager.h"
#include "Catalogue/AssetDB.h"
#include "Catalogue/InfoTable.h"

#include "../../Asset/tests/QtApp.h"
#include "../../../testsupport/CatalogueSupport.h"

#include <QBuffer>
#include <QDataStream>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

// Works on the shared DbManager instance, so slot numbers are compared with each other or with
// slotCount() and not with fixed values.
TEST(CatalogueRegistry, SpecificationsAndLookups)
{
    testApp();
    DbManager* m = DbManager::instance();
    EXPECT_EQ(DbSpec::Invalid, DbSpec());
    // An unset specification carries the largest DbIndex, not 0, since 0 is what open() answers
    // when it refuses.
    EXPECT_EQ(DbSpec().index, ~DbIndex(0));
    EXPECT_EQ(m->spec(0), DbSpec::Invalid);
    // slotCount() is one past the last index in use, so it is the smallest index that must miss.
    EXPECT_EQ(m->spec(m->slotCount()), DbSpec::Invalid);
    EXPECT_EQ(m->firstSpec(), DbSpec::Invalid);

    const DbSpec base(3, 7, BString("l"), BString("n"), QUuid::createUuid(), BString("/u"));
    // Every variant changes exactly one constructor argument, in argument order. A comparison that
    // left a field out would therefore fail for that field's variant alone.
    const DbSpec variants[] = {
        DbSpec(4, 7, base.localName, base.name, base.guid, base.url),
        DbSpec(3, 8, base.localName, base.name, base.guid, base.url),
        DbSpec(3, 7, BString("L"), base.name, base.guid, base.url),
        DbSpec(3, 7, base.localName, BString("N"), base.guid, base.url),
        DbSpec(3, 7, base.localName, base.name, QUuid::createUuid(), base.url),
        DbSpec(3, 7, base.localName, base.name, base.guid, BString("/v")),
    };
    for (const DbSpec& v : variants)
        EXPECT_TRUE(v != base);
    EXPECT_FALSE(DbSpec(base) != base);

    QTemporaryDir dir;
    const DbIndex a = registerTestCatalogue(dir.path() + QStringLiteral("/a"));
    const DbIndex b = registerTestCatalogue(dir.path() + QStringLiteral("/b"));
    // Slots are handed out in sequence, and nothing else is opened between the two registrations.
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(m->spec(a).index, a);
    // Goes from index to guid and back through the guid overload of spec(), so both lookups have
    // to agree on the slot.
    EXPECT_EQ(m->spec(m->spec(b).guid).index, b);
    EXPECT_EQ(m->index(m->spec(a).guid), a);
    EXPECT_EQ(m->guid(b), m->spec(b).guid);
    EXPECT_EQ(m->connection(0), nullptr);
    EXPECT_NE(m->connection(a), nullptr);
}

TEST(CatalogueRegistry, PrintedRowIds)
{
    QString spaced, plain;
    // The temporary QDebug writes out its text by the end of the statement. In its default mode it
    // puts a space after each streamed piece, which gives the trailing space expected below;
    // nospace() drops them.
    QDebug(&spaced) << DbID(3, 42);
    QDebug(&plain).nospace() << DbID(3, 42) << HID(3, 42);
    EXPECT_EQ(spaced, QStringLiteral("DbID( 3 : 42 ) "));
    EXPECT_EQ(plain, QStringLiteral("DbID(3:42)HID(3:42)"));

    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << HID(3, 42);
    QDataStream in(bytes);
    // QDataStream allocates the text it reads into a char* with new[], so the three strings are
    // released with delete[] further down.
    char* open = nullptr;
    qint64 db = 0, row = 0;
    char* colon = nullptr;
    char* close = nullptr;
    in >> open >> db >> colon >> row >> close;
    EXPECT_STREQ(open, "HID(");
    EXPECT_EQ(db, 3);
    EXPECT_STREQ(colon, ":");
    EXPECT_EQ(row, 42);
    EXPECT_STREQ(close, ")");
    delete[] open;
    delete[] colon;
    delete[] close;
    // A streamed string is a 4-byte length, its characters and a closing zero byte; a row id and a
    // database index take 8 bytes each. "HID(" takes 9, ":" and ")" take 6 each, so the sum is 9 +
    // 8 + 6 + 8 + 6 = 37.
    EXPECT_EQ(bytes.size(), (4 + 5) + 8 + (4 + 2) + 8 + (4 + 2));

    // Hashes take the low 32 bits of the row id only.
    EXPECT_EQ(qHash(DbID(1, 0x100000005ull)), qHash(DbID(9, 5)));
    // The database index does not enter the hash. Above, 0x100000005 is cut to 5 and meets row 5
    // of another database, so equal hashes do not mean equal ids.
    EXPECT_EQ(qHash(HID(2, 7)), 7u);
    // The database index is compared first and the row only breaks ties: (1, 9) sorts before (2,
    // 1) although 9 is greater than 1.
    EXPECT_TRUE(DbID(1, 9) < DbID(2, 1));
    EXPECT_TRUE(HID(1, 2) < HID(1, 3));
    // One zero half, database or row, is enough to make an id null.
    EXPECT_TRUE(DbID(0, 5).isNull());
    EXPECT_TRUE(HID(5, 0).isNull());
}

namespace {
// In these paths "/x/cat" stands for the real catalogue folder, which lies in a temporary
// directory and is put in when the case runs.
struct PathCase {
    const char* note;
    const char* input;
    const char* expected;
};
} // namespace

TEST(CataloguePaths, CompressAndExpandWithRemappings)
{
    testApp();
    initializeTestRoot();
    QTemporaryDir dir;
    const QString cat = dir.path() + QStringLiteral("/x/cat");
    const DbIndex db = registerTestCatalogue(cat);
    ASSERT_NE(db, 0u);
    DbManager* m = DbManager::instance();
    InfoTable info;
    // The key has the form remap|guid|marker. An empty middle part is the catalogue's own entry;
    // the override further down fills it with the catalogue's guid.
    info.setProperty(db, QStringLiteral("remap||M"), QStringLiteral("/Volumes/D"));
    // Shares the first letters of the key but not the whole first part, so it must not be loaded;
    // the size check below would then see 2.
    info.setProperty(db, QStringLiteral("remap-note||M"), QStringLiteral("not a remapping"));
    m->loadPathRemappings(db);
    ASSERT_EQ(m->pathRemappings(db).size(), 1);

    // Only the location's text is replaced, by the marker and a "/", and the path's own slash
    // stays. "/Volumes/D/p" becomes "M/" followed by "/p", hence "M//p". A match has to end at a
    // component boundary, which leaves "/Volumes/DD/p" alone.
    const PathCase compress[] = {
        {"inside the catalogue", "/x/cat/assets/a", "__CATALOG_ROOT__//assets/a"},
        {"the catalogue folder itself", "/x/cat", "__CATALOG_ROOT__/"},
        {"a sibling that continues the name", "/x/cat2/a", "/x/cat2/a"},
        {"outside", "/y/b", "/y/b"},
        {"under the remapped location", "/Volumes/D/p", "M//p"},
        {"remapped location inside a path", "/a/Volumes/D/p", "/a/M//p"},
        {"a longer volume name", "/Volumes/DD/p", "/Volumes/DD/p"},
        {"remapped location twice inside a path", "/a/Volumes/D/p/Volumes/D/q", "/a/M//p/M//q"},
    };
    for (const PathCase& c : compress) {
        SCOPED_TRACE(c.note);
        QString input = QString::fromUtf8(c.input), expected = QString::fromUtf8(c.expected);
        // A plain text replacement, so "/x/cat2/a" turns into a true sibling of the catalogue
        // folder, with the same beginning and a "2" after it.
        input.replace(QStringLiteral("/x/cat"), cat);
        if (!expected.startsWith(QLatin1String("__")) && !expected.startsWith(QLatin1String("M")))
            expected.replace(QStringLiteral("/x/cat"), cat);
        EXPECT_EQ(QString(m->compressFilesystemPath(db, input)), expected);
    }
    // A marker counts only as a whole path component. In "M/p/M/q" the slash before the second M
    // is kept and the location brings its own, which gives "p//Volumes".
    const PathCase expand[] = {
        {"catalogue root", "__CATALOG_ROOT__/assets", "/x/cat/assets"},
        {"marker", "M/p", "/Volumes/D/p"},
        {"not a whole component", "Mx/p", "Mx/p"},
        {"root marker inside a name", "/a/my__CATALOG_ROOT__/b", "/a/my__CATALOG_ROOT__/b"},
        {"outside", "/y/b", "/y/b"},
        // every occurrence, with what lies between them kept as it is
        {"marker twice", "M/p/M/q", "/Volumes/D/p//Volumes/D/q"},
        {"catalogue root twice, a name that is no marker between", "__CATALOG_ROOT__/Mx/__CATALOG_ROOT__/b",
         "/x/cat/Mx//x/cat/b"},
    };
    for (const PathCase& c : expand) {
        SCOPED_TRACE(c.note);
        QString expected = QString::fromUtf8(c.expected);
        expected.replace(QStringLiteral("/x/cat"), cat);
        EXPECT_EQ(QString(m->expandFilesystemPath(db, BString(c.input))), expected);
    }
    // An index without a catalogue yields an empty path, not the input unchanged.
    EXPECT_TRUE(m->compressFilesystemPath(m->slotCount(), BString("/y")).isEmpty());
    EXPECT_TRUE(m->expandFilesystemPath(m->slotCount() + 1, BString("/y")).isEmpty());

    // This installation's override in the root database wins until it goes.
    const QString key = QStringLiteral("remap|%1|M").arg(m->spec(db).guid.toString());
    info.setProperty(m->rootConnection(), key, QStringLiteral("/mnt/d"));
    m->reloadPathRemappings(db);
    EXPECT_EQ(m->pathRemappings(db).value(0), qMakePair(QStringLiteral("M"), QStringLiteral("/mnt/d")));
    info.removeProperty(m->rootConnection(), key);
    // The catalogue's own value comes back, so the override had only hidden it and not overwritten
    // it.
    m->loadPathRemappings(db);
    EXPECT_EQ(m->pathRemappings(db).value(0), qMakePair(QStringLiteral("M"), QStringLiteral("/Volumes/D")));
}

TEST(CataloguePaths, TrailingSlashLocationAndRemappingsInOrder)
{
    testApp();
    QTemporaryDir dir;
    const QString cat = dir.path() + QStringLiteral("/t");
    const DbIndex made = registerTestCatalogue(cat);
    ASSERT_NE(made, 0u);
    DbManager* m = DbManager::instance();
    // The same folder registered again, its location written with a trailing "/".
    const DbIndex db = m->open(BString("t"), BString("t"), QUuid::createUuid(), BString(cat + "/"), true, false, false);
    ASSERT_NE(db, 0u);
    EXPECT_EQ(QString(m->expandFilesystemPath(db, BString("__CATALOG_ROOT__/assets"))), cat + "/assets");
    // One slash here, where the test above expects two: the location "/t/" includes the separator,
    // so "__CATALOG_ROOT__/" replaces that as well and only "assets" follows.
    EXPECT_EQ(QString(m->compressFilesystemPath(db, cat + "/assets")), QStringLiteral("__CATALOG_ROOT__/assets"));

    InfoTable info;
    // With both loaded, "A/B/c" first becomes "/one/B/c" through A, then "/one//two/c" through B.
    // The double slash is the kept separator plus the one that starts "/two".
    info.setProperty(db, QStringLiteral("remap||A"), QStringLiteral("/one"));
    info.setProperty(db, QStringLiteral("remap||B"), QStringLiteral("/two"));
    m->loadPathRemappings(db);
    // Each remapping works on the result of the one before.
    EXPECT_EQ(QString(m->expandFilesystemPath(db, BString("A/B/c"))), QStringLiteral("/one//two/c"));
}

// A folder whose main file cannot be opened is refused with what is wrong with that file; the
// open takes no slot and leaves no lock in the folder. (A file the user may not read needs a
// user whom its mode binds, which the tests' root is not.)
TEST(CatalogueRegistry, AMainFileThatCannotBeOpenedIsRefusedWithItsReason)
{
    testApp();
    QTemporaryDir dir;
    DbManager* m = DbManager::instance();
    const struct {
        const char* what;
        std::function<void(const QString&)> make;
        QString refusal;
    } cases[] = {
        {"no main file", [](const QString&) {}, QStringLiteral("its file 'base' is missing")},
        {"a folder in its place", [](const QString& f) { QDir().mkpath(f + QStringLiteral("/base")); },
         QStringLiteral("its file 'base' could not be opened as a database")},
    };
    // Gives every case a folder of its own, so that nothing from one case is found by the next.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = dir.path() + QStringLiteral("/c") + QString::number(++n);
        ASSERT_TRUE(QDir().mkpath(folder));
        c.make(folder);
        // Counted right before the open, so slots taken earlier in the process do not matter.
        const DbIndex slotsBefore = m->slotCount();
        EXPECT_EQ(m->open(BString("c"), BString("c"), QUuid::createUuid(), BString(folder), false, false, false), 0u);
        EXPECT_EQ(AssetDB::lastOpenRefusal(), c.refusal);
        EXPECT_EQ(m->slotCount(), slotsBefore);
        EXPECT_FALSE(QFileInfo::exists(folder + QLatin1Char('/') + QLatin1String(DbManager::kLockFileName)));
    }
}

// A catalogue whose folder is gone is refused with the folder's name, takes no slot, and the next
// open that succeeds clears the refusal.
TEST(CatalogueRegistry, AMissingFolderIsRefusedWithItsName)
{
    testApp();
    QTemporaryDir dir;
    DbManager* m = DbManager::instance();
    const QString gone = dir.path() + QStringLiteral("/gone");
    const DbIndex slotsBefore = m->slotCount();
    // The last argument is true where a new catalogue is to be created. With false the missing
    // folder must not be made, which is checked below.
    EXPECT_EQ(m->open(BString("gone"), BString("gone"), QUuid::createUuid(), BString(gone), false, false, false), 0u);
    EXPECT_EQ(AssetDB::lastOpenRefusal(), QStringLiteral("its folder '%1' is missing").arg(gone));
    EXPECT_EQ(m->slotCount(), slotsBefore);
    EXPECT_FALSE(QFileInfo::exists(gone));

    const QString cat = dir.path() + QStringLiteral("/here");
    // The refusal text outlives the failed open, so a success has to come in between before it can
    // be expected empty.
    ASSERT_NE(registerTestCatalogue(cat), 0u);
    EXPECT_EQ(AssetDB::lastOpenRefusal(), QString());
}

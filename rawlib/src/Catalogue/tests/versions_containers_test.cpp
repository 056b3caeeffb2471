// Versions, thumbnails, EXIF texts, containers and container info.
#include "CatalogueFixture.h"

#include <QSqlError>
#include <QThread>

namespace {
// The result only points into the byte array and copies nothing, so the array must outlive it and
// must not be resized meanwhile. Such a buffer is never released with delete[], in contrast to the
// one getThumb() returns. The parameter is a non-const reference, which rules out passing a
// temporary.
ThumbTable::ThumbTableData bytes(QByteArray& b)
{
    ThumbTable::ThumbTableData d;
    d.data = reinterpret_cast<unsigned char*>(b.data());
    d.size = quint32(b.size());
    return d;
}
} // namespace

TEST_F(Catalogue, Thumbnails)
{
    ThumbTable& thumbs = assets->thumbTable;
    ThumbTable::ThumbTableData none;
    // Without any data no row is made, and the null id is the sign of that.
    EXPECT_EQ(thumbs.addThumb(none, db), DbID());
    // The length is given explicitly because the data contains a zero byte, at which a plain C
    // string would end after two bytes.
    QByteArray jpeg("\xff\xd8\x00\x01\x02\xff\xd9", 7);
    ThumbTable::ThumbTableData in = bytes(jpeg);
    const DbID id = thumbs.addThumb(in, db);
    ASSERT_TRUE(id.isValid());
    ThumbTable::ThumbTableData out = thumbs.getThumb(id);
    ASSERT_EQ(out.size, 7u);
    // getThumb() hands out a buffer of its own and the caller has to release it with delete[], as
    // done below after each successful read.
    EXPECT_NE(out.data, in.data);
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(out.data), int(out.size)), jpeg);
    delete[] out.data;

    EXPECT_TRUE(thumbs.removeID(id));
    // A hidden thumbnail yields a null pointer, so there is nothing to release here.
    EXPECT_EQ(thumbs.getThumb(id).data, nullptr);
    EXPECT_FALSE(thumbs.isThumbValid(id));
    // While the row is hidden it can be neither rewritten nor deleted. It has to be shown again
    // first.
    EXPECT_FALSE(thumbs.updateThumb(id, in));
    EXPECT_FALSE(thumbs.removeThumb(id));
    EXPECT_TRUE(thumbs.unRemoveID(id));
    QByteArray other("\xff\xd8\x07\xff\xd9", 5);
    EXPECT_TRUE(thumbs.updateThumb(id, bytes(other)));
    out = thumbs.getThumb(id);
    EXPECT_EQ(out.size, 5u);
    delete[] out.data;

    // Thumbnail ids are the table's own: the largest one comes back after it is deleted.
    EXPECT_TRUE(thumbs.removeThumb(id));
    EXPECT_EQ(thumbs.addThumb(in, db), id);
    EXPECT_EQ(DbManager::instance()->connection(db)->database()->depth(), 0);
}

// Keeps apart two kinds of removal: removeID() hides the text and can be undone, while
// removeExif() deletes the row, so a second call finds nothing and answers false.
TEST_F(Catalogue, ExifTexts)
{
    ExifTable& exif = assets->exifTable;
    EXPECT_EQ(exif.addExif(XQString(), db), DbID());
    // The quote and the accented letter check that the text survives both the SQL statement and
    // the text encoding.
    const QString packet = QStringLiteral("<x:xmpmeta>it's \u00e9</x:xmpmeta>");
    const DbID id = exif.addExif(XQString(packet), db);
    ASSERT_TRUE(id.isValid());
    EXPECT_EQ(exif.getExif(id).value(), packet);
    EXPECT_TRUE(exif.updateExif(id, XQString(QStringLiteral("<b/>"))));
    EXPECT_EQ(exif.getExif(id).value(), QStringLiteral("<b/>"));
    EXPECT_TRUE(exif.removeID(id));
    EXPECT_TRUE(exif.getExif(id).empty());
    // A hidden text is refused for update and for deletion alike, until unRemoveID() brings it
    // back.
    EXPECT_FALSE(exif.updateExif(id, XQString(QStringLiteral("<c/>"))));
    EXPECT_FALSE(exif.removeExif(id));
    EXPECT_TRUE(exif.unRemoveID(id));
    EXPECT_TRUE(exif.removeExif(id));
    EXPECT_FALSE(exif.removeExif(id));
}

TEST_F(Catalogue, Versions)
{
    VersionTable& versions = assets->versionTable;
    VersionTableItem v;
    v.masterID = DbID(db, 5);
    v.name = BString("Bob's edit");
    v.rating = 4;
    v.label = -1;
    v.sortdate = BString("2020-01-01 00:00:00.000");
    ASSERT_TRUE(versions.addItem(v, db));
    VersionTableItem back;
    back.id = v.id;
    ASSERT_TRUE(versions.getItem(back));
    EXPECT_EQ(QString(back.name), QStringLiteral("Bob's edit"));
    EXPECT_EQ(back.rating, 4);
    EXPECT_EQ(back.label, -1);
    // A uuid that was never set reads back as the four-letter text "NULL", not as an empty string.
    // Code that tests for emptiness has to know this, and the unnamed version below shows the same
    // for the name.
    EXPECT_EQ(QString(back.uuid), QStringLiteral("NULL"));
    EXPECT_EQ(back.masterID, DbID(db, 5));

    VersionTableItem unnamed;
    ASSERT_TRUE(versions.addItem(unnamed, db));
    VersionTableItem readUnnamed;
    readUnnamed.id = unnamed.id;
    versions.getItem(readUnnamed);
    EXPECT_EQ(QString(readUnnamed.name), QStringLiteral("NULL"));
    // Creates the row from an id and a uuid alone. Unlike addItem(), this way leaves the name
    // empty on reading.
    ASSERT_TRUE(versions.addID(DbID(db, 5000), BString("{v}")));
    VersionTableItem viaId;
    viaId.id = DbID(db, 5000);
    versions.getItem(viaId);
    EXPECT_TRUE(viaId.name.isEmpty());

    VersionTableItem missing;
    missing.id = DbID(db, 99999);
    missing.rating = 3;
    // Reading a row that does not exist still answers true and leaves the item as it was, here
    // with its rating of 3. A true answer is therefore no proof that the version exists;
    // isIDValid() is used for that elsewhere.
    EXPECT_TRUE(versions.getItem(missing));
    EXPECT_EQ(missing.rating, 3);

    // A null master is accepted and stored as row 0 of the same catalogue, while setThumbID()
    // refuses a null id.
    EXPECT_TRUE(versions.setMasterID(v.id, DbID()));
    EXPECT_EQ(versions.getMasterID(v.id), DbID(db, 0));
    EXPECT_FALSE(versions.setThumbID(v.id, DbID()));
    EXPECT_TRUE(versions.setMasterID(v.id, DbID(db, 88)));
    EXPECT_EQ(versions.versionsForMaster(DbID(db, 88)), QList<DbID>{v.id});
    EXPECT_TRUE(versions.removeID(v.id));
    // A hidden version is not deleted through this call, and the lookup by master no longer lists
    // it.
    EXPECT_FALSE(versions.deleteID(v.id));
    EXPECT_TRUE(versions.versionsForMaster(DbID(db, 88)).isEmpty());
}

TEST_F(Catalogue, VersionRemovalTakesItsRecordsAlong)
{
    VersionTable& versions = assets->versionTable;
    QByteArray jpeg("\xff\xd8\xff\xd9", 4);
    ThumbTable::ThumbTableData data = bytes(jpeg);
    SettingsTableItem s;
    VersionTableItem v;
    // The thumbnail and both settings rows must exist first, because the version only stores their
    // ids.
    v.thumbID = assets->thumbTable.addThumb(data, db);
    v.settingID = assets->settingsTable.addSettings(s, db);
    v.importSettingID = assets->settingsTable.addSettings(s, db);
    ASSERT_TRUE(versions.addItem(v, db));

    ASSERT_TRUE(versions.removeID(v.id));
    EXPECT_FALSE(versions.isIDValid(v.id));
    EXPECT_FALSE(assets->thumbTable.isThumbValid(v.thumbID));
    // Only the id is needed to look the row up. While the settings are hidden the read fails, and
    // after the undo the same probe succeeds.
    SettingsTableItem probe;
    probe.id = v.settingID;
    EXPECT_FALSE(assets->settingsTable.getItem(probe));

    ASSERT_TRUE(versions.unRemoveID(v.id));
    EXPECT_TRUE(versions.isIDValid(v.id));
    EXPECT_TRUE(assets->thumbTable.isThumbValid(v.thumbID));
    EXPECT_TRUE(assets->settingsTable.getItem(probe));

    // A thumbnail that cannot be shown again makes the undo report false and keep the version
    // hidden with it.
    ASSERT_TRUE(versions.removeID(v.id));
    {
        BSqlQuery q(db, true);
        // Aborts any update of a thumbnail row, so the thumbnail cannot be shown again. The
        // version is hidden before the trigger exists, because hiding has to reach the thumbnail
        // as well.
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TRIGGER thumbDb.refuseShow BEFORE UPDATE ON Thumb BEGIN SELECT "
                                          "RAISE(ABORT, 'refused'); END")))
            << q.lastError().text().toStdString();
    }
    EXPECT_FALSE(versions.unRemoveID(v.id));
    EXPECT_FALSE(versions.isIDValid(v.id));
    EXPECT_FALSE(assets->thumbTable.isThumbValid(v.thumbID));
    {
        BSqlQuery q(db, true);
        ASSERT_TRUE(q.exec(QStringLiteral("DROP TRIGGER thumbDb.refuseShow")));
    }
    // The same undo works once the trigger is gone, so the failed attempt left nothing that stands
    // in its way.
    ASSERT_TRUE(versions.unRemoveID(v.id));
    EXPECT_TRUE(versions.isIDValid(v.id));
    EXPECT_TRUE(assets->thumbTable.isThumbValid(v.thumbID));

    // A step that fails rolls the whole removal back: the version stays live.
    {
        BSqlQuery q(db, true);
        // With the table gone the settings part of the removal must fail. The thumbnail is checked
        // as well, since it must not stay hidden while its version is live.
        q.exec(QStringLiteral("DROP TABLE Settings"));
    }
    EXPECT_FALSE(versions.removeID(v.id));
    EXPECT_TRUE(versions.isIDValid(v.id));
    EXPECT_TRUE(assets->thumbTable.isThumbValid(v.thumbID));
    EXPECT_EQ(DbManager::instance()->connection(db)->database()->depth(), 0);
}

// A version id without its catalogue or its row is refused both ways, and the version whose row id
// it carries stays as it is.
TEST_F(Catalogue, AVersionIdWithoutCatalogueOrRowIsNeitherRemovedNorRestored)
{
    VersionTable& versions = assets->versionTable;
    VersionTableItem v;
    ASSERT_TRUE(versions.addItem(v, db));
    ASSERT_TRUE(versions.isIDValid(v.id));
    // An id with nothing in it, one with the right row but catalogue 0, and one with the right
    // catalogue but row 0. The second is the critical one: code that looked at the row number
    // alone would hide the real version.
    for (const DbID& id : {DbID(), DbID(0, v.id.id), DbID(db, 0)}) {
        SCOPED_TRACE(testing::Message() << id.db << ":" << id.id);
        EXPECT_FALSE(versions.removeID(id));
        EXPECT_TRUE(versions.isIDValid(v.id));
        EXPECT_FALSE(versions.unRemoveID(id));
    }
    // The other direction needs a version that is really hidden; otherwise a wrongly accepted
    // restore would change nothing and go unnoticed.
    ASSERT_TRUE(versions.removeID(v.id));
    EXPECT_FALSE(versions.unRemoveID(DbID(0, v.id.id)));
    EXPECT_FALSE(versions.isIDValid(v.id));
}

TEST_F(Catalogue, ContainerRecords)
{
    ContainerItem item;
    item.id = DbID(db, 50);
    item.description = BString("d");
    ContainerChildItem c;
    c.hid = HID(db, 9);
    item.addChild(c);
    c.hid = HID(db, 3);
    c.userOrder = 99;
    item.addChild(c);
    c.hid = HID(db + 1, 2);
    item.addChild(c);
    // Children come sorted by catalogue and then by hid, although they were added as 9, 3 and 2.
    // The userOrder of 99 on hid 3 does not move it.
    EXPECT_EQ(item.children(), (QList<HID>{HID(db, 3), HID(db, 9), HID(db + 1, 2)}));
    // Both additions carry the same default hid, and the map holds one entry per hid. They count
    // once: three real children plus one make 4.
    ContainerChildItem zero;
    item.addChild(zero);
    zero.name = BString("second");
    item.addChild(zero);
    EXPECT_EQ(item.childMap.size(), 4);
    // Copying an item takes its own fields but leaves its children behind, so a copy must be
    // loaded again before its children are used.
    const ContainerItem copy(item);
    EXPECT_EQ(copy.id, item.id);
    EXPECT_TRUE(copy.childMap.isEmpty());
    // Emptying the map deliberately is not the same as having an outdated one, so the stale flag
    // stays down.
    item.clearChildren();
    EXPECT_FALSE(item.childListStale);
}

// Follows the placements of three children in one container: written together, read by container,
// by child and by hid, then hidden and shown one at a time.
TEST_F(Catalogue, ContainerChildren)
{
    ContainerTable& containers = assets->containerTable;
    ContainerItem folder;
    folder.id = DbID(db, 60);
    QList<ContainerChildItem> children;
    for (const char* name : {"a", "b's", "x'); DROP TABLE Container;--"}) {
        ContainerChildItem c;
        // The list grows with each round, so the ids come out as 1000, 1001 and 1002.
        c.childID = DbID(db, 1000 + children.size());
        c.type = 2;
        c.name = BString(name);
        c.master = DbID(db, 7);
        children << c;
    }
    ASSERT_TRUE(containers.addItem(folder, children, false));
    // addItem() writes the hid of each new row back into the caller's list, and the lookups below
    // depend on that.
    for (const ContainerChildItem& c : children)
        EXPECT_EQ(c.hid.db, db);
    ContainerItem read;
    read.id = folder.id;
    ASSERT_TRUE(containers.getItem(read));
    ASSERT_EQ(read.childMap.size(), 3);
    EXPECT_EQ(QString(read.childMap.value(children[2].hid).name), QStringLiteral("x'); DROP TABLE Container;--"));
    EXPECT_EQ(containers.countVersionRefs(children[0].childID), 1u);
    EXPECT_EQ(containers.getCCIsByID(QList<DbID>{children[0].childID, children[1].childID}).size(), 2);
    // An empty list of ids gives an empty result.
    EXPECT_TRUE(containers.getCCIsByID(QList<DbID>()).isEmpty());

    ContainerChildItem byHid;
    // Only the hid is filled in. The read has to supply the name and the id of the container that
    // holds the row.
    byHid.hid = children[1].hid;
    ASSERT_TRUE(containers.getItemByHid(byHid));
    EXPECT_EQ(QString(byHid.name), QStringLiteral("b's"));
    EXPECT_EQ(byHid.id, folder.id);

    // Row 0 names no placement and is refused.
    EXPECT_FALSE(containers.removeHID(HID(db, 0)));
    // Hides a single placement. The child is no longer counted as referenced, but the container
    // itself stays valid.
    ASSERT_TRUE(containers.removeHID(children[0].hid));
    EXPECT_EQ(containers.countVersionRefs(children[0].childID), 0u);
    EXPECT_TRUE(containers.isIDValid(folder.id));
    ASSERT_TRUE(containers.unRemoveHID(children[0].hid));
    EXPECT_EQ(containers.countVersionRefs(children[0].childID), 1u);
}

TEST_F(Catalogue, FailedContainerWritesLeaveNothingHalfDone)
{
    ContainerTable& containers = assets->containerTable;
    ContainerItem folder;
    folder.id = DbID(db, 60);
    QList<ContainerChildItem> children;
    ContainerChildItem c;
    c.childID = DbID(db, 1000);
    c.name = BString("first");
    children << c;
    ASSERT_TRUE(containers.addItem(folder, children, false));
    // Kept for later: this first row is the one that must come through both failures below
    // unchanged.
    const HID firstHid = children[0].hid;
    {
        BSqlQuery q(db, true);
        // Rows named "bad" cannot be written from now on.
        q.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Container WHEN NEW.name = 'bad' BEGIN SELECT "
                              "RAISE(ABORT, 'refused'); END"));
        q.exec(QStringLiteral("CREATE TRIGGER refuseUpdate BEFORE UPDATE ON Container WHEN NEW.name = 'bad' BEGIN "
                              "SELECT RAISE(ABORT, 'refused'); END"));
    }
    // The caller's transaction joins: a failure rolls it all back and hands back no hids.
    QList<ContainerChildItem> more;
    // The good row comes first, so it has already been written when the bad one is refused.
    c.name = BString("good");
    more << c;
    c.name = BString("bad");
    more << c;
    BSqlTransaction caller(db, true);
    caller.transaction();
    EXPECT_FALSE(containers.addItem(folder, more, true));
    // The failure inside addItem() also spoils the surrounding transaction, so the commit of the
    // caller must report false and not store the good row.
    EXPECT_FALSE(caller.commit());
    // This is the child whose insert went through. Its row has been rolled back, so keeping the
    // hid would leave the caller with a number that names no row.
    EXPECT_FALSE(more[0].hid.isValid());
    const int rows = QVariant(scalar(QStringLiteral("select count(*) from Container"))).toInt();
    EXPECT_EQ(rows, 1);

    // A rewrite of every child either lands whole or not at all.
    ContainerItem loaded;
    loaded.id = folder.id;
    loaded.hid = HID(db, 1);
    containers.getItem(loaded);
    ContainerChildItem extra;
    extra.childID = DbID(db, 1001);
    extra.name = BString("second");
    // Gives the extra child its hid, which serves as key into the loaded children below.
    ASSERT_TRUE(containers.addChildItem(loaded, extra, false));
    // One acceptable name and one refused name go into the same rewrite. The stored name must
    // still be 'first' afterwards, whichever of the two rows was written earlier.
    loaded.childMap[firstHid].name = BString("renamed");
    loaded.childMap[extra.hid].name = BString("bad");
    EXPECT_FALSE(containers.updateItem(loaded));
    EXPECT_EQ(scalar(QStringLiteral("select name from Container where hid = %1").arg(firstHid.hid)).toString(),
              QStringLiteral("first"));
    EXPECT_EQ(DbManager::instance()->connection(db)->database()->depth(), 0);
}

// Opening or closing a container writes its flag into its own row and nothing else; a write that
// fails says so.
TEST_F(Catalogue, ContainerOpenFlagGoesToItsOwnRow)
{
    ContainerInfoTable& infos = assets->containerInfoTable;
    ContainerItem one, two;
    one.pathID = DbID(db, 11);
    two.pathID = DbID(db, 12);
    ASSERT_TRUE(infos.addItem(one, IDTable::Container, db));
    ASSERT_TRUE(infos.addItem(two, IDTable::Container, db));
    // Opening comes before closing, so both directions change the stored value. The second
    // container stays closed throughout and would give away a write to the wrong row.
    for (const bool open : {true, false}) {
        SCOPED_TRACE(open);
        one.open = open;
        // Changed in memory only. If updateOpen() wrote the whole item, this text would show up in
        // the row read back.
        one.description = BString("not written");
        EXPECT_TRUE(infos.updateOpen(one));
        ContainerItem a, b;
        a.id = one.id;
        b.id = two.id;
        ASSERT_TRUE(infos.getItem(a));
        ASSERT_TRUE(infos.getItem(b));
        EXPECT_EQ(a.open, open);
        EXPECT_EQ(QString(a.description), QString()) << "only the flag is written";
        EXPECT_FALSE(b.open);
    }
    {
        BSqlQuery q(db, true);
        // With its table gone the write cannot succeed, and the same call that worked above must
        // now return false.
        q.exec(QStringLiteral("DROP TABLE ContainerInfo"));
    }
    EXPECT_FALSE(infos.updateOpen(one));
}

// A folder's reference mark is written to its own row and nothing else of it; every field of a
// row, added or rewritten, reads back by id and by folder.
TEST_F(Catalogue, ContainerReferenceGoesToItsOwnRowAndEveryFieldReadsBack)
{
    // The two containers differ in every field compared, so a value taken from the wrong row or
    // the wrong column does not go unnoticed.
    ContainerInfoTable& infos = assets->containerInfoTable;
    ContainerItem one, two;
    one.pathID = DbID(db, 21);
    one.open = true;
    one.topItemID = DbID(db, 31);
    one.parentID = DbID(db, 41);
    one.description = BString("first");
    one.reference = DbID(db, 1);
    two.pathID = DbID(db, 22);
    two.topItemID = DbID(db, 32);
    two.parentID = DbID(db, 42);
    two.description = BString("second");
    two.reference = DbID(db, 0);
    ASSERT_TRUE(infos.addItem(one, IDTable::Container, db));
    ASSERT_TRUE(infos.addItem(two, IDTable::Container, db));
    // Reads the row twice, once knowing only its id and once knowing only its folder, and compares
    // both results with what was written. An ASSERT that fails in here leaves just this lambda, so
    // the calls after it still run.
    auto same = [&](const ContainerItem& wrote, const char* how) {
        SCOPED_TRACE(how);
        ContainerItem byId, byPath;
        byId.id = wrote.id;
        byPath.pathID = wrote.pathID;
        ASSERT_TRUE(infos.getItem(byId));
        ASSERT_TRUE(infos.getForLibPath(byPath, db));
        for (const ContainerItem& r : {byId, byPath}) {
            EXPECT_EQ(r.id, wrote.id);
            EXPECT_EQ(r.pathID, wrote.pathID);
            EXPECT_EQ(r.open, wrote.open);
            EXPECT_EQ(r.topItemID, wrote.topItemID);
            EXPECT_EQ(r.parentID, wrote.parentID);
            EXPECT_EQ(QString(r.description), QString(wrote.description));
            EXPECT_EQ(r.reference, wrote.reference);
        }
    };
    same(one, "one as added");
    same(two, "two as added");

    // Differs from the stored row in three fields, of which only the reference may be written. The
    // expected item is therefore changed in that one field alone, and the new description and open
    // flag must not appear.
    ContainerItem marked = two;
    marked.reference = DbID(db, 1);
    marked.description = BString("not written");
    marked.open = true;
    EXPECT_TRUE(infos.updateRefereceID(marked));
    two.reference = DbID(db, 1);
    same(two, "two with its mark");
    same(one, "one untouched");

    // Every compared field but the id and pathID gets a new value. The folder must stay, because
    // the second read finds the row by it.
    one.open = false;
    one.topItemID = DbID(db, 33);
    one.parentID = DbID(db, 43);
    one.description = BString("rewritten");
    one.reference = DbID(db, 0);
    EXPECT_TRUE(infos.updateItem(one));
    same(one, "one rewritten");
    same(two, "two after one's rewrite");
    {
        BSqlQuery q(db, true);
        q.exec(QStringLiteral("DROP TABLE ContainerInfo"));
    }
    EXPECT_FALSE(infos.updateRefereceID(marked));
}

TEST_F(Catalogue, ContainerInfo)
{
    ContainerInfoTable& infos = assets->containerInfoTable;
    ContainerItem item;
    item.pathID = DbID(db, 77);
    // "%7" and "%8" look like the placeholders of QString::arg(). If the statement were put
    // together by successive replacements after this text went in, they would be filled with other
    // values.
    item.description = BString("it's %7 and %8");
    // The type passed is Version, yet the id is registered as Container: this table decides the
    // type itself.
    ASSERT_TRUE(infos.addItem(item, IDTable::Version, db));
    EXPECT_EQ(assets->idTable.getIDType(item.id), IDTable::Container);
    ContainerItem read;
    read.id = item.id;
    ASSERT_TRUE(infos.getItem(read));
    EXPECT_EQ(QString(read.description), QStringLiteral("it's %7 and %8"));
    EXPECT_EQ(read.hid.hid, 0u);
    ContainerItem byPath;
    byPath.pathID = DbID(db, 77);
    ASSERT_TRUE(infos.getForLibPath(byPath, db));
    EXPECT_EQ(byPath.id, item.id);
    ContainerItem noPath;
    noPath.pathID = DbID(db, 78);
    // An unknown folder gives false and leaves the item without an id.
    EXPECT_FALSE(infos.getForLibPath(noPath, db));
    EXPECT_EQ(noPath.id, DbID());

    EXPECT_FALSE(infos.addItem(item, IDTable::Container, db)); // same id twice
    const QString first = scalar(QStringLiteral("select viewed from ContainerInfo")).toString();
    // Lets the clock move on, so that the new time stamp is greater than the first. The two are
    // compared as text.
    QThread::msleep(5);
    EXPECT_TRUE(item.updateViewed());
    EXPECT_GT(scalar(QStringLiteral("select viewed from ContainerInfo")).toString(), first);
    // Here removal hides the record from getItem() while isIDValid() still answers true, so the
    // two must not be used in place of each other. For versions isIDValid() does turn false.
    EXPECT_TRUE(infos.removeID(item.id));
    EXPECT_FALSE(infos.getItem(read));
    EXPECT_TRUE(infos.isIDValid(item.id));
    item.description = BString("back");
    // Rewriting a hidden record also makes it visible again.
    EXPECT_TRUE(infos.updateItem(item));
    EXPECT_TRUE(infos.getItem(read));
    // Deleting an id that has no row counts as success.
    EXPECT_TRUE(infos.deleteID(DbID(db, 4242)));

    // A failed insert takes back the id it allocated.
    {
        BSqlQuery q(db, true);
        q.exec(QStringLiteral("DROP TABLE ContainerInfo"));
    }
    ContainerItem lost;
    // The id is allocated before the record is written, so the number of ids must be the same
    // again after the failed insert, and the item must not keep the id.
    const int ids = scalar(QStringLiteral("select count(*) from ID")).toInt();
    EXPECT_FALSE(infos.addItem(lost, IDTable::Container, db));
    EXPECT_EQ(lost.id, DbID());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ID")).toInt(), ids);
}

// Every field of a container row goes in and comes back through each reader: the container's own
// children, the placements of a child (one id, a list), the row of a hid, and the first row held
// by a container; after a rewrite of one child, its new values. Two children differ in every
// field, one of them a stack, so a column read from its neighbour shows.
TEST_F(Catalogue, EveryFieldOfAContainerRowReadsBackThroughEachReader)
{
    ContainerTable& containers = assets->containerTable;
    ContainerItem folder;
    folder.id = DbID(db, 61);
    QList<ContainerChildItem> children;
    for (int i = 0; i < 2; ++i) {
        ContainerChildItem c;
        c.childID = DbID(db, 2001 + 10 * i);
        // The two rounds give child ids 2001 and 2011, types 4 and 2, masters 71 and 72 and orders
        // 33 and 34, so no field is equal between the children.
        c.type = 4 - 2 * i;
        c.name = BString(i == 0 ? "stack's top" : "plain");
        c.master = DbID(db, 71 + i);
        c.userOrder = 33 + i;
        c.isStack = i == 0;
        children << c;
    }
    ASSERT_TRUE(containers.addItem(folder, children, false));
    // The container id is compared with the folder and not with the written child, because it says
    // where the row is placed.
    auto same = [&](const ContainerChildItem& read, const ContainerChildItem& wrote, const char* how) {
        SCOPED_TRACE(how);
        EXPECT_EQ(read.hid, wrote.hid);
        EXPECT_EQ(read.childID, wrote.childID);
        EXPECT_EQ(read.type, wrote.type);
        EXPECT_EQ(read.master, wrote.master);
        EXPECT_EQ(read.userOrder, wrote.userOrder);
        EXPECT_EQ(read.isStack, wrote.isStack);
        EXPECT_EQ(QString(read.name), QString(wrote.name));
        EXPECT_EQ(read.id, folder.id);
    };
    ContainerItem read;
    read.id = folder.id;
    ASSERT_TRUE(containers.getItem(read));
    ASSERT_EQ(read.childMap.size(), 2);
    const QList<ContainerChildItem> both = containers.getCCIsByID(QList<DbID>{children[0].childID, children[1].childID});
    ASSERT_EQ(both.size(), 2);
    for (const ContainerChildItem& c : children) {
        SCOPED_TRACE(QString(c.name).toStdString());
        same(read.childMap.value(c.hid), c, "the container's children");
        const QList<ContainerChildItem> placed = containers.getCCIsByID(c.childID);
        ASSERT_EQ(placed.size(), 1);
        same(placed[0], c, "the placements of one child");
        // The order of the returned list is not relied on: the entry is picked by its hid.
        same(both[both[0].hid == c.hid ? 0 : 1], c, "the placements of a list");
        ContainerChildItem byHid;
        byHid.hid = c.hid;
        ASSERT_TRUE(containers.getItemByHid(byHid));
        same(byHid, c, "the row of a hid");
    }

    // The first row held by a container: its hid and master, the container as the id, the rest
    // left as it was.
    ContainerChildItem held;
    // For this call childID is an input that holds the id of the container, not of a child. The
    // name and the order are filled in beforehand to show that the call leaves them alone.
    held.childID = folder.id;
    held.name = BString("kept");
    held.userOrder = 5;
    ASSERT_TRUE(containers.getItemById(held));
    EXPECT_EQ(held.hid, children[0].hid);
    EXPECT_EQ(held.master, children[0].master);
    EXPECT_EQ(held.id, folder.id);
    EXPECT_EQ(QString(held.name), QStringLiteral("kept"));
    EXPECT_EQ(held.userOrder, 5u);

    // The plain child becomes a stack, every other field changed too.
    ContainerChildItem changed = children[1];
    changed.id = folder.id;
    changed.type = 7;
    changed.name = BString("renamed");
    changed.master = DbID(db, 90);
    changed.userOrder = 1;
    changed.isStack = true;
    // The child id changes as well, so the hid is what identifies the row to rewrite; it is the
    // one field kept from before that has to match.
    changed.childID = DbID(db, 2099);
    ASSERT_TRUE(containers.updateChildItem(changed));
    ContainerChildItem again;
    again.hid = changed.hid;
    ASSERT_TRUE(containers.getItemByHid(again));
    same(again, changed, "after the rewrite");
    // Catches a rewrite that reaches more than the row of its hid.
    ContainerChildItem other;
    other.hid = children[0].hid;
    ASSERT_TRUE(containers.getItemByHid(other));
    same(other, children[0], "the other child, untouched");
}

// When the catalogue refuses a new id, every record that needs one is refused too: the writer says
// so, keeps no id, and adds no row that would name nothing.
TEST_F(Catalogue, ARefusedIdRefusesTheRecordThatNeedsIt)
{
    // The folder and the source settings need ids of their own, so they are created before the
    // trigger starts to refuse them.
    PathTableItem folder;
    ASSERT_TRUE(assets->pathTable.getItemOrAdd(folder, db, BString("/photos")));
    SettingsTableItem kept;
    const DbID source = assets->settingsTable.addSettings(kept, db);
    ASSERT_TRUE(source.isValid() && source.id != 0);
    QMultiMap<int, NewSettingsItem> values;
    NewSettingsItem exposure;
    exposure.settingsID = source.id;
    exposure.name = QStringLiteral("exposure");
    exposure.value = QStringLiteral("1.5");
    values.insert(0, exposure);
    ASSERT_TRUE(assets->newSettingsTable.addOrUpdate(values, db, false, false));
    {
        BSqlQuery q(db, true);
        // Refuses every new row in the id table. Existing ids stay usable, so each writer below
        // gets valid references and fails only for want of its own id.
        ASSERT_TRUE(q.exec(QStringLiteral(
            "CREATE TRIGGER refuseIds BEFORE INSERT ON ID BEGIN SELECT RAISE(ABORT, 'no ids'); END")));
    }
    struct Case {
        const char* what;
        const char* rows;
        std::function<bool(DbID&)> add; // true when the record says it was added; its id is given back
    };
    // Every case lets a writer create one record and hands back the id it ended up with. The count
    // query belongs to the table that writer would fill.
    const std::vector<Case> cases = {
        {"version", "select count(*) from Version",
         [&](DbID& id) {
             VersionTableItem v;
             v.masterID = DbID(db, 5);
             v.name = BString("edit");
             const bool ok = assets->versionTable.addItem(v, db);
             id = v.id;
             return ok;
         }},
        {"file", "select count(*) from MasterFile",
         [&](DbID& id) {
             MasterFileTableItem f(BString("a.jpg"), folder.id, BString("/photos"));
             const bool ok = assets->masterFileTable.addItem(f, db);
             id = f.id;
             return ok;
         }},
        {"folder", "select count(*) from Paths",
         [&](DbID& id) {
             PathTableItem p;
             p.parentID = folder.id;
             p.nodeName = BString("child");
             const bool ok = assets->pathTable.addItem(p, db);
             id = p.id;
             return ok;
         }},
        {"settings", "select count(*) from Settings",
         [&](DbID& id) {
             SettingsTableItem s;
             id = assets->settingsTable.addSettings(s, db);
             return id.isValid() && id.id != 0;
         }},
        {"copied settings", "select count(*) from NewSettings",
         [&](DbID& id) {
             // The source has one stored value, so a copy made without a proper id would raise the
             // count from 1 to 2.
             id = assets->newSettingsTable.duplicateSettings(source, DbID(), false);
             return id.isValid() && id.id != 0;
         }},
        {"container record", "select count(*) from ContainerInfo",
         [&](DbID& id) {
             ContainerItem c;
             c.pathID = folder.id;
             const bool ok = assets->containerInfoTable.addItem(c, IDTable::Container, db);
             id = c.id;
             return ok;
         }},
        {"keyword", "select count(*) from MetaData",
         [&](DbID& id) {
             MetaTableItem k;
             k.path = BString("Keywords;Places;Harbour");
             k.type = BString("keyword");
             const bool ok = assets->metaDataTable.addItem(k, db);
             id = k.id;
             return ok;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = scalar(QLatin1String(c.rows)).toInt();
        // Starts with a value that would fail the check below, so each case has to replace it with
        // what its writer really left.
        DbID id(db, 77);
        EXPECT_FALSE(c.add(id));
        // Both a null id and row 0 count as having no id, since the writers do not all report the
        // refusal in the same form.
        EXPECT_TRUE(id.isNull() || id.id == 0) << id.id;
        EXPECT_EQ(scalar(QLatin1String(c.rows)).toInt(), before);
        EXPECT_EQ(DbManager::instance()->connection(db)->database()->depth(), 0);
    }
}

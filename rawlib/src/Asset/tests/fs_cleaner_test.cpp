// The cleaner of a container whose files vanished: every version of a missing master goes with
// its rows, stacks keep their surviving members, and a failing statement changes nothing.
#include "ImportJobFixture.h"

#include "Asset/FSCleanerAsset.h"

using namespace importfixture;

namespace {

// Each test starts from a real import of three small JPEGs, so the catalogue rows and the copies
// on disk agree. It then adds extra versions or stacks by SQL, deletes some copies and runs
// FSCleanerAsset on the folder that holds them. Results are judged by counting rows in the
// catalogue and in the attached metaDb and settingsDb. Files must be removed before clean() runs,
// because the cleaner compares the folder's rows with what is on disk.
const QString kDate = QStringLiteral("2020:01:02 03:04:05");

class Cleaner : public ImportJob
{
protected:
    void SetUp() override
    {
        ImportJob::SetUp();
        // The last argument is the character code of the file's first letter, 97 to 99, so it
        // differs for each picture.
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
            ASSERT_TRUE(writeJpeg(source + "/" + name, "Acme Co.", "X-100 II", 1, kDate, int(name[0])));
        ASSERT_EQ(runJob(newJob(settings(1, containerFor(library, db)))), 0);
        ASSERT_EQ(count("select count(*) from Version"), 3);
        // The copies' folder, which holds their versions.
        placed = library + "/in";
        folder = containerFor(placed, db);
        ASSERT_NE(folder, 0u);
    }

    // Returns -1 when the statement fails or gives no row, so a broken query cannot pass for an
    // expected count of 0.
    int count(const QString& sql)
    {
        BSqlQuery q(db, false);
        if (!q.exec(sql) || !q.next())
            return -1;
        return q.value(0).toInt();
    }
    bool exec(const QString& sql)
    {
        BSqlQuery q(db, true);
        return q.exec(sql);
    }
    quint64 masterOf(const QString& name)
    {
        BSqlQuery q(db, false);
        q.prepare(QStringLiteral("select id from MasterFile where filename = ?"));
        q.addBindValue(name);
        return q.exec() && q.next() ? q.value(0).toULongLong() : 0;
    }
    // An aggregate without matches still gives one row, holding NULL, which converts to 0. With
    // several versions the lowest id wins: the imported one, as long as added versions use ids
    // from 900001 up.
    quint64 versionOf(quint64 master)
    {
        BSqlQuery q(db, false);
        return q.exec(QStringLiteral("select min(id) from Version where masterID = %1").arg(master)) && q.next()
                   ? q.value(0).toULongLong()
                   : 0;
    }

    // A second version of `master`, with a metadata link and a settings row of its own.
    quint64 addVersion(quint64 master, quint64 id)
    {
        // The new id fills all three %1 places, so the version, its settingID and its
        // importSettingID share one number. The settings row below is tied to the version through
        // that number.
        EXPECT_TRUE(exec(QStringLiteral("insert into Version (id, masterID, thumbID, settingID, importSettingID, name, "
                                        "remove) values (%1, %2, 0, %1, %1, 'v2', 0)")
                             .arg(id)
                             .arg(master)));
        EXPECT_TRUE(exec(QStringLiteral("insert into metaDb.Browse (id, childID, value, master, private, implied, "
                                        "remove) values (1, %1, 'x', %2, 0, 0, 0)")
                             .arg(id)
                             .arg(master)));
        EXPECT_TRUE(exec(QStringLiteral("insert into settingsDb.NewSettings (settingsID, layer, name, value, remove) "
                                        "values (%1, 0, 'rating', '1', 0)")
                             .arg(id)));
        return id;
    }

    // A stack in the folder holding the given versions.
    void addStack(quint64 stack, const QList<QPair<quint64, quint64>>& members)
    {
        ASSERT_TRUE(exec(QStringLiteral("insert into ContainerInfo (id, pathID, open, topItemID, parentID, remove, "
                                        "reference) values (%1, 0, 0, 0, %2, 0, 0)")
                             .arg(stack)
                             .arg(folder)));
        // Member rows carry the stack's id in the id column and the version in childID, with type
        // 2 and isStack 0.
        for (const auto& member : members)
            ASSERT_TRUE(exec(QStringLiteral("insert into Container (id, childID, userOrder, name, type, master, "
                                            "isStack, remove) values (%1, %2, 0, 'm', 2, %3, 0, 0)")
                                 .arg(stack)
                                 .arg(member.first)
                                 .arg(member.second)));
        // The stack's own row in the folder is added through the folder's asset, not by SQL. Here
        // the stack is the child: type 4 with isStack set.
        AssetPtr<ContainerAsset> container(assets->getAsset(DbID(db, folder), "", false));
        ASSERT_FALSE(container.isNull());
        AutoUser user;
        container->waitBlock(user);
        ContainerChildItem row;
        row.type = 4;
        row.isStack = true;
        row.childID = DbID(db, stack);
        QList<ContainerChildItem> rows{row};
        ASSERT_TRUE(container->addChildren(rows, false, false));
    }

    // Gives 0 only when the cleaner ends without error and is valid. An error code passes through
    // unchanged, and -1 means that it ended without error but stayed invalid.
    int clean()
    {
        AssetPtr<FSCleanerAsset> cleaner(new FSCleanerAsset(DbID(db, folder)));
        AutoUser user;
        const int error = cleaner->waitBlock(user);
        return error == 0 && cleaner->valid() ? 0 : (error ? error : -1);
    }

    unsigned long long folder = 0;
    QString placed;
};

TEST_F(Cleaner, MissingMastersLoseEveryVersionAndOnlyEmptiedStacksGo)
{
    const quint64 a = masterOf("a.jpg"), b = masterOf("b.jpg"), c = masterOf("c.jpg");
    const quint64 a2 = addVersion(a, 900001);
    const quint64 b2 = addVersion(b, 900002);
    const quint64 c2 = addVersion(c, 900003);
    addStack(800001, {{a2, a}, {b2, b}}); // keeps b2
    addStack(800002, {{c2, c}});          // loses its only member
    // Only the files go; the rows of a and c remain for the cleaner to find. b.jpg stays as the
    // control.
    ASSERT_TRUE(QFile::remove(placed + "/a.jpg"));
    ASSERT_TRUE(QFile::remove(placed + "/c.jpg"));

    ASSERT_EQ(clean(), 0);
    for (const quint64 master : {a, c}) {
        EXPECT_EQ(count(QStringLiteral("select count(*) from Version where masterID = %1").arg(master)), 0);
        EXPECT_EQ(count(QStringLiteral("select count(*) from Master where id = %1").arg(master)), 0);
        EXPECT_EQ(count(QStringLiteral("select count(*) from MasterFile where id = %1").arg(master)), 0);
    }
    // The imported version and b2.
    EXPECT_EQ(count(QStringLiteral("select count(*) from Version where masterID = %1").arg(b)), 2);
    EXPECT_EQ(count(QStringLiteral("select count(*) from metaDb.Browse where childID in (%1, %2)").arg(a2).arg(c2)), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from metaDb.Browse where childID = %1").arg(b2)), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from settingsDb.NewSettings where settingsID = %1").arg(a2)), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from settingsDb.NewSettings where settingsID = %1").arg(b2)), 1);
    // The stack with a survivor stays where it was, with that member only.
    EXPECT_EQ(count("select count(*) from ContainerInfo where id = 800001"), 1);
    // childID = 800001 finds the stack's row in its folder, while id = 800001 on the next line
    // finds its members: two before the run, one after a2 has gone.
    EXPECT_EQ(count("select count(*) from Container where isStack = 1 and childID = 800001"), 1);
    EXPECT_EQ(count("select count(*) from Container where id = 800001"), 1);
    EXPECT_EQ(count("select count(*) from ContainerInfo where id = 800002"), 0);
    EXPECT_EQ(count("select count(*) from Container where childID = 800002"), 0);
    // versionOf(b) is the imported version, which was never put in a stack, so its single row is
    // the one in the folder.
    EXPECT_EQ(count(QStringLiteral("select count(*) from Container where childID = %1").arg(versionOf(b))), 1);
}

TEST_F(Cleaner, NothingMissingOrNothingToCleanChangesNothing)
{
    const int versions = count("select count(*) from Version");
    const int rows = count("select count(*) from Container");
    EXPECT_EQ(clean(), 0);
    EXPECT_EQ(count("select count(*) from Version"), versions);
    EXPECT_EQ(count("select count(*) from Container"), rows);

    // A container without any files is a valid thing to clean, unlike the unknown id 777777
    // further down, which must end in an error and stay invalid.
    const unsigned long long empty = containerFor(dir.path() + "/empty", db);
    AssetPtr<FSCleanerAsset> cleaner(new FSCleanerAsset(DbID(db, empty)));
    AutoUser user;
    EXPECT_EQ(cleaner->waitBlock(user), 0);
    EXPECT_TRUE(cleaner->valid());

    AssetPtr<FSCleanerAsset> none(new FSCleanerAsset(DbID(db, 777777)));
    EXPECT_NE(none->waitBlock(user), 0);
    EXPECT_FALSE(none->valid());
}

TEST_F(Cleaner, AFailingStatementRollsEverythingBack)
{
    // One master has to be missing, or the cleaner would have nothing to delete and the dropped
    // table would not matter.
    ASSERT_TRUE(QFile::remove(placed + "/a.jpg"));
    const int versions = count("select count(*) from Version");
    const int masters = count("select count(*) from Master");
    const int rows = count("select count(*) from Container");
    // Dropped after the counts are taken, so that a statement on this table fails during the
    // clean. The error 1 is the cleaner's own code, not the -1 that clean() gives for an invalid
    // result.
    ASSERT_TRUE(exec("drop table thumbDb.Thumb"));
    EXPECT_EQ(clean(), 1);
    EXPECT_EQ(count("select count(*) from Version"), versions);
    EXPECT_EQ(count("select count(*) from Master"), masters);
    EXPECT_EQ(count("select count(*) from Container"), rows);
}

} // namespace

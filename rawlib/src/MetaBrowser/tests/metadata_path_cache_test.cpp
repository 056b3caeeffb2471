// The metadata path cache over catalogues on disk: answers per catalogue, remembered absence,
// refreshes by mounts and insertions, and no waiting between the cache and the connections.
#include "../../../testsupport/ThreadState.h"
#include "MetaBrowser/MetaDataPathCache.h"

#include "Asset/AssetManager.h"
#include "DbManager/DbManager.h"
#include "Catalogue/MetaDataTable.h"

#include "../../Asset/tests/QtApp.h"
#include "../../../testsupport/CatalogueSupport.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <random>
#include <thread>
#include <vector>

namespace {
const QString kRoot = QStringLiteral("Root of All Meta");

class PathCache : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testApp();
        for (int i = 0; i < 3; ++i) {
            dbs[i] = registerTestCatalogue(dirs[i].path() + QStringLiteral("/cat"));
            ASSERT_NE(dbs[i], 0u);
        }
        // The third stays unmounted until a test mounts it.
        DbManager::instance()->mount(dbs[0]);
        DbManager::instance()->mount(dbs[1]);
    }
    void TearDown() override
    {
        for (DbIndex db : dbs)
            DbManager::instance()->unmount(db);
    }

    // A node written straight into the table, reported to nobody.
    unsigned long long insertQuietly(DbIndex db, const QString& key, bool removed = false)
    {
        const DbID id = AssetManager::instance()->idTable.addID(IDTable::MetaData, db, 0);
        BSqlQuery q(db, true);
        q.prepare(QStringLiteral("insert into MetaData (id, parent, path, value, type, private, remove) values "
                                 "(?, 0, ?, '', 'KW', 0, ?)"));
        q.addBindValue(qlonglong(id.id));
        q.addBindValue(kRoot + key);
        q.addBindValue(removed ? 1 : 0);
        EXPECT_TRUE(q.exec());
        return id.id;
    }

    // Counts the statements each catalogue is sent while it lives.
    struct Trace {
        explicit Trace(std::initializer_list<DbIndex> dbs)
        {
            for (DbIndex db : dbs) {
                Database* d = DbManager::instance()->connection(db)->database();
                d->setTrace(&texts);
                traced.append(d);
            }
        }
        ~Trace()
        {
            for (Database* d : traced)
                d->setTrace(nullptr);
        }
        QStringList texts;
        QList<Database*> traced;
    };

    // Keys of this run only: the cache lives as long as the process and forgets nothing.
    QString k(const QString& key) const { return key + QStringLiteral(" #%1").arg(dbs[0]); }

    QTemporaryDir dirs[3];
    DbIndex dbs[3] = {0, 0, 0};
};

unsigned long long metaId(DbIndex db, const QString& key) { return MetaDataPathCache::metaId(db, key); }
} // namespace

TEST_F(PathCache, EachCatalogueAnswersOnceAndAbsenceIsRemembered)
{
    const QString key = k(QStringLiteral(";Keywords;OnlyInFirst"));
    const unsigned long long id = insertQuietly(dbs[0], key);
    EXPECT_EQ(metaId(dbs[0], key), id);
    EXPECT_EQ(metaId(dbs[1], key), 0u);
    Trace trace({dbs[0], dbs[1]});
    EXPECT_EQ(metaId(dbs[0], key), id);
    EXPECT_EQ(metaId(dbs[1], key), 0u);
    EXPECT_EQ(metaId(dbs[2], key), 0u) << "a catalogue that was not mounted has no entry";
    EXPECT_TRUE(trace.texts.isEmpty()) << trace.texts.join(" | ").toStdString();
}

TEST_F(PathCache, KeysAreLookedUpExactlyAsGiven)
{
    MetaTableItem root;
    ASSERT_TRUE(AssetManager::instance()->metaDataTable.getMetaRoot(root, dbs[1]));
    EXPECT_EQ(metaId(dbs[1], QString()), root.id.id) << "the empty key is the root";

    struct Case {
        const char* key;
        bool removed;
    };
    const Case cases[] = {{";Keywords;Mike's", false},
                          {";Keywords;'); DROP TABLE MetaData;--", false},
                          {";Keywords;Soft deleted", true},
                          {";Keywords;100%_x", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const unsigned long long id = insertQuietly(dbs[1], k(QString::fromUtf8(c.key)), c.removed);
        EXPECT_EQ(metaId(dbs[1], k(QString::fromUtf8(c.key))), id);
    }
    EXPECT_EQ(metaId(dbs[1], k(QStringLiteral(";Keywords;Mike's")).toLower()), 0u) << "no case folding";
    EXPECT_EQ(metaId(dbs[1], k(QStringLiteral(";Keywords;100%"))), 0u) << "no pattern matching";
    EXPECT_TRUE(metaId(dbs[1], QStringLiteral(";Keywords")) != 0);
}

TEST_F(PathCache, AnInsertionReportTurnsACachedAbsenceIntoTheNewId)
{
    // Reported by its full path or by its key: the same.
    for (const bool fullPath : {true, false}) {
        SCOPED_TRACE(fullPath ? "full path" : "key");
        const QString key = fullPath ? k(QStringLiteral(";Keywords;Late full")) : k(QStringLiteral(";Keywords;Late key"));
        EXPECT_EQ(metaId(dbs[1], key), 0u);
        const unsigned long long id = insertQuietly(dbs[1], key);
        EXPECT_EQ(metaId(dbs[1], key), 0u) << "unreported, the cache keeps its answer";
        MetaDataPathCache::metaIdAdded(fullPath ? kRoot + key : key, dbs[1]);
        EXPECT_EQ(metaId(dbs[1], key), id);
        EXPECT_EQ(metaId(dbs[0], key), 0u);
    }

    // The catalogue's own insertion reports itself.
    const QString key = k(QStringLiteral(";Keywords;Through the table"));
    EXPECT_EQ(metaId(dbs[0], key), 0u);
    MetaTableItem item;
    item.path = BString(kRoot + key);
    ASSERT_TRUE(AssetManager::instance()->metaDataTable.addItem(item, dbs[0]));
    EXPECT_EQ(metaId(dbs[0], key), item.id.id);

    Trace trace({dbs[0], dbs[1]});
    MetaDataPathCache::metaIdAdded(kRoot + k(QStringLiteral(";Keywords;Never asked")), dbs[0]);
    EXPECT_TRUE(trace.texts.isEmpty()) << "a key nobody asked for is not looked up";
}

TEST_F(PathCache, AMountAfterTheFirstLookupFillsTheNewCatalogue)
{
    const QString key = k(QStringLiteral(";Keywords;Mounted later"));
    const unsigned long long id = insertQuietly(dbs[2], key);
    EXPECT_EQ(metaId(dbs[2], key), 0u) << "not mounted: not asked";
    DbManager::instance()->mount(dbs[2]);
    {
        Trace trace({dbs[0], dbs[1], dbs[2]});
        EXPECT_EQ(metaId(dbs[2], key), id);
        EXPECT_TRUE(trace.texts.isEmpty()) << "the mount asked already";
    }
    // After an unmount the remembered answer stays; a new mount asks again.
    DbManager::instance()->unmount(dbs[2]);
    EXPECT_EQ(metaId(dbs[2], key), id);
    {
        BSqlQuery q(dbs[2], true);
        ASSERT_TRUE(q.exec(QStringLiteral("delete from MetaData where id = %1").arg(id)));
    }
    DbManager::instance()->mount(dbs[2]);
    EXPECT_EQ(metaId(dbs[2], key), 0u);
}

namespace {
// Another connection holds a catalogue's files locked; the catalogue's own connection gives up
// at once instead of after its busy wait, so the lookups fail as after the wait, without it.
class HeldElsewhere
{
public:
    HeldElsewhere(DbIndex db, const QString& folder) : m_db(db)
    {
        QSqlQuery own(DbManager::instance()->connection(db)->database()->handle());
        EXPECT_TRUE(own.exec(QStringLiteral("PRAGMA busy_timeout")) && own.next());
        m_timeout = own.value(0).toInt();
        EXPECT_TRUE(own.exec(QStringLiteral("PRAGMA busy_timeout = 0")));
        m_name = QStringLiteral("holder-%1").arg(db);
        QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        holder.setDatabaseName(folder + QStringLiteral("/base"));
        EXPECT_TRUE(holder.open());
        QSqlQuery q(holder);
        EXPECT_TRUE(q.exec(QStringLiteral("attach database '%1/meta' as metaDb").arg(folder)));
        EXPECT_TRUE(q.exec(QStringLiteral("BEGIN EXCLUSIVE"))) << q.lastError().text().toStdString();
    }
    ~HeldElsewhere()
    {
        {
            QSqlDatabase holder = QSqlDatabase::database(m_name);
            QSqlQuery q(holder);
            EXPECT_TRUE(q.exec(QStringLiteral("ROLLBACK")));
            holder.close();
        }
        QSqlDatabase::removeDatabase(m_name);
        QSqlQuery own(DbManager::instance()->connection(m_db)->database()->handle());
        EXPECT_TRUE(own.exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(m_timeout)));
    }

private:
    DbIndex m_db;
    QString m_name;
    int m_timeout = 0;
};
} // namespace

// A lookup that finds the catalogue held elsewhere got no answer: the cache keeps none, and
// once the catalogue is free it is asked again. Each way a lookup's answer is stored: the first
// lookup of a key, a mount's refresh, an insertion's report.
TEST_F(PathCache, ALookupOfACatalogueHeldElsewhereIsAskedAgainWhenItIsFree)
{
    {
        const QString key = k(QStringLiteral(";Keywords;Held at first"));
        const unsigned long long id = insertQuietly(dbs[0], key);
        {
            HeldElsewhere held(dbs[0], dirs[0].path() + QStringLiteral("/cat"));
            EXPECT_EQ(metaId(dbs[0], key), 0u) << "no answer while held";
            EXPECT_EQ(metaId(dbs[1], key), 0u) << "the other catalogue answered";
        }
        EXPECT_EQ(metaId(dbs[0], key), id) << "the first lookup";
        Trace trace({dbs[1]});
        EXPECT_EQ(metaId(dbs[1], key), 0u);
        EXPECT_TRUE(trace.texts.isEmpty()) << "an answer given is kept";
    }
    {
        const QString key = k(QStringLiteral(";Keywords;Held at the mount"));
        const unsigned long long id = insertQuietly(dbs[2], key);
        EXPECT_EQ(metaId(dbs[0], key), 0u);
        {
            HeldElsewhere held(dbs[2], dirs[2].path() + QStringLiteral("/cat"));
            DbManager::instance()->mount(dbs[2]);
            EXPECT_EQ(metaId(dbs[2], key), 0u);
        }
        EXPECT_EQ(metaId(dbs[2], key), id) << "the mount's refresh";
    }
    {
        const QString key = k(QStringLiteral(";Keywords;Held at the report"));
        EXPECT_EQ(metaId(dbs[1], key), 0u);
        const unsigned long long id = insertQuietly(dbs[1], key);
        {
            HeldElsewhere held(dbs[1], dirs[1].path() + QStringLiteral("/cat"));
            MetaDataPathCache::metaIdAdded(key, dbs[1]);
            EXPECT_EQ(metaId(dbs[1], key), 0u);
        }
        EXPECT_EQ(metaId(dbs[1], key), id) << "the insertion's report";
    }
}

// A report made while its connection is held, with a first lookup waiting for that connection:
// the lookup must not be holding the cache lock while it waits.
TEST_F(PathCache, AReportWithItsConnectionHeldDoesNotWaitForALookupThatWaitsForIt)
{
    const QString cached = k(QStringLiteral(";Keywords;Cached before"));
    EXPECT_EQ(metaId(dbs[0], cached), 0u);
    // A report that waits for the cache lock while the lookup waits for its connection holds the
    // test until its own limit ends it: two threads wait on each other for ever.
    unsigned long long reported = 0;
    std::thread asking;
    std::atomic<pid_t> askingId{0};
    std::atomic<bool> asked{false};
    {
        BSqlQuery held(dbs[0], true);
        asking = std::thread([&] {
            askingId = lmvtest::currentThreadId();
            metaId(dbs[0], k(QStringLiteral(";Keywords;Asked while held")));
            asked = true;
        });
        // Until the lookup is seen asleep, waiting for `held` (or is done).
        lmvtest::waitUntilWaiting(askingId, [&] { return asked.load(); });
        reported = insertQuietly(dbs[0], cached);
        MetaDataPathCache::metaIdAdded(kRoot + cached, dbs[0]);
    }
    asking.join();
    EXPECT_EQ(metaId(dbs[0], cached), reported);
}

// Lookups, insertions reported while their connection is held, and mounts from eight threads:
// nothing waits for ever, and afterwards every inserted node is known by its id.
TEST_F(PathCache, StressWithoutDeadlockAndWithoutLostReports)
{
    const int kKeys = 24;
    QStringList keys;
    for (int i = 0; i < kKeys; ++i)
        keys << k(QStringLiteral(";Keywords;Stress %1").arg(i));
    std::atomic<bool> stop{false};
    std::atomic<int> inserted{0};
    QVector<unsigned long long> ids[2];
    ids[0].resize(kKeys);
    ids[1].resize(kKeys);

    std::vector<std::thread> threads;
    for (int t = 0; t < 5; ++t) {
        threads.emplace_back([&, t] {
            std::mt19937 random(t);
            while (!stop.load()) {
                const int k = int(random() % kKeys);
                const DbIndex db = dbs[random() % 3];
                MetaDataPathCache::metaId(db, keys[k]);
            }
        });
    }
    for (int c = 0; c < 2; ++c) {
        threads.emplace_back([&, c] {
            for (int k = c; k < kKeys * 2; k += 2) {
                const int key = k % kKeys;
                const int side = k / kKeys;
                // Inserts and reports with the catalogue's connection held, in a transaction.
                BSqlQuery held(dbs[side], true);
                TransactionLevel level(held, true);
                MetaTableItem item;
                item.path = BString(kRoot + keys[key]);
                if (AssetManager::instance()->metaDataTable.addItem(item, dbs[side]))
                    ids[side][key] = item.id.id;
                level.commit();
                ++inserted;
            }
        });
    }
    threads.emplace_back([&] {
        while (inserted.load() < kKeys * 2) {
            DbManager::instance()->mount(dbs[2]);
            std::this_thread::yield();
            DbManager::instance()->unmount(dbs[2]);
        }
    });
    for (size_t i = 5; i < threads.size(); ++i)
        threads[i].join();
    stop.store(true);
    for (int i = 0; i < 5; ++i)
        threads[i].join();

    for (int side = 0; side < 2; ++side)
        for (int k = 0; k < kKeys; ++k) {
            ASSERT_NE(ids[side][k], 0u);
            EXPECT_EQ(metaId(dbs[side], keys[k]), ids[side][k]) << side << " " << k;
        }
}

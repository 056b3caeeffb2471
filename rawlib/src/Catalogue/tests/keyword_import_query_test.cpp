// The keyword list import of the metadata table (through the command stack) and the text of the
// keyword query, run on a catalogue on disk.
#include "Asset/AssetHub.h"
#include "Commands/Commander.h"
#include "Tasks/TMMangler.h"

#include "../../Asset/tests/ImportJobFixture.h"

#include <QTextStream>

namespace {

// The import runs as a command, so the fixture needs the hub, the task monitor and an empty
// command stack around each test.
class Keywords : public ImportJob
{
protected:
    void SetUp() override
    {
        ImportJob::SetUp();
        AssetHub::instance();
        TMMangler::instance()->setMonitor(AssetHub::instance());
        // Commands left by an earlier test would spoil the check that the stack count is 0.
        Commander::instance()->clear();
    }
    void TearDown() override
    {
        // The order matters: the commands go first, then pending events are delivered while the
        // monitor is still set, and only then is it detached and the catalogue closed by the base
        // class.
        Commander::instance()->clear();
        QCoreApplication::processEvents();
        TMMangler::instance()->setMonitor(nullptr);
        ImportJob::TearDown();
    }
    // The text is taken by value because the stream reads through a pointer to a string that must
    // be modifiable and outlive it.
    bool import(QString text, DbID parent)
    {
        QTextStream stream(&text, QIODevice::ReadOnly);
        return AssetManager::instance()->metaDataTable.importKeywords(stream, parent);
    }
    // Lists the visible nodes under a prefix, in path order and with the prefix cut off. An empty
    // prefix gives the whole tree.
    QStringList below(const QString& prefix)
    {
        QStringList out;
        BSqlQuery q(db, false);
        EXPECT_TRUE(q.exec("select path from metaDb.MetaData where remove = 0 order by path"));
        while (q.next())
            if (q.value(0).toString().startsWith(prefix))
                out << q.value(0).toString().mid(prefix.size());
        return out;
    }
    QList<qulonglong> run(const QString& sql)
    {
        QList<qulonglong> out;
        BSqlQuery q(db, false);
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
        while (q.next())
            out << q.value(0).toULongLong();
        // The queries set no order, so the ids are sorted to make the comparison stable.
        std::sort(out.begin(), out.end());
        return out;
    }
    // The closing semicolon separates path parts; with it the Keywords node itself is not listed.
    const QString kRoot = QStringLiteral("Root of All Meta;Keywords;");
};

TEST_F(Keywords, ATabIndentedListBecomesATreeUnderKeywords)
{
    // Parent id 0 puts the list directly under Keywords. The number of tabs gives the depth: Rome,
    // with two, goes below Europe, and Asia, with one, returns to Travel. Six lines make six
    // nodes.
    EXPECT_TRUE(import("Travel\n\tEurope\n\t\tRome\n\t\tParis\n\tAsia\nFamily\n", DbID(db, 0)));
    EXPECT_EQ(below(kRoot), QStringList({"Family", "Travel", "Travel;Asia", "Travel;Europe", "Travel;Europe;Paris",
                                         "Travel;Europe;Rome"}));
    EXPECT_EQ(run(QString("select count(*) from metaDb.MetaData where path like '%1%' and type != 'STRING'").arg(kRoot)),
              QList<qulonglong>({0}));
    EXPECT_EQ(Commander::instance()->count(), 0) << "nothing to undo: the nodes stay whatever the stack does";

    const DbID europe = AssetManager::instance()->metaDataTable.getIDForPath(BString(kRoot + "Travel;Europe"), db);
    ASSERT_TRUE(europe.isValid());
    // Depth counts from the given parent, so an unindented word lands below Europe. The last line
    // needs no line break.
    EXPECT_TRUE(import("Berlin", europe));
    EXPECT_TRUE(below(kRoot).contains("Travel;Europe;Berlin"));
}

TEST_F(Keywords, AnEmptyListAndAMissingParent)
{
    const QStringList before = below(QString());
    EXPECT_TRUE(import(QString(), DbID(db, 0)));
    // Lines holding only tabs or blanks make no nodes.
    EXPECT_TRUE(import("\n\t\n   \n", DbID(db, 0)));
    LogCapture log;
    EXPECT_TRUE(import("Lost", DbID(db, 987654))) << "the command reports it; the import still answers true";
    EXPECT_TRUE(log.lines().join('\n').contains("couldn't get parent keyword with ID"));
    EXPECT_EQ(below(QString()), before);
}

TEST_F(Keywords, AnErrorOnTheWayAnswersFalse)
{
    LogCapture log;
    EXPECT_FALSE(import("Anything", DbID(db + 1000, 0))) << "a catalogue index without a connection";
    EXPECT_TRUE(log.lines().contains("Error importing keywords"));
}

TEST_F(Keywords, QueryTextForKeywords)
{
    MetaDataTable& meta = AssetManager::instance()->metaDataTable;
    // A marker value: when the answer is false, the caller's string must stay untouched.
    QString sql = "unchanged";
    EXPECT_FALSE(meta.buildQueryForKeywords(QString(), true, sql));
    EXPECT_FALSE(meta.buildQueryForKeywords(",,,", false, sql));
    EXPECT_EQ(sql, "unchanged");

    // Words are split at commas, trimmed, and inner runs of blanks shrink to one. True joins the
    // conditions with AND, false with OR.
    ASSERT_TRUE(meta.buildQueryForKeywords(" sky , blue   lake", true, sql));
    EXPECT_EQ(sql, "SELECT Browse.childID FROM Browse, MetaData WHERE MetaData.id = Browse.id AND Browse.remove = 0 "
                   "AND (MetaData.path LIKE '%sky%' AND MetaData.path LIKE '%blue lake%')");
    // The word becomes part of the SQL text, so its apostrophe has to be doubled.
    ASSERT_TRUE(meta.buildQueryForKeywords("sky,it's", false, sql));
    EXPECT_TRUE(sql.endsWith("(MetaData.path LIKE '%sky%' OR MetaData.path LIKE '%it''s%')")) << sql.toStdString();
    ASSERT_TRUE(meta.buildQueryForKeywords("a, ,b", false, sql));
    EXPECT_TRUE(sql.contains("LIKE '%%'")) << "a blank part matches every path";

    // On rows: versions linked to nodes whose paths hold the words.
    const struct {
        int id;
        const char* path;
        int version;
        int remove;
    } links[] = {{101, "Root;Sky;Blue Lake", 1, 0}, {102, "Root;Sky", 2, 0},        {103, "Root;Lake", 3, 0},
                 {104, "Root;it's here", 4, 0},     {105, "Root;Sky;Blue Lake;x", 5, 1}};
    {
        BSqlQuery q(db, true);
        int hid = 9000;
        for (const auto& l : links) {
            // Each node is visible; only the link below carries the remove flag. Version 5 can
            // therefore be left out only because of its link.
            ASSERT_TRUE(AssetDB::run(q, "INSERT INTO MetaData (id, parent, path, value, type, private, remove) VALUES "
                                        "(?, 0, ?, 'v', 'KW', 0, 0)",
                                     {l.id, QString(l.path)}));
            ASSERT_TRUE(AssetDB::run(q, "INSERT INTO Browse (hid, id, childID, value, remove) VALUES (?, ?, ?, 'v', ?)",
                                     {++hid, l.id, l.version, l.remove}));
        }
    }
    ASSERT_TRUE(meta.buildQueryForKeywords("sky,blue lake", true, sql));
    // Nodes 101 and 105 hold both words, but the link of 105 is removed, which leaves version 1.
    EXPECT_EQ(run(sql), QList<qulonglong>({1})) << "one node must hold every word; removed links left out";
    ASSERT_TRUE(meta.buildQueryForKeywords("sky,lake", false, sql));
    // Either word will do: 101 and 102 hold "sky", 101 and 103 "lake". LIKE ignores ASCII case, so
    // "sky" finds "Sky".
    EXPECT_EQ(run(sql), QList<qulonglong>({1, 2, 3}));
    ASSERT_TRUE(meta.buildQueryForKeywords("it's", false, sql));
    EXPECT_EQ(run(sql), QList<qulonglong>({4}));
}

} // namespace

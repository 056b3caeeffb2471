/*
 * Drives the schema update over a catalogue whose stored version is changed by hand, and checks
 * the answer, the version left behind and the log. The fixture's catalogue already has the current
 * layout, so only the number claims to be old; the steps from 18 still succeed on it, while those
 * from 7 do not. NeedsToUpdate() only classifies a catalogue, and Update() runs the steps.
 */
#include "CatalogueFixture.h"
#include "Catalogue/DBUpdate.h"

#include <QRegularExpression>

namespace {

class SchemaUpdate : public Catalogue
{
protected:
    void setVersion(const QString& v)
    {
        // Changes only the number in the info table; the other tables keep their current layout.
        BSqlQuery q(db, true);
        ASSERT_TRUE(q.exec(QStringLiteral("UPDATE info SET value = '%1' WHERE key = 'SchemaVersion'").arg(v)));
    }
    QString version() { return scalar(QStringLiteral("SELECT value FROM info WHERE key = 'SchemaVersion'")).toString(); }
    DBUpdate* update = DBUpdate::instance();
};

TEST_F(SchemaUpdate, CurrentAndNewerAreLeftAlone)
{
    // The answers used in these tests are 0 for the current version 20, 2 for a newer one and 3
    // for an older one or a missing version row.
    EXPECT_EQ(update->NeedsToUpdate(db), 0);
    EXPECT_TRUE(update->Update(db, false, nullptr));
    EXPECT_EQ(version(), "20");

    for (const char* newer : {"21", "40"}) {
        setVersion(newer);
        LogCapture log;
        EXPECT_EQ(update->NeedsToUpdate(db), 2);
        // A newer catalogue counts as success although nothing is done, so the result alone does
        // not say that the version is now 20.
        EXPECT_TRUE(update->Update(db, false, nullptr));
        EXPECT_EQ(version(), newer);
        EXPECT_FALSE(log.lines().join(' ').contains("upgrade")) << "no step runs";
    }
}

TEST_F(SchemaUpdate, OlderIsRefusedButUpgradable)
{
    setVersion("7");
    EXPECT_EQ(update->NeedsToUpdate(db), 3);
    setVersion("19");
    EXPECT_EQ(update->NeedsToUpdate(db), 3);
    // From 18 the steps to 19 and 20 run. A step is logged under the version it leads to, so no
    // line for 18 may appear.
    setVersion("18");
    LogCapture log;
    EXPECT_TRUE(update->Update(db, false, nullptr)) << log.lines().join('\n').toStdString();
    EXPECT_EQ(version(), "20");
    const QString text = log.lines().join('\n');
    EXPECT_TRUE(text.contains(QStringLiteral("to version  19  was  true")));
    EXPECT_TRUE(text.contains(QStringLiteral("to version  20  was  true")));
    EXPECT_FALSE(text.contains(QStringLiteral("to version  18 ")));
    EXPECT_TRUE(text.contains(QStringLiteral("SUCCESSFUL upgrade to schema  20  for DB  %1").arg(db)));

    // One step behind is behind too: the last step runs.
    setVersion("19");
    LogCapture last;
    EXPECT_TRUE(update->Update(db, false, nullptr)) << last.lines().join('\n').toStdString();
    EXPECT_EQ(version(), "20");
    EXPECT_TRUE(last.lines().join('\n').contains(QStringLiteral("to version  20  was  true")));
}

// The tables here have the current layout, so the old steps from version 7 fail part way:
// everything of the run is undone and the failing version is named.
TEST_F(SchemaUpdate, FailingStepRollsBackAndNamesItsVersion)
{
    setVersion("7");
    // The definition of one table is kept, to show that layout changes are undone along with the
    // version number.
    const QString before = scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'ID'")).toString();
    LogCapture log;
    EXPECT_FALSE(update->Update(db, false, nullptr));
    EXPECT_EQ(version(), "7");
    EXPECT_EQ(scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'ID'")).toString(), before);
    const QString text = log.lines().join('\n');
    // The step to 8 succeeded and was logged, yet the version is 7 again: a later failure also
    // takes back the steps before it.
    EXPECT_TRUE(text.contains(QStringLiteral("to version  8  was  true")));
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("FAILED upgrade to schema  \\d+  for DB  %1").arg(db))))
        << text.toStdString();
}

TEST_F(SchemaUpdate, MissingVersionRowIsAddedOutsideTheRun)
{
    {
        BSqlQuery q(db, true);
        ASSERT_TRUE(q.exec(QStringLiteral("DROP TABLE info")));
    }
    EXPECT_EQ(update->NeedsToUpdate(db), 3);
    LogCapture log;
    // The result is not checked, because the steps from version 1 meet tables of the current
    // layout and may fail. Only the added row matters here.
    update->Update(db, false, nullptr);
    const QString text = log.lines().join('\n');
    EXPECT_TRUE(text.contains(QStringLiteral("Adding Schema Version to DB")));
    EXPECT_TRUE(text.contains(QStringLiteral("to version  1  was  true")));
    EXPECT_FALSE(version().isEmpty()) << "the row stays whatever the steps did";
}

// A version row that cannot be added (an "info" table of another layout): no step runs at all,
// whether it would succeed or not, and the run fails at version 0 leaving every table as it was.
TEST_F(SchemaUpdate, AVersionRowThatCannotBeAddedRunsNoStep)
{
    {
        BSqlQuery q(db, true);
        ASSERT_TRUE(q.exec(QStringLiteral("DROP TABLE info")));
        // The table exists but has no "key" column, so the version row can be neither found nor
        // inserted.
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE info (name TEXT, value TEXT)")));
    }
    // Joins the definitions of all tables and indexes into one string, so a change to any of them
    // shows in the comparison.
    const QString before =
        scalar(QStringLiteral("SELECT group_concat(sql, ';') FROM sqlite_master ORDER BY name")).toString();
    LogCapture log;
    EXPECT_FALSE(update->Update(db, false, nullptr));
    const QString text = log.lines().join('\n');
    EXPECT_FALSE(text.contains(QStringLiteral("to version"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("FAILED upgrade to schema  0  for DB  %1").arg(db))) << text.toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT group_concat(sql, ';') FROM sqlite_master ORDER BY name")).toString(),
              before);
}

} // namespace

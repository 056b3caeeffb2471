// Keyword lists indented by tabs imported into the metadata tree of a catalogue on disk; the
// MetaData rows are read by SQL after each import.
#include "Commands/ImportKeywordsCommand.h"

#include "Asset/AssetHub.h"
#include "Commands/Commander.h"
#include "Tasks/TMMangler.h"

#include "../../Asset/tests/ImportJobFixture.h"

#include <QTextStream>

namespace {

// Runs each import through the real command and splits the catalogue's live metadata paths into
// those below the keyword root and the rest, so a test can check both what was added and that
// nothing else moved. The undo stack is shared by the whole process and is therefore emptied
// before and after each test.
class ImportKeywords : public ImportJob
{
protected:
    void SetUp() override
    {
        ImportJob::SetUp();
        AssetHub::instance();
        TMMangler::instance()->setMonitor(AssetHub::instance());
        Commander::instance()->clear();
    }
    void TearDown() override
    {
        Commander::instance()->clear();
        // Events still queued are delivered while the monitor is set; only then is it detached and
        // the base fixture torn down.
        QCoreApplication::processEvents();
        TMMangler::instance()->setMonitor(nullptr);
        ImportJob::TearDown();
    }

    // Imports `text` the way the catalogue's import does: constructed, named and pushed.
    ImportKeywordsCommand* import(QString text, DbID parent = DbID())
    {
        // The stream reads from the by-value parameter, which lives until the function returns,
        // after the push.
        QTextStream stream(&text, QIODevice::ReadOnly);
        // Without a parent, the catalogue's index with id 0 stands for that catalogue's keyword
        // root.
        auto* cmd = new ImportKeywordsCommand(stream, parent.isValid() ? parent : DbID(db, 0));
        cmd->setText(QStringLiteral("Import Keywords"));
        // Copied before the push, so `last` holds what the command had recorded once its
        // constructor was done.
        last = cmd->record();
        EXPECT_FALSE(Commander::instance()->push(cmd)) << "the stack keeps nothing";
        return cmd;
    }
    // The live keyword paths below the keyword root, without that prefix.
    QStringList keywords()
    {
        QStringList out;
        BSqlQuery q(db, false);
        EXPECT_TRUE(q.exec(QStringLiteral("select path from metaDb.MetaData where remove = 0 order by path")));
        while (q.next()) {
            const QString path = q.value(0).toString();
            // The prefix ends in a semicolon, so the keyword root's own row does not match and is
            // not listed.
            if (path.startsWith(kRoot))
                out << path.mid(kRoot.size());
        }
        return out;
    }
    // The counterpart of keywords(). The keyword root is in neither list, so an import that
    // creates it does not count as a change outside.
    QStringList outsideTheKeywords()
    {
        QStringList out;
        BSqlQuery q(db, false);
        EXPECT_TRUE(q.exec(QStringLiteral("select path from metaDb.MetaData where remove = 0 order by path")));
        while (q.next()) {
            const QString path = q.value(0).toString();
            if (!path.startsWith(kRoot) && path != QLatin1String("Root of All Meta;Keywords"))
                out << path;
        }
        return out;
    }

    const QString kRoot = QStringLiteral("Root of All Meta;Keywords;");
    BUndoData last;
};

TEST_F(ImportKeywords, TabsNestOneLevelAtATimeAndGoBackUpByTheDifference)
{
    // In the second case two tabs still go only one level down, giving People;Family. The next
    // line has one tab less and climbs one level, so Friends lands beside People. Blank lines
    // leave the level alone, and runs of white space inside a keyword shrink to one space. The
    // paths are listed in sorted order, not file order.
    const struct {
        const char* text;
        QStringList paths;
    } cases[] = {
        {"People\n\tFamily\n\tFriends\nPlaces", {"People", "People;Family", "People;Friends", "Places"}},
        {"People\n\t\tFamily\n\tFriends", {"Friends", "People", "People;Family"}},
        {"People\n\tFamily\n\t\tCousins\nPlaces", {"People", "People;Family", "People;Family;Cousins", "Places"}},
        {"People\n\tFamily\n\n   \n\tFriends", {"People", "People;Family", "People;Friends"}},
        {"  Big \t  Sky  \n\t\tnight\t  lights", {"Big Sky", "Big Sky;night lights"}},
    };
    const QStringList outside = outsideTheKeywords();
    int n = 0;
    for (const auto& c : cases) {
        // Each case below a first-level keyword of its own.
        const QString own = QStringLiteral("Case %1").arg(++n);
        import(own);
        // The lookup needs the full path from the metadata root, not the shortened form that
        // keywords() returns.
        const DbID parent = AssetManager::instance()->metaDataTable.getIDForPath(BString(kRoot + own), db);
        ASSERT_TRUE(parent.isValid());
        import(QString::fromUtf8(c.text), parent);
        QStringList below;
        // Keeps what lies below this case's own keyword; earlier cases are still in the catalogue.
        for (const QString& k : keywords())
            if (k.startsWith(own + ";"))
                below << k.mid(own.size() + 1);
        EXPECT_EQ(below, c.paths) << c.text;
        EXPECT_EQ(outsideTheKeywords(), outside) << c.text;
    }
}

// Deep starts with two tabs yet is a first-level keyword. Top climbs by two from there and is held
// at the first level. Under, three tabs in, goes one level down; Up then climbs by two from the
// second level and is held at the first again.
TEST_F(ImportKeywords, ALineClimbingAboveTheRootLandsAtTheFirstLevel)
{
    const QStringList outside = outsideTheKeywords();
    import(QStringLiteral("\t\tDeep\nTop\n\t\t\tUnder\n\tUp"));
    EXPECT_EQ(keywords(), QStringList({"Deep", "Top", "Top;Under", "Up"}));
    EXPECT_EQ(outsideTheKeywords(), outside) << "nothing above the keyword root";
}

TEST_F(ImportKeywords, NonAsciiKeywordsMakeRowsOfTheirOwnOnce)
{
    import(QStringLiteral("St\u00e4dte\n\tZ\u00fcrich\n\t\u6771\u4eac"));
    EXPECT_EQ(keywords(), QStringList({"St\u00e4dte", "St\u00e4dte;Z\u00fcrich", "St\u00e4dte;\u6771\u4eac"}));
    // One added path per keyword: the parent and its two children.
    EXPECT_EQ(last.m_pathsAdded.size(), 3);
    BSqlQuery q(db, false);
    // Only %1 is replaced by arg(); the percent sign after it stays as the wildcard of LIKE.
    ASSERT_TRUE(q.exec(QStringLiteral("select type from metaDb.MetaData where remove = 0 and path like '%1%'").arg(kRoot)));
    while (q.next())
        EXPECT_EQ(q.value(0).toString(), "STRING");
    // The same list again adds nothing.
    import(QStringLiteral("St\u00e4dte\n\tZ\u00fcrich"));
    EXPECT_EQ(keywords().size(), 3);
    // The record stays empty for keywords that exist already, so the repeated list claims no rows
    // as its own.
    EXPECT_TRUE(last.m_pathsAdded.isEmpty());
    EXPECT_EQ(Commander::instance()->count(), 0);
}

// Levels are counted from the given parent: Kids becomes People;Kids, Tom goes below it, and
// Grandparents, back at no tabs, returns to directly below People.
TEST_F(ImportKeywords, UnderAParentTheFirstLevelGoesDirectlyBelowIt)
{
    import(QStringLiteral("People"));
    const DbID people = AssetManager::instance()->metaDataTable.getIDForPath(BString(kRoot + "People"), db);
    ASSERT_TRUE(people.isValid());
    import(QStringLiteral("Kids\n\tTom\nGrandparents"), people);
    EXPECT_EQ(keywords(), QStringList({"People", "People;Grandparents", "People;Kids", "People;Kids;Tom"}));

    // An id without a row is logged, and the keyword is not placed at the root instead.
    LogCapture log;
    import(QStringLiteral("Lost"), DbID(db, 999999));
    EXPECT_TRUE(log.lines().join('\n').contains("importKeywords() - couldn't get parent keyword with ID: "));
    EXPECT_FALSE(keywords().contains("Lost"));
}

// The menu's Import Keywords names no catalogue (the zero id). With none open the import fails
// and says so; otherwise the keywords go to the first mounted catalogue, below its keyword root.
TEST_F(ImportKeywords, TheZeroIdImportsIntoTheFirstMountedCatalogue)
{
    DbManager* manager = DbManager::instance();
    // The first half depends on no catalogue being mounted; with one mounted the import would
    // succeed.
    ASSERT_TRUE(manager->mounted().isEmpty());
    MetaDataTable& table = AssetManager::instance()->metaDataTable;
    {
        LogCapture log;
        QString text = QStringLiteral("Nowhere");
        QTextStream stream(&text, QIODevice::ReadOnly);
        EXPECT_FALSE(table.importKeywords(stream, DbID()));
        bool reached = false;
        // Qt delivers queued calls to one object in the order they were posted. Once this marker
        // has run, calls queued to the hub by the import have run too, and the log can be checked.
        QMetaObject::invokeMethod(AssetHub::instance(), [&reached] { reached = true; }, Qt::QueuedConnection);
        ASSERT_TRUE(spinUntil([&reached] { return reached; }));
        const QString lines = log.lines().join('\n');
        EXPECT_TRUE(lines.contains(QLatin1String("Error importing keywords"))) << lines.toStdString();
        EXPECT_FALSE(lines.contains(QLatin1String("error writing to the disk"))) << lines.toStdString();
    }
    EXPECT_TRUE(keywords().isEmpty());

    const DbIndex other = registerTestCatalogue(dir.path() + QStringLiteral("/other"));
    ASSERT_NE(other, 0u);
    // The order of mounting matters: `db` comes first and is the one that must receive the
    // keywords.
    manager->mount(db);
    manager->mount(other);
    QString text = QStringLiteral("People\n\tFamily");
    QTextStream stream(&text, QIODevice::ReadOnly);
    const bool imported = table.importKeywords(stream, DbID());
    // Both are unmounted before the result is checked, so an assertion that leaves the test early
    // leaves neither mounted.
    manager->unmount(other);
    manager->unmount(db);
    EXPECT_TRUE(imported);
    EXPECT_EQ(keywords(), QStringList({"People", "People;Family"}));
    BSqlQuery q(other, false);
    ASSERT_TRUE(q.exec(QStringLiteral("select count(*) from metaDb.MetaData where path like 'Root of All Meta;Keywords;%'")));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 0) << "the second mounted catalogue gets nothing";
}

} // namespace

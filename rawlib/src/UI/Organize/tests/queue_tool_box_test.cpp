// The catalogue search condition, run against a small catalogue in SQLite: which versions
// each search text finds, and that words only ever act as search text.
#include "QueueToolBox.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <gtest/gtest.h>

namespace {

class Search : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "rawlib_queue_tool_box_test";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
    }
    void SetUp() override
    {
        db = QSqlDatabase::addDatabase("QSQLITE", "search");
        db.setDatabaseName(":memory:");
        ASSERT_TRUE(db.open());
        const char* setup[] = {
            "CREATE TABLE Version (id INTEGER, name TEXT)",
            "CREATE TABLE metadata (id INTEGER, type TEXT)",
            "CREATE TABLE browse (id INTEGER, childid INTEGER, value TEXT)",
            "CREATE TABLE Container (childid INTEGER)",
            "INSERT INTO Version VALUES (1, 'blue car.jpg'), (2, 'house.jpg'), (3, 'portrait.jpg'),"
            " (4, 'beach.jpg'), (5, 'sale.jpg'), (6, 'tree.jpg')",
            "INSERT INTO metadata VALUES (10, 'KW'), (11, 'IPTC'), (12, 'EXIF'), (13, 'KW')",
            "INSERT INTO browse VALUES (10, 2, 'red'), (11, 3, 'Mr O''Brien'), (12, 4, 'red'), (13, 5, '100% off')",
            "INSERT INTO Container VALUES (1), (2), (3), (4), (5), (6)",
        };
        for (const char* s : setup) {
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec(s)) << s << q.lastError().text().toStdString();
        }
    }
    void TearDown() override
    {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase("search");
    }
    QList<int> found(const QString& text)
    {
        const QString condition = QueueToolBox::createSearchQuery(text);
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec("SELECT C.childid FROM Container C WHERE " + condition + " ORDER BY C.childid"))
            << q.lastError().text().toStdString();
        QList<int> ids;
        while (q.next())
            ids << q.value(0).toInt();
        return ids;
    }
    QSqlDatabase db;
};

TEST_F(Search, TextWithoutWordsGivesNoCondition)
{
    for (const char* text : {"", " ", "     "})
        EXPECT_TRUE(QueueToolBox::createSearchQuery(text).isEmpty()) << '"' << text << '"';
    EXPECT_EQ(QueueToolBox::createSearchQuery("   red  "), QueueToolBox::createSearchQuery("red"));
}

TEST_F(Search, WordsFindKeywordsIptcValuesAndNames)
{
    struct Case { const char* text; QList<int> ids; };
    const Case cases[] = {
        {"red car", {1, 2}},          // 4's "red" is EXIF, never searched
        {"O'Brien", {3}},
        {"%", {1, 2, 3, 4, 5, 6}},    // a wildcard inside a word keeps its meaning
        {"100%", {5}},
        {"nothing", {}},
        {"x')OR('1'='1", {}},         // stays search text
    };
    for (const Case& c : cases)
        EXPECT_EQ(found(c.text), c.ids) << c.text;
}

} // namespace

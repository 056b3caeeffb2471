// The super-journals that a commit across the catalogue's files leaves when the disk fills up
// are removed by the next open of that catalogue once they are a day old; nothing else is.
#include "DbManager/DbManager.h"

#include "../../Asset/tests/QtApp.h"
#include "../../../testsupport/CatalogueSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <utime.h>

namespace {

constexpr qint64 kDay = 24 * 60 * 60;

void place(const QString& path, qint64 age)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    const time_t when = time_t(QDateTime::currentSecsSinceEpoch() - age);
    utimbuf t{when, when};
    ASSERT_EQ(::utime(QFile::encodeName(path).constData(), &t), 0);
}

QStringList entries(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    names.sort();
    return names;
}

} // namespace

TEST(LeftSuperJournals, OnlyDayOldOnesOfTheCatalogueGo)
{
    QTemporaryDir dir;
    const QString f = dir.path();
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    struct Case {
        const char* name;
        qint64 age;
        bool removed;
    } cases[] = {
        {"base-mj1A2B3C9D4", 2 * kDay, true},     // left by a failed commit
        {"base-mjFFFFFF900", kDay + 60, true},
        {"base-mj0A0B0C9D0", kDay - 60, false},   // perhaps a commit of now
        {"base-mj1a2b3c9d4", 2 * kDay, false},    // not SQLite's spelling
        {"base-mj1A2B3C8D4", 2 * kDay, false},
        {"base-mj1A2B3C9D4.keep", 2 * kDay, false},
        {"other-mj1A2B3C9D4", 2 * kDay, false},   // another database's
        {"base", 2 * kDay, false},
    };
    QStringList kept;
    for (const Case& c : cases) {
        place(f + "/" + c.name, c.age);
        if (!c.removed)
            kept << c.name;
    }
    kept.sort();
    EXPECT_EQ(DbManager::removeLeftSuperJournals(f, now), 2);
    EXPECT_EQ(entries(f), kept);

    // A journal left beside them may still name one: nothing goes.
    place(f + "/base-mj1A2B3C9D4", 2 * kDay);
    place(f + "/meta-journal", 2 * kDay);
    EXPECT_EQ(DbManager::removeLeftSuperJournals(f, now), 0);
    EXPECT_TRUE(QFile::exists(f + "/base-mj1A2B3C9D4"));
}

TEST(LeftSuperJournals, TheNextOpenOfTheCatalogueSweepsThem)
{
    testApp();
    QTemporaryDir dir;
    const QString folder = dir.path() + "/catalogue";
    const QUuid guid = QUuid::createUuid();
    QDir().mkpath(folder);
    DbManager* manager = DbManager::instance();
    ASSERT_NE(manager->open(BString("left"), BString("left"), guid, BString(folder), true, false, true), 0u);
    place(folder + "/base-mj1A2B3C9D4", 2 * kDay);
    place(folder + "/base-mj0A0B0C9D0", 60);
    ASSERT_NE(manager->open(BString("left"), BString("left"), guid, BString(folder), true, false, false), 0u);
    EXPECT_FALSE(QFile::exists(folder + "/base-mj1A2B3C9D4"));
    EXPECT_TRUE(QFile::exists(folder + "/base-mj0A0B0C9D0"));
}

// A statement that meets a damaged page of a catalogue file: the handle names the file with what
// SQLite found, runs nothing more and commits nothing, so no file of the catalogue changes.
// Each case in a process of its own: the damage met is noted for the whole process.
#include "CatalogueFixture.h"

#include "DbManager/Database.h"
#include "Utilities/BError.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlError>

namespace {

QByteArray digest(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1) : QByteArray();
}

class CatalogueDamage : public Catalogue
{
protected:
    QString folder() const { return dir.path() + QStringLiteral("/cat"); }
    QList<QByteArray> digests() const
    {
        QList<QByteArray> d;
        for (const char* name : {"base", "meta", "thumbs", "settings"})
            d << digest(folder() + QLatin1Char('/') + QLatin1String(name));
        return d;
    }
    // Thumbnails enough for several pages, then the last page of the file overwritten.
    void damageThumbs()
    {
        QByteArray bytes(3000, 't');
        for (int i = 0; i < 6; ++i) {
            ThumbTable::ThumbTableData data;
            data.data = reinterpret_cast<unsigned char*>(bytes.data());
            data.size = quint32(bytes.size());
            ASSERT_TRUE(assets->thumbTable.addThumb(data, db).isValid());
        }
        QFile f(folder() + QStringLiteral("/thumbs"));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        QByteArray all = f.readAll();
        const int pageSize = (uchar(all.at(16)) << 8) | uchar(all.at(17));
        ASSERT_GE(all.size() / pageSize, 3);
        QRandomGenerator random(7);
        for (int i = all.size() - pageSize; i < all.size(); ++i)
            all[i] = char(random.bounded(256));
        ASSERT_TRUE(f.seek(0));
        ASSERT_EQ(f.write(all), all.size());
    }
};

} // namespace

TEST_F(CatalogueDamage, AStatementThatMeetsADamagedPageNamesTheFileAndNothingMoreIsWritten)
{
    damageThumbs();
    const QList<QByteArray> before = digests();
    ASSERT_TRUE(Database::damage().isEmpty());
    // A handle of its own reads the pages from the disk, not from the cache of the first.
    Database fresh(db);
    ASSERT_TRUE(fresh.isOpen());
    QSqlQuery read(fresh.handle());
    EXPECT_FALSE(fresh.exec(read, QStringLiteral("select sum(length(thumb)) from thumbDb.Thumb"), false));
    EXPECT_TRUE(fresh.isDamaged()) << read.lastError().nativeErrorCode().toStdString() << " "
                                   << read.lastError().text().toStdString();
    const QString said = Database::damage();
    EXPECT_TRUE(said.startsWith(QStringLiteral("its file '%1/thumbs' is damaged: ").arg(folder())))
        << said.toStdString();
    EXPECT_EQ(Database::lastWriteFailureText(), said);

    // From now on nothing runs on the handle: a write by itself, a level's write, its commit.
    QSqlQuery write(fresh.handle());
    EXPECT_FALSE(fresh.exec(write, QStringLiteral("update Info set value = 'changed'"), false));
    fresh.transaction(false);
    EXPECT_THROW(fresh.exec(write, QStringLiteral("update Info set value = 'changed'"), true), BError);
    EXPECT_FALSE(fresh.commit());
    EXPECT_EQ(fresh.depth(), 0);
    EXPECT_EQ(digests(), before);
}

// Damage that a statement met inside a level of an undamaged start: the level's earlier writes
// go with it, its commit answers false, and the files hold what they held.
TEST_F(CatalogueDamage, ALevelThatMeetsADamagedPageIsRolledBack)
{
    damageThumbs();
    const QList<QByteArray> before = digests();
    Database fresh(db);
    ASSERT_TRUE(fresh.isOpen());
    fresh.transaction(false);
    QSqlQuery q(fresh.handle());
    ASSERT_TRUE(fresh.exec(q, QStringLiteral("insert into Info (key, value) values ('probe', 'x')"), true));
    EXPECT_FALSE(fresh.exec(q, QStringLiteral("select sum(length(thumb)) from thumbDb.Thumb"), true));
    EXPECT_FALSE(fresh.commit());
    EXPECT_EQ(fresh.depth(), 0);
    EXPECT_EQ(digests(), before);
    QSqlQuery count(fresh.handle());
    ASSERT_TRUE(count.exec(QStringLiteral("select count(*) from Info where key = 'probe'")) && count.next());
    EXPECT_EQ(count.value(0).toInt(), 0);
}

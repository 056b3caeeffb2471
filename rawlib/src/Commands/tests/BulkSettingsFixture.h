/*
 * Fills a catalogue through a real import job and reads its tables back as lines of text. A test
 * imports versions, pushes commands on the shared Commander, and takes a dump() before and after.
 * Passing two dumps to differ() gives an empty string when they match, or a short list of
 * differing rows to print.
 */
#pragma once
// Versions imported from generated JPEGs into catalogues on disk, and readers of the tables the
// bulk settings commands write.
#include "Commands/Commander.h"
#include "Options/OptionList.h"
#include "Settings/Settings.h"
#include "Settings/SettingsLayer.h"

#include "../../Asset/tests/ImportJobFixture.h"

#include <QSqlRecord>

#include <functional>

namespace bulkfixture {
using namespace importfixture;
const QString kDate = QStringLiteral("2021:06:01 10:00:00");

class BulkSettings : public ImportJob
{
protected:
    // `count` versions of generated JPEGs imported into catalogue `index`, in file order.
    QList<DbID> importVersions(int count, DbIndex index, const QString& folder = QStringLiteral("in"))
    {
        // The folder name keeps the sources and libraries of several calls apart.
        const QString from = dir.path() + QStringLiteral("/src-") + folder;
        // Numbers are padded to four digits, so file 12 is p0012.jpg and name order equals number
        // order. The index is also passed on to the writer.
        for (int i = 0; i < count; ++i)
            EXPECT_TRUE(writeJpeg(from + QStringLiteral("/p%1.jpg").arg(i, 4, 10, QLatin1Char('0')), "Acme",
                                  "Cam One", 1, kDate, i));
        const QString lib = dir.path() + QStringLiteral("/lib-") + folder;
        QDir().mkpath(lib);
        const unsigned long long container = containerFor(lib, index);
        EXPECT_NE(container, 0u);
        ImportSettings s = settings(1, container, index);
        s.importPath = from;
        EXPECT_EQ(runJob(newJob(s, index)), 0);
        QList<DbID> ids;
        BSqlQuery q(index, false);
        // Reads all versions in the catalogue, so a second import into the same one also returns
        // the ids of the first.
        EXPECT_TRUE(q.exec(QStringLiteral("select v.id from Version v order by v.id")));
        while (q.next())
            ids.append(DbID(index, q.value(0).toULongLong()));
        return ids;
    }

    QStringList rows(DbIndex index, const QString& sql)
    {
        QStringList out;
        BSqlQuery q(index, false);
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
        while (q.next()) {
            QStringList cells;
            // A null cell is written as NULL to tell it from an empty string: 5, null and "x"
            // become "5|NULL|x".
            for (int i = 0; i < q.record().count(); ++i)
                cells << (q.value(i).isNull() ? QStringLiteral("NULL") : q.value(i).toString());
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }

    // The tables a bulk change writes, modified dates aside.
    QStringList dump(DbIndex index)
    {
        // Fixed sort orders make two dumps comparable line by line. In the settings tables a null
        // remove counts as 0, so those two do not show as a difference.
        QStringList all;
        all << rows(index, "select id, rating, label, tag, sortdate, remove from Version order by id");
        all << rows(index, "select settingsID, layer, name, value, coalesce(remove, 0) from NewSettings order by "
                           "settingsID, layer, name");
        all << rows(index, "select settingsID, layer, name, value, coalesce(remove, 0) from NewSettingsMulti order by "
                           "settingsID, layer, name, value");
        all << rows(index, "select id, childID, value, implied, remove from Browse order by childID, id, value, implied");
        all << rows(index, "select id, currentHistory, remove from Settings order by id");
        return all;
    }

    // Fills the options of layer 0. The object is allocated here and handed to the caller.
    static Settings* mainOptions(std::function<void(OptionList&)> fill)
    {
        auto* s = new Settings(true);
        fill(*s->layerByID(0)->options);
        return s;
    }

    // A failed query, an empty result and a stored null all come back as a null value, and none of
    // them fails the test here.
    QVariant value(DbIndex index, const QString& sql)
    {
        BSqlQuery q(index, false);
        if (!q.exec(sql) || !q.next())
            return QVariant();
        return q.value(0);
    }

    Commander* stack() { return Commander::instance(); }
};

// Empty when equal; otherwise the rows only one side holds.
inline std::string differ(const QStringList& got, const QStringList& want)
{
    QStringList out;
    for (const QString& r : got)
        if (!want.contains(r))
            out << QStringLiteral("+ ") + r;
    for (const QString& r : want)
        if (!got.contains(r))
            out << QStringLiteral("- ") + r;
    // contains() does not count, so "a, a" against "a" yields no rows above; this line still
    // reports the mismatch.
    if (out.isEmpty() && got != want)
        out << QStringLiteral("(same rows, other order or count)");
    // At most 20 lines are kept, and rows only in got come first, so they can crowd out the
    // missing ones.
    return out.mid(0, 20).join(QLatin1Char('\n')).toStdString();
}


} // namespace bulkfixture

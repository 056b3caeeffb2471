// Item sizes of newly listed entries and the per-catalogue version lists of the content.

#include "Asset/NContainerAsset.h"

#include "DbManager/DbManager.h"
#include "Asset/ItemSizeTable.h"

#include <QDebug>
#include <QSqlError>

namespace {

// Collects settings that arrive as one row per name. The zero defaults matter: an entry without
// crop rows keeps cropdpi 0 and so takes the size of its file.
struct CropValues
{
    int autorotate = 0;
    int cropstyle = 0;
    double cropwidth = 0;
    double cropheight = 0;
    double cropdpi = 0;
};

} // namespace

// Runs two statements per catalogue, one for file sizes and one for crop settings, and joins their
// rows by entry id in memory. Entries the table already holds are skipped, so their sizes are not
// refreshed here.
void NContainerAsset::addItemSizeInfo(NCPairList* pairs)
{
    ItemSizeTable* table = ItemSizeTable::instance();
    QMap<unsigned long long, QList<quint64>> byCatalogue;
    for (const auto& pair : *pairs)
        if (!table->contains(pair.first))
            byCatalogue[pair.first.db].append(pair.first.hid);

    for (auto it = byCatalogue.constBegin(); it != byCatalogue.constEnd(); ++it) {
        const unsigned long long db = it.key();
        QString entries;
        for (quint64 hid : it.value())
            entries += QString::number(hid) + QLatin1Char(',');
        // Replaces the last comma: ids 4 and 9 give "4,9," and then "4,9 ". The index is valid
        // because a catalogue gets its key together with its first id.
        entries[entries.size() - 1] = QLatin1Char(' ');

        QMap<quint64, QPair<int, int>> fileSizes;
        QMap<quint64, CropValues> crops;
        if (DbManager::instance()->connection(db)) {
            // The catalogue's own connection sees its settings store, however the catalogue is kept.
            BSqlQuery query(db, false);
            if (query.exec(QStringLiteral("select C.hid, M.fileWidth, M.fileHeight from Master M, Container C "
                                          "where C.master = M.id and C.hid in (%1)")
                               .arg(entries))) {
                while (query.next())
                    fileSizes.insert(query.value(0).toULongLong(), qMakePair(query.value(1).toInt(), query.value(2).toInt()));
            } else {
                // A failed statement is logged and the other one still counts; entries without a
                // file row fall back to 0 by 0 below.
                qDebug().noquote() << query.lastError().text();
            }
            if (query.exec(QStringLiteral("select C.hid, N.name, N.value from Container C, NewSettings N, Version V "
                                          "where V.settingID = N.settingsID and C.childID = V.id and N.name in "
                                          "('autorotate','cropwidth','cropheight','cropdpi','cropstyle') and C.hid in (%1)")
                               .arg(entries))) {
                while (query.next()) {
                    // The first row of an entry creates its zeroed values and later rows fill in
                    // the rest, in whatever order they come.
                    CropValues& c = crops[query.value(0).toULongLong()];
                    const QString name = query.value(1).toString();
                    const QVariant value = query.value(2);
                    if (name == QLatin1String("autorotate"))
                        c.autorotate = value.toInt();
                    else if (name == QLatin1String("cropstyle"))
                        c.cropstyle = value.toInt();
                    else if (name == QLatin1String("cropwidth"))
                        c.cropwidth = value.toDouble();
                    else if (name == QLatin1String("cropheight"))
                        c.cropheight = value.toDouble();
                    else if (name == QLatin1String("cropdpi"))
                        c.cropdpi = value.toDouble();
                }
            } else {
                qDebug().noquote() << query.lastError().text();
            }
        }
        for (quint64 hid : it.value()) {
            const QPair<int, int> file = fileSizes.value(hid, qMakePair(0, 0));
            const CropValues c = crops.value(hid);
            ItemSizeTable::ItemSize size;
            // Just the lowest bit counts: autorotate 0 or 2 is upright, 1 or 3 is not.
            size.upright = (c.autorotate & 1) == 0;
            // Without a positive crop resolution (no crop rows, or "none") the picture is the file's.
            if (c.cropdpi <= 0 || c.cropstyle != 0) {
                // Negative sizes become 0 before the conversion, as -1 would turn into 4294967295
                // when unsigned.
                size.width = quint32(qMax(file.first, 0));
                size.height = quint32(qMax(file.second, 0));
            } else {
                // A crop of 4 by 6 at 300 gives 1200 by 1800. Fractions are cut off, so 150.5 is
                // stored as 150.
                size.width = quint32(qMax(0.0, c.cropwidth * c.cropdpi));
                size.height = quint32(qMax(0.0, c.cropheight * c.cropdpi));
            }
            table->set(HID(db, hid), size);
        }
    }
}

// Appends to the strings already there, so it must start from an empty map, as both callers check;
// otherwise ids would appear twice.
void NContainerAsset::buildVersionStrings()
{
    QMap<DbID, bool> used;
    for (auto it = content.constBegin(); it != content.constEnd(); ++it) {
        const DbID child = it.value();
        // A version shown by several entries is listed once: children 5, 5 and 7 give "5,7," and,
        // after the chop, "5,7".
        if (used.contains(child) || nonVersionChildren.contains(child))
            continue;
        used.insert(child, true);
        versionStrings[child.db] += QString::number(child.id) + QLatin1Char(',');
    }
    for (auto it = versionStrings.begin(); it != versionStrings.end(); ++it)
        if (!it.value().isEmpty())
            it.value().chop(1);
}

QString& NContainerAsset::versionString(unsigned long long db)
{
    if (versionStrings.isEmpty())
        buildVersionStrings();
    // Inserts an empty string for a catalogue without versions. The reference points into the map,
    // which the run clears when the content changes, so it must not be used after the lock is
    // released.
    return versionStrings[db];
}

bool NContainerAsset::hasVersionStrings()
{
    if (versionStrings.isEmpty())
        buildVersionStrings();
    // The map may hold just empty strings left by versionString, so the strings are tested and not
    // the map.
    for (const QString& s : qAsConst(versionStrings))
        if (!s.isEmpty())
            return true;
    return false;
}

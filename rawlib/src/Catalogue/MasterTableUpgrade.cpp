// The Master table's older stored formats, brought to the current one by the schema update.
#include "Catalogue/MasterTable.h"

#include "Options/XmpNamespaces.h"

#include <QDebug>
#include <QHash>
#include <QVector>

namespace {
// One pixel size and the models that share it. The list of names ends with a null pointer, where
// the loop that fills the hash stops; a list without it would be read past its end.
struct CanonSize
{
    const char* const* models;
    quint32 width;
    quint32 height;
};

// Pixel sizes of the older Canon raw files by make-and-model text (lower case).
const QHash<QString, QPair<quint32, quint32>>& canonSizes()
{
    // Built on the first call and kept for the life of the program, so later calls return the same
    // hash. Keys must be lower case and complete, because the lookup lowers the packet's text and
    // then wants an exact match.
    static const QHash<QString, QPair<quint32, quint32>> table = [] {
        static const char* const a[] = {"canon_canon_eos_10d", "canon_canon_eos_digital_rebel",
                                        "canon_canon_eos_300d_digital", "canon_canon_eos_kiss_digital", nullptr};
        static const char* const b[] = {"canon_canon_eos_20d", "canon_canon_eos_30d", "canon_canon_eos_1d_mark_ii",
                                        "canon_canon_eos_1d_mark_ii_n", nullptr};
        // The last two names differ only in the doubled maker prefix. An exact lookup needs both
        // spellings.
        static const char* const c[] = {"canon_canon_eos_40d",          "canon_canon_eos_digital_rebel_xti",
                                        "canon_canon_eos_1d_mark_iii",  "canon_canon_eos_400d_digital",
                                        "canon_canon_eos_kiss_digital_x", "canon_eos_kiss_digital_x", nullptr};
        static const char* const d[] = {"canon_canon_eos_50d", nullptr};
        static const char* const e[] = {"canon_canon_eos_5d", nullptr};
        static const char* const f[] = {"canon_canon_eos_5d_mark_ii", nullptr};
        static const char* const g[] = {"canon_canon_eos_digital_rebel_xsi", "canon_canon_eos_450d_digital",
                                        "canon_canon_eos_450d",              "canon_canon_eos_kiss_digital_xsi",
                                        "canon_canon_eos_kiss_x2",           "canon_eos_kiss_digital_xsi", nullptr};
        static const char* const h[] = {"canon_canon_eos_digital_rebel_xt", "canon_canon_eos_350d_digital",
                                        "canon_canon_eos_kiss_digital_n", "canon_canon_eos_350d", nullptr};
        static const char* const i[] = {"canon_canon_eos_1d", nullptr};
        static const char* const j[] = {"canon_canon_eos_1ds", nullptr};
        static const char* const k[] = {"canon_canon_eos_1ds_mark_ii", nullptr};
        static const char* const l[] = {"canon_canon_eos_1ds_mark_iii", nullptr};
        const CanonSize rows[] = {{a, 3072, 2048}, {b, 3504, 2336}, {c, 3888, 2592}, {d, 4752, 3168},
                                  {e, 4368, 2912}, {f, 5616, 3744}, {g, 4272, 2848}, {h, 3456, 2304},
                                  {i, 2488, 1654}, {j, 4074, 2710}, {k, 4992, 3328}, {l, 5616, 3744}};
        QHash<QString, QPair<quint32, quint32>> sizes;
        // Turns each row into one entry per name: row a gives four keys, all with 3072 by 2048.
        for (const CanonSize& row : rows)
            for (const char* const* m = row.models; *m; ++m)
                sizes.insert(QLatin1String(*m), qMakePair(row.width, row.height));
        return sizes;
    }();
    return table;
}

// The size worked out for one row, held until the select has been read to its end.
struct NewSize
{
    qint32 id;
    quint32 width;
    quint32 height;
};

// Width and height are fields 2 and 3 of the blank-separated rectangle; a missing or unreadable
// field gives 0.
void sizeFromClipRect(const QString& rect, quint32& width, quint32& height)
{
    // For "0 0 3888 2592" the fields are 0, 0, 3888 and 2592, so the width is 3888 and the height
    // 2592. Two blanks in a row make an empty field and shift the ones behind it. A text with a
    // decimal point is no unsigned integer and also gives 0.
    const QStringList fields = rect.split(QLatin1Char(' '));
    width = fields.size() > 2 ? fields.at(2).toUInt() : 0;
    height = fields.size() > 3 ? fields.at(3).toUInt() : 0;
}

// Step 2: the table rebuilt without its camera-properties packet, each row's size taken from
// the packet's clip rectangle or, for Canon files, from the size table.
bool rebuildWithoutCameraProperties(const QString& name, BSqlQuery& query)
{
    bool ok = true;
    // The statement stands left of the &&, so it runs even when an earlier one failed, while ok
    // stays false once it has become false.
    auto step = [&](const QString& sql) {
        ok = AssetDB::runQuiet(query, sql) && ok;
        if (!ok)
            AssetDB::logFailure(query);
    };
    // The old table gives up its name first, so that the new one can take it and the copy still
    // has a source.
    step(QStringLiteral("ALTER TABLE %1 rename to Master_old").arg(name));
    step(QStringLiteral("CREATE TABLE %1 ( \t\t\t\t\t\t\t\t\t   id INTEGER PRIMARY KEY, exifID INTEGER, thumbID INTEGER, "
                        "iptcID INTEGER, previewID INTEGER, fileWidth INTEGER, fileHeight INTEGER, camera TEXT, "
                        "\t\t\t\t\t\t\t\t\t   masterVersionHID INTEGER, reference INT, dirty INTEGER, date TEXT, remove "
                        "INTEGER)")
             .arg(name));
    // Columns are named on both sides, so the copy does not depend on their order in either table.
    // The packet column is left out here and is read from the renamed table below.
    step(QStringLiteral("INSERT INTO %1 (id, exifID, thumbID, iptcID, previewID, fileWidth, fileHeight, camera, "
                        "masterVersionHID,reference, dirty, date, remove) select id, exifID, thumbID, iptcID, previewID, "
                        "fileWidth, fileHeight, camera, masterVersionHID,reference, dirty, date, remove from %1_old")
             .arg(name));
    // The sizes are collected before any row is written, because the same query object serves the
    // select and the update: preparing the update while rows are still being read would end the
    // select.
    QVector<NewSize> sizes;
    const bool selected = AssetDB::runQuiet(query, QStringLiteral("select id, camera, cameraProperties from %1_old").arg(name));
    ok = selected && ok;
    if (!ok)
        AssetDB::logFailure(query);
    while (selected && query.next()) {
        // Both sizes start at 0, which is what stays when the packet is empty or has no clip
        // rectangle and the camera is not one of the two Canon readers.
        NewSize size{qint32(query.value(0).toLongLong()), 0, 0};
        const QString camera = query.value(1).toString();
        const QByteArray packet = query.value(2).toString().toUtf8();
        QString model;
        if (!packet.isEmpty()) {
            // The try block sits inside the loop, so a packet that cannot be parsed ends the work
            // on its own row only. Whatever was read before the error is kept, and the row is
            // still appended below.
            try {
                TXMPMeta<XQString> meta;
                registerXMP(meta);
                meta.ParseFromBuffer(packet.constData(), XMP_StringLen(packet.size()), 0);
                XQString value;
                if (meta.GetProperty(kXmpNsPrivateCameraProperties, "rawClipRect", &value, nullptr))
                    sizeFromClipRect(value.value(), size.width, size.height);
                if (meta.GetProperty(kXmpNsPrivateCameraProperties, "MakeAndModelString", &value, nullptr))
                    model = value.value().toLower();
            } catch (const XMP_Error& e) {
                qDebug().noquote().nospace() << "MasterTable::upgrade:  XMP Error: " << e.GetID() << ", "
                                             << e.GetErrMsg();
                ok = false;
            } catch (...) {
                qDebug("MasterTable::upgrade:  Unknown XMP Error.");
                ok = false;
            }
        }
        // For these two readers the model decides, not the clip rectangle. With the model
        // "canon_canon_eos_40d" the row gets 3888 by 2592, whatever rectangle its packet held.
        if (camera == QLatin1String("CanonCR2") || camera == QLatin1String("CanonCRW")) {
            const auto found = canonSizes().constFind(model);
            if (found != canonSizes().constEnd()) {
                size.width = found->first;
                size.height = found->second;
            } else {
                qDebug().noquote() << "failed to find Canon file: " << model;
                // The rectangle may already have filled the size, so an unknown model has to set
                // it back to 0.
                size.width = size.height = 0;
            }
        }
        sizes.append(size);
        qDebug() << "NEWSIZE" << model << size.width << size.height;
    }
    // A packet the toolkit rejected costs the step its answer, not the rows their sizes.
    query.prepare(QStringLiteral("UPDATE %1 set fileHeight = ?, fileWidth = ? where id = ?").arg(name));
    for (const NewSize& size : qAsConst(sizes)) {
        // Values are bound by position from 0, in the order of the question marks: height, then
        // width, then id. Changing the statement's text means changing these three lines with it.
        query.bindValue(0, qlonglong(size.height));
        query.bindValue(1, qlonglong(size.width));
        query.bindValue(2, size.id);
        // The update runs before ok is looked at, so one refused row does not keep the rest from
        // getting their sizes.
        ok = query.connection().exec(query) && ok;
        if (!ok)
            AssetDB::logFailure(query);
    }
    // A copy left behind is dropped by the next upgrade's rename of the same name, or stays unread.
    (void)AssetDB::runQuiet(query, QStringLiteral("DROP TABLE Master_old"));
    return ok;
}
} // namespace

// Runs the work of one schema step on the caller's query and returns whether all of it succeeded.
// A step handled here is logged with its result.
bool MasterTable::upgrade(unsigned int step, unsigned long long db, BSqlQuery& query)
{
    const QString name = m_name;
    bool ok = true;
    if (step == 2) {
        ok = rebuildWithoutCameraProperties(name, query);
    } else if (step == 10) {
        // IF NOT EXISTS lets the step run again on a catalogue that already has the index.
        ok = runQuiet(query, QStringLiteral("CREATE INDEX IF NOT EXISTS MASTERTABLE_Remove_Idx  on %1(remove)").arg(name));
    } else if (step == 13) {
        // Width and height are corrected by separate statements: an ARWReader row of 4280 by 2600
        // becomes 4272 by 2592 through two of them. No new value is among the old values searched
        // for in the same column and reader, so the order does not matter and a second run changes
        // nothing. A correction added later should keep to that.
        static const char* const corrections[] = {
            "UPDATE master set fileHeight = 2592 where fileHeight = 2600 AND camera = 'ARWReader' AND remove = 0",
            "UPDATE master set fileHeight = 3056 where fileHeight = 3064 AND camera = 'ARWReader' AND remove = 0",
            "UPDATE master set fileHeight = 4032 where fileHeight = 4040 AND camera = 'ARWReader' AND remove = 0",
            "UPDATE master set fileWidth = 4272 where fileWidth = 4280 AND camera = 'ARWReader' AND remove = 0",
            "UPDATE master set fileWidth = 6048 where fileWidth = 6072 AND camera = 'ARWReader' AND remove = 0",
            "UPDATE master set fileWidth = 3008 where fileWidth = 3024 AND camera = 'PefReader' AND remove = 0",
            "UPDATE master set fileHeight = 2008 where fileHeight = 2016 AND camera = 'PefReader' AND remove = 0",
            "UPDATE master set fileWidth = 3872 where fileWidth = 3888 AND camera = 'PefReader' AND remove = 0",
            "UPDATE master set fileWidth = 4672 where fileWidth in (4552,4680,4692)   AND camera = 'PefReader' AND "
            "remove = 0",
            "UPDATE master set fileHeight = 3104 where fileHeight in (3034,3120,3128)  AND camera = 'PefReader' AND "
            "remove = 0"};
        for (const char* sql : corrections)
            ok = runQuiet(query, QLatin1String(sql)) && ok;
    } else {
        // Steps without work here succeed and leave before the log call.
        return true;
    }
    logUpgrade(step, db, ok);
    return ok;
}

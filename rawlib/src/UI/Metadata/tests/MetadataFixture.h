#pragma once
// Versions of generated photographs (EXIF, IPTC and XMP keywords) imported by the folder import
// job into a catalogue on disk, under a widget application; readers of what the metadata panels
// wrote, through the library and through a fresh connection to the catalogue's files.
#include "../../../Keywords/tests/KeywordTestSupport.h"
#include "../../../Commands/tests/BulkSettingsFixture.h"

#include "Asset/AssetHub.h"
#include "Asset/AssetManager.h"
#include "Commands/BulkSettingsChangedCmd.h"
#include "Commands/Commander.h"
#include "Globals/GlobalsServices.h"
#include "Keywords/IptcDataDisplay.h"
#include "Asset/VersionAsset.h"

#include <QDirIterator>
#include <QSqlDatabase>
#include <QSqlQuery>

namespace metafixture {
using namespace bulkfixture;

// The organise window's selection, as the tests set it (defined by each test program).
extern QList<DbID> g_selected;

// An APP13 segment with one IPTC resource of record-2 data sets (number, text).
inline QByteArray iptcSegment(const QList<QPair<int, QByteArray>>& datasets)
{
    QByteArray iim;
    for (const auto& d : datasets) {
        iim.append(char(0x1C)).append(char(2)).append(char(d.first));
        iim.append(char((d.second.size() >> 8) & 0xff)).append(char(d.second.size() & 0xff));
        iim.append(d.second);
    }
    QByteArray body("Photoshop 3.0\0" "8BIM\x04\x04\0\0", 22);
    const int size = iim.size();
    body.append(char((size >> 24) & 0xff)).append(char((size >> 16) & 0xff));
    body.append(char((size >> 8) & 0xff)).append(char(size & 0xff));
    body.append(iim);
    if (size % 2)
        body.append('\0');
    QByteArray segment("\xFF\xED", 2);
    const int length = body.size() + 2;
    segment.append(char((length >> 8) & 0xff)).append(char(length & 0xff));
    return segment + body;
}

inline bool addIptc(const QString& path, const QList<QPair<int, QByteArray>>& datasets)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    QByteArray jpeg = f.readAll();
    jpeg.insert(2, iptcSegment(datasets));
    return f.seek(0) && f.write(jpeg) == jpeg.size();
}

class Metadata : public BulkSettings
{
protected:
    void SetUp() override
    {
        kwtest::app();
        BulkSettings::SetUp();
        AssetHub::instance();
        g_selected.clear();
        stack()->clear();
        Commander::instance()->setHotness(AssetPtr<VersionAsset>());
    }
    void TearDown() override
    {
        Commander::instance()->setHotness(AssetPtr<VersionAsset>());
        g_selected.clear();
        stack()->clear();
        BulkSettings::TearDown();
    }

    // `count` photographs with a camera's EXIF block, an IPTC headline and keyword, and XMP
    // keywords, imported by the folder import job; the versions in file order.
    QList<DbID> importPhotos(int count, const QString& make = QStringLiteral("Acme"),
                             const QString& model = QStringLiteral("Cam One"))
    {
        const QString from = dir.path() + QStringLiteral("/photos");
        for (int i = 0; i < count; ++i) {
            const QString path = from + QStringLiteral("/p%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
            EXPECT_TRUE(writeJpeg(path, make, model, 1, QStringLiteral("2021:06:05 10:20:30"), i,
                                  xmpPacket(0, {QStringLiteral("imported")})));
            EXPECT_TRUE(addIptc(path, {{25, "iptc"}, {105, QByteArray("Headline ") + QByteArray::number(i)}}));
        }
        const QString lib = dir.path() + QStringLiteral("/lib");
        QDir().mkpath(lib);
        const unsigned long long container = containerFor(lib, db);
        EXPECT_NE(container, 0u);
        ImportSettings s = settings(1, container, db);
        s.importPath = from;
        PresetAnswer abortQuestions(ImportProblemMessage::Abort);
        EXPECT_EQ(runJob(newJob(s, db)), 0);
        QList<DbID> ids;
        BSqlQuery q(db, false);
        EXPECT_TRUE(q.exec(QStringLiteral("select v.id from Version v join MasterFile m on v.masterID = m.id "
                                          "order by m.filename")));
        while (q.next())
            ids.append(DbID(db, q.value(0).toULongLong()));
        stack()->clear();
        return ids;
    }

    AssetPtr<VersionAsset> version(const DbID& id)
    {
        AssetPtr<VersionAsset> v(AssetManager::instance()->getAsset(id, "", false));
        if (!v.isNull()) {
            AutoUser user;
            v->waitBlock(user);
        }
        return v;
    }

    // The values of a multi-value option stored for a version, sorted, joined by ",".
    QString multi(const DbID& v, const QString& option)
    {
        return rows(db, QStringLiteral("select s.value from NewSettingsMulti s join Version v on v.settingID = "
                                       "s.settingsID where v.id = %1 and s.name = '%2' and coalesce(s.remove, 0) = 0 "
                                       "and s.value is not null order by s.value")
                            .arg(v.id)
                            .arg(option))
            .join(QLatin1Char(','));
    }

    // The text of a single-value option stored for a version's main layer ("" when none).
    QString single(const DbID& v, const QString& option)
    {
        const QStringList r = rows(db, QStringLiteral("select s.value from NewSettings s join Version v on "
                                                      "v.settingID = s.settingsID where v.id = %1 and s.name = '%2' "
                                                      "and s.layer = 0 and coalesce(s.remove, 0) = 0")
                                           .arg(v.id)
                                           .arg(option));
        return r.isEmpty() ? QString() : r.first();
    }

    // The same, read through connections of their own to the catalogue's files on disk (the
    // versions and the settings live in separate files).
    QString singleFromDisk(const DbID& v, const QString& option)
    {
        QVariant settingId;
        QString out = QStringLiteral("<no catalogue file>");
        for (int pass = 0; pass < 2; ++pass) {
            QDirIterator it(dir.path() + QStringLiteral("/cat"), QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString file = it.next();
                {
                    QSqlDatabase peek = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("peek"));
                    peek.setDatabaseName(file);
                    peek.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
                    if (peek.open()) {
                        QSqlQuery q(peek);
                        if (pass == 0) {
                            q.prepare(QStringLiteral("select settingID from Version where id = ?"));
                            q.addBindValue(v.id);
                            if (q.exec() && q.next())
                                settingId = q.value(0);
                        } else {
                            q.prepare(QStringLiteral("select value from NewSettings where settingsID = ? and "
                                                     "name = ? and layer = 0 and coalesce(remove, 0) = 0"));
                            q.addBindValue(settingId);
                            q.addBindValue(option);
                            if (q.exec())
                                out = q.next() ? q.value(0).toString() : QString();
                        }
                        q.finish();
                    }
                    peek.close();
                }
                QSqlDatabase::removeDatabase(QStringLiteral("peek"));
            }
        }
        return out;
    }

    // Stores values directly through a bulk change, as an earlier session would have.
    void seed(const QList<DbID>& versions, const QString& option, const QString& value)
    {
        QList<DbID> ids = versions;
        Settings* delta = mainOptions([&](OptionList& o) {
            QString key = option;
            QVariant typed(value);
            IptcDataDisplay::setOptionListValue(&o, key, typed);
        });
        stack()->push(new BulkSettingsChangedCmd(ids, delta, QStringLiteral("seed"), QString()));
        delete delta;
        stack()->clear();
    }

    // The value of `option` in the delta of the command at `index` of the stack.
    QString pushedValue(int index, const QString& option)
    {
        auto* cmd = dynamic_cast<const BulkSettingsChangedCmd*>(stack()->command(index));
        if (!cmd || !cmd->settings || !cmd->settings->layerByID(0))
            return QStringLiteral("<no delta>");
        bool found = false;
        OptionList* o = cmd->settings->layerByID(0)->options;
        const QString v = o->getString(o->idFromName(option, 0), 0, found);
        return found ? v : QStringLiteral("<unset>");
    }
};

} // namespace metafixture

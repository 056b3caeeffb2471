#pragma once
// A folder of generated JPEG and TIFF files imported by copy into a catalogue on disk, with the
// means to read the catalogue's tables by SQL and to list and hash the library's files, so that
// a test can compare the whole state after a push, an undo and a redo.
#include "Commands/BulkSettingsChangedCmd.h"
#include "Commands/Commander.h"
#include "Options/OptionList.h"
#include "Settings/Settings.h"
#include "Settings/SettingsAsset.h"
#include "Settings/SettingsLayer.h"
#include "Asset/ContainerAsset.h"
#include "Asset/ImageMasterAsset.h"
#include "Browser/SelectionList.h"
#include "Asset/VersionAsset.h"

#include "../../Asset/tests/ImportJobFixture.h"

#include <QDirIterator>
#include <QMap>
#include <QSqlRecord>

#include <memory>

// Readable failures for the state lists.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

class VersionCommands : public ImportJob
{
protected:
    void SetUp() override
    {
        ImportJob::SetUp();
        xdg = dir.path() + QStringLiteral("/xdg");
        QDir().mkpath(xdg);
        savedXdg = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", xdg.toLocal8Bit());
        using namespace importfixture;
        // IMG_0001 turned on its side, a plain one, two TIFFs; one sidecar.
        ASSERT_TRUE(writeJpeg(source + "/IMG_0001.jpg", "Acme Co.", "X-100", 6, "2021:06:05 10:20:30", 1));
        ASSERT_TRUE(writeSidecar(source + "/IMG_0001.xmp", 3, {"alpha"}));
        ASSERT_TRUE(writeJpeg(source + "/IMG_0002.jpg", "Acme Co.", "X-100", 1, "2021:06:06 10:20:30", 2));
        ASSERT_TRUE(writeTiff(source + "/IMG_0003.tif", 3));
        ASSERT_TRUE(writeTiff(source + "/IMG_0004.tif", 4));
        const unsigned long long container = containerFor(library, db);
        ASSERT_NE(container, 0u);
        folderId = DbID(db, container);
        ASSERT_EQ(runJob(newJob(settings(1, container))), 0);
        Commander::instance()->clear();
        live.reset(new SelectionList);
    }

    void TearDown() override
    {
        Commander::instance()->clear();
        live.reset();
        QCoreApplication::processEvents();
        if (savedXdg.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", savedXdg);
        ImportJob::TearDown();
    }

    // The first live row of the value of a query with bound values.
    QVariant one(const QString& sql, const QVariantList& values = {})
    {
        BSqlQuery q(db, false);
        if (!q.prepare(sql))
            return QVariant();
        for (const QVariant& v : values)
            q.addBindValue(v);
        if (!q.exec() || !q.next())
            return QVariant();
        return q.value(0);
    }
    // One write statement; the connection is free again when it returns.
    bool exec(const QString& sql)
    {
        BSqlQuery q(db, true);
        return q.exec(sql);
    }
    QStringList rows(const QString& sql, const QVariantList& values = {})
    {
        QStringList out;
        BSqlQuery q(db, false);
        EXPECT_TRUE(q.prepare(sql)) << sql.toStdString();
        for (const QVariant& v : values)
            q.addBindValue(v);
        EXPECT_TRUE(q.exec()) << sql.toStdString();
        while (q.next()) {
            QStringList cols;
            for (int i = 0; i < q.record().count(); ++i)
                cols << q.value(i).toString();
            out << cols.join(QLatin1Char('|'));
        }
        return out;
    }

    // The version named `name` with its live Container row, as the thumbnail view lists it.
    SelectionRecord item(const QString& name)
    {
        BSqlQuery q(db, false);
        EXPECT_TRUE(q.prepare(QStringLiteral("select v.id, c.hid, c.id from Version v join Container c on c.childID = "
                                             "v.id and c.type = 2 where v.name = ? and v.remove = 0 and c.remove = 0")));
        q.addBindValue(name);
        EXPECT_TRUE(q.exec());
        if (!q.next()) {
            ADD_FAILURE() << "no version " << name.toStdString();
            return SelectionRecord();
        }
        SelectionRecord r(HID(db, q.value(1).toULongLong()), DbID(db, q.value(2).toULongLong()),
                          DbID(db, q.value(0).toULongLong()));
        r.flags = SelectionRecord::Visible | SelectionRecord::Active;
        return r;
    }

    // The whole catalogue state the commands touch, live rows only, as text.
    QStringList state()
    {
        QStringList s;
        s << rows(QStringLiteral("select 'V', id, masterID, name, settingID, importSettingID, thumbID, rating, label, tag, "
                                 "sortdate from Version where remove = 0 order by id"));
        s << rows(QStringLiteral("select 'C', hid, id, childID, type, isStack, name, userOrder, master from Container "
                                 "where remove = 0 order by hid"));
        s << rows(QStringLiteral("select 'I', id, parentID, pathID, open from ContainerInfo where remove = 0 order by id"));
        s << rows(QStringLiteral("select 'M', m.id, f.filename, f.pathID from Master m join MasterFile f on f.id = m.id "
                                 "where m.remove = 0 and f.remove = 0 order by m.id"));
        s << rows(QStringLiteral("select 'S', v.id, s.settingsID, s.layer, s.name, s.value from Version v join "
                                 "settingsDb.NewSettings s on s.settingsID in (v.settingID, v.importSettingID) where "
                                 "v.remove = 0 order by v.id, s.settingsID, s.layer, s.name"));
        s << rows(QStringLiteral("select 'T', id from thumbDb.Thumb where remove = 0 order by id"));
        s << rows(QStringLiteral("select 'B', hid, id, childid, value from metaDb.Browse where remove = 0 order by hid"));
        return s;
    }
    // The settings rows of one settings id.
    QStringList settingsOf(const QVariant& id)
    {
        return rows(QStringLiteral("select layer, name, value from settingsDb.NewSettings where settingsID = ? order by "
                                   "layer, name"),
                    {id});
    }
    // Rates the versions through the bulk settings command, as the grid's rating keys do.
    bool rate(QList<DbID> versions, int rating)
    {
        Settings change(true);
        change.layerByID(0)->options->setInt(QStringLiteral("rating"), 0, rating);
        return Commander::instance()->push(
            new BulkSettingsChangedCmd(versions, &change, QStringLiteral("Rate"), QString()));
    }
    // The version's main-layer rating as the grid reads it, through its Version row's settingID.
    QString ratingThroughSettingID(const DbID& version)
    {
        return one(QStringLiteral("select s.value from Version v join settingsDb.NewSettings s on s.settingsID = "
                                  "v.settingID where v.id = ? and s.layer = 0 and s.name = 'rating'"),
                   {qlonglong(version.id)})
            .toString();
    }
    // The same rating as the version's settings asset holds it; -1 when it has none.
    int ratingThroughSettingsAsset(const DbID& version)
    {
        AssetPtr<VersionAsset> v(AssetManager::instance()->getAsset(version, "", false));
        if (v.isNull())
            return -1;
        AutoUser user;
        v->waitBlock(user);
        AssetPtr<SettingsAsset> s = v->settingsAsset();
        if (s.isNull())
            return -1;
        s->waitBlock(user);
        SettingsLayer* main = s->valid() ? s->settings.layerByID(0) : nullptr;
        if (!main || !main->options)
            return -1;
        bool found = false;
        const int rating = main->options->getInt(QStringLiteral("rating"), 0, found);
        return found ? rating : -1;
    }
    // Every file under the library and the trash, relative, with its digest.
    QMap<QString, QByteArray> files(const QString& root)
    {
        QMap<QString, QByteArray> out;
        QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            out.insert(QDir(root).relativeFilePath(path), importfixture::digest(path));
        }
        return out;
    }
    QMap<QString, QByteArray> libraryFiles() { return files(library); }

    // A live selection list holding the records, owned by the fixture.
    SelectionList& select(const QList<SelectionRecord>& records)
    {
        live->beginChange();
        live->setList(records);
        live->endChange();
        return *live;
    }

    QString xdg;
    QByteArray savedXdg;
    DbID folderId;
    std::unique_ptr<SelectionList> live;
};

#pragma once
// A catalogue on disk holding real photographs: the repository's test pictures (JPEG as they
// are, the PNG ones written as JPEG) copied in turn into one folder and imported by the folder
// import job. Each photograph's version and Container row are kept in import order.
#include "../../../Asset/tests/ImportJobFixture.h"

#include "Asset/AssetHub.h"
#include "Commands/Commander.h"
#include "ICCManager/ICCManager.h"
#include "Asset/ImageMasterAsset.h"
#include "Browser/SelectionList.h"
#include "Tasks/TMMangler.h"

#include <QDir>
#include <QImage>

namespace photocatalogue {
using namespace importfixture;

struct Shot {
    QString file;
    QSize size;
    DbID version;
    HID hid;
};

class PhotoCatalogue : public ImportJob
{
protected:
    // How many photographs the folder gets; the pictures repeat when there are more.
    virtual int shots() const { return 8; }
    // Whether the master rows get the photographs' sizes (the viewer needs them, the grid not).
    virtual bool sizeMasters() const { return true; }

    void SetUp() override
    {
        ImportJob::SetUp();
        AssetHub::instance();
        TMMangler::instance()->setMonitor(AssetHub::instance());
        DbManager::instance()->mount(db);
        ICCManager::setSystemHomeFolder(BString(LMV_STAGE_DIR "/lib/lumivant/supportfiles"));
        static const char* const pictures[] = {"rocket.jpg", "coffee.png", "chelsea.png", "astronaut.png",
                                               "rocket_sky.png", "camera.png", "chelsea_orient6.jpg"};
        const int kinds = int(sizeof(pictures) / sizeof(pictures[0]));
        ASSERT_TRUE(QDir().mkpath(source + QStringLiteral("/shots")));
        for (int i = 0; i < shots(); ++i) {
            const QString from = QStringLiteral(LMV_TESTDATA_DIR "/photos/") + QLatin1String(pictures[i % kinds]);
            Shot s;
            s.file = QStringLiteral("photo_%1.jpg").arg(i, 3, 10, QLatin1Char('0'));
            const QString to = source + QStringLiteral("/shots/") + s.file;
            if (from.endsWith(QLatin1String(".jpg"))) {
                ASSERT_TRUE(QFile::copy(from, to)) << from.toStdString();
            } else {
                QImage picture(from);
                ASSERT_FALSE(picture.isNull()) << from.toStdString();
                ASSERT_TRUE(picture.convertToFormat(QImage::Format_RGB32).save(to, "JPG", 90));
            }
            s.size = QImage(to).size();
            shot << s;
        }
        {
            // The widget application would put an import question on screen, where nobody answers.
            PresetAnswer abort(ImportProblemMessage::Abort);
            ASSERT_EQ(runJob(newJob(settings(1, containerFor(library, db)))), 0);
        }
        folder = DbID(db, containerFor(library + QStringLiteral("/in/shots"), db));
        ASSERT_TRUE(folder.isValid());
        for (Shot& s : shot) {
            BSqlQuery q(db, false);
            q.prepare(QStringLiteral("select V.id, C.hid from Version V, MasterFile F, Container C where V.masterID = F.id "
                                     "and F.filename = ? and C.childID = V.id and C.remove = 0 and C.id = ?"));
            q.addBindValue(s.file);
            q.addBindValue(folder.id);
            ASSERT_TRUE(q.exec() && q.next()) << s.file.toStdString();
            s.version = DbID(db, q.value(0).toULongLong());
            s.hid = HID(db, q.value(1).toULongLong());
            if (!sizeMasters())
                continue;
            BSqlQuery m(db, false);
            m.prepare(QStringLiteral("select masterID from Version where id = ?"));
            m.addBindValue(s.version.id);
            ASSERT_TRUE(m.exec() && m.next());
            // The import records no size for a rendered file (its reader has none before
            // decoding): the master row is given the photograph's, and the master reads it again.
            AssetPtr<ImageMasterAsset> master(assets->getAsset(DbID(db, m.value(0).toULongLong()), "", false));
            ASSERT_FALSE(master.isNull());
            ASSERT_EQ(master->runInline(), 0);
            master->write(BaseAssetPtr());
            MasterTableItem row = master->row();
            row.fileWidth = quint32(s.size.width());
            row.fileHeight = quint32(s.size.height());
            assets->masterTable.updateItem(row);
            ASSERT_EQ(master->runInline(), 0);
        }
        Commander::instance()->clear();
    }

    void TearDown() override
    {
        QCoreApplication::processEvents();
        Commander::instance()->clear();
        waitForBackgroundWork();
        TMMangler::instance()->setMonitor(nullptr);
        ImportJob::TearDown();
    }

    // The records of the given photographs, all visible, the one at `hot` (an index into `which`,
    // -1 for none) hot.
    QList<SelectionRecord> records(const QList<int>& which, int hot = 0) const
    {
        QList<SelectionRecord> out;
        for (int k = 0; k < which.size(); ++k) {
            const Shot& s = shot[which[k]];
            SelectionRecord r(s.hid, folder, s.version);
            r.flags = SelectionRecord::Visible | SelectionRecord::Active;
            if (k == hot)
                r.flags |= SelectionRecord::Hot;
            out << r;
        }
        return out;
    }
    static void put(SelectionList& list, const QList<SelectionRecord>& records)
    {
        list.beginChange();
        list.setList(records);
        list.endChange();
    }

    QList<Shot> shot;
    DbID folder;
};

} // namespace photocatalogue

// Generated photographs and their import through the import job table.
#include "GeneratedPhotos.h"

#include "Asset/AssetManager.h"
#include "Asset/ContainerAsset.h"
#include "DbManager/DbManager.h"
#include "Asset/FolderImportAsset.h"
#include "Catalogue/ImportSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

namespace dorrinprogram {
namespace {
// Photographs of sky, field and sunset colours.
QStringList writePhotos(const QString& folder)
{
    // A folder that cannot be made fails the write into it, which says so.
    (void)QDir().mkpath(folder);
    QStringList out;
    const QColor tops[] = {QColor(70, 130, 200), QColor(240, 160, 60), QColor(90, 160, 90), QColor(180, 80, 120)};
    for (int i = 0; i < 4; ++i) {
        QImage image(1200, 800, QImage::Format_RGB32);
        QPainter p(&image);
        QLinearGradient g(0, 0, 0, 800);
        g.setColorAt(0, tops[i]);
        // The remainder wraps the last picture round to the first colour, so each has its own
        // pair.
        g.setColorAt(1, tops[(i + 1) % 4].darker(180));
        p.fillRect(image.rect(), g);
        p.setBrush(QColor(250, 240, 200));
        p.drawEllipse(QPoint(300 + 200 * i, 250), 80, 80);
        // The painter must let go of the image before it is saved.
        p.end();
        const QString file = QStringLiteral("%1/photo_%2.jpg").arg(folder, QString::number(i + 1));
        // Only files really written are listed, so an empty result means that no picture was
        // saved.
        if (image.save(file, "JPG", 90))
            out << file;
    }
    return out;
}

unsigned long long libraryContainer(DbIndex db, const QString& folder)
{
    AutoUser user;
    AssetPtr<ContainerAsset> container = FolderImportAsset::madeFolderContainer(folder, db, false, user);
    if (container.isNull())
        return 0;
    // The id is read under the asset's data lock; the early return above gives 0 for no container.
    QMutexLocker lock(container->dataLock());
    return container->item.id.id;
}
} // namespace

void spin(int ms)
{
    QElapsedTimer t;
    t.start();
    // Keeps handling events until the time is up, even when none are waiting; a slow handler can
    // make it overrun.
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The folder import job over the photographs; the first version it made.
AssetPtr<VersionAsset> importPhotos(const QString& folder)
{
    const DbIndex db = DbManager::s_tmpDb;
    // The pictures must be on disk before the job that reads their folder is created.
    if (writePhotos(folder).isEmpty())
        return AssetPtr<VersionAsset>();
    ImportSettings s;
    s.importPath = folder;
    s.moveCopy = 2;
    s.recurse = true;
    s.libraryID = libraryContainer(db, folder);
    s.libraryUuid = DbManager::instance()->spec(db).guid.toString();
    s.queueType = 3;
    ImportJobTable::ImportJob job;
    job.db = DbManager::instance()->spec(db).guid;
    job.data = BString(s.toString());
    if (AssetManager::instance()->importJobTable.createJob(job, QUuid::createUuid()).uid.isNull())
        return AssetPtr<VersionAsset>();
    QElapsedTimer t;
    t.start();
    // Zero stands for "no version yet" and keeps the loop going, for at most about a minute.
    quint64 first = 0;
    while (!first && t.elapsed() < 60000) {
        // Events are handled between queries, so work that relies on this thread's event loop can
        // advance.
        spin(100);
        BSqlQuery q(db, false);
        // The query covers the whole temporary catalogue, not just this folder: the lowest id is
        // from this import only if no unremoved version was there before. The loop ends at the
        // first row found, so the other photographs may still be on their way.
        if (q.exec(QStringLiteral("select id from Version where remove = 0 order by id")) && q.next())
            first = q.value(0).toULongLong();
    }
    if (!first)
        return AssetPtr<VersionAsset>();
    AssetPtr<VersionAsset> v(AssetManager::instance()->getAsset(DbID(db, first), "", false));
    AutoUser user;
    if (!v.isNull())
        v->waitBlock(user);
    return v;
}

} // namespace dorrinprogram

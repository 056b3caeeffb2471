#pragma once
// A catalogue on disk with its fixed rows, photographs written on the fly (JPEGs with an EXIF
// block, TIFFs, XMP sidecars), and import jobs run by the scheduler to their end.
#include "Asset/AssetRequestor.h"
#include "CameraReader.Utils/CameraReaderFactory.h"
#include "Asset/ContainerAsset.h"
#include "Metadata/ExifList.h"
#include "Asset/FolderImportAsset.h"
#include "Globals/Globals.h"
#include "Catalogue/ImportJobTable.h"
#include "Catalogue/ImportManager.h"
#include "Catalogue/ImportMasterTable.h"
#include "Asset/MemoryManager.h"
#include "Options/OptionList.h"
#include "Asset/PathAsset.h"

#include "../../Catalogue/tests/CatalogueFixture.h"
#include "TestAssets.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QtEndian>

namespace importfixture {

inline void put16(QByteArray& b, int v)
{
    b.append(char(v & 0xff));
    b.append(char((v >> 8) & 0xff));
}
inline void put32(QByteArray& b, quint32 v)
{
    put16(b, int(v & 0xffff));
    put16(b, int(v >> 16));
}

// An EXIF block (little-endian TIFF, IFD0 only) with make, model, orientation and date.
inline QByteArray exifBlock(const QString& make, const QString& model, int orientation, const QString& date)
{
    struct Entry {
        int tag;
        int type;
        QByteArray data;
        int count;
        int value;
    };
    QList<Entry> entries;
    auto ascii = [&](int tag, const QString& text) {
        QByteArray d = text.toLatin1();
        d.append('\0');
        entries.append({tag, 2, d, d.size(), 0});
    };
    ascii(0x010F, make);
    ascii(0x0110, model);
    if (orientation > 0)
        entries.append({0x0112, 3, QByteArray(), 1, orientation});
    ascii(0x0132, date);
    QByteArray tiff("II*\0", 4);
    put32(tiff, 8);
    const int ifdSize = 2 + entries.size() * 12 + 4;
    int dataOffset = 8 + ifdSize;
    QByteArray data;
    put16(tiff, entries.size());
    for (const Entry& e : entries) {
        put16(tiff, e.tag);
        put16(tiff, e.type);
        put32(tiff, quint32(e.count));
        if (e.type == 3) {
            put16(tiff, e.value);
            put16(tiff, 0);
        } else if (e.data.size() <= 4) {
            QByteArray inl = e.data.leftJustified(4, '\0');
            tiff.append(inl);
        } else {
            put32(tiff, quint32(dataOffset + data.size()));
            data.append(e.data);
            if (data.size() % 2)
                data.append('\0');
        }
    }
    put32(tiff, 0);
    tiff.append(data);
    return tiff;
}

// A small JPEG whose APP1 block carries the EXIF data; the pixels differ with `seed`.
inline QString xmpPacket(int rating, const QStringList& keywords)
{
    QString items;
    for (const QString& k : keywords)
        items += QStringLiteral("<rdf:li>%1</rdf:li>").arg(k);
    return QStringLiteral(
               "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
               "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
               "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmp:Rating=\"%1\"><dc:subject><rdf:Bag>%2</rdf:Bag>"
               "</dc:subject></rdf:Description></rdf:RDF></x:xmpmeta>")
        .arg(rating)
        .arg(items);
}

// A small JPEG whose APP1 block carries the EXIF data (and a second one an XMP packet, when
// given); the pixels differ with `seed`.
inline bool writeJpeg(const QString& path, const QString& make, const QString& model, int orientation,
                      const QString& date, int seed = 0, const QString& xmp = QString())
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(qRgb(40 + seed % 200, 90, 160 - seed % 100));
    image.setPixel(seed % 40, (seed / 40) % 30, qRgb(255, 255, 255));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPG", 90))
        return false;
    const QByteArray tiff = exifBlock(make, model, orientation, date);
    QByteArray app1;
    app1.append(char(0xFF));
    app1.append(char(0xE1));
    const int length = 2 + 6 + tiff.size();
    app1.append(char((length >> 8) & 0xff));
    app1.append(char(length & 0xff));
    app1.append("Exif\0\0", 6);
    app1.append(tiff);
    if (!xmp.isEmpty()) {
        QByteArray block("http://ns.adobe.com/xap/1.0/", 29); // with its terminating zero
        block.append(xmp.toUtf8());
        const int xmpLength = 2 + block.size();
        QByteArray app1x;
        app1x.append(char(0xFF));
        app1x.append(char(0xE1));
        app1x.append(char((xmpLength >> 8) & 0xff));
        app1x.append(char(xmpLength & 0xff));
        app1x.append(block);
        app1.append(app1x);
    }
    jpeg.insert(2, app1);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(jpeg) == jpeg.size();
}

inline bool writeTiff(const QString& path, int seed = 0)
{
    QImage image(24, 16, QImage::Format_RGB888);
    image.fill(qRgb(200, 100 + seed % 100, 50));
    QDir().mkpath(QFileInfo(path).absolutePath());
    return image.save(path, "TIFF");
}

inline bool writeSidecar(const QString& path, int rating, const QStringList& keywords)
{
    const QString packet = xmpPacket(rating, keywords);
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(packet.toUtf8()) > 0;
}

inline QByteArray digest(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    return h.result();
}

// Answers every question of the job with one choice while it lives.
class PresetAnswer
{
public:
    explicit PresetAnswer(int answer) : m_answer(answer) { ImportProblemMessage::s_presetAnswer = &m_answer; }
    ~PresetAnswer() { ImportProblemMessage::s_presetAnswer = nullptr; }

private:
    std::atomic<int> m_answer;
};

// The container of a library folder, made with its path rows as an import would make them; 0 if it fails.
inline unsigned long long libraryContainer(const QString& library, DbIndex db)
{
    AutoUser user;
    AssetPtr<ContainerAsset> container = FolderImportAsset::madeFolderContainer(library, db, false, user);
    if (container.isNull())
        return 0;
    QMutexLocker lock(container->dataLock());
    return container->item.id.id;
}

} // namespace importfixture

class ImportJob : public Catalogue
{
protected:
    void SetUp() override
    {
        keepFixedRows = true;
        Catalogue::SetUp();
        ExifList::buildFactoryDefaults();
        if (!OptionList::s_table)
            OptionList::buildFactoryDefaults();
        ensureResources();
        MemoryManager::instance();
        CameraReaderFactory::initialize();
        if (!globals)
            globals = new Globals;
        savedFilter = globals->importFileTypes;
        globals->importFileTypes = 0;
        assets->importJobTable.cleanUp(false);
        source = dir.path() + QStringLiteral("/in");
        ASSERT_TRUE(QDir().mkpath(source));
        library = dir.path() + QStringLiteral("/library");
        ASSERT_TRUE(QDir().mkpath(library));
    }

    void TearDown() override
    {
        // Dropped while still claimed: the import manager never starts a job of a gone catalogue.
        for (const QUuid& uid : qAsConst(ownJobs)) {
            assets->importJobTable.removeJob(assets->importJobTable.job(uid));
            ImportManager::instance()->releaseJob(uid);
        }
        Catalogue::TearDown();
        globals->importFileTypes = savedFilter;
    }

    // A folder container of the catalogue for `folder` (made on disk and in the catalogue).
    unsigned long long containerFor(const QString& folder, DbIndex index)
    {
        EXPECT_TRUE(FolderImportAsset::DBmkdirRecursive(BaseAssetPtr(), folder, false, index, false));
        auto* paths = dynamic_cast<PathAllocator*>(MemoryManager::instance()->getAllocatorByName(QStringLiteral("Path")));
        AssetPtr<PathAsset> path(AssetRef(paths->findAsset(BString(folder), index)));
        if (path.isNull())
            return 0;
        AutoUser user;
        path->waitBlock(user);
        AssetPtr<ContainerAsset> container(assets->ioAssetManager()->getAsset(BString(), "container", path->dbId()));
        if (container.isNull())
            return 0;
        container->waitBlock(user);
        QMutexLocker lock(container->dataLock());
        return container->item.id.id;
    }

    ImportSettings settings(int moveCopy, unsigned long long containerId, DbIndex index = 0)
    {
        ImportSettings s;
        s.importPath = source;
        s.moveCopy = moveCopy;
        s.recurse = true;
        s.libraryID = containerId;
        s.libraryUuid = DbManager::instance()->spec(index ? index : db).guid.toString();
        s.queueType = 3;
        return s;
    }

    QUuid newJob(const ImportSettings& s, DbIndex index = 0)
    {
        ImportJobTable::ImportJob job;
        job.db = DbManager::instance()->spec(index ? index : db).guid;
        job.data = BString(s.toString());
        return assets->importJobTable.createJob(job, QUuid::createUuid()).uid;
    }

    // A job for runJob: claimed before its row is filed, so that an import manager started in this
    // process leaves it alone (two importers of one job would race for its files).
    QUuid newOwnJob(const ImportSettings& s, DbIndex index = 0)
    {
        const QUuid uid = QUuid::createUuid();
        ImportManager::instance()->claimJob(uid);
        ownJobs << uid;
        ImportJobTable::ImportJob job;
        job.db = DbManager::instance()->spec(index ? index : db).guid;
        job.data = BString(s.toString());
        return assets->importJobTable.createJob(job, uid).uid;
    }

    // Runs a job at `priority` until it completes; its run's error code, -1 when it did not end.
    int runJob(const QUuid& uid, int priority = 10000, AssetPtr<FolderImportAsset>* keep = nullptr)
    {
        AssetPtr<FolderImportAsset> job(new FolderImportAsset(uid));
        AssetRequestor requestor;
        requestor.setBasePriority(priority);
        requestor.addAsset(job, 0);
        requestor.startAsset(job);
        const bool ended = spinUntil([&] { return job->valid(); });
        requestor.removeAsset(job);
        if (keep)
            *keep = job;
        if (!ended) {
            ADD_FAILURE() << "the import job did not end: at its step " << job->importStep() << ", its list "
                          << (job->waitList()->isComplete() ? "complete" : "not complete") << " with error "
                          << job->waitList()->error();
            return -1;
        }
        return job->waitList()->error();
    }

    // Does the import manager's part for every queued job: runs it, then drops its row.
    void runQueuedJobs()
    {
        for (const ImportJobTable::ImportJob& job : assets->importJobTable.jobs(-1)) {
            EXPECT_EQ(runJob(job.uid), 0);
            assets->importJobTable.removeJob(job);
        }
    }

    // The import manager, started once per process; it runs the jobs from then on, its queued
    // notification on this thread's loop.
    static ImportManager* startedImportManager()
    {
        static bool once = false;
        ImportManager* m = ImportManager::instance();
        if (!once) {
            once = true;
            m->init();
            QCoreApplication::processEvents();
        }
        return m;
    }

    QString source;
    QString library;
    int savedFilter = 0;
    QList<QUuid> ownJobs;
};

// lmv-import: a folder import through the image master and version assets.
//   lmv-import generate <folder>            writes small JPEG, TIFF and DNG photographs
//   lmv-import import <catalogue> <folder>  imports new files, deports and re-imports changed ones
//   lmv-import check <catalogue> <folder>   reopens the catalogue and reads EXIF, thumbnails,
//                                           keywords back and renders each version at mip 2
// Exit status 0 on success, 1 on a usage error, 2 when the catalogue cannot be opened.
// The DNG generator comes before any Qt header, which would take "emit" for a keyword.
#include "lmv/FileSizeSignal.h"
#include "../../rawlib/testsupport/DngFixture.h"

#include "AssetManager.h"
#include "CameraReaderAsset.h"
#include "CameraReaderFactory.h"
#include "DbManager.h"
#include "DeportMaster.h"
#include "ExifAsset.h"
#include "ExifList.h"
#include "ImageMasterAsset.h"
#include "MemoryManager.h"
#include "OptionList.h"
#include "OriginalThumbAsset.h"
#include "PathAsset.h"
#include "ResourceManager.h"
#include "Settings.h"
#include "SettingsLayer.h"
#include "StackTile.h"
#include "TileStack.h"
#include "VersionAllocator.h"
#include "VersionAsset.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTextStream>
#include <QUuid>

#include <cstdio>

namespace {
QTextStream& out()
{
    static QTextStream s(stdout);
    return s;
}

int generate(const QString& folder)
{
    QDir().mkpath(folder);
    const struct {
        const char* name;
        int w, h;
    } files[] = {{"photo00.jpg", 64, 48}, {"photo01.tif", 48, 64}, {"photo02.jpg", 80, 60}};
    for (const auto& f : files) {
        QImage image(f.w, f.h, QImage::Format_RGB32);
        for (int y = 0; y < f.h; ++y)
            for (int x = 0; x < f.w; ++x)
                image.setPixel(x, y, qRgb(x * 255 / f.w, y * 255 / f.h, 128));
        const QString path = folder + QLatin1Char('/') + QLatin1String(f.name);
        if (!image.save(path)) {
            out() << "could not write " << path << "\n";
            return 1;
        }
    }
    DngFixture::Options dng;
    dng.photo = QImage(64, 48, QImage::Format_RGB888);
    dng.photo.fill(qRgb(120, 140, 90));
    dng.model = QStringLiteral("M (Typ 240)"); // a model the built-in DNG table knows
    DngFixture::Result written;
    if (!DngFixture::write(folder + QStringLiteral("/photo03.dng"), dng, written)) {
        out() << "could not write " << folder << "/photo03.dng\n";
        return 1;
    }
    return 0;
}

// The catalogue keeps its uuid beside it, so a later run opens the same catalogue.
DbIndex openCatalogue(const QString& folder, bool create)
{
    QDir().mkpath(folder);
    QFile idFile(folder + QStringLiteral("/lmv-import.uuid"));
    QUuid guid;
    if (idFile.open(QIODevice::ReadOnly))
        guid = QUuid(QString::fromLatin1(idFile.readAll().trimmed()));
    idFile.close();
    const bool exists = !guid.isNull();
    if (!exists) {
        guid = QUuid::createUuid();
        if (!idFile.open(QIODevice::WriteOnly) || idFile.write(guid.toString().toLatin1()) <= 0)
            return 0;
        idFile.close();
    }
    DbManager* manager = DbManager::instance();
    const DbIndex db = manager->open(BString("import"), BString("import"), guid, BString(folder), true, false,
                                     create && !exists);
    if (db != 0)
        manager->mount(db);
    return db;
}

AssetPtr<PathAsset> folderAsset(const QString& folder, DbIndex db)
{
    auto* paths = dynamic_cast<PathAllocator*>(MemoryManager::instance()->getAllocatorByName(QStringLiteral("Path")));
    if (!paths)
        return AssetPtr<PathAsset>();
    AssetPtr<PathAsset> asset(AssetRef(paths->findAsset(BString(QDir(folder).absolutePath()), db)));
    if (!asset.isNull()) {
        AutoUser user;
        user.record(asset.get());
        asset->waitBlock(user);
    }
    return asset;
}

QStringList photographs(const QString& folder)
{
    QStringList names;
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files, QDir::Name))
        if (CameraReaderFactory::supportedExtension(BString(f.absoluteFilePath())))
            names << f.fileName();
    return names;
}

AssetPtr<ImageMasterAsset> masterOf(const QString& name, const AssetPtr<PathAsset>& folder)
{
    AssetPtr<ImageMasterAsset> master(AssetManager::instance()->getAsset(BString(name), "Master", folder->dbId()));
    if (master.isNull() || master->runInline() != 0)
        return AssetPtr<ImageMasterAsset>();
    return master;
}

bool storeSettings(Settings& settings, const DbID& id, DbIndex db)
{
    QMultiMap<int, NewSettingsItem> rows;
    settings.toSettingsItems(rows, id, true, nullptr);
    return AssetManager::instance()->newSettingsTable.addOrUpdate(rows, db, false, false);
}

// Files the collected metadata paths and the versions' links under them.
bool writeIndex(QHash<QString, MetaVersionList>& index, DbIndex db)
{
    AssetManager* assets = AssetManager::instance();
    bool ok = true;
    for (auto it = index.begin(); it != index.end(); ++it) {
        MetaTableItem node = it.value().metaItem;
        node.path = BString(it.key());
        if (QString(node.type).isEmpty())
            node.type = BString("STRING");
        if (!assets->metaDataTable.addPath(node, db, nullptr) || !node.id.isValid()) {
            ok = false;
            continue;
        }
        ok = assets->browseTable.addVersions(node.id, it.value().browseItems, false) && ok;
    }
    return ok;
}

// Renders the first tile of the version's stack at mip 2, as far as the pipeline goes.
QString render(const AssetPtr<VersionAsset>& version)
{
    try {
        AssetPtr<TileStack> stack = version->tileStack(2);
        if (stack.isNull())
            return QStringLiteral("no stack");
        const QSize size = stack->size();
        AssetPtr<StackTile> tile = stack->tileAt(0, 0);
        if (tile.isNull())
            return QStringLiteral("%1x%2, no tile").arg(size.width()).arg(size.height());
        AutoUser user;
        user.record(tile.get());
        const int code = tile->waitBlock(user);
        return QStringLiteral("%1x%2, tile %3").arg(size.width()).arg(size.height()).arg(code);
    } catch (...) {
        return QStringLiteral("render stopped");
    }
}

int import(DbIndex db, const QString& folderPath)
{
    AssetManager* assets = AssetManager::instance();
    AssetPtr<PathAsset> folder = folderAsset(folderPath, db);
    if (folder.isNull() || !folder->valid())
        return 2;
    int imported = 0, deported = 0, unchanged = 0, skipped = 0;
    for (const QString& name : photographs(folderPath)) {
        AssetPtr<ImageMasterAsset> master = masterOf(name, folder);
        if (master.isNull()) {
            ++skipped;
            continue;
        }
        if (!master->row().isNew) {
            if (!master->isStale(true)) {
                ++unchanged;
                continue;
            }
            deportMaster(master);
            ++deported;
            master = masterOf(name, folder);
            if (master.isNull()) {
                ++skipped;
                continue;
            }
        }
        AssetPtr<CameraReaderAsset> reader = master->cameraReaderAsset();
        reader->runInline();
        if (!reader->valid()) {
            out() << name << ": no reader\n";
            ++skipped;
            continue;
        }
        master->updateProperties();
        AssetPtr<ExifAsset> exif = master->exifAsset();
        const bool haveExif = exif->runInline();
        AssetPtr<OriginalThumbAsset> thumb = master->originalThumbAsset();
        thumb->runInline();

        Settings settings(true);
        if (SettingsLayer* main = settings.layerByID(0)) {
            main->options->setString(QStringLiteral("keywordlist"), 0,
                                     QStringLiteral("lmv-import,%1").arg(QFileInfo(name).suffix().toLower()));
            main->options->setInt(QStringLiteral("rating"), 0, 3);
        }
        const DbID settingsId = assets->idTable.addID(IDTable::Settings, db, 0);
        const DbID version = master->addVersion(settingsId, settingsId, QFileInfo(folderPath + "/" + name), settings,
                                                QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
        if (!version.isValid() || !storeSettings(settings, settingsId, db) || !storeSettings(settings, version, db)) {
            out() << name << ": no version\n";
            ++skipped;
            continue;
        }
        master->write(BaseAssetPtr());
        QHash<QString, MetaVersionList> index;
        if (haveExif)
            exif->appendEXIF(index);
        AssetPtr<VersionAsset> v(AssetRef(VersionAllocator::instance()->findAsset(version)));
        if (!v.isNull())
            v->appendMetadata(index);
        writeIndex(index, db);
        out() << name << ": master " << master->dbId().id << ", version " << version.id << ", " << master->getCamera()
              << ", " << master->mipSize(0).width() << "x" << master->mipSize(0).height()
              << (haveExif ? ", EXIF" : ", no EXIF") << (thumb->valid() ? ", thumbnail" : ", no thumbnail") << "\n";
        ++imported;
    }
    out() << "imported " << imported << " files: " << deported << " deported, " << unchanged << " unchanged, "
          << skipped << " skipped\n";
    return 0;
}

int check(DbIndex db, const QString& folderPath)
{
    AssetManager* assets = AssetManager::instance();
    AssetPtr<PathAsset> folder = folderAsset(folderPath, db);
    if (folder.isNull() || !folder->valid())
        return 2;
    int masters = 0, withExif = 0, withThumb = 0, withKeywords = 0;
    for (const QString& name : photographs(folderPath)) {
        AssetPtr<ImageMasterAsset> master = masterOf(name, folder);
        if (master.isNull() || master->row().isNew)
            continue;
        ++masters;
        AssetPtr<CameraReaderAsset> reader = master->cameraReaderAsset();
        reader->runInline();
        const DbID stored = master->exifID();
        AssetPtr<ExifAsset> exif = master->exifAsset();
        if (stored.isValid() && exif->runInline() && master->exifID() == stored)
            ++withExif;
        const DbID thumbId = master->thumbID();
        AssetPtr<OriginalThumbAsset> thumb = master->originalThumbAsset();
        if (thumbId.isValid() && thumb->runInline() == 0 && thumb->valid() && master->thumbID() == thumbId)
            ++withThumb;
        bool keywords = false;
        for (const DbID& id : master->versions()) {
            BString text;
            if (assets->browseTable.getKeywordsForVersion(text, id, BString("keywordlist")) &&
                QString(text).contains(QStringLiteral("lmv-import")))
                keywords = true;
            AssetPtr<VersionAsset> v(AssetRef(VersionAllocator::instance()->findAsset(id)));
            if (!v.isNull())
                out() << name << ": version " << id.id << " at mip 2: " << render(v) << "\n";
        }
        if (keywords)
            ++withKeywords;
    }
    out() << "checked " << masters << " masters, " << withExif << " with EXIF, " << withThumb << " with thumbnails, "
          << withKeywords << " with keywords\n";
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    lmv::ignoreFileSizeSignal();
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 2 && args[0] == QLatin1String("generate"))
        return generate(args[1]);
    if (args.size() != 3 || (args[0] != QLatin1String("import") && args[0] != QLatin1String("check"))) {
        std::fprintf(stderr, "usage: lmv-import generate <folder> | import|check <catalogue> <folder>\n");
        return 1;
    }
    qputenv("CORES", "2");
    new ResourceManager(0, 2);
    OptionList::buildFactoryDefaults();
    ExifList::buildFactoryDefaults();
    CameraReaderFactory::initialize();
    MemoryManager::instance();
    const DbIndex db = openCatalogue(QDir(args[1]).absolutePath(), args[0] == QLatin1String("import"));
    if (db == 0) {
        std::fprintf(stderr, "lmv-import: the catalogue could not be opened\n");
        return 2;
    }
    const int code = args[0] == QLatin1String("import") ? import(db, args[2]) : check(db, args[2]);
    out().flush();
    // The next run of this program opens the catalogue again.
    DbManager::instance()->unlockAllCatalogs();
    return code;
}

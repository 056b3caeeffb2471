/*
 * Fills a master's EXIF list, either by decoding the copy kept in the catalogue or by having the
 * camera reader read the file, and passes its values on to the metadata index. run() is the
 * scheduled way in: it waits for the master, then for the master's reader asset, and hands over to
 * runInline(), which does the work without waiting. The list pointer and the damage text are set
 * under dataLock(), while the reader is set up from the list under its own readerLock.
 * appendEXIF() needs a list that is already there.
 */
#include "Asset/ExifAsset.h"

#include "Asset/AssetManager.h"
#include "CameraReader/CameraReader.h"
#include "Asset/CameraReaderAsset.h"
#include "CameraReader.Utils/CameraReaderObjectsFactory.h"
#include "Metadata/ExifIds.h"
#include "Metadata/ExifList.h"
#include "Asset/ImageMasterAsset.h"
#include "Metadata/BModulator.h"
#include "Options/OptionServices.h"

#include <QDebug>

namespace {
const int kOwner = 0;
} // namespace

ExifAsset::ExifAsset(const AssetPtr<ImageMasterAsset>& master) : IoAsset(BaseAssetPtr(master), Asset::s_allocator) {}

ExifAsset::~ExifAsset() { delete exifList; }

AssetPtr<ImageMasterAsset> ExifAsset::imageMaster() const { return AssetPtr<ImageMasterAsset>(AssetRef(parent())); }

bool ExifAsset::valid()
{
    QMutexLocker lock(dataLock());
    return exifList != nullptr;
}

QString ExifAsset::caption() { return QStringLiteral("Exif"); }

QString ExifAsset::damage()
{
    QMutexLocker lock(dataLock());
    return m_damage;
}

// Tries the stored copy first and falls back to the file when the id is invalid, the text is empty
// or the XMP does not decode. It returns false when there is no master, no reader or, at the end,
// no list.
bool ExifAsset::runInline()
{
    AssetPtr<ImageMasterAsset> master = imageMaster();
    if (master.isNull())
        return false;
    AssetPtr<CameraReaderAsset> readerAsset = master->cameraReaderAsset();
    CameraReader* reader = readerAsset->cameraReader();
    if (!reader)
        return false;
    AssetManager* assets = AssetManager::instance();
    const DbID stored = master->exifID();
    // Fixed before the fallback: a list read from the file is added to the table only for a master
    // that named no row. If a named row proves unusable, the master keeps its id and nothing is
    // added.
    const bool store = !stored.isValid();
    if (!store) {
        if (assets->exifTable.isExifValid(stored)) {
            const XQString text = assets->exifTable.getExif(stored);
            if (text.empty()) {
                qDebug() << "EXIFAsset data is empty for " << stored.id;
            } else {
                ExifList* decoded = exifList;
                if (!decoded)
                    decoded = new ExifList;
                if (decoded->decodeXMP(text)) {
                    {
                        QMutexLocker lock(dataLock());
                        exifList = decoded;
                    }
                    // dataLock() was given back at the brace above, so the two locks are not held
                    // together. The reader is set up from the list here because this path skips
                    // readExif().
                    QMutexLocker readerLock(&readerAsset->readerLock);
                    readerAsset->parseMakerAndSetupFromExif(exifList);
                    return true;
                }
                qDebug("problem parsing exif xmp");
                // A list the asset already held stays; a fresh one is released.
                QMutexLocker lock(dataLock());
                if (decoded != exifList)
                    delete decoded;
            }
        }
    }
    // From the file.
    auto* read = new ExifList;
    {
        // The wrapper must not own the list: read outlives it and is either taken over as exifList
        // or deleted after the block.
        CameraImageExifList lent(read, false);
        const bool loaded = reader->readExif(lent);
        QMutexLocker lock(dataLock());
        m_damage = read->exifDamage();
        if (loaded) {
            delete exifList;
            exifList = read;
            read = nullptr;
        }
    }
    delete read;
    // held asks for a list, not for a successful read: one kept from an earlier run still counts
    // when this read fails.
    bool held, damaged;
    {
        QMutexLocker lock(dataLock());
        held = exifList != nullptr;
        damaged = !m_damage.isEmpty();
    }
    // A file whose EXIF data were read and found damaged is there: hinting it gone would run
    // the master again, and that run files a master row for a file its import refuses.
    master->fileExistsHint(held || damaged);
    if (!held)
        return false;
    // Both values come from the reader and are set before encodeXMP(), so they are in the list
    // when it is encoded for the table.
    exifList->setInt(ExifId::kBitspersample, kOwner, reader->bitDepth(), false);
    exifList->setString(ExifId::kFiletype, kOwner, reader->fileType(), false);
    {
        QMutexLocker readerLock(&readerAsset->readerLock);
        readerAsset->setupFromExif(exifList);
    }
    if (store) {
        XQString text;
        if (exifList->encodeXMP(text)) {
            // A refused insert does not fail the run: the list is usable in memory, and the master
            // stays without an id, so the next read from the file tries to store it again.
            const DbID id = assets->exifTable.addExif(text, master->dbId().db);
            if (id.isValid())
                master->setExifID(id);
            bool found = false;
            const int orientation = exifList->getInt(QStringLiteral("TIFFTAG_ORIENTATION"), kOwner, found);
            if (found)
                reader->dngInfo().orientation = uint8_t(orientation);
        }
    }
    return true;
}

TMReturnStatus ExifAsset::run()
{
    if (const int woken = wakeError())
        return finishRun(woken);
    AutoUser user;
    user.record(this);
    AssetPtr<ImageMasterAsset> master = imageMaster();
    if (master.isNull()) {
        qDebug("ExifAsset::run() - no image master");
        return finishRun(1);
    }
    user.record(master.get());
    // The list comes back with its lock held. Blocked passes it on still locked, so no wake can
    // slip in between the valid() check and the wait; once the master is valid the lock has to be
    // released here. The reader asset below follows the same pattern.
    TMWaitList* list = master->waitRedispatch();
    if (!master->valid())
        return TMReturnStatus(TMReturnStatus::Blocked, list);
    list->lock()->unlock();
    AssetPtr<CameraReaderAsset> readerAsset = master->cameraReaderAsset();
    user.record(readerAsset.get());
    list = readerAsset->waitRedispatch();
    if (!readerAsset->valid())
        return TMReturnStatus(TMReturnStatus::Blocked, list);
    list->lock()->unlock();
    if (!runInline()) {
        qDebug("ExifAsset::runInline() returned an error");
        return finishRun(1);
    }
    touch();
    return finishRun(0);
}

// Fills index in place: the first field that fails ends the loop and gives false, with the entries
// of earlier fields still in index.
bool ExifAsset::appendEXIF(QHash<QString, MetaVersionList>& index)
{
    ExifList* list;
    {
        QMutexLocker lock(dataLock());
        list = exifList;
    }
    if (!list)
        return false;
    AssetPtr<ImageMasterAsset> master = imageMaster();
    if (master.isNull())
        return false;
    MetaTableItem root;
    if (!AssetManager::instance()->metaDataTable.getMetaRoot(root, master->dbId().db))
        return false;
    const BString prefix(QString(root.path) + QStringLiteral(";EXIF;"));
    {
        AutoUser user;
        user.record(master.get());
        master->waitBlock(user);
    }
    QList<BrowseTableItem> items;
    // The items carry just the version id, and the same list goes with each field: a master with
    // three versions passes three items per field.
    for (const DbID& version : master->versions()) {
        BrowseTableItem item;
        item.childID = version;
        items.append(item);
    }
    enum Kind { Text, Integer, Rational };
    static const struct {
        ExifId id;
        Kind kind;
    } fields[] = {{ExifId::kLens, Text}, {ExifId::kFlashmode, Text}, {ExifId::kFlash, Integer},
                  {ExifId::kIso, Integer}, {ExifId::kExposurebias, Integer}, {ExifId::kExposeuretime, Rational},
                  {ExifId::kWbmode, Integer}, {ExifId::kMeteringmode, Integer}, {ExifId::kLight, Integer},
                  {ExifId::kFocallength, Rational}, {ExifId::kFnumber, Rational},
                  {ExifId::kBitspersample, Integer}, {ExifId::kFiletype, Text}};
    bool ok = true;
    for (const auto& f : fields) {
        switch (f.kind) {
        case Text:
            ok = list->appendMetaString(int(f.id), kOwner, index, items, prefix, BString());
            break;
        case Integer:
            ok = list->appendMetaInteger(int(f.id), kOwner, index, items, prefix);
            break;
        case Rational:
            ok = list->appendMetaRational(int(f.id), kOwner, index, items, prefix);
            break;
        }
        if (!ok)
            break;
    }
    bool found = false;
    // simplified() trims and collapses blanks, so "A  B " becomes "A B" and a make of nothing but
    // blanks ends up under Unknown, like a missing one. The model is filed below its make, hence
    // the longer prefix and the extra argument.
    QString make = QString(list->getString(ExifId::kMake, kOwner, found)).simplified();
    if (make.isEmpty())
        make = QStringLiteral("Unknown");
    if (ok) {
        const BString modelPrefix(QString(prefix) + QString(optionValueConverter().getName(int(ExifId::kMake))) +
                                  QLatin1Char(';'));
        ok = list->appendMetaString(int(ExifId::kModel), kOwner, index, items, modelPrefix, BString(make));
    }
    return ok;
}

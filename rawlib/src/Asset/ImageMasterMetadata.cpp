// Reading a master's descriptive metadata afresh from its sidecar, its embedded XMP, its EXIF
// data and, when synchronising, the version's own values and an old settings file.
#include "Asset/ImageMasterAsset.h"
#include "lmv/RegularQFile.h"

#include "Asset/AssetManager.h"
#include "Commands/BulkSettingsChangedCmd.h"
#include "CameraReader/CameraReader.h"
#include "Asset/CameraReaderAsset.h"
#include "Commands/Commander.h"
#include "Asset/ExifAsset.h"
#include "Utilities/LegacyFiles.h"
#include "Options/OptionList.h"
#include "Asset/PathAsset.h"
#include "Settings/Settings.h"
#include "Settings/SettingsAsset.h"
#include "Settings/SettingsLayer.h"
#include "Asset/VersionAsset.h"
#include "Utilities/XQString.h"
#include "Options/XmpNamespaces.h"
#include "XmpToolkit.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QReadLocker>

#include <memory>

namespace {

// Options that a reload sets to 0 when no source has a value. They are tested by id but set by
// name, so both parts of an entry must mean the same option.
const struct {
    const char* name;
    int id;
} kFlags[] = {{"label", 226}, {"rating", 171}, {"tag", 2}};

// An XMP_Error costs only this one source: the text goes to the caller, which logs it and carries
// on. A thrown int is not caught here and ends the whole reload.
bool parseInto(OptionList* options, const QByteArray& bytes, QString& error)
{
    try {
        TXMPMeta<XQString> packet;
        registerXMP(packet);
        packet.ParseFromBuffer(bytes.constData(), XMP_StringLen(bytes.size()), 0);
        options->importExternalMeta(packet, false, false);
        return true;
    } catch (const XMP_Error& e) {
        error = QString::fromUtf8(e.GetErrMsg());
    }
    return false;
}

// The metadata a version's main layer really holds. That layer answers every option, with the
// table's empty texts where the version has none; an empty text is no value (as in the XMP
// import), so it must not shut out the sources merged after it.
void heldMetaData(const OptionList& main, OptionList& held)
{
    for (int i = 0; OptionList::metadataNames[i]; ++i) {
        const QString name = QString::fromLatin1(OptionList::metadataNames[i]);
        if (!main.contains(name, 0))
            continue;
        bool found = false;
        // Only texts are tested for emptiness, and one made of blanks alone counts as empty. A
        // number is copied even when it is 0.
        if (main.getType(name, 0, found) == OptionTable::StringType &&
            QString(main.getString(name, 0, found)).simplified().isEmpty())
            continue;
        held.copyOption(&main, main.idFromName(name, 0), 0);
    }
}

int waitFor(Asset* asset)
{
    // Callers take any result other than 0 as a failure.
    AutoUser user;
    user.record(asset);
    return asset->waitBlock(user);
}

} // namespace

QString ImageMasterAsset::metadataSidecarName(const QString& imagePath)
{
    const QFileInfo info(imagePath);
    // Only the last suffix is replaced: "/a/IMG.1.CR2" gives "/a/IMG.1.xmp".
    const QString first = info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".xmp");
    if (QFile::exists(first))
        return first;
    // The upper-case name is returned without a look at the disk, so the caller must cope with a
    // file that does not exist.
    return first.left(first.size() - 3) + QStringLiteral("XMP");
}

QString ImageMasterAsset::metadataFilter(const OptionList& options)
{
    QStringList taken;
    for (int i = 0; OptionList::metadataNames[i]; ++i) {
        const QString name = QString::fromLatin1(OptionList::metadataNames[i]);
        // The three list fields are named even when the options hold them, so the filter contains
        // them on every reload if the name table does.
        if (!options.contains(name, 0) || name == QLatin1String("keywordlist") ||
            name == QLatin1String("SupplementalCategory") || name == QLatin1String("Category"))
            taken << QLatin1Char('"') + name + QLatin1Char('"');
    }
    return taken.join(QLatin1Char(','));
}

// Gathers the values of each chosen version in a fresh OptionList, which becomes layer 0 either of
// the caller's settings or of a temporary one handed to an undoable command. The two callers never
// combine a target with sync, so the version's own values and the old settings file play no part
// when a target is given.
int ImageMasterAsset::reloadMetaData(Settings* target, bool sync)
{
    const char* op = sync ? "syncMetaData" : "loadMetaData";
    auto fail = [&](const char* what, int code) {
        qDebug().noquote() << QStringLiteral("ImageMasterAsset::%1() - %2").arg(QLatin1String(op), QLatin1String(what));
        return code;
    };
    AssetManager* assets = AssetManager::instance();

    // The EXIF data are read from the file again and the master is stored afresh.
    // An old row that stays is named by no master any more: nothing reads it.
    (void)assets->exifTable.removeExif(exifID());
    // This happens before the checks below, so even a reload that fails leaves the master dirty
    // and without an EXIF id.
    setExifID(DbID());
    setDirty(true);

    AssetPtr<CameraReaderAsset> readerAsset = cameraReaderAsset();
    if (readerAsset.isNull())
        return fail("no camera reader asset", sync ? 1023 : 404);
    if (const int error = waitFor(readerAsset.get())) {
        qDebug().noquote() << QStringLiteral("ImageMasterAsset::%1() - couldn't validate camera reader asset").arg(QLatin1String(op));
        return error;
    }
    CameraReader* reader = readerAsset->cameraReader();
    if (!reader)
        return fail("no camera reader", sync ? 1004 : 404);
    AssetPtr<ExifAsset> exif = exifAsset();
    if (exif.isNull())
        return fail("no EXIF asset", sync ? 1023 : 404);
    // Success is non-zero here, the reverse of the master's own runInline(), where it is 0.
    if (!exif->runInline())
        return fail("exif asset run inline failed", sync ? 1024 : 417);

    QList<DbID> chosen;
    // With a target, only the version placed at the row's masterVersionHID is used. If the
    // container table has no such entry, the loop does not run and the result is 0 with the target
    // untouched.
    if (target) {
        ContainerChildItem child;
        child.hid = row().masterVersionHID;
        if (assets->containerTable.getItemByHid(child))
            chosen << child.childID;
    } else {
        chosen = versions();
        if (chosen.isEmpty())
            return 0;
    }

    for (const DbID& versionId : qAsConst(chosen)) {
        // An error code raised inside a pass ends the operation with that code.
        try {
            // Owned here until the metadata layer takes it.
            std::unique_ptr<OptionList> options(new OptionList(true));
            // filePathName() is empty until the folder is valid, hence the wait; its result is not
            // checked.
            AssetPtr<PathAsset> folder = pathAsset();
            if (!folder.isNull())
                waitFor(folder.get());
            // Held to the end of the pass, so the sidecar, the messages and the old settings file
            // all go by the same image path.
            QReadLocker paths(&PathAsset::s_rwlock);
            const QString imagePath = QString(filePathName());

            const QString sidecar = metadataSidecarName(imagePath);
            QFile file(sidecar);
            // Sources are read in a fixed order: sidecar, embedded XMP, EXIF and, for a sync, the
            // version's own values and the old settings file. One that is absent or does not parse
            // is passed over without ending the reload.
            if (lmv::openRegular(file)) {
                qDebug().noquote() << QStringLiteral("%1() - Parsing external XMP file ").arg(QLatin1String(op)) + sidecar;
                QString error;
                if (!parseInto(options.get(), file.readAll(), error)) {
                    qDebug().noquote() << QStringLiteral("\tError parsing external XMP file: ") + error;
                    qDebug().noquote() << QStringLiteral("\tMeta data not loaded from: ") + sidecar;
                }
            }
            QByteArray embedded;
            {
                // The reader is locked only while the bytes are fetched; parsing works on the
                // local array.
                QMutexLocker lock(&readerAsset->readerLock);
                embedded = reader->embeddedXMP();
            }
            if (!embedded.isEmpty()) {
                QString error;
                if (!parseInto(options.get(), embedded, error)) {
                    qDebug().noquote() << QStringLiteral("\tError parsing embedded XMP: ") + error;
                    qDebug().noquote() << QStringLiteral("\tMeta data not loaded from: ") + QFileInfo(imagePath).absoluteFilePath();
                }
            }
            if (exif->exifList)
                options->copyMetaData(exif->exifList);

            if (sync) {
                AssetPtr<VersionAsset> version(assets->getAsset(versionId, "", false));
                // A version that cannot be validated loses only its own values: the pass goes on
                // with what the other sources gave.
                if (version.isNull() || waitFor(version.get()) != 0) {
                    qDebug("syncMetaData - Couldn't validate version asset");
                } else {
                    AssetPtr<SettingsAsset> settings = version->settingsAsset();
                    if (!settings.isNull())
                        waitFor(settings.get());
                    // The values are copied out under the settings' lock and merged after it is
                    // released. The flag tells a missing main layer, which is logged, from a layer
                    // that merely holds no values.
                    OptionList held(true);
                    bool merged = false;
                    if (!settings.isNull()) {
                        QMutexLocker lock(settings->dataLock());
                        SettingsLayer* main = settings->settings.layerByID(0);
                        if (main && main->options) {
                            heldMetaData(*main->options, held);
                            merged = true;
                        }
                    }
                    if (merged)
                        options->mergeMetaData(&held);
                    else
                        qDebug("Couldn't merge main layer meta data");
                }
                // The suffix is added to the full file name, "/a/IMG.CR2.dor", whereas the sidecar
                // replaces it.
                const QString dor = QFileInfo(imagePath).absoluteFilePath() + QStringLiteral(".dor");
                if (QFile::exists(dor)) {
                    OptionList old(true);
                    if (dorrin::loadDorFile(dor, &old)) {
                        qDebug().noquote() << "syncMetaData() - Parsing dor file" << QStringLiteral("\"%1\"").arg(dor);
                        options->mergeMetaData(&old);
                    }
                }
            }

            // Comes after all the sources, so 0 only fills gaps, and before metadataFilter(),
            // which would otherwise list these options as lacking where its table has them.
            for (const auto& flag : kFlags)
                if (!options->contains(flag.id, 0))
                    options->setInt(QString::fromLatin1(flag.name), 0, 0);

            std::unique_ptr<Settings> own(target ? nullptr : new Settings(false));
            Settings* settings = target ? target : own.get();
            // addLayer frees the caller's old layer 0 and its position entry.
            const QString filter = metadataFilter(*options);
            auto* layer = new SettingsLayer(options.release(), QMap<int, SettingsRegion*>());
            layer->layerId = 0;
            layer->layerPos = 0;
            settings->curLayer = 0;
            settings->addLayer(layer);
            // Returning inside the loop skips nothing, as a target comes with at most one version.
            if (target)
                return 0;

            QList<DbID> one{versionId};
            // Each version gets its own command. With three versions, a failed push for the second
            // returns 400 with the first command already pushed and the third version untouched.
            auto* command = new BulkSettingsChangedCmd(one, settings, QObject::tr("Reload Metadata"), filter);
            const bool pushed = Commander::instance()->push(command);
            // The command was built with this object's address, so it has to live until push() has
            // returned.
            own.reset();
            if (!pushed) {
                qDebug().noquote() << QStringLiteral("Adding BulkSettingsChangedCmd failed for %1:%2")
                    .arg(QString::number(versionId.db), QString::number(versionId.id));
                qDebug().noquote() << QStringLiteral("Error in %1()").arg(QLatin1String(op));
                return 400;
            }
        } catch (int code) {
            // Unwinding has already released the path lock and whatever the pass still owned.
            qDebug().noquote() << QStringLiteral("Error in %1()").arg(QLatin1String(op));
            return code;
        }
    }
    return 0;
}

int ImageMasterAsset::loadMetaData(Settings* settings) { return reloadMetaData(settings, false); }

// The argument has no effect; the null target makes the reload cover every id in versions().
int ImageMasterAsset::syncMetaData(bool) { return reloadMetaData(nullptr, true); }

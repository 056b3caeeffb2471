// The first version of a newly imported master: its settings are the camera defaults, then the
// camera's own readings, the EXIF metadata, the sidecar, embedded and old-format metadata (each
// only where nothing is set yet), the import's presets and keywords.
#include "Asset/FolderImportAsset.h"
#include "lmv/RegularQFile.h"

#include "Asset/AssetManager.h"
#include "Catalogue/CameraDefaults.h"
#include "CameraReader/CameraReader.h"
#include "Asset/CameraReaderAsset.h"
#include "Asset/ContainerAsset.h"
#include "Asset/ExifAsset.h"
#include "Metadata/ExifList.h"
#include "Globals/Globals.h"
#include "Asset/ImageMasterAsset.h"
#include "Asset/ImportVersionSettings.h"
#include "Options/OptionIds.h"
#include "Utilities/LegacyFiles.h"
#include "lens/LensDB.h"
#include "Options/OptionList.h"
#include "Asset/OriginalThumbAsset.h"
#include "Asset/PathAsset.h"
#include "Settings/SettingsLayer.h"
#include "Asset/VersionAsset.h"
#include "Options/XmpNamespaces.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QReadLocker>

namespace {

// Used for the time of the import, when the options hold no date at all.
const char* const kDateFormat = "yyyy-MM-dd HH:mm:ss.zzz";

// Parses an XMP packet and fills the options still absent; false (logged by the caller) on a
// toolkit error.
bool importPacket(OptionList* options, const QByteArray& bytes, QString& error)
{
    // The toolkit reports by exception; nothing thrown here may leave the function, so a malformed
    // packet costs the version that one source of metadata and the import goes on.
    try {
        TXMPMeta<XQString> meta;
        registerXMP(meta);
        // The last argument, 0, tells the toolkit that the buffer is the whole packet and that no
        // further piece follows.
        meta.ParseFromBuffer(bytes.constData(), XMP_StringLen(bytes.size()), 0);
        options->importExternalMeta(meta, false, true);
        return true;
    } catch (const XMP_Error& e) {
        error = QStringLiteral("%1, %2").arg(QString::number(e.GetID()), QString::fromUtf8(e.GetErrMsg()));
        return false;
    } catch (...) {
        error = QStringLiteral("unknown");
        return false;
    }
}

QString presetsFolder() { return globals ? globals->userHome.toQString() + QStringLiteral("/Presets") : QString(); }

// A write of a new version that the catalogue refused fails the pass's transaction (an inner
// level rolled back fails its commit): the pass is rolled back whole and the import stops, rather
// than keep a version without its settings.
void failThePass(unsigned long long db, const char* what)
{
    // Returns normally, so makeVersion() runs on to its end after a refused write; the failure
    // takes effect when the caller commits.
    qWarning("The import could not write %s", what);
    BSqlQuery query(db, true);
    TransactionLevel level(query);
    (void)level.rollback(); // failing already; the handle logs a refused one
}

} // namespace

// read() decides the course. When it returns a valid id, the versions came with the file and only
// their placement is prepared. Otherwise the settings are built up in `settings`, layer by layer,
// stored once under an id for the import and once under the new version's id, and the version gets
// its row in the destination container. A true result therefore says that the metadata was handled
// here; it does not say that every write was accepted, since failThePass() leaves that to the
// commit.
bool FolderImportAsset::makeVersion(const QFileInfo& placed, const QFileInfo& source, bool nameChanged,
                                    QList<ContainerChildItem>& childItems, QHash<QString, MetaVersionList>& index)
{
    bool indexed = false;
    AssetManager* assets = AssetManager::instance();
    AssetPtr<ImageMasterAsset> master = m_currentMaster;
    AssetPtr<CameraReaderAsset> readerAsset = master->cameraReaderAsset();
    AssetPtr<ExifAsset> exif = master->exifAsset();
    const unsigned long long db = master->dbId().db;

    master->setImportKeywords(BString(m_settings.keywordList));
    master->setPresetList(m_settings.presetList);

    ContainerChildItem child;
    DbID containerId;
    {
        // The id is copied under the data lock, so that the reads and writes below can use it
        // without holding the lock.
        QMutexLocker lock(m_destinationContainer->dataLock());
        containerId = m_destinationContainer->item.id;
    }
    // A moved file is read at the master's own path, because it no longer lies at its source; any
    // other file is read from the source.
    const QFileInfo carrier(m_move ? QString(master->filePathName()) : source.filePath());
    const DbID existing = master->read(carrier, containerId, nameChanged ? placed.fileName() : QString());
    if (existing.db != 0 && existing.id != 0) {
        // Only a single version is placed through its own row; two or more are placed as a stack
        // at the end of the function.
        if (master->versions().size() == 1) {
            child.hid = master->row().masterVersionHID;
            // Unread, no placement is made from it: its row would name no version.
            if (!assets->containerTable.getItemByHid(child))
                child = ContainerChildItem();
        }
    } else {
        CameraReader* reader = readerAsset->cameraReader();
        BString name;
        // A raw file tries the name made with true first and takes the other one when no defaults
        // exist under it; any other file, or one without a reader, has just the second name.
        if (reader && reader->isRAW()) {
            name = defaultsName(readerAsset, true);
            if (!defaultsExists(name))
                name = defaultsName(readerAsset, false);
        } else {
            name = defaultsName(readerAsset, false);
        }
        // m_workingText is the name that m_devSettings was last filled for, so a run of files with
        // one name loads its defaults once: of three such files, the first loads and the next two
        // reuse. The name is noted before loading, so a failed load is not tried again for each
        // file either.
        if (name != m_workingText) {
            m_workingText = name;
            bool loaded = false;
            if (defaultsExists(name)) {
                m_devSettings = Settings(false);
                loaded = loadDefaults(&m_devSettings, name) == 0;
                if (loaded)
                    qDebug().noquote() << "defaults: " << QStringLiteral("\"%1\"").arg(QString(name));
            }
            // Reached when the name has no defaults or they failed to load. The program's settings
            // are the base, and the global default options, where there are any, replace those of
            // layer 0.
            if (!loaded) {
                qDebug() << "defaults: program defaults";
                m_devSettings = Settings(true);
                SettingsLayer* main = m_devSettings.layerByID(0);
                if (main && main->options && globals && globals->defaultOptions)
                    *main->options = *globals->defaultOptions;
            }
        }
        // What this file adds goes into a Settings made from m_devSettings, which stays the
        // starting point for the next file of the same name.
        Settings settings(m_devSettings);
        SettingsLayer* main = settings.layerByID(0);
        // The code below uses main->options without a check, so settings that lack layer 0 or its
        // options are replaced by the program defaults.
        if (!main || !main->options) {
            settings = Settings(true);
            main = settings.layerByID(0);
        }
        OptionList* options = main->options;
        options->setBool(OptionId::kHasSettings, 0, false, false);
        ExifList* list = exif.isNull() ? nullptr : exif->exifList;
        options->setInt(QStringLiteral("autorotate"), 0, ImportVersionSettings::autorotateFromExif(list));
        if (reader) {
            // The camera reader is used under its asset's lock, here and for the embedded packet
            // below; the block releases it before the EXIF and lens work starts.
            QMutexLocker lock(&readerAsset->readerLock);
            const int temp = reader->temp();
            const int tint = reader->tint();
            // One reading goes into four options, so all of them start out equal.
            for (const char* option : {"kelvin", "okelvin", "ckelvin", "lkelvin"})
                options->setInt(QString::fromLatin1(option), 0, temp);
            for (const char* option : {"tint", "otint", "ctint", "ltint"})
                options->setInt(QString::fromLatin1(option), 0, tint);
        }
        if (list)
            options->copyMetaData(list);
        // Has to follow the EXIF copy: the date of the placed file serves only where nothing
        // before it gave one.
        if (!options->contains(OptionId::kDate, 0))
            options->setString(OptionId::kDate, 0, ImportVersionSettings::fileDate(placed), false);
        // The program defaults already hold the lens options' placeholders: only overwriting
        // lets the file's camera and lens reach them.
        if (globals && globals->lensDb && list)
            globals->lensDb->getSettingsFromEXIF(list, options, true);

        AssetPtr<PathAsset> folder = master->pathAsset();
        // `user` records the folder for as long as this task blocks on it.
        if (!folder.isNull() && !folder->valid()) {
            AutoUser user;
            folder->waitBlock(user);
        }
        const QFileInfo masterFile(QString(master->filePathName()));
        {
            // The path lock covers finding and reading both sidecars, and is released before the
            // presets are loaded.
            QReadLocker hold(&PathAsset::s_rwlock);
            // The order is a ranking, because importPacket() fills only absent options: a title
            // found in the external XMP file stays, and a different one in the embedded packet is
            // ignored. A source that cannot be parsed is logged and the next one is tried.
            const QString xmp = ImportVersionSettings::xmpSidecar(masterFile);
            QFile sidecar(xmp);
            if (!xmp.isEmpty() && lmv::openRegular(sidecar)) {
                qDebug().noquote() << "\tParsing external XMP file " << QStringLiteral("\"%1\"").arg(xmp);
                QString error;
                if (!importPacket(options, sidecar.readAll(), error)) {
                    qDebug().noquote() << "Parse external XMP file:  XMP Error: " << error;
                    qDebug() << "External information not read";
                }
            }
            QByteArray embedded;
            // The bytes are fetched under the reader's lock and parsed after it is released.
            if (reader) {
                QMutexLocker lock(&readerAsset->readerLock);
                embedded = reader->embeddedXMP();
            }
            if (!embedded.isEmpty()) {
                QString error;
                if (!importPacket(options, embedded, error)) {
                    qDebug().noquote() << "Problems parsing embedded XMP : " << error;
                    qDebug().noquote() << "Metadata not loaded for " << masterFile.filePath();
                }
            }
            const QString dor = ImportVersionSettings::dorSidecar(masterFile);
            if (!dor.isEmpty()) {
                OptionList old(true);
                if (dorrin::loadDorFile(dor, &old)) {
                    qDebug().noquote() << "Parsing dor file" << QStringLiteral("\"%1\"").arg(dor);
                    options->mergeMetaData(&old);
                }
            }
        }
        // Presets are applied in list order, after all the metadata; one without a file, or whose
        // file does not load, is passed over.
        for (const QString& preset : m_settings.presetList) {
            const QString file = ImportVersionSettings::presetFile(presetsFolder(), preset);
            if (file.isEmpty())
                continue;
            Settings presetSettings(false);
            if (dorrin::loadSettings(file, &presetSettings)) {
                settings.update(&presetSettings, false);
                // Both pointers are fetched again after update(), so that the keywords and the
                // date below go to the layer that the settings hold now.
                main = settings.layerByID(0);
                options = main ? main->options : options;
            }
        }
        // The import's keywords are added to those the file brought: "sea" and "dunes,wind" give
        // "sea,dunes,wind". With none in the file there is no leading comma.
        if (!m_settings.keywordList.isEmpty()) {
            bool found = false;
            QString keywords = QString(options->getString(QStringLiteral("keywordlist"), 0, found));
            if (!keywords.isEmpty())
                keywords += QLatin1Char(',');
            keywords += m_settings.keywordList;
            options->setString(QStringLiteral("keywordlist"), 0, keywords);
        }
        // These three are written as 0 where absent, so that layer 0 has a value for each.
        for (const int id : {226, 171, 2}) {
            if (!options->contains(id, 0))
                options->setInt(id, 0, 0, false);
        }

        // The version's settings are kept under its own id, where its settings asset, the bulk
        // commands and every reader through settingID meet; only the import settings get an id
        // of their own.
        SettingsTableItem importRow;
        // The import row comes first because addVersion() takes its id. The settings are turned
        // into items twice, since the items are made for one id and the version's id is known only
        // after it is added.
        const DbID importId = assets->settingsTable.addSettings(importRow, db);
        {
            QMultiMap<int, NewSettingsItem> items;
            settings.toSettingsItems(items, importId, true, nullptr);
            if (!assets->newSettingsTable.addOrUpdate(items, db, true, true))
                failThePass(db, "the import settings of a version");
        }
        // Read back from the options, not from the EXIF list, because sidecars and presets had
        // their turn in between.
        bool found = false;
        QString date = QString(options->getString(OptionId::kDate, 0, found));
        if (date.isEmpty())
            date = QDateTime::currentDateTime().toString(QString::fromLatin1(kDateFormat));
        const DbID version = master->addVersion(DbID(), importId, placed, settings, date);
        // When no version could be added, `child` stays empty, so no item is appended for it below
        // and the result is false.
        if (version.db != 0 && version.id != 0) {
            QMultiMap<int, NewSettingsItem> items;
            settings.toSettingsItems(items, version, true, nullptr);
            // The version is pointed at its own id first, then that id gets its settings row and
            // its items; the first refusal skips the remaining writes.
            if (!assets->versionTable.setSettingID(version, version) || !assets->settingsTable.addSettings(version, db) ||
                !assets->newSettingsTable.addOrUpdate(items, db, true, true))
                failThePass(db, "the settings of a version");
            // From the options at hand: the version's settings asset would load through the
            // connection that the caller's transaction holds.
            if (!VersionAsset::appendMetadataOf(options, version, index))
                qDebug() << "\t the metadata of" << placed.filePath() << "won't all show up in the Browse View";
            // Set even when part of the metadata could not be appended; the version itself exists
            // and keeps its settings.
            indexed = true;
            child.type = 2;
            child.master = master->dbId();
            child.childID = version;
            child.name = master->fileName();
            ContainerItem target;
            target.id = containerId;
            // The row's HID is needed twice: the master records it as its master version, and the
            // check at the end appends the child only when it is valid.
            if (assets->containerTable.addChildItem(target, child, true)) {
                master->setMasterVersionHID(child.hid);
                master->update(false);
            }
        }
    }

    // The embedded thumbnail is run within this task, not queued, so it has run before
    // updateProperties().
    if (!exif.isNull() && exif->exifList) {
        AssetPtr<OriginalThumbAsset> thumb = master->originalThumbAsset();
        if (!thumb.isNull())
            thumb->runInline();
        master->updateProperties();
    }
    const QList<DbID> versions = master->versions();
    // A master takes one place in the container however many versions it has: three versions give
    // one stack item, with the last version as its childID, while a single version is appended as
    // itself.
    if (versions.size() < 2) {
        if (child.hid.isValid())
            childItems.append(child);
    } else {
        ContainerChildItem stack;
        stack.type = 4;
        stack.isStack = true;
        stack.master = master->dbId();
        stack.childID = versions.last();
        childItems.append(stack);
    }
    return indexed;
}

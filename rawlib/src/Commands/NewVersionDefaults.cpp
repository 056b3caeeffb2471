// The settings of a version made from the defaults: the camera's defaults file, the generic
// raw or rendered one, or the factory options, fitted to the image's orientation, white
// balance, metadata and lens.
#include "Commands/NewVersionCommand.h"

#include "Asset/AssetManager.h"
#include "Metadata/BModulator.h"
#include "Catalogue/CameraDefaults.h"
#include "CameraReader/CameraReader.h"
#include "Asset/CameraReaderAsset.h"
#include "Asset/ExifAsset.h"
#include "Metadata/ExifList.h"
#include "Globals/Globals.h"
#include "Asset/ImageMasterAsset.h"
#include "Asset/ImportVersionSettings.h"
#include "Options/OptionIds.h"
#include "lens/LensDB.h"
#include "Catalogue/NewSettingsTable.h"
#include "Options/OptionList.h"
#include "Settings/SettingsLayer.h"
#include "Catalogue/SettingsTable.h"

#include <QDateTime>

namespace {


QString nowInCatalogueForm()
{
    BModulator modulator;
    return modulator.toSQLDate(QDateTime::currentDateTimeUtc()).toQString();
}

} // namespace

NewVersionDefaults buildNewVersionDefaults(const AssetPtr<ImageMasterAsset>& master)
{
    NewVersionDefaults out;
    if (master.isNull())
        return out;
    AssetPtr<CameraReaderAsset> readerAsset = master->cameraReaderAsset();
    AssetPtr<ExifAsset> exif = master->exifAsset();
    // Without a reader or metadata there is nothing to fit the defaults to: no version is made.
    if (readerAsset.isNull() || exif.isNull())
        return out;
    // Either may have been loaded already; what counts is that both are there now.
    if (!readerAsset->cameraReader())
        readerAsset->runInline();
    if (!exif->exifList)
        exif->runInline();
    CameraReader* reader = readerAsset->cameraReader();
    ExifList* list = exif->exifList;
    if (!reader || !list)
        return out;

    bool raw = false;
    {
        QMutexLocker lock(&readerAsset->readerLock);
        raw = reader->isRAW();
    }
    BString name;
    if (raw) {
        name = defaultsName(readerAsset, true);
        if (!defaultsExists(name))
            name = defaultsName(readerAsset, false);
    } else {
        name = defaultsName(readerAsset, false);
    }

    std::unique_ptr<Settings> settings;
    if (!name.isEmpty() && defaultsExists(name)) {
        settings.reset(new Settings(false));
        if (loadDefaults(settings.get(), name) != 0 || !settings->layerByID(0) || !settings->layerByID(0)->options)
            settings.reset();
    }
    if (!settings) {
        settings.reset(new Settings(true));
        SettingsLayer* main = settings->layerByID(0);
        if (main && main->options && globals && globals->defaultOptions)
            *main->options = *globals->defaultOptions;
    }
    SettingsLayer* main = settings->layerByID(0);
    if (!main || !main->options)
        return out;
    OptionList* options = main->options;

    options->setInt(QStringLiteral("autorotate"), 0, ImportVersionSettings::autorotateFromExif(list));
    int temp = 0, tint = 0;
    {
        QMutexLocker lock(&readerAsset->readerLock);
        temp = reader->temp();
        tint = reader->tint();
    }
    for (const char* pair : {"kelvin", "tint", "okelvin", "otint", "ckelvin", "ctint", "lkelvin", "ltint"}) {
        const QString option = QString::fromLatin1(pair);
        options->setInt(option, 0, option.endsWith(QLatin1String("tint")) ? tint : temp);
    }
    options->copyMetaData(list);
    if (globals && globals->lensDb)
        globals->lensDb->getSettingsFromEXIF(list, options, true);

    bool found = false;
    const QString date = options->getString(OptionId::kDate, 0, found).toQString();
    out.sortDate = found && !date.isEmpty() ? date : nowInCatalogueForm();
    out.settings = std::move(settings);
    return out;
}

DbID storeNewVersionDefaults(Settings* settings, unsigned long long db)
{
    AssetManager* tables = AssetManager::instance();
    SettingsTableItem row;
    row.currentHistory = -1;
    const DbID id = tables->settingsTable.addSettings(row, db);
    if (id.isNull())
        return DbID();
    SettingsTableItem stored;
    stored.id = id;
    if (!tables->settingsTable.getItem(stored))
        return DbID();
    stored.modifiedDate = BString(nowInCatalogueForm());
    if (!tables->settingsTable.updateSettings(stored))
        return DbID();
    QMultiMap<int, NewSettingsItem> rows;
    if (!settings->toSettingsItems(rows, id, true, nullptr))
        return DbID();
    if (!rows.isEmpty() && !tables->newSettingsTable.addOrUpdate(rows, db, true, true))
        return DbID();
    return id;
}

// Settings copy and paste of the Commander: the hot version's settings go to the system
// clipboard as settings text, whole or as the user picks them; settings text on the clipboard
// is pasted onto the selected or active versions as one undoable command.
#include "Commands/BulkSettingsChangedCmd.h"
#include "Options/OptionIds.h"
#include "Catalogue/CameraDefaults.h"
#include "CameraReader/CameraReader.h"
#include "Asset/CameraReaderAsset.h"
#include "Commands/CommandServices.h"
#include "Commands/CommandViewServices.h"
#include "Commands/Commander.h"
#include "Globals/Globals.h"
#include "Commands/GroupedSettingsCommands.h"
#include "Asset/ImageMasterAsset.h"
#include "Options/OptionList.h"
#include "Browser/SelectionList.h"
#include "Settings/Settings.h"
#include "Settings/SettingsAsset.h"
#include "Settings/SettingsLayer.h"
#include "Asset/VersionAsset.h"

#include <QClipboard>
#include <QDebug>
#include <QGuiApplication>

#include <memory>

namespace {
// Serves as the callback of copyAllSettings() and as the last step of the selective copy. Null
// settings, or settings that cannot be written as text, leave the clipboard as it was.
void toClipboard(Settings* settings)
{
    XQString text;
    if (settings && settings->writeToString(text))
        QGuiApplication::clipboard()->setText(text.value(), QClipboard::Clipboard);
}

// The hot version's master, when its file is there.
AssetPtr<ImageMasterAsset> masterOf(const AssetPtr<VersionAsset>& hot)
{
    if (hot.isNull())
        return AssetPtr<ImageMasterAsset>();
    return hot->imageMaster();
}
} // namespace

void Commander::copySettings()
{
    AssetPtr<ImageMasterAsset> master = masterOf(hotVersion);
    if (master.isNull() || !master->fileExists())
        return;
    CommandViewServices::copyAllSettings(toClipboard);
}

// Builds a reference Settings from stored or global defaults plus the hot version's image-specific
// data, lets the dialog turn it into the picked settings, and writes those as text. The early
// returns all come before the write.
void Commander::copySelectiveSettings()
{
    AssetPtr<ImageMasterAsset> master = masterOf(hotVersion);
    if (master.isNull())
        return;
    AssetPtr<CameraReaderAsset> reader = master->cameraReaderAsset();
    if (reader.isNull())
        return;
    CameraReader* camera = nullptr;
    {
        AutoUser user;
        user.record(reader.get());
        reader->waitBlock(user);
        camera = reader->cameraReader();
    }
    if (!camera)
        return;

    // The deleter closes the dialog on whichever path the function leaves. It has to stay open
    // until copySelectedLayers() has used it.
    std::unique_ptr<CSettingsTreeDialog, void (*)(CSettingsTreeDialog*)> dialog(
        CommandViewServices::openSelectiveCopy(globals ? globals->getTopWindow() : nullptr),
        CommandViewServices::closeSelectiveCopy);

    BString name = camera->isRAW() ? defaultsName(reader, true) : defaultsName(reader, false);
    // A raw image whose first name has no stored defaults falls back to the name that other images
    // use.
    if (camera->isRAW() && !defaultsExists(name))
        name = defaultsName(reader, false);
    std::unique_ptr<Settings> reference;
    if (defaultsExists(name)) {
        reference.reset(new Settings(true));
        if (loadDefaults(reference.get(), name) != 0)
            reference.reset();
    }
    // Reached when no defaults exist under the name or when loading them returned non-zero: the
    // main layer then starts from the global default options, if there are any.
    if (!reference) {
        reference.reset(new Settings(true));
        SettingsLayer* main = reference->layerByID(Settings::kMainLayerId);
        if (main && main->options && globals && globals->defaultOptions)
            *main->options = *globals->defaultOptions;
        reference->curLayer = Settings::kMainLayerId;
    }
    AssetPtr<SettingsAsset> current = hotVersion->settingsAsset();
    if (!current.isNull()) {
        AutoUser user;
        user.record(current.get());
        current->waitBlock(user);
        // The hot version's options are read under the asset's data lock. The lock ends with this
        // block, before the dialog runs.
        QMutexLocker lock(current->dataLock());
        SettingsLayer* from = current->settings.layerByID(Settings::kMainLayerId);
        SettingsLayer* to = reference->layerByID(Settings::kMainLayerId);
        if (from && from->options && to && to->options)
            to->options->copyImageSpecificData(from->options);
    }
    std::unique_ptr<Settings> settings(CommandViewServices::runSelectiveCopy(dialog.get(), reference.get()));
    if (!settings)
        return;
    CommandViewServices::copySelectedLayers(dialog.get(), settings.get());
    toClipboard(settings.get());
}

// The caller owns the result. Null means that the clipboard text was empty or could not be read as
// settings; the unique_ptr frees the unused object in that case.
Settings* Commander::copySettingsFromClipboard()
{
    std::unique_ptr<Settings> settings(new Settings(false));
    const QString text = QGuiApplication::clipboard()->text(QClipboard::Clipboard);
    if (text.isEmpty()) {
        qDebug() << "No settings on the clipboard";
        return nullptr;
    }
    if (!settings->readFromString(XQString(text))) {
        qDebug() << "Error reading settings from the clipboard";
        return nullptr;
    }
    return settings.release();
}

// Reads the text in full and drops the result, so the answer matches what pasteSettings() would
// get, at the cost of a complete parse.
bool Commander::clipboardContainsSettings()
{
    std::unique_ptr<Settings> settings(copySettingsFromClipboard());
    return settings != nullptr;
}

void Commander::pasteSettings(bool justHot)
{
    std::unique_ptr<Settings> settings(copySettingsFromClipboard());
    if (!settings)
        return;
    SelectionList* selection = CommandServices::topSelectionList();
    if (!selection)
        return;
    // The hot paste goes to the active versions, the normal one to the selected versions.
    QList<DbID> versions = justHot ? selection->activeDbIDs() : selection->selectedDbIDs();
    if (versions.isEmpty())
        return;
    SettingsLayer* main = settings->layerByID(Settings::kMainLayerId);
    bool lens = false;
    // One of these four options in the main layer is enough to send the whole paste through
    // PasteLensCommand. Text with kWarpfocal alone does so; text with none of them becomes a
    // BulkSettingsChangedCmd.
    if (main && main->options)
        for (int id : {OptionId::kProfilelens, OptionId::kProfilemodel, OptionId::kProfilemake, OptionId::kWarpfocal})
            lens = lens || main->options->contains(id, 0);
    const QString text = tr("Paste Image Settings");
    if (lens) {
        auto* command = new PasteLensCommand(versions, settings.get());
        command->setText(text);
        push(command);
        showMessage(text, 1, false);
    } else {
        push(new BulkSettingsChangedCmd(versions, settings.get(), text, QString()));
    }
}

void Commander::pasteSettingsHot()
{
    pasteSettings(true);
}

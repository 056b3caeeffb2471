// The master's own-format sidecar (image.ext.xmp): every version's name and settings, kept beside
// what other programs put in the same file. The file is replaced whole through a temporary file,
// so a failed write leaves the old sidecar (or none) in place.
#include "Asset/ImageMasterAsset.h"

#include "Asset/AssetManager.h"
#include "Metadata/BModulator.h"
#include "Commands/Commander.h"
#include "Asset/FileWatcherServices.h"
#include "Options/OptionServices.h"
#include "Asset/SafeFileCommit.h"
#include "Tasks/TMMangler.h"
#include "Settings/SettingsAsset.h"
#include "Asset/VersionAsset.h"
#include "Utilities/XQString.h"
#include "Options/XmpNamespaces.h"
#include "XmpToolkit.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

namespace {

const char* const kSoftware = "dorrin";
const char* const kSoftwareVersion = "2008.1";

// Empty when the asset is ready, else why not (the wait gave up, or its run failed).
QString waitFor(Asset* asset)
{
    AutoUser user;
    user.record(asset);
    const int error = asset->waitBlock(user);
    if (error == TMMangler::kTimeoutError)
        return QStringLiteral("the wait timed out");
    if (error != 0)
        return QStringLiteral("error %1").arg(error);
    if (!asset->valid())
        return QStringLiteral("not loaded");
    return QString();
}

bool waitReady(Asset* asset) { return waitFor(asset).isEmpty(); }

} // namespace

bool ImageMasterAsset::justWrite()
{
    const QString name = QString(filePathName()) + QStringLiteral(".xmp");
    const QString shortName = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    auto unableToWrite = [&](const QString& error) {
        qDebug().noquote() << error << name;
        const QString message = QObject::tr("Unable to write XMP %1: %2").arg(shortName, error);
        // A commander is made on the GUI thread; this may run on a task thread before there is one.
        if (Commander::s_instance)
            Commander::s_instance->showMessage(message, 5, true);
        else
            qDebug().noquote() << message;
        qDebug("ImageMasterAsset::justWrite:  Unknown Error.");
        return false;
    };
    // A sidecar that cannot be read is not replaced: what other programs keep in it would be lost.
    QByteArray existing;
    QFile old(name);
    if (old.exists()) {
        if (!old.open(QIODevice::ReadOnly))
            return unableToWrite(old.errorString());
        existing = old.readAll();
        old.close();
    }
    const QList<DbID> ids = versions();
    const char* dmf = kXmpNsDigitalMasterFile;
    const char* dmfv = kXmpNsDigitalMasterFileVersion;
    QByteArray text;
    try {
        TXMPMeta<XQString> packet;
        registerXMP(packet);
        if (!existing.isEmpty())
            packet.ParseFromBuffer(existing.constData(), XMP_StringLen(existing.size()), 0);
        packet.SetProperty(dmf, "versionCount", QString::number(ids.size()).toUtf8().constData(), 0);
        for (int i = 1; i <= ids.size(); ++i) {
            XMP_Index count = 0;
            try {
                count = packet.CountArrayItems(dmf, "versions");
            } catch (const XMP_Error&) {
                count = 0;
            }
            if (count < i)
                packet.AppendArrayItem(dmf, "versions", 0x600, nullptr, 0x100);
            XQString item;
            TXMPUtils<XQString>::ComposeArrayItemPath(dmf, "versions", i, &item);
            const QByteArray itemPath = item.value().toUtf8();
            packet.SetStructField(dmf, itemPath.constData(), dmfv, "software", kSoftware, 0);
            packet.SetStructField(dmf, itemPath.constData(), dmfv, "softwareVersion", kSoftwareVersion, 0);
            XQString old;
            XMP_OptionBits options = 0;
            if (packet.GetStructField(dmf, itemPath.constData(), dmfv, "settings", &old, &options) &&
                !(options & 0x100))
                packet.DeleteStructField(dmf, itemPath.constData(), dmfv, "settings");

            // A version no longer in the catalogue has no settings to keep. One that is there but
            // cannot be read fails the write: the sidecar would lose or keep stale settings.
            const DbID id = ids.at(i - 1);
            AssetPtr<VersionAsset> version(AssetManager::instance()->getAsset(id, "", false));
            if (version.isNull())
                continue;
            const QString versionLabel = QString::number(id.id);
            QString why = waitFor(version.get());
            if (!why.isEmpty())
                return unableToWrite(QObject::tr("version %1 could not be read (%2)").arg(versionLabel, why));
            AssetPtr<SettingsAsset> settings = version->settingsAsset();
            why = settings.isNull() ? QStringLiteral("none") : waitFor(settings.get());
            if (!why.isEmpty())
                return unableToWrite(QObject::tr("the settings of version %1 \"%2\" could not be read (%3)")
                                         .arg(versionLabel, QString(version->row().name), why));
            packet.SetStructField(dmf, itemPath.constData(), dmfv, "versionName",
                                  QString(version->row().name).toUtf8().constData(), 0);
            QMutexLocker lock(settings->dataLock());
            XQString settingsPath;
            TXMPUtils<XQString>::ComposeStructFieldPath(dmf, itemPath.constData(), dmfv, "settings", &settingsPath);
            // A sidecar without a version's settings would replace the one that holds them.
            if (!settings->settings.exportXMP(packet, settingsPath.value() + QLatin1Char('/'),
                                              QString::fromLatin1(dmf), true)) {
                qDebug() << "ImageMasterAsset::justWrite: the settings of a version could not be written" << ids.at(i - 1);
                return false;
            }
        }
        XQString serialized;
        packet.SerializeToBuffer(&serialized, 0x50, 0);
        text = serialized.value().toUtf8();
    } catch (const XMP_Error& e) {
        qDebug().noquote() << QStringLiteral("ImageMasterAsset::justWrite:  XMP Error: %1, %2")
                                  .arg(QString::number(e.GetID()), QString::fromUtf8(e.GetErrMsg()));
        return false;
    } catch (...) {
        qDebug("ImageMasterAsset::justWrite:  Unknown Error.");
        return false;
    }

    FileWatcherServices::ignoreXmp(name);
    QString error;
    const bool written = SafeFileCommit::writeWhole(name, text, true, &error);
    FileWatcherServices::noticeXmp(name);
    if (!written)
        return unableToWrite(error);

    const BString when =
        optionValueConverter().toSQLDate(QFileInfo(name).lastModified().toUTC());
    AssetManager* assets = AssetManager::instance();
    MasterFileTableItem fileRow = assets->masterFileTable.getItem(dbId());
    if (fileRow.id.isValid()) {
        fileRow.xmpDate = when;
        // Without the date the sidecar counts as newer and is read again: nothing is lost.
        if (!assets->masterFileTable.updateItem(fileRow))
            qDebug() << "The sidecar's date could not be stored:" << dbId();
    }
    for (const DbID& id : ids) {
        AssetPtr<VersionAsset> version(assets->getAsset(id, "", false));
        if (version.isNull() || !waitReady(version.get()))
            continue;
        SettingsTableItem settingsRow;
        settingsRow.id = version->row().settingID;
        if (assets->settingsTable.getItem(settingsRow)) {
            settingsRow.modifiedDate = when;
            if (!assets->settingsTable.updateSettings(settingsRow))
                qDebug() << "The settings' date could not be stored:" << settingsRow.id; // as above
        }
    }
    return true;
}

/*
 * Writes one master's sidecar, either through the master's own writer or as a standard XMP packet
 * merged with the file already there. For the packet, run() resolves the master, its EXIF asset,
 * its version and that version's settings one after another, returning a blocked status when one
 * is not ready. The master, version and settings it has found stay in members, so a later pass
 * from the top skips those lookups. Completion is recorded in m_valid under the data lock.
 */
#include "Asset/XmpWriterAsset.h"

#include "Asset/AssetManager.h"
#include "Asset/ExifAsset.h"
#include "Metadata/ExifList.h"
#include "Asset/ImageMasterAsset.h"
#include "Options/OptionList.h"
#include "Asset/PathAsset.h"
#include "Asset/SafeFileCommit.h"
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

namespace {

// waitRedispatch hands back its list locked, and validity is tested under that lock so that a
// wake-up cannot slip in between the test and the wait. When blocked, the still locked list goes
// out with the status; when valid, it has to be unlocked here. `needed` must not be null.
bool waitValid(AutoUser& user, Asset* needed, TMReturnStatus& blocked)
{
    user.record(needed);
    TMWaitList* list = needed->waitRedispatch();
    if (!needed->valid()) {
        blocked = TMReturnStatus(TMReturnStatus::Blocked, list);
        return false;
    }
    list->lock()->unlock();
    return true;
}

Allocator* heavy() { return Asset::s_heavyAllocator ? Asset::s_heavyAllocator : Asset::s_allocator; }

} // namespace

XmpWriterAsset::XmpWriterAsset(DbID masterId, bool ownFormat)
    : IoAsset(BaseAssetPtr(), heavy()), m_masterId(masterId), m_ownFormat(ownFormat)
{
}

XmpWriterAsset::~XmpWriterAsset()
{
    m_settings.reset();
    m_version.reset();
    m_master.reset();
}

bool XmpWriterAsset::valid()
{
    QMutexLocker lock(dataLock());
    return m_valid;
}

QString XmpWriterAsset::caption() { return QStringLiteral("XmpWriter"); }

// Only the last suffix goes: /in/a.b.tif gives /in/a.b.xmp. The slash test matters for files in
// the root, whose path is already "/".
QString XmpWriterAsset::sidecarName(const QString& imagePath)
{
    const QFileInfo info(imagePath);
    QString folder = info.path();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + info.completeBaseName() + QStringLiteral(".xmp");
}

// The length tested is that of the UTF-16 text before conversion, not the byte count: "abc" gets a
// space, "abcd" does not.
QByteArray XmpWriterAsset::sidecarBytes(QString packet)
{
    if (packet.size() % 2)
        packet += QLatin1Char(' ');
    return packet.toUtf8();
}

TMReturnStatus XmpWriterAsset::run()
{
    if (const int woken = wakeError())
        return finishRun(woken);
    if (m_masterId.db == 0 || m_masterId.id == 0) {
        qDebug("XmpWriterAsset::run() - no masterID set");
        return finishRun(1);
    }
    AutoUser user;
    TMReturnStatus blocked;
    AssetManager* assets = AssetManager::instance();
    if (m_master.isNull()) {
        m_master = AssetPtr<ImageMasterAsset>(assets->getAsset(m_masterId, "", false));
        if (m_master.isNull()) {
            qDebug("XmpWriterAsset::run() - unable to get image master asset");
            return finishRun(1);
        }
    }
    if (!waitValid(user, m_master.get(), blocked))
        return blocked;

    if (m_ownFormat) {
        if (!m_master->justWrite())
            qDebug("XmpWriterAsset::run() - XMP not written");
    } else {
        AssetPtr<ExifAsset> exif = m_master->exifAsset();
        if (exif.isNull())
            return finishRun(1);
        if (!waitValid(user, exif.get(), blocked))
            return blocked;
        // Skipped once the version is known, so a pass resumed after blocking does not query the
        // container table again.
        if (m_version.isNull()) {
            ContainerChildItem child;
            child.hid = m_master->row().masterVersionHID;
            // A lookup that failed is not a removed version: the sidecar is not written, and that
            // is a failure. A master without a version hid has nothing to look up.
            if (!child.hid.isNull() && !assets->containerTable.getItemByHid(child)) {
                qDebug().noquote() << QStringLiteral("XmpWriterAsset::run() - unable to read the item with HID %1:%2")
                                          .arg(QString::number(child.hid.db), QString::number(child.hid.hid));
                return finishRun(1);
            }
            // An id with a zero half means there is no version to describe, which ends the run
            // with 0. An id that is present but yields no asset is an error below.
            if (child.childID.db == 0 || child.childID.id == 0) {
                qDebug().noquote() << QStringLiteral("XmpWriterAsset::run() - unable to get item with HID %1:%2 It might have been removed.")
                                          .arg(QString::number(child.hid.db), QString::number(child.hid.hid));
                if (Allocator* a = allocator())
                    a->touchAsset(this);
                return finishRun(0);
            }
            m_version = AssetPtr<VersionAsset>(assets->getAsset(child.childID, "", false));
            if (m_version.isNull()) {
                qDebug().noquote() << QStringLiteral("XmpWriterAsset::run() - Unable to get version %1:%2")
                                          .arg(QString::number(child.childID.db), QString::number(child.childID.id));
                return finishRun(1);
            }
        }
        user.record(m_version.get());
        {
            // Same locking as waitValid, but with a limit of one wait: the first pass that finds
            // the version invalid sets m_versionWaited and blocks, the second unlocks the list and
            // fails with 1 instead of blocking again.
            TMWaitList* list = m_version->waitRedispatch();
            if (!m_version->valid()) {
                // Waited for once; a version that has run and is still not valid is an error.
                if (!m_versionWaited) {
                    m_versionWaited = true;
                    return TMReturnStatus(TMReturnStatus::Blocked, list);
                }
                list->lock()->unlock();
                const DbID id = m_version->dbId();
                qDebug().noquote() << QStringLiteral("XmpWriterAsset::run() - Unable to validate version %1:%2")
                                          .arg(QString::number(id.db), QString::number(id.id));
                return finishRun(1);
            }
            list->lock()->unlock();
        }
        if (m_settings.isNull()) {
            m_settings = m_version->settingsAsset();
            if (m_settings.isNull()) {
                qDebug("XmpWriterAsset::run() - no settings");
                return finishRun(1);
            }
        }
        if (!waitValid(user, m_settings.get(), blocked))
            return blocked;

        QString name;
        {
            // The lock covers just the building of the name; `name` is a copy, so the file work
            // below does not hold up path changes.
            QReadLocker paths(&PathAsset::s_rwlock);
            name = sidecarName(QString(m_master->filePathName()));
        }
        try {
            TXMPMeta<XQString> packet;
            registerXMP(packet);
            QFile old(name);
            // The old packet is loaded before the encoders run, so that their values go on top of
            // it. A file that cannot be opened or is empty leaves the packet blank. One that does
            // not parse throws XMP_Error, which skips the write and leaves the file as it was.
            if (old.open(QIODevice::ReadOnly)) {
                const QByteArray existing = old.readAll();
                old.close();
                if (!existing.isEmpty())
                    packet.ParseFromBuffer(existing.constData(), XMP_StringLen(existing.size()), 0);
            }
            if (exif->exifList)
                exif->exifList->encodeStandardXMP(packet, false);
            SettingsLayer* main = m_settings->settings.layerByID(0);
            if (main && main->options)
                main->options->encodeStandardXMP(packet);
            XQString serialized;
            packet.SerializeToBuffer(&serialized, 0x50, 0);
            const QByteArray bytes = sidecarBytes(serialized.value());
            // Replaced whole through a temporary file: what other programs keep here survives a
            // failed write.
            QString error;
            if (!SafeFileCommit::writeWhole(name, bytes, true, &error))
                qDebug().noquote() << QStringLiteral("XmpWriterAsset::run() - not written:") << error;
        } catch (const XMP_Error& e) {
            qDebug().noquote()
                << QStringLiteral("XmpWriterAsset::run:  XMP Error: %1, %2")
                    .arg(QString::number(e.GetID()), QString::fromUtf8(e.GetErrMsg()));
            if (Allocator* a = allocator())
                a->touchAsset(this);
            return finishRun(0);
        } catch (...) {
            qDebug("XmpWriterAsset::run:  Unknown XMP Error.");
        }
    }
    {
        // valid() reads the flag under the same lock. No method of the class sets it back, so a
        // writer that got here stays valid.
        QMutexLocker lock(dataLock());
        m_valid = true;
    }
    if (Allocator* a = allocator())
        a->touchAsset(this);
    return finishRun(0);
}

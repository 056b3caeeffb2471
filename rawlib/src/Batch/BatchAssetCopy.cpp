// Copy records: the master's file and its side files go to the output folder under the generated
// name, each written whole to a temporary file before it takes its name; the versions in the
// copied sidecar take the new name, and the copy may be imported into a catalogue.
#include "Batch/BatchAsset.h"

#include "Asset/AssetManager.h"
#include "Utilities/BError.h"
#include "Batch/BatchItem.h"
#include "Catalogue/ContainerTable.h"
#include "DbManager/DbManager.h"
#include "Utilities/FileUtilities.h"
#include "Asset/ImageMasterAsset.h"
#include "Catalogue/ImportJobTable.h"
#include "Catalogue/ImportManager.h"
#include "Asset/OutputFormat.h"
#include "Asset/ProxyVersionAsset.h"
#include "Asset/SafeFileCommit.h"
#include "Settings/Settings.h"
#include "Utilities/XQString.h"
#include "Options/XmpNamespaces.h"
#include "XmpToolkit.h"
#include "lmv/BoundedSetting.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <sys/stat.h>

namespace {

bool endsInSeparator(const QString& path)
{
    return path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\'));
}

// Copies `source` to `target` through a temporary file beside it. With `overwrite` a complete
// copy replaces the target; without, the first free numbered name is taken. `written` receives
// the name the copy took.
bool copyWhole(const QString& source, const QString& target, bool overwrite, QString& written)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QFile out;
    QString temp;
    if (!SafeFileCommit::openTemporary(target, out, temp))
        return false;
    bool ok = true;
    QByteArray block;
    while (ok && !in.atEnd()) {
        block = in.read(1 << 20);
        if (in.error() != QFileDevice::NoError)
            ok = false;
        else if (out.write(block) != block.size())
            ok = false;
    }
    ok = ok && out.flush() && out.size() == in.size();
    out.close();
    if (!ok) {
        SafeFileCommit::discard(temp);
        return false;
    }
    written = target;
    return SafeFileCommit::commit(temp, written, overwrite);
}

// The entries of `folder` whose names equal `name` without regard to case; an exact match first.
QStringList matchingEntries(const QStringList& entries, const QString& name)
{
    QStringList found;
    for (const QString& entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            (entry == name ? found.prepend(entry) : found.append(entry));
    return found;
}

// Whether two paths name one existing file (the same device and inode): a copy onto it would
// replace the photograph by itself and the removal of the original would then delete it, and its
// side files, named after the destination, with it.
bool sameFile(const QString& a, const QString& b)
{
    struct stat first;
    struct stat second;
    if (::stat(QFile::encodeName(a).constData(), &first) != 0 || ::stat(QFile::encodeName(b).constData(), &second) != 0)
        return false;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// The destination path without the extension of its file name; the whole path when its name has
// no extension.
QString withoutExtension(const QString& path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    return dot > slash + 1 ? path.left(dot) : path;
}

} // namespace

void BatchAsset::copyMaster(CopyOutputFormat* format, AutoUser&)
{
    AssetPtr<ImageMasterAsset> master = m_version->imageMaster();
    AssetManager* assets = AssetManager::instance();
    ContainerChildItem row;
    row.hid = master->row().masterVersionHID;
    if (!assets->containerTable.getItemByHid(row) || !(row.childID == m_item->versionId))
        return;

    QString destination = format->subdir;
    if (!destination.isEmpty() && !endsInSeparator(destination))
        destination += QLatin1Char('/');
    destination += QString(format->rename);

    QMutexLocker hold(&m_lock);
    const QString folder = QFileInfo(destination).absolutePath();
    if (!checkAndCreate(folder)) {
        qDebug().noquote() << "Check and create failed for " << folder;
        return;
    }
    const QString source = master->filePathName();
    if (!QFileInfo::exists(source)) {
        qDebug("Copy batch: Original file %s doesn't exist!", qPrintable(source));
        return;
    }
    if (sameFile(source, destination)) {
        // Nothing the user asked for was done: the item fails, and the batch's summary counts it.
        qWarning().noquote() << "Copy batch: " + source + " is its own destination: nothing was copied or removed";
        hold.unlock();
        finishAndThrow(int(IBError::Unsupported));
    }
    if (format->allowoverwrite && QFileInfo::exists(destination))
        qDebug().noquote() << "Copy queue overwriting file " << destination;
    QString written;
    if (!copyWhole(source, destination, format->allowoverwrite, written)) {
        qDebug().noquote() << "Copy batch: Error copying file (" + source + ") to destination (" + destination + ")";
        return;
    }
    destination = written;
    if (format->removeoriginal) {
        QFile original(source);
        if (!original.remove())
            qDebug("Copy batch: Problem deleting %s : %s", qPrintable(source), qPrintable(original.errorString()));
    }

    // Side files, matched in any letter case and copied with the case found.
    const QFileInfo sourceInfo(source);
    const QString sourceFolder = sourceInfo.absolutePath() + QLatin1Char('/');
    const QString sourceName = sourceInfo.fileName();
    const QString sourceBase = sourceInfo.completeBaseName();
    const QString destinationBase = withoutExtension(destination);
    const QStringList entries = QDir(sourceFolder).entryList(QDir::Files | QDir::Hidden);
    struct Candidate {
        QString sourceName;
        QString destinationStem;
        int suffixLength;
    };
    const Candidate candidates[] = {
        {sourceName + QStringLiteral(".XMP"), destination, 4},
        {sourceBase + QStringLiteral(".XMP"), destinationBase, 4},
        {sourceBase + QStringLiteral(".dor"), destinationBase, 4},
        {sourceBase + QStringLiteral(".wav"), destinationBase, 4},
        {sourceBase + QStringLiteral(".thm"), destinationBase, 4},
    };
    QList<QPair<QString, QString>> pairs;
    QStringList taken;
    for (const Candidate& c : candidates) {
        for (const QString& entry : matchingEntries(entries, c.sourceName)) {
            const QString from = sourceFolder + entry;
            const QString to = c.destinationStem + entry.right(c.suffixLength);
            if (taken.contains(from) || taken.contains(to))
                continue;
            taken << from << to;
            pairs.append(qMakePair(from, to));
        }
    }
    for (const auto& pair : qAsConst(pairs)) {
        if (format->allowoverwrite && QFileInfo::exists(pair.second))
            qDebug().noquote() << "Copy queue overwriting file " << pair.second;
        QString sideWritten;
        if (!copyWhole(pair.first, pair.second, format->allowoverwrite, sideWritten)) {
            qDebug().noquote() << "Copy batch: Error copying file (" + pair.first + ") to destination (" + pair.second
                                      + ")";
            break;
        }
        if (format->removeoriginal) {
            QFile side(pair.first);
            if (!side.remove())
                qDebug("Copy batch: Problem deleting %s : %s", qPrintable(pair.first), qPrintable(side.errorString()));
        }
    }

    // False also when the copy has no sidecar: only one that is there and kept its old names is
    // a failure worth telling.
    if (QFileInfo(destination).fileName() != sourceName && !CopyBatchRenameVersionsInXMP(destination)) {
        const QString absolute = QFileInfo(destination).absoluteFilePath();
        for (const QString& sidecar : {absolute + QStringLiteral(".xmp"), absolute + QStringLiteral(".XMP")})
            if (QFileInfo(sidecar).isFile() && QFileInfo(sidecar).size() > 0) {
                qWarning().noquote() << QStringLiteral("The versions in '%1' keep the names of the original: the "
                                                       "sidecar could not be read or rewritten")
                                            .arg(sidecar);
                break;
            }
    }
    if (format->importaftercopy)
        importCopy(format, destination);
}

void BatchAsset::importCopy(CopyOutputFormat* format, const QString& copy)
{
    try {
        const QUuid uid = QUuid::createUuid();
        const QUuid library(format->importSettings.libraryUuid);
        DbManager* catalogues = DbManager::instance();
        const int index = catalogues ? int(catalogues->index(library)) : 0;
        qDebug().noquote() << "Importing " << copy << " into db " << index;
        ImportSettings settings = format->importSettings;
        const QFileInfo info(copy);
        settings.importPath = info.absolutePath();
        settings.folderFilter = QStringList{ImportSettings::literalFilterItem(info.fileName())};
        settings.presetList = format->presets;
        ImportJobTable::ImportJob job;
        job.db = library;
        job.state = 0;
        job.tmp = false;
        job.data = BString(settings.toString());
        if (AssetManager::instance()->importJobTable.createJob(job, uid).uid.isNull()) {
            qWarning().noquote() << "Copy Queue: the catalogue did not store the import of" << copy;
            return;
        }
        ImportManager::instance()->jobAdded();
    } catch (const IBError& e) {
        qDebug().noquote() << "Copy Queue: Problems importing after copying " << copy << " error " << int(e.type());
    } catch (int code) {
        qDebug().noquote() << "Copy Queue: Problems importing after copying " << copy << " error " << code;
    }
}

bool BatchAsset::CopyBatchRenameVersionsInXMP(QString path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QString sidecar = absolute + QStringLiteral(".xmp");
    if (!QFileInfo::exists(sidecar))
        sidecar = absolute + QStringLiteral(".XMP");
    if (!QFileInfo::exists(sidecar))
        return false;
    QFile in(sidecar);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = in.readAll();
    in.close();
    if (bytes.isEmpty())
        return false;

    const char* dmf = kXmpNsDigitalMasterFile;
    const char* dmfv = kXmpNsDigitalMasterFileVersion;
    const QString fileName = QFileInfo(absolute).fileName();
    const QString baseName = QFileInfo(absolute).completeBaseName();
    QByteArray text;
    try {
        TXMPMeta<XQString> packet;
        registerXMP(packet);
        packet.ParseFromBuffer(bytes.constData(), XMP_StringLen(bytes.size()), 0);
        // The versions the sidecar holds, never more: its count is a number it states, and the
        // loop would run to it on every copy.
        XQString versions;
        XMP_OptionBits versionsBits = 0;
        const int present = packet.GetProperty(dmf, "versions", &versions, &versionsBits)
                                    && (versionsBits & kXMP_PropValueIsArray)
                                ? packet.CountArrayItems(dmf, "versions")
                                : 0;
        XQString countText;
        const int count = packet.GetProperty(dmf, "versionCount", &countText, nullptr)
                              ? lmv::wholeFrom(countText.value(), QStringLiteral("dmf:versionCount"), 0, 0, present)
                              : 0;
        for (int i = 1; i <= count; ++i) {
            XQString item;
            TXMPUtils<XQString>::ComposeArrayItemPath(dmf, "versions", i, &item);
            const QByteArray itemPath = item.value().toUtf8();
            XQString software, softwareVersion;
            if (!packet.GetStructField(dmf, itemPath.constData(), dmfv, "software", &software, nullptr)
                || !packet.GetStructField(dmf, itemPath.constData(), dmfv, "softwareVersion", &softwareVersion, nullptr))
                continue;
            if (softwareVersion.value() != QLatin1String("2008.1") || software.value() != QLatin1String("dorrin"))
                continue;
            XQString settingsPath;
            TXMPUtils<XQString>::ComposeStructFieldPath(dmf, itemPath.constData(), dmfv, "settings", &settingsPath);
            Settings settings(false);
            if (!settings.importXMP(packet, settingsPath.value() + QLatin1Char('/'), QString::fromLatin1(dmf), false)) {
                qDebug().noquote() << "Could not read xmp settings " << absolute;
                continue;
            }
            const QString name = i == 1 ? fileName : baseName + QStringLiteral("_v%1").arg(i);
            packet.SetStructField(dmf, itemPath.constData(), dmfv, "versionName", name.toUtf8().constData(), 0);
        }
        XQString serialized;
        packet.SerializeToBuffer(&serialized, kXMP_OmitPacketWrapper | kXMP_UseCompactFormat, 0);
        text = serialized.value().toUtf8();
    } catch (const XMP_Error& e) {
        qDebug().noquote() << QStringLiteral("CopyBatchRenameVersions:  XMP Error: %1, %2")
                                  .arg(QString::number(e.GetID()), QString::fromUtf8(e.GetErrMsg()));
        return false;
    }

    // Written beside the sidecar and renamed over it: a failed write leaves the old one.
    QFile out;
    QString temp;
    if (!SafeFileCommit::openTemporary(sidecar, out, temp))
        return false;
    const bool ok = out.write(text) == text.size() && out.flush();
    out.close();
    if (!ok) {
        SafeFileCommit::discard(temp);
        return false;
    }
    QString target = sidecar;
    return SafeFileCommit::commit(temp, target, true);
}

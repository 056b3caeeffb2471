/*
 * Picks the XMP defaults file that suits a camera and moves a Settings object to and from such
 * files. For lists of catalogue versions, two queries per database find the camera, and a pair of
 * function pointers decides whether the ordinary or the reset chain of file names applies. Those
 * chains test the disk as they go, so an answer holds only for the files present at that moment.
 * Loading and saving take a bare file name and put the defaults folder in front of it. Failures
 * are logged here and reach the caller as an empty name, false or a nonzero code.
 */
#include "Catalogue/CameraDefaults.h"

#include "CameraReader/CameraReader.h"
#include "Asset/CameraReaderAsset.h"
#include "DbManager/Database.h"
#include "Globals/Globals.h"
#include "Asset/SafeFileCommit.h"
#include "Settings/Settings.h"
#include "Options/XmpNamespaces.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QStringList>

#include <map>

namespace {

const char* const kMakePath = "Root of All Meta;EXIF;Camera Make";

// File names are appended to this directly, so the stored folder has to end with a separator.
// Without globals it is empty and a name resolves against the working directory.
QString defaultsFolder() { return globals ? QString(globals->defaultsFolder) : QString(); }

// Trimming comes first so that padding around a metadata value does not turn into underscores: "
// EOS-1D  X " becomes "EOS-1D X" and then "EOS_1D_X".
QString tokenPart(const QString& text)
{
    static const QRegularExpression nonWord(QStringLiteral("\\W+"));
    QString s = text.simplified();
    return s.replace(nonWord, QStringLiteral("_"));
}

// Everything but these two names counts as raw, an empty camera column included.
bool isRenderedCamera(const QString& camera)
{
    return camera.compare(QLatin1String("GenericJpeg"), Qt::CaseInsensitive) == 0 ||
           camera.compare(QLatin1String("GenericTiff"), Qt::CaseInsensitive) == 0;
}

// The first candidate that exists, else the last one.
BString firstExisting(const QStringList& candidates)
{
    // The loop stops before the last candidate, which is returned untested. A returned name
    // therefore does not prove that the file exists, and the list must not be empty.
    for (int i = 0; i + 1 < candidates.size(); ++i)
        if (defaultsExists(BString(candidates.at(i))))
            return BString(candidates.at(i));
    return BString(candidates.last());
}

BString ordinaryRendered() { return BString("DefaultRendered.xmp"); }

// The token follows "DefaultRaw" without a separator: make "Canon" and model "EOS R5" give
// "DefaultRawCanon_EOS_R5.xmp".
BString ordinaryRaw(const QString& token)
{
    const BString own(QStringLiteral("DefaultRaw") + token + QStringLiteral(".xmp"));
    return defaultsExists(own) ? own : BString("DefaultRaw.xmp");
}

BString resetRendered()
{
    return firstExisting({QStringLiteral("ResetAllSettingsRendered.xmp"), QStringLiteral("ResetAllSettings.xmp"),
                          QStringLiteral("DefaultRendered.xmp")});
}

// Runs from the most specific file to the most general. The camera's own "DefaultRaw" file is not
// among the candidates, unlike in ordinaryRaw.
BString resetRaw(const QString& token)
{
    return firstExisting({QStringLiteral("ResetAllSettingsRaw") + token + QStringLiteral(".xmp"),
                          QStringLiteral("ResetAllSettingsRaw.xmp"), QStringLiteral("ResetAllSettings.xmp"),
                          QStringLiteral("DefaultRaw.xmp")});
}

void logFailure(const QSqlQuery& query)
{
    qDebug().noquote() << query.lastQuery() << query.lastError().text();
}

// A bound placeholder stands for one value, not a list, so the ids are written into the SQL text;
// being integers, they need no quoting.
QString idList(const QList<quint64>& ids)
{
    QStringList parts;
    for (quint64 id : ids)
        parts.append(QString::number(id));
    return parts.join(QLatin1Char(','));
}

// Names every version by its master's camera; raw ones by the make and model of the metadata
// index. The two rows of a version are taken by its own id, so a version lacking one gets no
// name rather than another camera's.
bool namesFor(const QList<DbID>& versions, QMap<DbID, BString>& names, BString (*rendered)(),
              BString (*raw)(const QString&))
{
    if (versions.isEmpty())
        return false;
    // A query runs against one database, and ids are grouped by it: versions (1,5), (2,5), (1,9)
    // become 1: [5, 9] and 2: [5].
    std::map<unsigned long long, QList<quint64>> groups;
    for (const DbID& v : versions)
        groups[v.db].append(v.id);

    for (const auto& group : groups) {
        const unsigned long long db = group.first;
        QList<quint64> rawIds;
        {
            BSqlQuery query(db, false);
            const QString sql = QStringLiteral("select Version.id, Master.camera from Version join Master on "
                                               "Version.masterID = Master.id where Version.id in (%1) order by "
                                               "Version.id")
                                    .arg(idList(group.second));
            if (!query.exec(sql)) {
                logFailure(query);
                // Names found for earlier databases stay in the map, so after false it may be
                // partly filled.
                return false;
            }
            while (query.next()) {
                const quint64 id = query.value(0).toULongLong();
                if (isRenderedCamera(query.value(1).toString()))
                    names.insert(DbID(db, id), rendered());
                else
                    rawIds.append(id);
            }
        }
        if (rawIds.isEmpty())
            continue;

        BSqlQuery query(db, false);
        const QString prefix = QLatin1String(kMakePath);
        // The prefix comparison takes the make's row and any row whose path continues it. The
        // order by MetaData.id matters: the first value of a version is used as the make and the
        // second as the model.
        query.prepare(QStringLiteral("select Browse.childid, Browse.value from Browse join MetaData on Browse.id = "
                                     "MetaData.id where Browse.childid in (%1) and substr(MetaData.path, 1, ?) = ? "
                                     "order by Browse.childid, MetaData.id")
                          .arg(idList(rawIds)));
        query.addBindValue(prefix.size());
        query.addBindValue(prefix);
        if (!query.exec()) {
            logFailure(query);
            return false;
        }
        QMap<quint64, QStringList> values;
        while (query.next())
            values[query.value(0).toULongLong()].append(query.value(1).toString());
        for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
            // A version with a single value is skipped while the result stays true, so callers
            // have to expect versions without an entry in the map.
            if (it.value().size() < 2) {
                qDebug().noquote() << "Not enough records returned for make/model in defaultsNames"
                                   << query.lastQuery();
                continue;
            }
            names.insert(DbID(db, it.key()), raw(cameraToken(it.value().at(0), it.value().at(1))));
        }
    }
    return true;
}

} // namespace

QString cameraToken(const QString& make, const QString& model)
{
    return tokenPart(make) + QLatin1Char('_') + tokenPart(model);
}

// Waits until the reader has finished before asking it for the camera, so the call can block. An
// empty name means that no camera reader was available.
BString defaultsName(const AssetPtr<CameraReaderAsset>& reader, bool cameraSpecific)
{
    CameraReader* camera = nullptr;
    if (!reader.isNull()) {
        AutoUser user;
        user.record(reader.get());
        reader->waitBlock(user);
        camera = reader->cameraReader();
    }
    if (!camera) {
        qDebug("defaultsName() Couldn't get camera reader");
        return BString();
    }
    if (!camera->isRAW())
        return ordinaryRendered();
    if (!cameraSpecific)
        return BString("DefaultRaw.xmp");
    // No fallback here: the name is returned whether or not the file exists. For ordinaryRaw to
    // find a file saved under it, makeAndModel() has to yield the same text as cameraToken().
    return BString(QStringLiteral("DefaultRaw") + camera->makeAndModel() + QStringLiteral(".xmp"));
}

bool defaultsExists(const BString& name)
{
    return QFileInfo::exists(defaultsFolder() + QString(name));
}

bool defaultsNames(const QList<DbID>& versions, QMap<DbID, BString>& names)
{
    return namesFor(versions, names, &ordinaryRendered, &ordinaryRaw);
}

bool ResetAllSettingsNames(const QList<DbID>& versions, QMap<DbID, BString>& names)
{
    return namesFor(versions, names, &resetRendered, &resetRaw);
}

// Besides 0, the result is 1 when the import of the settings was refused, -1 when the file could
// not be read, or the id of the XMP error. A file without a "settings" property still counts as
// success and only gets the merge with the defaults.
int loadDefaults(Settings* settings, const BString& name)
{
    if (!settings) {
        qDebug("No settings passed into loadDefaults");
        return -1;
    }
    const QString path = defaultsFolder() + QString(name);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug().noquote() << "File does not exist or could not be opened: " << path;
        return -1;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    // readAll() returns empty bytes for a read error as well as for an empty file, so both end
    // here, before the settings are touched.
    if (bytes.isEmpty()) {
        qDebug().noquote() << "Error reading default: " << path;
        return -1;
    }
    try {
        TXMPMeta<XQString> meta;
        registerXMP(meta);
        meta.ParseFromBuffer(bytes.constData(), XMP_StringLen(bytes.size()), 0);
        int result = 0;
        XQString prefix;
        if (TXMPMeta<XQString>::GetNamespacePrefix(kXmpNsDorrinToplevel, &prefix) &&
            meta.DoesPropertyExist(kXmpNsDorrinToplevel, "settings")) {
            // The toolkit's prefix already ends with a colon, so a prefix "abc:" gives the path
            // "abc:settings/".
            if (!settings->importXMP(meta, prefix.value() + QStringLiteral("settings/"),
                                     QString::fromLatin1(kXmpNsDorrinToplevel), false))
                result = 1;
        }
        settings->mergeWithDefaults();
        return result;
    } catch (const XMP_Error& e) {
        qDebug().noquote() << "XMP Error: " << e.GetID() << ", " << e.GetErrMsg() << path;
        // An XMP error may carry the id 0, which callers would take for success, hence the -1.
        return e.GetID() != 0 ? e.GetID() : -1;
    } catch (...) {
        qDebug().noquote() << "Unknown XMP Error." << path;
        return -1;
    }
}

int saveDefaults(Settings* settings, const BString& name)
{
    if (!settings) {
        qDebug("NULL settings passed into saveDefaults");
        return -1;
    }
    XQString text;
    if (!settings->writeToString(text)) {
        qDebug("saveDefaults couldn't write the settings to a string");
        return -1;
    }
    QString target = defaultsFolder() + QString(name);
    QFile file;
    QString temp;
    if (!SafeFileCommit::openTemporary(target, file, temp)) {
        qDebug().noquote() << "Could not open file: " << target << " for writing";
        return -1;
    }
    const QByteArray bytes = text.value().toUtf8();
    // Writes are buffered, so the byte count alone does not show that the data reached the file; a
    // full disk may surface only at the flush. The size is compared as a last check.
    const bool written = file.write(bytes) == bytes.size() && file.flush() && file.size() == bytes.size();
    file.close();
    // The order of the test keeps an incomplete temporary file from being committed, so the
    // previous defaults survive a failed write. The file is closed beforehand because Windows may
    // refuse to move one that is still open.
    if (!written || !SafeFileCommit::commit(temp, target, true)) {
        if (!written)
            SafeFileCommit::discard(temp);
        qDebug().noquote() << "Error saving defaults: " << target;
        return -1;
    }
    return 0;
}

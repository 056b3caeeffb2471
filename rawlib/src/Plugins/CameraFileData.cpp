/*
 * Loads a camera manifest from XML, checks it, and carries out the work that depends on its
 * values. Loading fills a scratch object and assigns it over this one only when the import
 * succeeds and the data version is acceptable. Validation is a separate step that gathers messages
 * in a list the caller passes in, so a loaded manifest is not yet a valid one. Cloning and loading
 * both rest on the assignment operator.
 */
#include "Plugins/CameraFileData.h"

#include "Globals/Globals.h"
#include "Options/XMLPropertyScribe.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include <quazip5/quazip.h>
#include <quazip5/quazipfile.h>
#include <zlib.h>

namespace {
// A message is listed once; the check's verdict does not depend on whether it was there already.
void addOnce(QStringList& errors, const QString& message)
{
    if (!errors.contains(message))
        errors.append(message);
}
} // namespace

// Text beyond the int range fails as well as signs and letters: "0" and "4095" pass, "-1", "0x10"
// and "2147483648" don't.
bool CameraFileData::validateNonNegativeInt(const QString& text)
{
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    return ok && v >= 0;
}

// QString's conversion uses the C locale, so the decimal sign is a point. That leaves the comma
// free to separate the halves of a pair.
bool CameraFileData::validateDouble(const QString& text)
{
    bool ok = false;
    text.toDouble(&ok);
    return ok;
}

bool CameraFileData::validateICC(const QString& text)
{
    return text.endsWith(QLatin1String(".icc"), Qt::CaseSensitive);
}

CameraFileData::CameraFileData() = default;

// Both clone() and loadPrivate() copy through here, so a new member must be added by hand or it is
// lost in each. The QObject base is left out because it can't be assigned.
CameraFileData& CameraFileData::operator=(const CameraFileData& o)
{
    if (this == &o)
        return *this;
    filePath = o.filePath;
    bundlePath = o.bundlePath;
    CameraDescriptor::operator=(o);
    CameraGroupDescriptor::operator=(o);
    m_absoluteBundlePath = o.m_absoluteBundlePath;
    m_pluginFactory = o.m_pluginFactory;
    info = o.info;
    m_abiVersion = o.m_abiVersion;
    m_binaryUid = o.m_binaryUid;
    return *this;
}

int CameraFileData::currentKestravonAbiVersion()
{
    return 1;
}

const QStringList& CameraFileData::alreadyBuiltInBinaryUids()
{
    static const QStringList uids{QStringLiteral(" ")};
    return uids;
}

// ---- manifest ----

bool CameraFileData::loadPrivate(QIODevice* device)
{
    if (!device)
        return false;
    // A failed import or a refused version leaves this object as it was, because only the scratch
    // object has been touched.
    CameraFileData fresh;
    CXMLPropertyScribe scribe;
    if (!scribe.loadDocument(device))
        return false;
    // Must be set before importXML runs. The names have to match the Q_PROPERTY names in the
    // header.
    scribe.optionalProperties = QStringList{QStringLiteral("abiVersion"), QStringLiteral("binaryUid"),
                                            QStringLiteral("cropLeft"),   QStringLiteral("cropTop"),
                                            QStringLiteral("cropRight"),  QStringLiteral("cropBottom")};
    if (!scribe.importXML(&fresh))
        return false;
    // Equal and older versions are accepted; only a manifest newer than kDataVersion is turned
    // down.
    if (fresh.info.dataVersion > kDataVersion) {
        qDebug() << "Data version is newer than I expected: " << fresh.info.dataVersion << ", Expected: " << kDataVersion;
        return false;
    }
    *this = fresh;
    return true;
}

// ---- validation ----

bool CameraFileData::isPairListValid(const QString& text, bool (*check)(const QString&)) const
{
    // Blanks separate pairs and repeated blanks are skipped, so no name inside a list can contain
    // one: "100,My Cam.icc" falls apart into "100,My" and "Cam.icc" and fails. A list with no
    // pairs is invalid.
    const QStringList pieces = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return false;
    for (const QString& piece : pieces) {
        // Empty halves are kept here, so "100," still has two parts and is refused by the check on
        // the second, while "1,2,3" is refused for having three.
        const QStringList parts = piece.split(QLatin1Char(','));
        if (parts.size() != 2 || !validateNonNegativeInt(parts.at(0)) || !check(parts.at(1)))
            return false;
    }
    return true;
}

bool CameraFileData::isCropValid() const
{
    // Signs may not be mixed: (8, 4, 0, 0) and (0, 0, -8, -4) pass, (8, 0, -8, 0) fails. Zero fits
    // either side, so four zeros pass.
    const int m[] = {cropLeft(), cropTop(), cropRight(), cropBottom()};
    bool allNonPositive = true, allNonNegative = true;
    for (int v : m) {
        allNonPositive = allNonPositive && v <= 0;
        allNonNegative = allNonNegative && v >= 0;
    }
    return allNonPositive || allNonNegative;
}

bool CameraFileData::validateDescriptor(QStringList& errors) const
{
    bool valid = true;
    // Records the message and carries on, so one pass reports every faulty attribute rather than
    // the first. The verdict turns false even if the message was already listed.
    auto fail = [&](const QString& message) {
        addOnce(errors, message);
        valid = false;
    };
    const QString format = QStringLiteral("Invalid '%1' attribute format.");
    const QString negative = QStringLiteral("'%1' attribute value must be non-negative.");
    const QString binary = QStringLiteral("'%1' attribute value must be equal to 0 or 1.");
    if (modelName().isEmpty())
        fail(QStringLiteral("Model name is empty."));
    if (!isPairListValid(black(), validateNonNegativeInt))
        fail(format.arg(QStringLiteral("black")));
    if (!isPairListValid(white(), validateNonNegativeInt))
        fail(format.arg(QStringLiteral("white")));
    if (!isPairListValid(threshold(), validateNonNegativeInt))
        fail(format.arg(QStringLiteral("threshold")));
    // The only list whose second half may be negative or fractional, as in "100,-0.5".
    if (!isPairListValid(exposureBiasValues(), validateDouble))
        fail(format.arg(QStringLiteral("exposureBiasValues")));
    if (!isPairListValid(cameraProfiles(), validateICC))
        fail(format.arg(QStringLiteral("cameraProfiles")));
    if (!isCropValid())
        fail(QStringLiteral("Invalid crop values: all 4 attributes must be non-negative or non-positive."));
    if (baseISO() < 0)
        fail(negative.arg(QStringLiteral("baseISO")));
    if (maxSaturation() < 0)
        fail(negative.arg(QStringLiteral("maxSaturation")));
    if (whiteR() < 0)
        fail(negative.arg(QStringLiteral("whiteR")));
    if (whiteG() < 0)
        fail(negative.arg(QStringLiteral("whiteG")));
    if (whiteB() < 0)
        fail(negative.arg(QStringLiteral("whiteB")));
    if (grx() != 0 && grx() != 1)
        fail(binary.arg(QStringLiteral("grx")));
    if (gry() != 0 && gry() != 1)
        fail(binary.arg(QStringLiteral("gry")));
    return valid;
}

bool CameraFileData::validatePluginInfo(QStringList& errors) const
{
    QDir dir;
    // hasDir fills in dir, so it has to be called before the checker is built.
    const bool relative = hasDir(dir);
    return info.checkLibFiles(FileChecker(errors, dir, relative));
}

bool CameraFileData::validateBinaryPart(QStringList& errors) const
{
    // A module without a binary part passes with an empty uid.
    if (hasBinary() && m_binaryUid.isEmpty()) {
        addOnce(errors, QStringLiteral("'binaryUid' attribute value must be nonempty in a binary camera module. This "
                                       "value must be unique for each unique binary part consisting of 3 lib files. "
                                       "Use for example a SHA-1 hash of the Linux lib file as binaryUid."));
        return false;
    }
    return true;
}

bool CameraFileData::isValid(QStringList& errors) const
{
    // Each result is stored before they are combined; joining the calls with && would skip the
    // later checks and their messages after a first failure.
    const bool descriptor = validateDescriptor(errors);
    const bool libraries = validatePluginInfo(errors);
    const bool binary = validateBinaryPart(errors);
    return descriptor && libraries && binary;
}

QString CameraFileData::currentPlatformSupportError() const
{
    // An empty string means the module is supported.
    if (!hasBinary() || !info.linuxLibFile.isEmpty())
        return QString();
    return QStringLiteral("The binary camera module is not supported on this platform because the corresponding lib "
                          "file path is empty.");
}

QString CameraFileData::dialogInfoString() const
{
    QString text;
    if (!modelName().isEmpty())
        text += QCoreApplication::translate("QObject", "Name:\t%1\n").arg(modelName());
    return info.dialogInfoString(text);
}

// ---- reading ----

CameraDescriptor* CameraFileData::clone() const
{
    // Built empty and then assigned, because the copy constructor is deleted. The caller gets an
    // object without a QObject parent and has to delete it.
    auto* copy = new CameraFileData;
    *copy = *this;
    return copy;
}

bool CameraFileData::getCameraProfileNew(int iso, QString& profile) const
{
    QString name;
    // On failure the caller's profile stays unchanged, since the base writes to a local name.
    if (!CameraDescriptor::getCameraProfileNew(iso, name))
        return false;
    profile = name;
    // With bundle path "/b" and name "a.icc" this looks for "/b/icc/a.icc". If no such file
    // exists, the bare name is returned and the result is still true.
    const QString path = m_absoluteBundlePath + QLatin1String("/icc/") + name;
    if (QFileInfo::exists(path))
        profile = path;
    return true;
}

CameraReaderPlugin* CameraFileData::createPlugin(ICameraReaderEngine* engine, QString const& maker, QString const& text)
{
    return m_pluginFactory ? m_pluginFactory->createPlugin(engine, maker, text) : nullptr;
}

void CameraFileData::setPluginFactory(std::unique_ptr<ICameraReaderPluginFactory>&& factory)
{
    // Replaces the factory of this object only; copies made earlier go on sharing the previous
    // one.
    m_pluginFactory = std::shared_ptr<ICameraReaderPluginFactory>(std::move(factory));
}

// ---- bundle files ----

bool CameraFileData::deleteBundle() const
{
    QDir dir;
    // A default QDir stands for the working directory, so the recursive removal below must not be
    // reached without a folder from hasDir.
    if (!hasDir(dir))
        return false;
    deletePluginFile(dir, info.linuxLibFile);
    // Failure is thrown as a translated QString, so callers need a handler for that type; false
    // means only that there was no folder.
    if (!QDir(dir.absolutePath()).removeRecursively())
        throw QCoreApplication::translate("CameraFileData", "Unable to delete %1").arg(bundlePath);
    return true;
}

bool CameraFileData::createBundle(QDir& folder, const QString& zipFileName)
{
    // QDir caches its listing, and files written since it was last read would otherwise be missed.
    folder.refresh();
    QuaZip archive(zipFileName);
    bool created = archive.open(QuaZip::mdCreate);
    if (!created)
        qDebug().noquote() << QLatin1String("CameraFileData::createBundle cannot create zip file with name: ") + zipFileName;
    const QFileInfoList entries = folder.entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System |
                                                           QDir::NoDotAndDotDot,
                                                       QDir::DirsFirst | QDir::Name);
    for (const QFileInfo& entry : entries) {
        // Directories are listed but passed over, so the archive is flat.
        if (!entry.isFile())
            continue;
        QFile input(entry.absoluteFilePath());
        // An archive that failed to open is caught here at the first file, or by the final return
        // when the folder has none.
        if (!archive.isOpen() || !input.open(QIODevice::ReadOnly)) {
            qDebug().noquote() << QLatin1String("CameraFileData::createBundle cannot open input file for reading with name: ") +
                                      entry.filePath();
            return false;
        }
        QuaZipFile output(&archive);
        if (!output.open(QIODevice::WriteOnly, QuaZipNewInfo(entry.fileName(), entry.absoluteFilePath()), nullptr, 0,
                         Z_DEFLATED, Z_DEFAULT_COMPRESSION)) {
            qDebug().noquote() << QLatin1String("CameraFileData::createBundle cannot open zip file for writting with name: ") +
                                      entry.fileName();
            return false;
        }
        // The whole file is held in memory, and a short write counts as failure.
        const QByteArray bytes = input.readAll();
        if (output.write(bytes) != bytes.size() || output.getZipError() != UNZ_OK) {
            qDebug().noquote() << QLatin1String("CameraFileData::createBundle cannot write file to zip file: ") +
                                      entry.absoluteFilePath();
            return false;
        }
        // QuaZip allows one open entry per archive, so this one is closed before the next begins.
        output.close();
    }
    archive.close();
    // The error is read after close() because closing writes the zip's central directory and can
    // itself fail.
    return created && archive.getZipError() == UNZ_OK;
}

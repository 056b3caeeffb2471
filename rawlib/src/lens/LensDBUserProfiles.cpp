// User lens profiles: writing a camera and lens as a profile file, saving the coefficients the
// user set, and resetting a lens to its factory record. A profile is replaced only by a
// complete new file (written beside it, then renamed), so a failed save keeps the old one.

#include "lens/LensDB.h"

#include "Utilities/FileManipulations.h"
#include "lens/LensDbPrivate.h"
#include "lens/LensDbUtils.h"
#include "lens/LensProfile.h"
#include "lens/LensXml.h"
#include "Utilities/SaveFileCommit.h"
#include "Utilities/TextConversions.h"

#include <QDir>
#include <QDomDocument>
#include <QFileInfo>
#include <QLocale>
#include <QObject>
#include <QSaveFile>
#include <QTextStream>
#include <QtDebug>

#include <cmath>

// Writes lens records to XML and reads factory records back. Saving and resetting begin alike: the
// menu maker is translated to the EXIF maker, and copies of the camera and lens are fetched and
// changed. Saving writes the file before it updates the database, so a failed write leaves the
// stored lens as it was; resetting updates the database first. Both end up in saveUserXmlProfile,
// which needs the EXIF IDs from the database as well as the lens node.
#define LENS_DB_LOCK std::lock_guard<std::recursive_mutex> lensDbLock(d->mutex)

namespace LensSerializationUtils {
namespace {
// Six significant digits with a decimal point whatever the user's locale: 0.0123456789 becomes
// 0.0123457.
QString number(double value)
{
    return QString::number(value, 'g', 6);
}

QString boolean(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

void textElement(QDomElement& parent, const QString& tag, const QString& text)
{
    Utilities::Xml::createTextElem(parent, tag, text);
}
}

// The camera is written under its EXIF maker, not its menu maker. Each mount gets an element of
// its own, so a camera without mounts writes none.
QDomElement serializeCameraInfo(QDomElement& parent, const CameraNode& camera)
{
    using Tag = XmlName::Tag;
    QDomElement element = Utilities::Xml::createElem(parent, Tag::Camera::root());
    element.setAttribute(XmlName::Attr::skip(), boolean(camera.skip));
    textElement(element, Tag::Camera::maker(), QString::fromStdString(camera.exifMaker));
    textElement(element, Tag::model(), QString::fromStdString(camera.model));
    textElement(element, Tag::cropMultiplier(), number(camera.cropMultiplier));
    for (const std::string& mount : camera.mounts)
        textElement(element, Tag::mount(), QString::fromStdString(mount));
    return element;
}

// exifIdsOf is called with the lens name and yields pairs of ID and provider. It is passed in
// because the IDs are collected by LensDB and are not taken from the node.
template <typename F>
QDomElement serializeLensInfo(QDomElement& parent, const LensNode& lens, F exifIdsOf)
{
    using Tag = XmlName::Tag;
    using Attr = XmlName::Attr::Lens;
    QDomElement element = Utilities::Xml::createElem(parent, Tag::Lens::lens());
    element.setAttribute(XmlName::Attr::skip(), boolean(lens.skip));
    element.setAttribute(Attr::raw(), boolean(true));
    textElement(element, Tag::model(), QString::fromStdString(lens.name));
    for (const std::string& mount : lens.mounts)
        textElement(element, Tag::mount(), QString::fromStdString(mount));
    for (const auto& pair : exifIdsOf(lens.name)) {
        QDomElement exif = Utilities::Xml::createElem(element, Tag::Lens::exif());
        exif.setAttribute(Attr::provider(), pair.second);
        // The ID is the first half of the pair and the provider the second; ensureLensPresentInDb
        // reads them in the same order.
        exif.setAttribute(Attr::id(), pair.first);
    }
    QDomElement focal = Utilities::Xml::createElem(element, Tag::Lens::focalLength());
    focal.setAttribute(Attr::min(), number(lens.focalMin));
    focal.setAttribute(Attr::max(), number(lens.focalMax));
    textElement(element, Tag::Lens::aperture(), number(lens.aperture));
    textElement(element, Tag::cropMultiplier(), number(lens.cropMultiplier));
    QDomElement converter = Utilities::Xml::createElem(element, Tag::Lens::converter());
    converter.setAttribute(Attr::detected(), boolean(lens.converterDetected));
    converter.setAttribute(Attr::factor(), number(lens.converterFactor));
    // The three kinds of correction share this parent element, but each entry carries its own
    // focal length, so the lists need not have the same length. An empty list adds nothing.
    QDomElement coefficients = Utilities::Xml::createElem(element, Tag::Lens::correctionCoefficients());
    for (const Coefficients& c : lens.distortion) {
        QDomElement e = Utilities::Xml::createElem(coefficients, Tag::Lens::radialDistortion());
        e.setAttribute(Attr::focal(), number(c.focal));
        e.setAttribute(Attr::a(), number(c.a));
        e.setAttribute(Attr::b(), number(c.b));
        e.setAttribute(Attr::c(), number(c.c));
    }
    for (const VignettingEntry& v : lens.vignetting) {
        QDomElement e = Utilities::Xml::createElem(coefficients, Tag::Lens::vignetting());
        e.setAttribute(Attr::focal(), number(v.focal));
        e.setAttribute(Attr::radius(), QString::number(v.radius));
        e.setAttribute(Attr::strength(), number(v.strength));
    }
    for (const ChromaticAberrationEntry& ca : lens.chromaticAberration) {
        QDomElement e = Utilities::Xml::createElem(coefficients, Tag::Lens::chromaticAberration());
        e.setAttribute(Attr::focal(), number(ca.focal));
        e.setAttribute(Attr::by(), number(ca.by));
        e.setAttribute(Attr::rc(), number(ca.rc));
    }
    return element;
}
}

namespace {
// Replaces the entry at the same focal length (within 1e-9; NaN equals nothing) or appends.
template <typename Entry>
void replaceOrAppend(std::vector<Entry>& list, const Entry& entry)
{
    for (Entry& e : list)
        if (std::fabs(e.focal - entry.focal) <= 1e-9) {
            e = entry;
            return;
        }
    list.push_back(entry);
}

QString missingMessage(const LensCorrectionInfo& info, bool cameraFound)
{
    const QString format =
        cameraFound
            ? QStringLiteral("Saving lens profile for camera %1 %2 lens %3 failed: no such lens in the database!")
            : QStringLiteral("Saving lens profile for camera %1 %2 lens %3 failed: no such camera in the database!");
    // The form of arg with several strings fills all places in one pass, so a "%1" inside a maker
    // or lens name is not replaced again.
    return format.arg(info.maker, info.model, info.lens);
}
}

// Either node may be null, and only the given ones are written. With neither, it returns false and
// leaves error alone; a failed write does set error.
bool LensDB::saveUserXmlProfile(const QString& path, const CameraNode* camera, const LensNode* lens,
                                QString& error) const
{
    if (!camera && !lens)
        return false;
    QDomDocument document = Utilities::Xml::getDomDocument();
    QDomElement root = Utilities::Xml::createElem(document, XmlName::Tag::Lens::root());
    if (camera)
        LensSerializationUtils::serializeCameraInfo(root, *camera);
    if (lens)
        LensSerializationUtils::serializeLensInfo(root, *lens,
                                                  [this](const std::string& name) { return collectLensExifIDs(name); });

    QString target = path;
    // The ending is matched with its case, so "lens.XML" becomes "lens.XML.xml".
    if (!target.endsWith(QLatin1String(".xml")))
        target += QLatin1String(".xml");

    // The user folder may not exist before the first profile is saved.
    // A folder that cannot be made fails the write into it, which says so.
    (void)QDir().mkpath(QFileInfo(target).absolutePath());
    // The target itself is not touched until the commit; until then the data goes to a temporary
    // file.
    QSaveFile file(target);
    bool written = file.open(QIODevice::WriteOnly);
    if (written) {
        QTextStream stream(&file);
        // Fixes the encoding and number format, so that the file does not depend on the system it
        // was written on.
        stream.setCodec("UTF-8");
        stream.setLocale(QLocale::c());
        document.save(stream, 1);
        // The stream buffers its text. It has to be flushed before its status is read, or a late
        // write error would go unnoticed and the commit would miss the end of the document.
        stream.flush();
        // The commit is attempted only if the whole document reached the file.
        written = stream.status() == QTextStream::Ok && commitSaveFile(file);
    }
    if (!written) {
        qWarning() << "Saving lens profile failed:" << file.errorString();
        // Drops the temporary file, so an existing profile at the target stays.
        file.cancelWriting();
        error = FileManipulations::composeMessageFromFilePath(
            QObject::tr("Failed to store file %1 in %2. Probably insufficient filesystem permissions or not enough "
                        "disk space."),
            target);
        return false;
    }
    qDebug() << "Lens Correction - data from" << target << "successfully added to database!";
    return true;
}

// Stores the user's coefficients for one lens and returns the profile's path. The maker in info is
// the menu maker. If it has no EXIF maker, the lookup finds neither node and the message names the
// camera as missing.
bool LensDB::saveAndGetUserXmlProfilePath(const LensCorrectionInfo& info, QString& path, QString& error)
{
    LENS_DB_LOCK;
    error.clear();
    const QString exifMaker = getExifMaker(info.maker, info.model);
    std::unique_ptr<CameraNode> camera;
    std::unique_ptr<LensNode> lens;
    // The return value is not needed, since the pointers show which of the two is missing.
    getCameraAndLensNodes(exifMaker, info.model, info.lens, camera, lens);
    if (!camera || !lens) {
        error = missingMessage(info, camera != nullptr);
        return false;
    }
    // Changes a private copy of the lens. Values at a focal length already present are replaced.
    // With entries at 24 and 70, new values for 35 go to the end, which is why the lists are
    // sorted afterwards.
    replaceOrAppend(lens->distortion, info.coefficients);
    replaceOrAppend(lens->chromaticAberration, info.chromaticAberration);
    replaceOrAppend(lens->vignetting, info.vignetting);
    LensProfile::DbUtils::sortCoefficients(*lens);

    // The crop factor is part of the path's input, along with the profile name, because the same
    // lens can have records for different crop factors.
    path = LensProfile::generateLensProfileStorePath(LensProfile::DbUtils::profileName(*lens),
                                                     lens->cropMultiplier);
    if (!saveUserXmlProfile(path, camera.get(), lens.get(), error))
        return false;
    // Reached only once the file is in place. Until here the database still holds the old
    // coefficients.
    if (!insertOrUpdateLens(*lens)) {
        error = QStringLiteral("Updating database failed for ") + info.lens +
                QStringLiteral(". Make sure this lens isn't marked to skip and has mount.");
        return false;
    }
    return true;
}

// Returns the first record in the file that fits the lens by name and crop factor. Null with an
// empty error means that no record fits; null with an error means that the file could not be
// opened or that a value in it could not be converted.
std::unique_ptr<LensNode> LensDB::getPreInstalledLensNode(const QString& filePath, const LensNode& lens,
                                                          QString& error) const
{
    const QDomDocument document = openXmlDocument(filePath, error);
    if (!error.isEmpty())
        return nullptr;
    const QString name = QString::fromStdString(lens.name);
    const QDomElement root = document.documentElement();
    try {
        for (QDomElement e = root.firstChildElement(XmlName::Tag::Lens::lens()); !e.isNull();
             e = e.nextSiblingElement(XmlName::Tag::Lens::lens())) {
            const QDomElement model = e.firstChildElement(XmlName::Tag::model());
            if (model.isNull())
                continue;
            const QString text = model.text();
            // A record may carry an older name, so the name is also compared after updateLensName
            // has brought it up to date.
            if (text != name && LensProfile::DbUtils::updateLensName(text) != name)
                continue;
            std::unique_ptr<LensNode> candidate = LensDeserializationUtils::deserializeLensNode(e);
            // The standard name does not tell one lens from another, so a record with it must also
            // share a mount with the lens.
            if (name == LensProfile::standardTagName()) {
                const bool shared = std::any_of(lens.mounts.begin(), lens.mounts.end(), [&](const std::string& m) {
                    return std::find(candidate->mounts.begin(), candidate->mounts.end(), m) != candidate->mounts.end();
                });
                if (!shared)
                    continue;
            }
            // A factory record made for another crop factor must not be used. For a lens at 1.5, a
            // record at 1.53 is accepted and one at 1.6 is skipped, and the search goes on.
            if (std::fabs(candidate->cropMultiplier - lens.cropMultiplier) <= 0.05)
                return candidate;
            qDebug() << "Skip default lens profile for" << name << "with crop:" << candidate->cropMultiplier
                     << "expected crop:" << lens.cropMultiplier;
        }
    } catch (const ConvertQString::Error& e) {
        // One bad value ends the search of this file, even if later records might fit.
        error = QString::fromUtf8(e.what());
    }
    return nullptr;
}

// Puts the factory record back in the database and writes it as the user's profile. If no factory
// record is found, one is made from the stored lens.
bool LensDB::resetUserXmlProfileToDefault(const LensCorrectionInfo& info, QString& error)
{
    LENS_DB_LOCK;
    const QString exifMaker = getExifMaker(info.maker, info.model);
    std::unique_ptr<CameraNode> camera;
    std::unique_ptr<LensNode> lens;
    getCameraAndLensNodes(exifMaker, info.model, info.lens, camera, lens);
    if (!camera || !lens) {
        error = missingMessage(info, camera != nullptr);
        return false;
    }
    std::unique_ptr<LensNode> record;
    // The files from the camera modules are searched before the system database, and the first
    // match ends the search, so a module's record takes precedence.
    QStringList files = LensProfile::filePathsFromCameraModules();
    files << LensProfile::systemLensDbPath();
    for (const QString& file : files) {
        record = getPreInstalledLensNode(file, *lens, error);
        if (record)
            break;
    }
    if (!record) {
        // Keeps the name, mounts and focal lengths of the stored lens and resets only the
        // correction values: distortion and chromatic aberration to 0, vignetting to radius 50 and
        // strength 0.5.
        record = std::make_unique<LensNode>(*lens);
        for (Coefficients& c : record->distortion)
            c.a = c.b = c.c = 0;
        for (VignettingEntry& v : record->vignetting) {
            v.radius = 50;
            v.strength = 0.5;
        }
        for (ChromaticAberrationEntry& ca : record->chromaticAberration)
            ca.rc = ca.by = 0;
    }
    // A factory record can be found under an older name. It is renamed before the insertion and
    // before the path is built, so that both use the current name.
    LensProfile::DbUtils::updateLensName(*record);
    if (!insertOrUpdateLens(*record)) {
        error = QStringLiteral("Lens profile for") + QLatin1Char(' ') + info.lens + QStringLiteral(" was not reset!");
        return false;
    }
    qDebug() << "Lens profile for" << info.lens << "successfully reset to factory default state.";
    const QString path = LensProfile::generateLensProfileStorePath(LensProfile::DbUtils::profileName(*record),
                                                                   record->cropMultiplier);
    return saveUserXmlProfile(path, camera.get(), record.get(), error);
}

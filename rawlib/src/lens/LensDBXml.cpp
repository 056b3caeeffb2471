// Reading "LenseDb" profile files into the lens database. A profile is outside input: a file
// that does not open or parse is refused with an error text, a record that does not convert is
// dropped alone, and reading goes on.

#include "lens/LensDB.h"

#include "lens/LensDbPrivate.h"
#include "lens/LensDbUtils.h"
#include "lens/LensProfile.h"
#include "lens/LensXml.h"

#include <QDomDocument>
#include <QFile>
#include <QtDebug>

#include <algorithm>

#define LENS_DB_LOCK std::lock_guard<std::recursive_mutex> lensDbLock(d->mutex)

namespace {
void addMount(std::vector<std::string>& mounts, const QDomElement& element)
{
    const QString text = Utilities::Xml::readElemText<QString>(element, QString());
    const std::string mount = text.trimmed().toLower().toStdString();
    if (!mount.empty() && std::find(mounts.begin(), mounts.end(), mount) == mounts.end())
        mounts.push_back(mount);
}

void readCoefficients(LensNode& lens, const QDomElement& holder)
{
    using namespace Utilities::Xml;
    using Tag = XmlName::Tag::Lens;
    using Attr = XmlName::Attr::Lens;
    for (QDomElement e = holder.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString tag = e.tagName();
        if (tag == Tag::radialDistortion()) {
            Coefficients c;
            c.focal = readAttr(e, Attr::focal(), 0.0);
            c.a = readAttr(e, Attr::a(), 0.0);
            c.b = readAttr(e, Attr::b(), 0.0);
            c.c = readAttr(e, Attr::c(), 0.0);
            lens.distortion.push_back(c);
        } else if (tag == Tag::vignetting()) {
            VignettingEntry v;
            v.focal = readAttr(e, Attr::focal(), 0.0);
            v.radius = readAttr(e, Attr::radius(), 0);
            v.strength = readAttr(e, Attr::strength(), 0.0);
            lens.vignetting.push_back(v);
        } else if (tag == Tag::chromaticAberration()) {
            ChromaticAberrationEntry ca;
            ca.focal = readAttr(e, Attr::focal(), 0.0);
            ca.rc = readAttr(e, Attr::rc(), 0.0);
            ca.by = readAttr(e, Attr::by(), 0.0);
            lens.chromaticAberration.push_back(ca);
        }
    }
}

}

QDomDocument openXmlDocument(const QString& path, QString& error)
{
    error.clear();
    QDomDocument document;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Openning lens profile: %1 failed: %2").arg(path, file.errorString());
        return QDomDocument();
    }
    QString message;
    int line = 0;
    int column = 0;
    if (!document.setContent(file.readAll(), false, &message, &line, &column)) {
        error = QStringLiteral("Parsing lens profile failed: %1 in line:%2 column:%3.")
                    .arg(message, QString::number(line), QString::number(column));
        return document;
    }
    if (document.documentElement().tagName() != XmlName::Tag::Lens::root())
        error = QStringLiteral("Invalid lens profile structure in ") + path;
    return document;
}

std::unique_ptr<LensNode> LensDeserializationUtils::deserializeLensNode(const QDomElement& element)
{
    using namespace Utilities::Xml;
    using Tag = XmlName::Tag;
    using Attr = XmlName::Attr::Lens;
    if (element.isNull())
        return nullptr;
    auto lens = std::make_unique<LensNode>();
    for (QDomElement e = element.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString tag = e.tagName();
        if (tag == Tag::model()) {
            lens->name = readElemText<std::string>(e, std::string());
        } else if (tag == Tag::mount()) {
            addMount(lens->mounts, e);
        } else if (tag == Tag::Lens::exif()) {
            lens->exifIds.push_back(LensExifEntry{readAttr(e, Attr::id(), std::string()),
                                                  readAttr(e, Attr::provider(), std::string())});
        } else if (tag == Tag::Lens::focalLength()) {
            lens->focalMin = readAttr(e, Attr::min(), 0.0);
            lens->focalMax = readAttr(e, Attr::max(), 0.0);
        } else if (tag == Tag::Lens::aperture()) {
            lens->aperture = readElemText(e, 0.0);
        } else if (tag == Tag::cropMultiplier()) {
            lens->cropMultiplier = readElemText(e, 1.0);
        } else if (tag == Tag::Lens::converter()) {
            lens->converterDetected = readAttr(e, Attr::detected(), false);
            lens->converterFactor = readAttr(e, Attr::factor(), 1.0);
        } else if (tag == Tag::Lens::correctionCoefficients()) {
            readCoefficients(*lens, e);
        }
    }
    return lens;
}

CameraNode LensDeserializationUtils::deserializeCameraNode(const QDomElement& element)
{
    using namespace Utilities::Xml;
    using Tag = XmlName::Tag;
    CameraNode camera;
    camera.skip = readAttr(element, XmlName::Attr::skip(), false);
    for (QDomElement e = element.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString tag = e.tagName();
        if (tag == Tag::Camera::maker())
            camera.exifMaker = readElemText<std::string>(e, std::string());
        else if (tag == Tag::model())
            camera.model = readElemText<std::string>(e, std::string());
        else if (tag == Tag::cropMultiplier())
            camera.cropMultiplier = readElemText(e, 1.0);
        else if (tag == Tag::mount())
            addMount(camera.mounts, e);
    }
    return camera;
}

bool LensDB::updateDbFromXmlNode(const QDomElement& element, ProcessingResult& found, ProcessingResult& updated,
                                 QString& error, bool storeToUser)
{
    LENS_DB_LOCK;
    try {
        const QString tag = element.tagName();
        if (tag == XmlName::Tag::Lens::lens()) {
            const std::unique_ptr<LensNode> lens = LensDeserializationUtils::deserializeLensNode(element);
            ++found.lensCount;
            const QString name = QString::fromStdString(lens->name);
            if (!insertOrUpdateLens(*lens)) {
                qDebug() << "Lens" << name << "was not added to database!";
                return true;
            }
            ++updated.lensCount;
            if (storeToUser) {
                QString saveError;
                const QString path = LensProfile::generateLensProfileStorePath(
                    LensProfile::DbUtils::profileName(*lens), lens->cropMultiplier);
                if (!saveUserXmlProfile(path, nullptr, lens.get(), saveError))
                    qDebug() << "Lens" << name << "was not stored to user local storage!" << saveError;
            }
            return true;
        }
        if (tag == XmlName::Tag::Camera::root()) {
            const CameraNode camera = LensDeserializationUtils::deserializeCameraNode(element);
            ++found.cameraCount;
            const QString model = QString::fromStdString(camera.model);
            if (!insertOrUpdateCamera(camera)) {
                qDebug() << "Camera" << model << "was not added to database!";
                return true;
            }
            ++updated.cameraCount;
            if (storeToUser) {
                QString saveError;
                const QString path = LensProfile::generateCameraProfileStorePath(
                    QString::fromStdString(LensProfile::DbUtils::convertExif2MenuMaker(camera.exifMaker)), model);
                if (!saveUserXmlProfile(path, &camera, nullptr, saveError))
                    qDebug() << "Camera" << model << "was not stored to user local storage!" << saveError;
            }
            return true;
        }
        error = QStringLiteral("Lens profile contains unknown element: ") + tag;
        return false;
    } catch (const ConvertQString::Error& e) {
        error = QString::fromUtf8(e.what());
        return false;
    }
}

bool LensDB::loadDatabaseXml(const QString& path, const QString& description, QString& error, bool storeToUser)
{
    LENS_DB_LOCK;
    const QDomDocument document = openXmlDocument(path, error);
    if (!error.isEmpty())
        return false;
    ProcessingResult found;
    ProcessingResult updated;
    const QDomElement root = document.documentElement();
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (!updateDbFromXmlNode(e, found, updated, error, storeToUser))
            qDebug() << "Loading" << description << "from" << path << "failed:" << error;
    }
    qDebug() << "LensDB - Loading lens entries from" << path << "| Cameras found:" << found.cameraCount
             << "and updated:" << updated.cameraCount << "| Lens found:" << found.lensCount
             << "and updated:" << updated.lensCount;
    if (found.cameraCount == 0 && found.lensCount == 0) {
        error = QStringLiteral("Nothing to add from ") + path;
        return false;
    }
    return true;
}

bool LensDB::loadUserXmlProfile(const QString& path, QString& error)
{
    return loadDatabaseXml(path, QStringLiteral("user defined lens profile"), error, true);
}

/*
 * Keeps element and attribute names in one place and turns the text of a DOM element or attribute
 * into a typed value. A reader names a node through XmlName and passes it with a default to
 * readAttr or readElemText, which hand the text to detail::convert. An absent node yields the
 * default, while a malformed one throws, with its place in the document put in front of the
 * converter's message. Nothing here holds state.
 */
#pragma once
// The names of the "LenseDb" profile format and the typed readers of its values, shared by the
// reader and the writer of lens profile files.

#include "lens/LensNodes.h"
#include "Utilities/TextConversions.h"

#include <QDomElement>
#include <QString>

#include <memory>
#include <string>

namespace XmlName {
struct Tag {
    static QString model() { return QStringLiteral("Model"); }
    static QString mount() { return QStringLiteral("Mount"); }
    static QString cropMultiplier() { return QStringLiteral("CropMultiplier"); }
    struct Camera {
        static QString root() { return QStringLiteral("Camera"); }
        static QString maker() { return QStringLiteral("Maker"); }
    };
    // These strings are the file format itself, spelling included: changing one makes existing
    // profile files unreadable under that name.
    struct Lens {
        static QString root() { return QStringLiteral("LenseDb"); }
        static QString lens() { return QStringLiteral("Lens"); }
        static QString exif() { return QStringLiteral("Exif"); }
        static QString focalLength() { return QStringLiteral("FocalLength"); }
        static QString aperture() { return QStringLiteral("Aperture"); }
        static QString converter() { return QStringLiteral("Converter"); }
        static QString correctionCoefficients() { return QStringLiteral("CorrectionCoefficients"); }
        static QString radialDistortion() { return QStringLiteral("RadialDistortion"); }
        static QString vignetting() { return QStringLiteral("Vignetting"); }
        static QString chromaticAberration() { return QStringLiteral("ChromaticAberration"); }
    };
};
struct Attr {
    static QString skip() { return QStringLiteral("skip"); }
    struct Lens {
        static QString raw() { return QStringLiteral("raw"); }
        static QString id() { return QStringLiteral("id"); }
        static QString provider() { return QStringLiteral("provider"); }
        static QString min() { return QStringLiteral("min"); }
        static QString max() { return QStringLiteral("max"); }
        static QString detected() { return QStringLiteral("detected"); }
        static QString factor() { return QStringLiteral("factor"); }
        static QString focal() { return QStringLiteral("focal"); }
        static QString a() { return QStringLiteral("a"); }
        static QString b() { return QStringLiteral("b"); }
        static QString c() { return QStringLiteral("c"); }
        static QString radius() { return QStringLiteral("radius"); }
        static QString strength() { return QStringLiteral("strength"); }
        // The XML name has an underscore that the function name lacks, as has the one below.
        static QString rc() { return QStringLiteral("r_c"); }
        static QString by() { return QStringLiteral("b_y"); }
    };
};
}

namespace Utilities {
namespace Xml {
namespace detail {
// Types without a specialisation go through ConvertQString and may throw its Error. The two text
// types below bypass it, so a text value is taken as it stands, spaces included.
template <typename T>
T convert(const QString& text)
{
    return ConvertQString::to<T>(text);
}
template <>
inline std::string convert<std::string>(const QString& text)
{
    return text.toStdString();
}
template <>
inline QString convert<QString>(const QString& text)
{
    return text;
}
}

// The attribute's value, or the default when the attribute is absent. Throws
// ConvertQString::Error ("'tag/name' attribute ...") when the value does not convert.
template <typename T>
T readAttr(const QDomElement& element, const QString& name, const T& defaultValue)
{
    // The null default marks an absent attribute. Testing for an empty string instead would also
    // let a present but empty value pass as absent.
    const QString text = element.attribute(name, QString());
    if (text.isNull())
        return defaultValue;
    try {
        return detail::convert<T>(text);
    } catch (const ConvertQString::Error& e) {
        // The message is rebuilt with the place in front: a bad min on a focal length starts with
        // "'FocalLength/min' attribute".
        throw ConvertQString::Error(
            QStringLiteral("'%1/%2' attribute %3").arg(element.tagName(), name, QString::fromUtf8(e.what())));
    }
}

// The element's text, or the default for a null element. A present element is always converted.
template <typename T>
T readElemText(const QDomElement& element, const T& defaultValue)
{
    if (element.isNull())
        return defaultValue;
    try {
        return detail::convert<T>(element.text());
    } catch (const ConvertQString::Error& e) {
        // The parent tells apart elements that occur in several places, as "Camera/CropMultiplier"
        // and "Lens/CropMultiplier". The root's parent is the document, which is no element, so
        // there the tag name stands alone.
        const QDomElement parent = element.parentNode().toElement();
        const QString path =
            parent.isNull() ? element.tagName() : parent.tagName() + QLatin1Char('/') + element.tagName();
        throw ConvertQString::Error(QStringLiteral("'%1' element text %2").arg(path, QString::fromUtf8(e.what())));
    }
}
}
}

// The parsed document; `error` is non-empty exactly when it must not be used.
QDomDocument openXmlDocument(const QString& path, QString& error);

namespace LensDeserializationUtils {
std::unique_ptr<LensNode> deserializeLensNode(const QDomElement& lens);
CameraNode deserializeCameraNode(const QDomElement& camera);
}

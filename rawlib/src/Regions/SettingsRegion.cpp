// The common part of a region and of its XMP form.
#include "Regions/SettingsRegion.h"

#include "Options/XmpNamespaces.h"
#include "Regions/RegionXmp.h"
#include "Settings/XmpWhole.h"

#include <QDebug>

#include <climits>

// The name is a placeholder until setName, update or loadXMP replaces it.
SettingsRegion::SettingsRegion(RegionType type) : m_type(type), m_name("SettingsRegion") {}

SettingsRegion::~SettingsRegion() = default;

SettingsRegionItem* SettingsRegion::createGraphicsItem(const AssetPtr<VersionAsset>&, const AssetPtr<SettingsAsset>&,
                                                       int, int, int, QGraphicsScene*, QGraphicsItem*)
{
    qDebug("SettingsRegion::createGraphicsItem: no item for a region of type %d", int(m_type));
    return nullptr;
}

SettingsRegion& SettingsRegion::operator=(const SettingsRegion& other)
{
    // The call is virtual, so assigning through a base reference also runs the update of the
    // derived class.
    update(other);
    return *this;
}

// Copies the identity along with the properties: afterwards both regions carry the same regionid
// and regionpos, and a caller that wants a separate region has to give it new ones.
void SettingsRegion::update(const SettingsRegion& other)
{
    if (&other == this)
        return;
    m_type = other.m_type;
    regionid = other.regionid;
    regionpos = other.regionpos;
    m_name = other.m_name;
    m_invertsAlpha = other.m_invertsAlpha;
    m_enabled = other.m_enabled;
    m_blendMode = other.m_blendMode;
    m_revision = other.m_revision;
}

namespace {
// Joins the parent path and a property name: "dor:settings/" and "breg:type" give
// "dor:settings/breg:type". The path must bring its own trailing slash.
QByteArray key(const QString& path, const char* name)
{
    return (path + QLatin1String(name)).toUtf8();
}
}

// The metadata object is a counted handle, so passing it by value still writes into the caller's
// tree. After an error the properties set so far stay there, and the caller should drop the result
// when this returns false.
bool SettingsRegion::saveXMP(TXMPMeta<XQString> meta, QString path, QString ns)
{
    const QByteArray uri = ns.toUtf8();
    try {
        // This is the version the class writes now, not m_revision, which only tells what form the
        // region was read from.
        meta.SetProperty(uri.constData(), key(path, "breg:regionVersion").constData(),
                         XQString(QString::number(xmpVersion())), 0);
        meta.SetProperty(uri.constData(), key(path, "breg:type").constData(), regionText(), 0);
        meta.SetProperty(uri.constData(), key(path, "breg:regionid").constData(),
                         XQString(QString::number(regionid)), 0);
        meta.SetProperty(uri.constData(), key(path, "breg:regionpos").constData(),
                         XQString(QString::number(regionpos)), 0);
        meta.SetProperty(uri.constData(), key(path, "breg:name").constData(), XQString(name().toQString()), 0);
        meta.SetProperty_Bool(uri.constData(), key(path, "breg:enabled").constData(), m_enabled, 0);
        meta.SetProperty_Int(uri.constData(), key(path, "breg:blendMode").constData(), int(m_blendMode), 0);
    } catch (const XMP_Error& e) {
        regionxmp::logError("SettingsRegion::saveXMP:", e);
        return false;
    } catch (...) {
        qDebug("SettingsRegion::saveXMP:  Unknown XMP Error.");
        return false;
    }
    return true;
}

// Fills the members from the properties under the path. Most absent properties leave their member
// as it was; the name and the blend mode get a default instead. The stored type is not read, so
// the caller must already have made an object of the right class. On false some members may have
// changed.
bool SettingsRegion::loadXMP(TXMPMeta<XQString> meta, QString path, QString ns)
{
    const QByteArray uri = ns.toUtf8();
    bool haveId = false;
    bool havePos = false;
    try {
        XQString text;
        if (meta.GetProperty(uri.constData(), key(path, "breg:regionVersion").constData(), &text, nullptr))
            m_revision = text.value().toInt();
        if (meta.GetProperty(uri.constData(), key(path, "breg:regionid").constData(), &text, nullptr)) {
            // Text that is no number reads as 0 and still counts as present.
            regionid = text.value().toInt();
            haveId = true;
        }
        if (meta.GetProperty(uri.constData(), key(path, "breg:regionpos").constData(), &text, nullptr)) {
            regionpos = text.value().toInt();
            havePos = true;
        }
        // The position has to be read before this, since the substitute name uses it: a generic
        // name "Polygon Clone" at position 3 gives "Polygon Clone 3".
        if (meta.GetProperty(uri.constData(), key(path, "breg:name").constData(), &text, nullptr))
            m_name = text.value();
        else
            m_name = genericName().toQString() + QLatin1Char(' ') + QString::number(regionpos);
        bool on = true;
        if (meta.GetProperty_Bool(uri.constData(), key(path, "breg:enabled").constData(), &on, nullptr))
            m_enabled = on;
        // A mode the regions do not know reads as the one an absent mode gives.
        int mode = Additive;
        if (!xmpwhole::readChoice(meta, uri.constData(), key(path, "breg:blendMode").constData(), &mode, Additive,
                                  Subtractive, Additive))
            mode = Additive;
        m_blendMode = eBlendMode(mode);
        // Clone patches have no blend mode of their own.
        if (isCloneRegion())
            m_blendMode = Additive;
    } catch (const XMP_Error& e) {
        regionxmp::logError("SettingsRegion::loadXMP:", e);
        return false;
    } catch (...) {
        qDebug("SettingsRegion::loadXMP:  Unknown XMP Error.");
        return false;
    }
    // Without both id and position a region can't be placed in its layer, so the load counts as
    // failed even if all else was read.
    return haveId && havePos;
}

QString SettingsRegion::toString()
{
    try {
        TXMPMeta<XQString> meta;
        registerXMP(meta);
        // A virtual call, so a derived region's own properties go into the text too. The path and
        // namespace must match those in fromString, or the text can't be read back.
        if (!saveXMP(meta, QStringLiteral("dor:settings/"), QString::fromLatin1(kXmpNsDorrinToplevel)))
            return QString();
        XQString text;
        // The packet wrapper is left out because the text is kept as a plain string, not embedded
        // in a file.
        meta.SerializeToBuffer(&text, kXMP_OmitPacketWrapper | kXMP_UseCompactFormat, 0);
        return text.value();
    } catch (const XMP_Error& e) {
        qDebug().noquote() << "XMP Error: " << e.GetID() << ", " << e.GetErrMsg();
    } catch (...) {
        qDebug("Unknown XMP Error.");
    }
    return QString();
}

bool SettingsRegion::fromString(const QString& text)
{
    if (text.isEmpty())
        return true;
    try {
        TXMPMeta<XQString> meta;
        registerXMP(meta);
        // The parser gets a length in bytes, so it is taken from the UTF-8 form and not from the
        // QString, whose count differs once a name holds non-ASCII letters.
        const QByteArray bytes = text.toUtf8();
        meta.ParseFromBuffer(bytes.constData(), XMP_StringLen(bytes.size()), 0);
        return loadXMP(meta, QStringLiteral("dor:settings/"), QString::fromLatin1(kXmpNsDorrinToplevel));
    } catch (const XMP_Error& e) {
        qDebug().noquote() << "XMP Error: " << e.GetID() << ", " << e.GetErrMsg();
    } catch (...) {
        qDebug("Unknown XMP Error.");
    }
    return false;
}

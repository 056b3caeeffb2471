/*
 * Stores the Qt properties of an object in an XMP packet under a namespace of its own and reads
 * them back by the same names. The constructor registers the namespace; exportXMP() and
 * importXMP() then address properties by its URI. Plain values become simple text properties and
 * string lists become ordered arrays. Toolkit exceptions are caught in the scribe and turned into
 * a false result, whereas XMPHelper, which reads and writes single values as text, lets them
 * through to its caller.
 */
#include "Options/XMPPropertyScribe.h"

#include "Options/XmpNamespaces.h"

#include <QDebug>
#include <QMetaEnum>

// An empty prefix falls back to the name. The URI is the common base, the name and a fixed version
// part, so changing the name makes earlier packets unreadable for the scribe.
CXMPPropertyScribe::CXMPPropertyScribe(const QString& name, const QString& prefix)
    : m_uri(QString::fromLatin1(kXmpNamespaceBase) + name + QStringLiteral("/1.0/")),
      m_name(name),
      m_prefix(prefix.isEmpty() ? name : prefix)
{
    XQString registered;
    const QByteArray uri = m_uri.toUtf8();
    const QByteArray suggested = m_prefix.toUtf8();
    // False means that the toolkit settled on another prefix than the suggested one. It reports
    // that prefix with a trailing colon, so abc: is kept as abc.
    if (!TXMPMeta<XQString>::RegisterNamespace(uri.constData(), suggested.constData(), &registered)) {
        QString actual = registered.value();
        if (actual.endsWith(QLatin1Char(':')))
            actual.chop(1);
        m_prefix = actual;
    }
}

CXMPPropertyScribe::~CXMPPropertyScribe() = default;

// An invalid or unsupported property is passed over and makes the result false, but an exception
// ends the walk. Whatever was set before stays in the packet. Unlike the XML scribe, this one does
// not leave out objectName.
bool CXMPPropertyScribe::exportXMP(QObject* object, TXMPMeta<XQString>& packet)
{
    if (!object)
        return false;
    const QByteArray uri = m_uri.toUtf8();
    const QMetaObject* meta = object->metaObject();
    bool result = true;
    try {
        for (int i = 0; i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            if (!property.isStored(object))
                continue;
            const QVariant value = property.read(object);
            if (!value.isValid()) {
                qDebug() << "XMPPropertyScribe exportXMP Error:  Property '" << property.name() << "' is not valid.";
                // Lists are tested before the text conversion, because a string list also counts
                // as convertible to text.
                result = false;
            } else if (value.userType() == QMetaType::QStringList) {
                if (!exportStringList(object, packet, property, value.toStringList()))
                    result = false;
            } else if (value.canConvert(QMetaType::QString)) {
                const QString text = property.isEnumType()
                                         ? QString::fromLatin1(property.enumerator().valueToKey(value.toInt()))
                                         : value.toString();
                // Replaces a simple value already there, so exporting again updates it.
                packet.SetProperty(uri.constData(), property.name(), XQString(text), 0);
            } else {
                qDebug() << "XMPPropertyScribe Error:  Type not supported: " << value.typeName() << " for property '"
                         << property.name() << "'";
                result = false;
            }
        }
    } catch (const XMP_Error& error) {
        qDebug() << "CXMPPropertyScribe::exportXMP:  XMP Error: " << error.GetID() << ", " << error.GetErrMsg();
        return false;
    } catch (...) {
        qDebug() << "CXMPPropertyScribe::exportXMP:  Unknown XMP Error.";
        return false;
    }
    return result;
}

// Items are appended, so entries that the packet already has under this name stay in front of the
// new ones. An empty list adds no array at all.
bool CXMPPropertyScribe::exportStringList(QObject* object, TXMPMeta<XQString>& packet, const QMetaProperty& property,
                                          const QStringList& list)
{
    (void)object;
    const QByteArray uri = m_uri.toUtf8();
    try {
        for (const QString& text : list)
            packet.AppendArrayItem(uri.constData(), property.name(), kXMP_PropArrayIsOrdered, XQString(text), 0);
    } catch (const XMP_Error& error) {
        qDebug() << "XMPPropertyScribe exportStringList Error:  XMP Error: " << error.GetID() << ", "
                 << error.GetErrMsg();
        return false;
    }
    return true;
}

// Every stored simple property is expected in the packet: a missing one keeps its value but makes
// the result false. Reading goes on after such an error, so the object may be partly updated.
bool CXMPPropertyScribe::importXMP(QObject* object, TXMPMeta<XQString>& packet)
{
    if (!object)
        return false;
    const QByteArray uri = m_uri.toUtf8();
    const QMetaObject* meta = object->metaObject();
    bool result = true;
    try {
        for (int i = 0; i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            if (!property.isStored(object))
                continue;
            // Read for its type only; the packet holds nothing but text.
            const QVariant current = property.read(object);
            if (!current.isValid()) {
                qDebug() << "XMPPropertyScribe importXMP Error:  Property '" << property.name() << "' is not valid.";
                result = false;
            } else if (current.userType() == QMetaType::QStringList) {
                if (!importStringList(object, packet, property))
                    result = false;
            } else if (current.canConvert(QMetaType::QString)) {
                XQString text;
                if (!packet.GetProperty(uri.constData(), property.name(), &text, nullptr)) {
                    qDebug() << "XMPPropertyScribe importXMP Error:  Error getting property '" << property.name()
                             << "'";
                    result = false;
                    continue;
                }
                const QVariant value =
                    property.isEnumType()
                        ? QVariant(property.enumerator().keyToValue(text.value().toLatin1().constData()))
                        : QVariant(text.value());
                // Writability is not asked beforehand, so a stored read-only property fails here
                // and makes the result false.
                if (!property.write(object, value)) {
                    qDebug() << "XMPPropertyScribe importXMP Error:  Could not set property '" << property.name()
                             << "'";
                    result = false;
                }
            } else {
                qDebug() << "XMPPropertyScribe Error:  Type not supported: " << current.typeName()
                         << " for property '" << property.name() << "'";
                result = false;
            }
        }
    } catch (const XMP_Error& error) {
        qDebug() << "CXMPPropertyScribe::importXMP:  XMP Error: " << error.GetID() << ", " << error.GetErrMsg();
        return false;
    } catch (...) {
        qDebug() << "CXMPPropertyScribe::importXMP:  Unknown XMP Error.";
        return false;
    }
    return result;
}

// A missing array is no error: the list stays empty and is written, which matches the export of an
// empty list.
bool CXMPPropertyScribe::importStringList(QObject* object, TXMPMeta<XQString>& packet, const QMetaProperty& property)
{
    const QByteArray uri = m_uri.toUtf8();
    QStringList list;
    try {
        // A simple value where the list belongs is the toolkit's "not an array" error, which this
        // toolkit layer answers with a missing item instead.
        XMP_OptionBits form = 0;
        if (packet.GetProperty(uri.constData(), property.name(), nullptr, &form) && !(form & kXMP_PropValueIsArray))
            throw XMP_Error(kXMPErr_BadXPath, "Named array is not an array");
        XQString item;
        // XMP arrays count from 1; the first index without an item ends the loop.
        for (XMP_Index index = 1; packet.GetArrayItem(uri.constData(), property.name(), index, &item, nullptr); ++index)
            list << item.value();
    } catch (const XMP_Error& error) {
        qDebug() << "XMPPropertyScribe importStringList Error:  XMP Error: " << error.GetID() << ", "
                 << error.GetErrMsg();
        return false;
    }
    if (!property.write(object, list)) {
        qDebug() << "XMPPropertyScribe importStringList Error:  Could not set property '" << property.name() << "'";
        return false;
    }
    return true;
}

// The value is stored as its QVariant text, so a bool becomes true or false, which the bool
// overload of read() recognises.
void XMPHelper::write(QString name, QVariant value)
{
    SetProperty(schemaNS, name.toLocal8Bit().constData(), XQString(value.toString()), 0);
}

// The other overloads build on this one. False means that the property is missing, and `value` is
// then left untouched.
bool XMPHelper::read(QString name, QString& value)
{
    XQString text;
    if (!GetProperty(schemaNS, name.toLocal8Bit().constData(), &text, nullptr))
        return false;
    value = text.value();
    return true;
}

bool XMPHelper::read(QString name, bool& value)
{
    QString text;
    if (!read(name, text))
        return false;
    // Case does not matter, so True counts as true, while a text such as 1 gives false.
    value = text.contains(QLatin1String("true"), Qt::CaseInsensitive);
    return true;
}

// True says that the property exists, not that it holds a number: abc, or 3000000000, which is too
// large for an int, gives 0.
bool XMPHelper::read(QString name, int& value)
{
    QString text;
    if (!read(name, text))
        return false;
    value = text.toInt(nullptr, 10);
    return true;
}

bool XMPHelper::read(QString name, unsigned long long& value)
{
    QString text;
    if (!read(name, text))
        return false;
    // Covers numbers beyond the int range, up to 18446744073709551615; text that cannot be
    // converted gives 0.
    value = text.toULongLong(nullptr, 10);
    return true;
}

bool XMPHelper::read(QString name, float& value)
{
    QString text;
    if (!read(name, text))
        return false;
    // toFloat() expects a decimal point whatever the user's locale, so 0.5 reads the same
    // everywhere and 0,5 gives 0.
    value = text.toFloat();
    return true;
}

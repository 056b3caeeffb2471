// Single option values from and to standard XMP properties, named by tags such as
// "exif:GPSAltitudeRef": a prefix that g_schemas resolves, a colon and a property name.
#include "Options/BaseOptionList.h"
#include "Options/XmpNamespaces.h"

#include "lmv/BoundedSetting.h"

#include <QRegularExpression>

namespace {

// This is 2^32 - 1, the bound in both directions for the parts of a rational and for their
// quotient.
const double kMostRational = 4294967295.0;

// A tag split into namespace and property name, kept as UTF-8 bytes because the toolkit takes char
// pointers. The pointers from constData() are good only while the Tag lives, so callers hold it in
// a local variable.
struct Tag {
    QByteArray ns;
    QByteArray name;
};

// A prefix missing from g_schemas gives an empty namespace, which the toolkit refuses.
Tag resolve(const QString& tag)
{
    // Using value() instead of at() makes a tag without a colon give an empty name rather than an
    // out-of-range access. Parts after the second are ignored here; writeXmpStructTag splits its
    // three-part tags itself.
    const QStringList fields = tag.split(QLatin1Char(':'));
    Tag t;
    t.ns = QString(g_schemas.value(BString(fields.value(0)))).toUtf8();
    t.name = fields.value(1).toUtf8();
    return t;
}

// White space alone counts as blank, so the writers below treat "  " like an empty text.
bool isBlank(const QString& text)
{
    return text.simplified().isEmpty();
}

} // namespace

// The tag argument when given, else the option's own XMP tag (its description, owner 0).
static QString selectTag(const BaseOptionList& list, const char* name, const char* tag)
{
    return tag ? QString::fromUtf8(tag) : list.getDescription(QString::fromUtf8(name));
}

// The readers of single values and of integer arrays go through here, and return false without
// touching their option when the property is missing.
bool BaseOptionList::readXmpTag(TXMPMeta<XQString>& meta, QString tag, XQString& value)
{
    Tag t = resolve(tag);
    return meta.GetProperty(t.ns.constData(), t.name.constData(), &value, nullptr);
}

bool BaseOptionList::readXmpRationalTag(TXMPMeta<XQString>& meta, const char* name, const char* tag)
{
    XQString value;
    if (!readXmpTag(meta, selectTag(*this, name, tag), value))
        return false;
    // Splitting gives at least one field even for an empty text, so at(0) is valid. "10/4" gives
    // 2.5, a lone "7" gives 7, and "5/0" gives 0; a third part is ignored.
    const QStringList fields = value.value().split(QLatin1Char('/'));
    const QString what = QString::fromUtf8(name);
    // A rational's parts are 32-bit numbers: a packet's NaN, infinity or 1e300 is none a camera
    // wrote, and no value leaves their range. No number reads as 0.
    const double numerator = lmv::realFrom(fields.at(0), what, 0.0, -kMostRational, kMostRational);
    double number = numerator;
    if (fields.size() > 1) {
        const double denominator = lmv::realFrom(fields.at(1), what, 0.0, -kMostRational, kMostRational);
        // Two parts in range can still have a quotient outside it, such as 4294967295 divided by
        // 0.5, so the quotient is clamped as well.
        number = denominator == 0.0 ? 0.0 : qBound(-kMostRational, numerator / denominator, kMostRational);
    }
    setDouble(QString::fromUtf8(name), kspOptionOwner, number);
    return true;
}

bool BaseOptionList::readXmpUShortTag(TXMPMeta<XQString>& meta, const char* name, const char* tag)
{
    XQString value;
    if (!readXmpTag(meta, selectTag(*this, name, tag), value))
        return false;
    bool ok = false;
    // Numbers outside 0 to 65535 fail to parse and are stored as 0: "70000" gives 0 here, while
    // the array reader would wrap it to 4464. The method returns true in either case, as the
    // property was there.
    unsigned short number = value.value().trimmed().toUShort(&ok, 10);
    setInt(QString::fromUtf8(name), kspOptionOwner, ok ? number : 0);
    return true;
}

bool BaseOptionList::readXmpStringTag(TXMPMeta<XQString>& meta, const char* name, const char* tag)
{
    XQString value;
    if (!readXmpTag(meta, selectTag(*this, name, tag), value))
        return false;
    // The text is stored as found, without trimming, and an empty property sets an empty string.
    setString(QString::fromUtf8(name), kspOptionOwner, value.value());
    return true;
}

// The common last step of the writers of simple properties. A blank value returns false and leaves
// the existing property alone, so this method cannot be used to clear one.
bool BaseOptionList::writeXmpTag(TXMPMeta<XQString>& meta, QString tag, const XQString& value)
{
    if (isBlank(value.value()))
        return false;
    Tag t = resolve(tag);
    // Deleting first also removes the old property's form and qualifiers. The toolkit refuses to
    // set a simple value on an existing array or structure.
    if (meta.DoesPropertyExist(t.ns.constData(), t.name.constData()))
        meta.DeleteProperty(t.ns.constData(), t.name.constData());
    meta.SetProperty(t.ns.constData(), t.name.constData(), value, 0);
    return true;
}

bool BaseOptionList::writeXmpUShortTag(TXMPMeta<XQString>& meta, const char* name, const char* tag)
{
    QString option = QString::fromUtf8(name);
    if (!contains(option, kspOptionOwner))
        return false;
    XQString text;
    // The mask keeps the number within 0 to 65535, so a stored -1 is written as "65535".
    TXMPUtils<XQString>::ConvertFromInt(getInt(option) & 0xFFFF, "%d", &text);
    writeXmpTag(meta, selectTag(*this, name, tag), text);
    return true;
}

// The option's text may start with a language and a bar: "en-US|Hello" writes "Hello" under en-US.
// Plain "Hello" goes whole under x-default.
bool BaseOptionList::writeXmpAltLangTag(TXMPMeta<XQString>& meta, QString name)
{
    if (!contains(name, kspOptionOwner))
        return false;
    bool found = false;
    QString text = getString(name, kspOptionOwner, found);
    if (isBlank(text))
        return false;
    // The pattern asks for two parts joined by a hyphen. For "note|Hello" the head does not match,
    // so the whole text, bar included, is written as x-default. Being static, the expression is
    // built only once.
    static const QRegularExpression language(QStringLiteral("^[A-Za-z]{1,8}-[0-9A-Za-z]{1,8}$"));
    QString lang = QStringLiteral("x-default");
    int bar = text.indexOf(QLatin1Char('|'));
    QString head = bar < 0 ? text : text.left(bar);
    if (language.match(head).hasMatch()) {
        lang = head;
        text = bar < 0 ? QString() : text.mid(bar + 1);
    }
    Tag t = resolve(getDescription(name));
    meta.SetLocalizedText(t.ns.constData(), t.name.constData(), "", lang.toUtf8().constData(), XQString(text), 0);
    return true;
}

// Appends the comma-separated items of an option that the array does not hold yet.
static bool mergeIntoArray(BaseOptionList& list, TXMPMeta<XQString>& meta, const QString& name, XMP_OptionBits form)
{
    if (!list.contains(name, BaseOptionList::kspOptionOwner))
        return false;
    Tag t = resolve(list.getDescription(name));
    QStringList existing;
    // Toolkit arrays count from 1, hence the loop from 1 up to and including the count. An array
    // that does not exist counts as 0 items.
    XMP_Index count = meta.CountArrayItems(t.ns.constData(), t.name.constData());
    for (XMP_Index i = 1; i <= count; ++i) {
        XQString item;
        if (meta.GetArrayItem(t.ns.constData(), t.name.constData(), i, &item, nullptr))
            existing << item.value();
    }
    bool appended = false;
    for (const QString& part : QString(list.getString(name)).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // The comparison is exact, so case and spaces around an item matter: " blue" is not the
        // same as "blue".
        if (existing.contains(part))
            continue;
        // If the array is missing, the toolkit creates it in the form passed in. The function
        // returns true only if at least one item was added, so false can also mean that the packet
        // already held them all.
        meta.AppendArrayItem(t.ns.constData(), t.name.constData(), form, XQString(part), 0);
        appended = true;
    }
    return appended;
}

// A new array becomes an RDF Seq, in which the order of the items has meaning.
bool BaseOptionList::writeXmpOrderedStringArray(TXMPMeta<XQString>& meta, QString name)
{
    return mergeIntoArray(*this, meta, name, kXMP_PropArrayIsOrdered);
}

// A new array becomes an RDF Bag, whose items have no meaningful order.
bool BaseOptionList::writeXmpUnorderedStringArray(TXMPMeta<XQString>& meta, QString name)
{
    return mergeIntoArray(*this, meta, name, kXMP_PropArrayIsUnordered);
}

// Writes one field of a structure. The option's description has three parts, prefix, structure and
// field, and the one prefix supplies the namespace for both names.
bool BaseOptionList::writeXmpStructTag(TXMPMeta<XQString>& meta, const char* name)
{
    QString option = QString::fromUtf8(name);
    if (!contains(option, kspOptionOwner))
        return false;
    QString text;
    switch (getType(option)) {
    case OptionTable::IntType:
        text = QString::number(getInt(option));
        break;
    case OptionTable::BoolType:
        text = getBool(option) ? QStringLiteral("True") : QStringLiteral("False");
        break;
    case OptionTable::StringType:
        text = getString(option);
        break;
    default:
        qDebug().noquote() << "writeXmpStructTag - invalid option type " + option;
        return false;
    }
    // Returning before the structure is touched avoids leaving an empty one in the packet for an
    // option without text.
    if (isBlank(text))
        return false;
    const QStringList fields = getDescription(option).split(QLatin1Char(':'));
    QByteArray ns = QString(g_schemas.value(BString(fields.value(0)))).toUtf8();
    QByteArray structName = fields.value(1).toUtf8();
    QByteArray field = fields.value(2).toUtf8();
    // A null value with the struct flag creates an empty structure. An existing one is kept, so
    // fields written by earlier calls for other options survive.
    if (!meta.DoesPropertyExist(ns.constData(), structName.constData()))
        meta.SetProperty(ns.constData(), structName.constData(), nullptr, kXMP_PropValueIsStruct);
    meta.SetStructField(ns.constData(), structName.constData(), ns.constData(), field.constData(), XQString(text), 0);
    return true;
}

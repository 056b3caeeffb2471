// Option values in the text forms of the standard schemas, converted by the library's value
// converter (dates, colour label names, rationals).
#include "Metadata/BModulator.h"
#include "Options/BaseOptionList.h"
#include "Metadata/ExifList.h"
#include "Options/OptionServices.h"

#include <cmath>

namespace {

// A text of nothing but spaces, tabs or line breaks counts as blank too, since simplified() strips
// white space at both ends.
bool isBlank(const QString& text)
{
    return text.simplified().isEmpty();
}

// The tag argument when given, else the option's own XMP tag (its description, owner 0).
QString selectTag(const BaseOptionList& list, const char* name, const char* tag)
{
    return tag ? QString::fromUtf8(tag) : list.getDescription(QString::fromUtf8(name));
}

} // namespace

// Reads the property as text, lets the value converter turn it into a variant suited to the
// option's type, and stores it with the setter of that type. A missing or blank property returns
// false before anything is stored, so the option keeps its earlier value.
bool BaseOptionList::readStdXMPTag(TXMPMeta<XQString>& meta, const char* name, const char* tag, int owner)
{
    if (!name) {
        qDebug() << "BaseOptionList::readStdXMPTag - no option passed in";
        return false;
    }
    XQString value;
    if (!readXmpTag(meta, selectTag(*this, name, tag), value))
        return false;
    if (isBlank(value.value()))
        return false;
    const QString option = QString::fromUtf8(name);
    const int id = idFromName(option, owner);
    bool found = false;
    // The type steers both the conversion and the choice of setter. An option that is not found
    // gets NoType, matches no case in the switch below, and ends in the default branch with
    // nothing stored.
    int type = getType(id, owner, found);
    if (!found)
        type = OptionTable::NoType;
    QVariant converted = optionValueConverter().fromXmpString(BString(value.value()), id,
                                                               OptionTable::optionType(type));
    // The variant is read through Qt's own conversions, so one that cannot be converted is stored
    // as 0, false or an empty text, and the method still returns true.
    switch (type) {
    case OptionTable::IntType:
        setInt(id, owner, converted.toInt(), false);
        return true;
    case OptionTable::DoubleType:
        setDouble(id, owner, converted.toDouble(), false);
        return true;
    case OptionTable::BoolType:
        setBool(id, owner, converted.toBool(), false);
        return true;
    case OptionTable::StringType:
        setString(id, owner, converted.toString(), false);
        return true;
    default:
        qDebug() << "readStdXMPTag - invalid option type";
        return false;
    }
}

bool BaseOptionList::writeXmpUShortTagModulate(TXMPMeta<XQString>& meta, const char* name, const char* tag)
{
    const QString option = QString::fromUtf8(name);
    if (!contains(option, kspOptionOwner))
        return false;
    // Only the low 16 bits are kept: -1 becomes 65535 and 65537 becomes 1. The cast back to int
    // makes the variant hold an int rather than an unsigned value.
    QVariant value(int(unsigned(getInt(option)) & 0xFFFF));
    const int id = idFromName(option, kspOptionOwner);
    writeXmpTag(meta, selectTag(*this, name, tag), XQString(QString(optionValueConverter().xmpString(value, id))));
    return true;
}

bool BaseOptionList::writeXmpStringTag(TXMPMeta<XQString>& meta, const char* name, const char* tag, bool force)
{
    const QString option = QString::fromUtf8(name);
    if (!contains(option, kspOptionOwner))
        return false;
    QString text;
    // Only string and integer options supply a text here; other types go on with an empty one.
    switch (getType(option)) {
    case OptionTable::StringType:
        text = getString(option);
        break;
    case OptionTable::IntType:
        text = QString::number(getInt(option));
        break;
    default:
        break;
    }
    // Without force, an option that has no text counts as success, and a property already in the
    // packet stays as it is.
    if (text.isEmpty() && !force)
        return true;
    // In the EXIF list, 143 is the exposure bias, whose text is already the one to write.
    if (idFromName(option, kspOptionOwner) != 143) {
        // The converter gets the text together with the option's name, not its id, and returns the
        // form meant for display.
        QVariant value(text);
        text = optionValueConverter().displayString(value, option);
        if (text.isEmpty())
            text = QStringLiteral(" ");
    }
    writeXmpTag(meta, selectTag(*this, name, tag), XQString(text));
    return true;
}

// Works in three steps: a plain text is made according to the option's type, an EXIF list has it
// converted further, and the trimmed result is written. False comes back if the option is absent,
// its type is not handled, or a step leaves no text.
bool BaseOptionList::writeStdXmpTag(TXMPMeta<XQString>& meta, const char* name, const char* tag)
{
    const QString option = QString::fromUtf8(name);
    if (!contains(option, kspOptionOwner))
        return false;
    BModulator& converter = optionValueConverter();
    QString text;
    switch (getType(option)) {
    case OptionTable::IntType:
        // The label is stored as a number but written as the text the converter gives for it;
        // other integers are written as digits.
        if (option == QLatin1String("label")) {
            QVariant value(getInt(option));
            text = converter.displayString(value, option);
        } else {
            text = QString::number(getInt(option));
        }
        break;
    case OptionTable::DoubleType: {
        // An infinite or vast value (a shutter of -log2(0) from a file) has no integer part to
        // write: it is no number, not the garbage its conversion would give.
        const double value = getDouble(option);
        // The limit lies just below 2^63, about 9.22e18, so the cast to a 64-bit integer cannot
        // overflow. The cast drops the fraction: 2.9 gives "2" and -2.9 gives "-2". A rejected
        // value leaves the text empty, which the blank check below turns into false.
        if (std::isfinite(value) && std::fabs(value) < 9.2e18)
            text = QString::number(static_cast<long long>(value));
        break;
    }
    case OptionTable::BoolType:
        text = getBool(option) ? QStringLiteral("True") : QStringLiteral("False");
        break;
    case OptionTable::StringType:
        text = getString(option);
        break;
    default:
        qDebug().noquote() << "writeStdXmpTag - invalid option type " + option;
        return false;
    }
    // This check comes before the conversion, so the converter is not asked about an option
    // without text, and an existing property is kept.
    if (isBlank(text))
        return false;
    const QString xmpTag = selectTag(*this, name, tag);
    const int id = idFromName(option, kspOptionOwner);
    // The ids below have their meaning only in an EXIF list; in other lists the same numbers may
    // be other options, so their text is written unconverted.
    if (dynamic_cast<const ExifList*>(this)) {
        // Three options have a companion whose text goes into the ISO date with theirs: id 5, for
        // example, takes the text of option 99. Other ids give -1 and use the general conversion.
        const int subSecond = id == 4 ? 98 : id == 5 ? 99 : id == 6 ? 131 : -1;
        if (subSecond >= 0) {
            bool found = false;
            text = converter.exifToISODate(BString(text), getString(subSecond, kspOptionOwner, found));
        } else {
            QVariant value(text);
            text = converter.xmpString(value, id);
        }
    }
    // The conversion can itself come back empty, so the text is tested a second time.
    if (text.isEmpty())
        return false;
    writeXmpTag(meta, xmpTag, XQString(text.trimmed()));
    return true;
}

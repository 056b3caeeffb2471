// Integer and real arrays to and from list texts without dimensions: one column, one row per
// element (XMP integer lists, EXIF rational lists).
#include "Options/BaseOptionList.h"
#include "lmv/BoundedSetting.h"

namespace {

// This is 2^32 - 1, the largest unsigned 32-bit number, used below as a bound in both directions.
const double kMostRational = 4294967295.0;

// The text is read as a 64-bit number first and then cut to its low 16 bits, so large and negative
// numbers wrap instead of failing: "65537" gives 1 and "-1" gives 65535. An empty or unreadable
// field gives 0.
uint16_t parseElement(const QString& field)
{
    bool ok = false;
    qlonglong n = field.trimmed().toLongLong(&ok, 10);
    return ok ? uint16_t(n & 0xFFFF) : 0;
}

// Columns in order separated by ", ", the rows of a column separated by the row separator.
template <class Array, class Format>
QString columnGrouped(const Array& array, const QString& separator, Format format)
{
    // With the rows 1,2 and 3,4 and a separator of ",", the result is "1,3, 2,4". A table of one
    // column, as the readers in this file build, never gets the ", " part, and an empty table
    // gives an empty text.
    QString text;
    for (int c = 0; c < array.columns(); ++c) {
        if (c > 0)
            text += QStringLiteral(", ");
        for (int r = 0; r < array.rows(); ++r) {
            if (r > 0)
                text += separator;
            text += format(array.get(c, r));
        }
    }
    return text;
}

// Only a null tag falls back to the option's description; an empty tag that is not null is used as
// it stands.
QString selectTag(const BaseOptionList& list, const char* name, const char* tag)
{
    return tag ? QString::fromUtf8(tag) : list.getDescription(QString::fromUtf8(name));
}

} // namespace

bool BaseOptionList::readXmpIntArrayTag(TXMPMeta<XQString>& meta, const char* name, const char* tag)
{
    XQString value;
    if (!readXmpTag(meta, selectTag(*this, name, tag), value))
        return false;
    const QStringList fields = value.value().split(QLatin1Char(','));
    // Splitting keeps empty fields, so "3,,5" becomes three rows holding 3, 0 and 5, and each
    // element stays at its place in the list.
    int2Array array;
    array.resize(fields.size(), 1);
    // The bound is the table's own row count, which is 16 bits wide and never above the number of
    // fields, so both the read and the write stay in range.
    for (int i = 0; i < array.rows(); ++i)
        array.set(0, i, parseElement(fields.at(i)));
    setVariant(QString::fromUtf8(name), kspOptionOwner, QVariant::fromValue(array));
    return true;
}

// Returns false when the option is absent or has no valid value. The result of writeXmpTag is not
// passed on: an empty table gives a blank text, which writeXmpTag does not write, and the answer
// here is still true.
bool BaseOptionList::writeXmpIntArrayTag(TXMPMeta<XQString>& meta, const char* name, const char* tag)
{
    QString option = QString::fromUtf8(name);
    if (!contains(option, kspOptionOwner))
        return false;
    QVariant value = getVariant(option);
    if (!value.isValid())
        return false;
    // If the variant holds something that cannot become an int2Array, Qt returns a default-built
    // table, which is empty.
    int2Array array = value.value<int2Array>();
    QString text = columnGrouped(array, QStringLiteral(","), [](unsigned short v) { return QString::number(v); });
    writeXmpTag(meta, selectTag(*this, name, tag), XQString(text));
    return true;
}

bool BaseOptionList::writeXmpFloatArrayTag(TXMPMeta<XQString>& meta, const char* name, const char* tag)
{
    QString option = QString::fromUtf8(name);
    if (!contains(option, kspOptionOwner))
        return false;
    QVariant value = getVariant(option);
    if (!value.isValid())
        return false;
    float2Array array = value.value<float2Array>();
    // Six significant digits go into the packet, so a third is written as 0.333333 and does not
    // read back exactly.
    QString text = columnGrouped(array, QStringLiteral(","), optionArrayNumber);
    writeXmpTag(meta, selectTag(*this, name, tag), XQString(text));
    return true;
}

// The table is only read, although it is taken by non-const reference. A null separator counts as
// an empty one, which runs the elements of a column together.
QString BaseOptionList::makeIntArrayString(int2Array& array, const char* separator)
{
    return columnGrouped(array, QString::fromUtf8(separator ? separator : ""),
                         [](unsigned short v) { return QString::number(v); });
}

// Each field is taken as "numerator/denominator" in whole numbers: "1/4" gives 0.25. Parts that
// are not whole numbers read as 0.
QVariant BaseOptionList::makeFloatArrayFromString(QString text, const char* separator)
{
    const QStringList fields = text.split(QString::fromUtf8(separator ? separator : ""));
    if (fields.isEmpty()) {
        qDebug("makeFloatArrayFromString() - no values");
        return QVariant();
    }
    float2Array array;
    array.resize(fields.size(), 1);
    for (int i = 0; i < array.rows(); ++i) {
        const QString& field = fields.at(i);
        int slash = field.indexOf(QLatin1Char('/'));
        int numerator = field.left(slash < 0 ? field.size() : slash).toInt();
        // A field without a slash gets the denominator 0 and so becomes 0.0, not its own number.
        // Only the part up to a second slash counts, so "1/2/3" gives 0.5.
        int denominator = slash < 0 ? 0 : field.mid(slash + 1).section(QLatin1Char('/'), 0, 0).toInt();
        // Single precision, as the rationals were always divided.
        array.set(0, i, denominator == 0 ? 0.0 : double(float(numerator) / float(denominator)));
    }
    return QVariant::fromValue(array);
}

// Both arguments are option names. The text of the source option is read as a comma-separated list
// of rationals and stored as a one-column table under the target name. False means the source is
// absent, and the target is then left alone.
bool BaseOptionList::convertStringToFloatArray(char* source, char* target)
{
    QString from = QString::fromUtf8(source);
    if (!contains(from, kspOptionOwner))
        return false;
    const QStringList fields = QString(getString(from)).split(QLatin1Char(','));
    float2Array array;
    array.resize(fields.size(), 1);
    for (int i = 0; i < array.rows(); ++i) {
        const QStringList parts = fields.at(i).split(QLatin1Char('/'));
        // Fields that are not exactly two parts, or whose denominator is 0, keep this 1.0, whereas
        // makeFloatArrayFromString gives 0.0 for them.
        double value = 1.0;
        if (parts.size() == 2) {
            // 32-bit parts, as a rational's: no NaN, infinity or 1e300 from a packet.
            const double denominator = lmv::realFrom(parts.at(1), from, 0.0, -kMostRational, kMostRational);
            // Limiting the parts does not limit the quotient: 4294967295 divided by 0.5 is twice
            // the bound, so the result is clamped again.
            if (denominator != 0.0)
                value = qBound(-kMostRational,
                               lmv::realFrom(parts.at(0), from, 0.0, -kMostRational, kMostRational) / denominator,
                               kMostRational);
        }
        array.set(0, i, value);
    }
    setVariant(QString::fromUtf8(target), kspOptionOwner, QVariant::fromValue(array));
    return true;
}

/*
 * Turns the option tables into text and binary streams and back. Both forms put the row and column
 * counts first and then the elements row after row, so a reader can size the table before filling
 * it. Each reader first checks the counts against the data at hand and only then calls resize,
 * which discards the old contents. Integers keep their 16 bits in both forms, while reals lose
 * precision: six digits as text, single precision in a stream.
 */
#include "Options/OptionArrays.h"

#include <QIODevice>
#include <QStringList>

int int2Array::s_vtype = 0;
int float2Array::s_vtype = 0;
int double2Array::s_vtype = 0;

namespace {

// A decimal integer with white space around it, kept modulo 65536; anything else reads as 0.
uint16_t parseDimension(const QString& field, bool* valid = nullptr)
{
    // The valid flag lets a caller tell a written "0" from a text that is no number, as both
    // return 0. Numbers wrap, so "65537" gives 1.
    bool ok = false;
    qlonglong n = field.trimmed().toLongLong(&ok, 10);
    if (valid)
        *valid = ok;
    return ok ? uint16_t(n & 0xFFFF) : 0;
}

// A text holds its elements itself, so dimensions asking for more than its fields are refused
// before anything is allocated: "40000,40000" would otherwise ask for gigabytes.
bool textHoldsElements(const QStringList& fields, uint16_t rows, uint16_t columns)
{
    // The first two fields are the dimensions, hence the 2. "2,2,1,2,3" asks for 4 elements but
    // holds 3, so it is refused. The product is formed in 64 bits because 65535 times 65535 does
    // not fit an int.
    return qint64(rows) * columns <= qMax(0, fields.size() - 2);
}

// Text form shared by both classes: "rows,columns" and then every element.
template <class Array, class Format>
QString arrayText(const Array& array, Format format)
{
    QString text = QString::number(array.rows()) + QLatin1Char(',') + QString::number(array.columns());
    // data() is null for an empty table, whose text is then just the dimensions, such as "0,0".
    // Two rows of one column holding 5 and 7 give "2,1,5,7".
    if (const auto* elements = array.data())
        for (int i = 0; i < array.size(); ++i)
            text += QLatin1Char(',') + format(elements[i]);
    return text;
}

// A stream holds at most what its device still has; a corrupt header must not allocate more.
bool streamHolds(QDataStream& stream, qint64 bytes)
{
    QIODevice* device = stream.device();
    // On a sequential device such as a socket, bytesAvailable() counts only what has arrived so
    // far, so it cannot show that data is missing and the check is skipped.
    if (!device || device->isSequential())
        return true;
    return device->bytesAvailable() >= bytes;
}

} // namespace

QString optionArrayNumber(double value)
{
    return QString::number(value, 'g', 6);
}

QString int2Array::toString() const
{
    return arrayText(*this, [](unsigned short v) { return QString::number(v); });
}

QString float2Array::toString() const
{
    return arrayText(*this, optionArrayNumber);
}

// An empty or refused text sets ok to false and leaves the table as it was, since resize comes
// after the checks.
void int2Array::setString(QString text, bool& ok)
{
    if (text.isEmpty()) {
        ok = false;
        return;
    }
    const QStringList fields = text.split(QLatin1Char(','));
    bool valid = false;
    uint16_t rows = parseDimension(fields.value(0), &valid);
    uint16_t columns = fields.size() > 1 ? parseDimension(fields.at(1)) : 0;
    if (!textHoldsElements(fields, rows, columns)) {
        ok = false;
        return;
    }
    // Here ok tells whether the row count was a number; elements that cannot be read become 0
    // without affecting it.
    ok = valid;
    resize(rows, columns);
    unsigned short* elements = data();
    // Element i comes from field i + 2, after the dimensions. The null test covers an empty table,
    // and fields beyond the table's size are ignored.
    for (int i = 0; elements && i < size() && i + 2 < fields.size(); ++i)
        elements[i] = parseDimension(fields.at(i + 2));
}

void float2Array::setString(QString text, bool& ok)
{
    if (text.isEmpty()) {
        ok = false;
        return;
    }
    const QStringList fields = text.split(QLatin1Char(','));
    uint16_t rows = parseDimension(fields.value(0));
    uint16_t columns = fields.size() > 1 ? parseDimension(fields.at(1)) : 0;
    // The same test as for integers, made before resize so that a refused text leaves the old
    // elements in place.
    if (!textHoldsElements(fields, rows, columns)) {
        ok = false;
        return;
    }
    resize(rows, columns);
    double* elements = data();
    for (int i = 0; elements && i < size() && i + 2 < fields.size(); ++i)
        elements[i] = fields.at(i + 2).toDouble();
}

QDataStream& operator<<(QDataStream& stream, const int2Array& array)
{
    // Counts and elements go out as signed 16-bit numbers with their bits unchanged: 40000 is
    // written as -25536, and the reader's cast to uint16_t restores 40000.
    stream << qint16(array.rows()) << qint16(array.columns());
    if (const unsigned short* elements = array.data())
        for (int i = 0; i < array.size(); ++i)
            stream << qint16(elements[i]);
    return stream;
}

QDataStream& operator<<(QDataStream& stream, const float2Array& array)
{
    stream << qint16(array.rows()) << qint16(array.columns());
    // Each element is narrowed to float. QDataStream writes a float in 4 or 8 bytes depending on
    // its floating-point precision setting, so writer and reader must use the same setting.
    if (const double* elements = array.data())
        for (int i = 0; i < array.size(); ++i)
            stream << float(elements[i]);
    return stream;
}

QDataStream& operator>>(QDataStream& stream, int2Array& array)
{
    qint16 rows = 0, columns = 0;
    stream >> rows >> columns;
    // A zero dimension or a failed read of the header returns with the target table as it was.
    if (rows == 0 || columns == 0 || stream.status() != QDataStream::Ok)
        return stream;
    // The casts to uint16_t undo the signed storage before multiplying; without them a count above
    // 32767 would come out negative. Each element takes two bytes, which the check below uses.
    qint64 count = qint64(uint16_t(rows)) * uint16_t(columns);
    if (!streamHolds(stream, count * 2)) {
        stream.setStatus(QDataStream::ReadCorruptData);
        return stream;
    }
    array.resize(uint16_t(rows), uint16_t(columns));
    unsigned short* elements = array.data();
    for (qint64 i = 0; i < count; ++i) {
        qint16 v = 0;
        stream >> v;
        elements[i] = uint16_t(v);
    }
    return stream;
}

QDataStream& operator>>(QDataStream& stream, float2Array& array)
{
    qint16 rows = 0, columns = 0;
    stream >> rows >> columns;
    if (rows == 0 || columns == 0 || stream.status() != QDataStream::Ok)
        return stream;
    qint64 count = qint64(uint16_t(rows)) * uint16_t(columns);
    // The size of an element follows the stream's precision setting, not the C++ type read below,
    // so 100 elements need 400 or 800 bytes.
    int width = stream.floatingPointPrecision() == QDataStream::SinglePrecision ? 4 : 8;
    if (!streamHolds(stream, count * width)) {
        stream.setStatus(QDataStream::ReadCorruptData);
        return stream;
    }
    array.resize(uint16_t(rows), uint16_t(columns));
    double* elements = array.data();
    for (qint64 i = 0; i < count; ++i) {
        // The variable must be a float, as the writer streams floats; the value is widened to
        // double for the table.
        float v = 0;
        stream >> v;
        elements[i] = double(v);
    }
    return stream;
}

// IPTC-IIM data sets: read from a TIFF tag or a JPEG APP13 resource into the list's IPTC options,
// and written back as one IPTC-NAA resource of a "Photoshop 3.0" / "8BIM" image-resource block.
#include "Metadata/ExifList.h"

#include "Metadata/BModulator.h"
#include "Metadata/MetadataServices.h"
#include "lmv/BoundedSetting.h"

#include <QDebug>
#include <QTextCodec>

#include <cstring>
#include <set>

namespace {

const unsigned char kMarker = 0x1C;
const int kHeaderSize = 5;
const int kLargest = 32767;

enum Kind { Single, List };

// Record-2 data sets and the option each fills.
const struct {
    unsigned char number;
    const char* name;
    Kind kind;
} kRecord2[] = {
    {4, "IntellectualGenre", Single}, {5, "title", Single},      {10, "Priority", Single},
    {15, "Category", Single},         {20, "SupplementalCategory", List}, {25, "subject", List},
    {40, "Instructions", Single},     {55, "Date", Single},      {60, "Time", Single},
    {62, "DigitizedDate", Single},    {63, "DigitizedTime", Single}, {80, "creator", Single},
    {85, "AuthorsPosition", Single},  {90, "City", Single},      {92, "Location", Single},
    {95, "State", Single},            {100, "CountryCode", Single}, {101, "Country", Single},
    {103, "TransmissionReference", Single}, {105, "Headline", Single}, {110, "Credit", Single},
    {115, "Source", Single},          {116, "rights", Single},   {120, "description", Single},
    {122, "CaptionWriter", Single},
};

// Single values in the order they are written, with their limits in bytes.
const struct {
    unsigned char number;
    const char* name;
    int limit;
} kWriteOrder[] = {
    {55, "Date", 10},         {60, "Time", 11},          {62, "DigitizedDate", 10}, {63, "DigitizedTime", 11},
    {4, "IntellectualGenre", 68}, {5, "title", 64},      {15, "Category", 3},       {80, "creator", 32},
    {85, "AuthorsPosition", 32}, {116, "rights", 128},   {110, "Credit", 32},       {120, "description", 2000},
    {122, "CaptionWriter", 32}, {90, "City", 32},        {95, "State", 32},         {101, "Country", 64},
    {100, "CountryCode", 3},  {92, "Location", 32},      {105, "Headline", 256},    {40, "Instructions", 256},
    {103, "TransmissionReference", 32}, {115, "Source", 32},
};

int valueLength(const idataset* header)
{
    return (int(header->lengthHigh) << 8) | int(header->lengthLow);
}

// The value of a data set as the codec reads it; it ends at its first NUL byte. Null when the
// data set is empty or in the extended (over-long) form.
QString decodeValue(idataset* header, const char* dataset, QTextCodec* codec)
{
    const int length = valueLength(header);
    if (length == 0)
        return QString();
    if (length > kLargest) {
        qDebug() << "trying to load too large an IPTC field";
        return QString();
    }
    const char* value = dataset + kHeaderSize;
    const int used = int(strnlen(value, size_t(length)));
    return codec->toUnicode(value, used);
}

// Every distinct piece of a keyword text ("a,b;c|d"), in code-unit order.
std::set<QString> keywordPieces(const QString& text)
{
    std::set<QString> pieces;
    for (QString entry : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        entry.replace(QLatin1Char(';'), QLatin1Char('|'));
        for (const QString& piece : entry.split(QLatin1Char('|'), Qt::SkipEmptyParts))
            pieces.insert(piece);
    }
    return pieces;
}

} // namespace

// Priority is an integer option and the measure mode a variant, while IPTC and the processing
// options hand over texts: each is stored in the option's own type.
bool ExifList::storeIptcText(const char* name, int id, const QString& text)
{
    if (id < 0)
        id = idFromName(QString::fromUtf8(name), 0);
    bool found = false;
    switch (getType(id, 0, found)) {
    case OptionTable::IntType:
        // The one int, the urgency, is a single digit in the block.
        return setInt(id, 0, lmv::wholeFrom(text, QString::fromUtf8(name), 0, 0, 9), false);
    case OptionTable::VariantType:
        return setVariant(id, 0, QVariant(text), false);
    default:
        return setString(id, 0, text, false);
    }
}

bool ExifList::parseIPTC(const char* data, int length)
{
    QTextCodec* codec = QTextCodec::codecForName("Latin1");
    if (!data || length <= 0)
        return false;
    int position = 0;
    // A data set whose header or value would run past the block ends the walk: nothing outside
    // the block is read.
    while (position + kHeaderSize <= length && static_cast<unsigned char>(data[position]) == kMarker) {
        const char* dataset = data + position;
        idataset header;
        std::memcpy(&header, dataset, kHeaderSize);
        const int valueSize = valueLength(&header);
        if (position + kHeaderSize + valueSize > length) {
            if (valueSize > kLargest)
                qDebug() << "trying to load too large an IPTC field";
            break;
        }
        if (header.recordNumber == 2) {
            for (const auto& known : kRecord2) {
                if (known.number != header.datasetNumber)
                    continue;
                if (known.kind == Single)
                    addIPTCString(&header, dataset, known.name, codec);
                else
                    addIPTCStringList(&header, dataset, idFromName(QString::fromUtf8(known.name), 0), codec);
                break;
            }
        } else if (header.recordNumber == 1 && header.datasetNumber == 90 && valueSize <= 31) {
            const char* escape = dataset + kHeaderSize;
            const QString codecName = metadataConverter().IPTCCodeToCodecName(escape, (unsigned short)valueSize);
            QTextCodec* named = codecName.isEmpty() ? nullptr : QTextCodec::codecForName(codecName.toLatin1());
            if (named) {
                codec = named;
            } else {
                qDebug() << "Codec escape code not recognized " << QByteArray(escape, valueSize) << " defaulting to "
                         << QString::fromLatin1(codec->name());
            }
        }
        position += kHeaderSize + valueSize;
    }
    return false;
}

void ExifList::addIPTCString(idataset* header, const char* dataset, const char* name, QTextCodec* codec)
{
    const QString text = decodeValue(header, dataset, codec);
    if (!text.isEmpty())
        storeIptcText(name, -1, text);
}

void ExifList::addIPTCStringList(idataset* header, const char* dataset, int id, QTextCodec* codec)
{
    const QString text = decodeValue(header, dataset, codec);
    if (text.isEmpty())
        return;
    bool found = false;
    QString current = getString(id, 0, found);
    if (!current.isEmpty())
        current += QLatin1Char(',');
    setString(id, 0, current + text, false);
}

bool ExifList::iptcAddString(unsigned char datasetNumber, const char* name, int limit, QByteArray& out, QString* text)
{
    QString value;
    if (text) {
        value = *text;
    } else {
        bool found = false;
        value = getString(QString::fromUtf8(name), 0, found);
        if (!found)
            return false;
    }
    if (value.toUtf8().size() > limit) {
        int cut = limit;
        // A character outside the basic plane is two units: half of one would be written as "?".
        if (cut > 0 && cut < value.size() && value.at(cut - 1).isHighSurrogate() && value.at(cut).isLowSurrogate())
            --cut;
        value = value.left(cut);
    }
    const QByteArray bytes = value.toUtf8();
    if (bytes.isEmpty())
        return false;
    out.append(char(kMarker));
    out.append(char(2));
    out.append(char(datasetNumber));
    out.append(char((bytes.size() >> 8) & 0xFF));
    out.append(char(bytes.size() & 0xFF));
    out.append(bytes);
    return true;
}

QByteArray ExifList::encodeIPTC()
{
    QByteArray block("Photoshop 3.0\0" "8BIM\x04\x04\0\0\0\0\0\0", 26);
    bool wrote = false;
    const struct {
        const char* name;
        unsigned char number;
    } lists[] = {{"subject", 25}, {"SupplementalCategory", 20}};
    for (const auto& list : lists) {
        for (QString piece : keywordPieces(getString(QString::fromLatin1(list.name)))) {
            iptcAddString(list.number, list.name, 64, block, &piece);
            wrote = true;
        }
    }
    for (const auto& single : kWriteOrder)
        wrote = iptcAddString(single.number, single.name, single.limit, block) || wrote;
    if (!wrote)
        return QByteArray();
    // Coded character set UTF-8 (ESC % G), then record version 4.
    block.insert(26, QByteArray("\x1c\x01\x5a\x00\x03\x1b\x25\x47\x1c\x02\x00\x00\x02\x00\x04", 15));
    if (block.size() % 2 != 0)
        block.append('\0');
    const quint32 size = quint32(block.size() - 26);
    block[22] = char((size >> 24) & 0xFF);
    block[23] = char((size >> 16) & 0xFF);
    block[24] = char((size >> 8) & 0xFF);
    block[25] = char(size & 0xFF);
    return block;
}

#include "TIFF/Tiffer/Tiffer.h"

#include "Utilities/BError.h"
#include "Utilities/Image/BufferedPointer.h"

#include <QDebug>
#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {

const QString kSource = QStringLiteral("src/TIFF/Tiffer");

[[noreturn]] void fail(const QString& text, int line, IBError::eType type = IBError::ReadError)
{
    throw BError(text, type, kSource, line);
}

#define TIFFER_FAIL(text) fail((text), __LINE__)

quint16 get16(const uchar* p, bool little) { return little ? qFromLittleEndian<quint16>(p) : qFromBigEndian<quint16>(p); }
quint32 get32(const uchar* p, bool little) { return little ? qFromLittleEndian<quint32>(p) : qFromBigEndian<quint32>(p); }

// Reads exactly `n` bytes or throws `text` with the device's error.
void readExact(QIODevice& d, void* dst, qint64 n, const char* text, int line)
{
    if (d.read(static_cast<char*>(dst), n) != n)
        fail(QLatin1String(text) + d.errorString(), line);
}

// Reverses the bytes of `count` words of `width` bytes in place.
void swapWords(uchar* p, quint64 count, unsigned width)
{
    for (quint64 i = 0; i < count; ++i, p += width)
        std::reverse(p, p + width);
}

// Word width for byte-order conversion; 1 leaves the bytes alone.
unsigned swapWidth(int type)
{
    switch (type) {
    case 3: case 8: return 2;
    case 4: case 5: case 9: case 10: case 11: case 13: return 4;
    case 12: return 8;
    default: return 1;
    }
}

} // namespace

unsigned int Tiffer::typeWidth(int type)
{
    static const unsigned widths[] = {1, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
    return type >= 0 && type <= 13 ? widths[type] : 0;
}

QString Tiffer::typeName(int type)
{
    static const char* const names[] = {"NoType", "UByte", "Ascii", "UShort", "UInt", "URational", "SByte",
                                        "Undefined", "SShort", "SInt", "SRational", "Float", "Double"};
    return QLatin1String(type >= 0 && type <= 12 ? names[type] : "NoType");
}

// ---- TagData -------------------------------------------------------------------------------

void Tiffer::TagData::setType(eDataType type)
{
    const unsigned w = typeWidth(type);
    m_type = type;
    m_size = w ? m_size / w : 0;
}

QString Tiffer::TagData::debugString() const
{
    const QString fmt = QStringLiteral("type: %1\tsize: %2\t%3: %4");
    if (m_size != 0)
        return fmt.arg(typeName(m_type), QString::number(m_size), QStringLiteral("offset"), QString::number(m_offset));
    return fmt.arg(typeName(m_type), QString::number(m_size), QStringLiteral("value"), m_value.toString());
}

// ---- IfdBase -------------------------------------------------------------------------------

Tiffer::IfdBase::IfdBase(QIODevice& device, unsigned int ifdOffset, unsigned int baseOffset, bool littleEndian,
                         unsigned int dataShift)
    : m_device(&device), m_ifdOffset(ifdOffset), m_baseOffset(baseOffset), m_dataShift(dataShift),
      m_littleEndian(littleEndian)
{
    openAndSeek();
}

Tiffer::IfdBase::~IfdBase() { clearTags(); }

void Tiffer::IfdBase::clearTags()
{
    qDeleteAll(m_tags);
    m_tags.clear();
}

void Tiffer::IfdBase::openAndSeek()
{
    if (!m_device->isOpen() && !m_device->open(QIODevice::ReadOnly))
        fail(QStringLiteral("Unable to open device for reading: ") + m_device->errorString(), __LINE__,
             IBError::OpenFailed);
    if (!m_device->isReadable())
        TIFFER_FAIL(QStringLiteral("Tiffer::IIfdBase:Device not readable."));
    if (!m_device->seek(fileOffset(m_ifdOffset)))
        TIFFER_FAIL(QStringLiteral("Tiffer::IIfdBase:Seek error."));
}

void Tiffer::IfdBase::rebase(unsigned int ifdOffset, unsigned int baseOffset, bool littleEndian, unsigned int dataShift)
{
    clearTags();
    m_ifdOffset = ifdOffset;
    m_baseOffset = baseOffset;
    m_littleEndian = littleEndian;
    m_dataShift = dataShift;
    openAndSeek();
    init();
}

quint64 Tiffer::IfdBase::boundedLength(quint64 pos, quint64 n) const
{
    if (m_device->isSequential())
        return n;
    const quint64 end = quint64(std::max<qint64>(m_device->size(), 0));
    return pos >= end ? 0 : std::min(n, end - pos);
}

qint64 Tiffer::IfdBase::read(unsigned short tag, QByteArray& dst, bool convert)
{
    const ITagData* t = m_tags.value(tag);
    if (!t)
        return -1;
    const quint64 pos = dataOffset(t->offset());
    const quint64 n = boundedLength(pos, quint64(t->size()) * typeWidth(t->type()));
    dst.resize(int(std::min<quint64>(n, quint64(INT_MAX))));
    if (!m_device->seek(qint64(pos)))
        TIFFER_FAIL(QStringLiteral("Tiffer::IIfdBase:Seek error."));
    const qint64 got = dst.isEmpty() ? 0 : m_device->read(dst.data(), dst.size());
    if (convert && !m_littleEndian && t->type() <= 13) {
        const unsigned w = swapWidth(t->type());
        if (w > 1)
            swapWords(reinterpret_cast<uchar*>(dst.data()), quint64(dst.size()) / w, w);
    }
    return got;
}

qint64 Tiffer::IfdBase::read(unsigned short tag, IMemoryBufferPtr<unsigned char>& dst, int span, bool convert)
{
    const ITagData* t = m_tags.value(tag);
    if (!t)
        return -1;
    const quint64 pos = dataOffset(t->offset());
    const quint64 n = boundedLength(pos, quint64(t->size()) * typeWidth(t->type()));
    dst.allocate(n, span);
    const qint64 got = n ? dst.read(m_device, qint64(pos), n, nullptr) : 0;
    if (convert && !m_littleEndian && t->type() <= 13 && n) {
        const unsigned w = swapWidth(t->type());
        if (w > 1) {
            dst.seek(0);
            while (dst.position() < dst.size() && dst.available() > 0) {
                const int avail = dst.available();
                swapWords(static_cast<unsigned char*>(dst), quint64(avail) / w, w);
                dst += avail;
            }
            dst.seek(0);
        }
    }
    return got;
}

unsigned int Tiffer::IfdBase::size(unsigned short tag) const
{
    const ITagData* t = m_tags.value(tag);
    return t ? t->size() : 0;
}

ITiffer::eDataType Tiffer::IfdBase::type(unsigned short tag) const
{
    const ITagData* t = m_tags.value(tag);
    return t ? t->type() : NoType;
}

unsigned int Tiffer::IfdBase::offset(unsigned short tag) const
{
    const ITagData* t = m_tags.value(tag);
    return t ? t->offset() : 0;
}

QVariant Tiffer::IfdBase::value(unsigned short tag) const
{
    const ITagData* t = m_tags.value(tag);
    return t ? t->value() : QVariant();
}

void Tiffer::IfdBase::setType(unsigned short tag, eDataType type) const
{
    if (ITagData* t = m_tags.value(tag))
        t->setType(type);
}

void Tiffer::IfdBase::print()
{
    parse(QSet<unsigned short>(), true);
    qDebug() << "   IFD with" << m_numTags << "tags.";
    for (auto it = m_tags.constBegin(); it != m_tags.constEnd(); ++it)
        qDebug().noquote() << "      ID = " << it.key() << it.value()->debugString();
}

// ---- Ifd -----------------------------------------------------------------------------------

Tiffer::Ifd::Ifd(QIODevice& device, unsigned int ifdOffset, unsigned int baseOffset, bool littleEndian,
                 unsigned int dataShift)
    : IfdBase(device, ifdOffset, baseOffset, littleEndian, dataShift)
{
    init();
}

void Tiffer::Ifd::init()
{
    uchar b[2];
    readExact(*m_device, b, 2, "Tiffer::Ifd:Read error: ", __LINE__);
    m_numTags = get16(b, m_littleEndian);
}

void Tiffer::Ifd::parse(QSet<unsigned short> tags, bool allTags)
{
    clearTags();
    if (tags.isEmpty() && !allTags)
        return;
    if (!m_device->seek(fileOffset(m_ifdOffset + 2)))
        TIFFER_FAIL(QStringLiteral("Tiffer::Ifd:Seek error."));
    for (unsigned i = 0; i < m_numTags; ++i) {
        uchar e[12];
        readExact(*m_device, e, 12, "Tiffer::Ifd:Read error: ", __LINE__);
        const qint64 after = m_device->pos();
        const quint16 tag = get16(e, m_littleEndian);
        if (!allTags && !tags.contains(tag))
            continue;
        const int type = get16(e + 2, m_littleEndian);
        const quint32 count = get32(e + 4, m_littleEndian);
        const quint16 v16 = get16(e + 8, m_littleEndian);
        const quint32 v32 = get32(e + 8, m_littleEndian);
        const bool outside = quint64(count) * typeWidth(type) >= 5;
        if (outside && !m_device->seek(dataOffset(v32)))
            TIFFER_FAIL(QStringLiteral("Tiffer::Ifd:Seek error."));

        TagData* entry = nullptr;
        if (count == 1) {
            switch (type) {
            case 0: case 1: case 7: entry = new TagData(UByte, QVariant(int(e[8])), 0, 0); break;
            case 3: entry = new TagData(UShort, QVariant(int(v16)), 0, 0); break;
            case 4: case 13: entry = new TagData(UInt, QVariant(uint(v32)), 0, 0); break;
            case 5: case 10: entry = new TagData(eDataType(type), QVariant(), 1, v32); break;
            case 6: entry = new TagData(SByte, QVariant(int(qint8(e[8]))), 0, 0); break;
            case 8: entry = new TagData(SShort, QVariant(int(qint16(v16))), 0, 0); break;
            case 9: entry = new TagData(SInt, QVariant(int(qint32(v32))), 0, 0); break;
            case 11: {
                float f;
                std::memcpy(&f, &v32, 4);
                entry = new TagData(Float, QVariant(f), 0, 0);
                break;
            }
            case 12: {
                uchar d[8];
                readExact(*m_device, d, 8, "Tiffer::Ifd:Read error: ", __LINE__);
                const quint64 bits = m_littleEndian ? qFromLittleEndian<quint64>(d) : qFromBigEndian<quint64>(d);
                double v;
                std::memcpy(&v, &bits, 8);
                entry = new TagData(Double, QVariant(v), 0, 0);
                break;
            }
            default: break; // ASCII and unknown types keep nothing
            }
        } else {
            const unsigned off = outside ? v32 : unsigned(after - 4 - m_baseOffset);
            entry = new TagData(eDataType(type), QVariant(), count, off);
        }
        if (entry) {
            delete m_tags.value(tag);
            m_tags.insert(tag, entry);
        }
        tags.remove(tag);
        if (!m_device->seek(after))
            TIFFER_FAIL(QStringLiteral("Tiffer::Ifd:Seek error."));
        if (!allTags && tags.isEmpty())
            return;
    }
}

// ---- MiniIfd -------------------------------------------------------------------------------

Tiffer::MiniIfd::MiniIfd(QIODevice& device, unsigned int ifdOffset, unsigned int baseOffset, bool littleEndian,
                         unsigned int dataShift)
    : IfdBase(device, ifdOffset, baseOffset, littleEndian, dataShift)
{
    init();
}

void Tiffer::MiniIfd::init()
{
    uchar b[4];
    readExact(*m_device, b, 4, "Tiffer::Ifd:Read error: ", __LINE__);
    m_numTags = get32(b, m_littleEndian);
}

void Tiffer::MiniIfd::parse(QSet<unsigned short> tags, bool allTags)
{
    clearTags();
    if (tags.isEmpty() && !allTags)
        return;
    if (!m_device->seek(fileOffset(m_ifdOffset + 4)))
        TIFFER_FAIL(QStringLiteral("Tiffer::MiniIfd:Seek error."));
    for (unsigned i = 0; i < m_numTags; ++i) {
        uchar r[4];
        readExact(*m_device, r, 4, "Tiffer::MiniIfd:Read error: ", __LINE__);
        const quint16 tag = get16(r, m_littleEndian);
        const quint16 length = get16(r + 2, m_littleEndian);
        const qint64 p = m_device->pos();
        if (allTags || tags.contains(tag)) {
            delete m_tags.value(tag);
            m_tags.insert(tag, new TagData(Undefined, QVariant(), length, unsigned(p)));
            tags.remove(tag);
        }
        if (!m_device->seek(p + length))
            TIFFER_FAIL(QStringLiteral("Tiffer::MiniIfd:Seek error."));
        if (!allTags && tags.isEmpty())
            return;
    }
}

// ---- Tiffer --------------------------------------------------------------------------------

Tiffer::Tiffer(QIODevice& device, unsigned int baseOffset) : m_device(&device)
{
    try {
        init(baseOffset);
    } catch (...) {
        dealloc();
        throw;
    }
}

Tiffer::~Tiffer() { dealloc(); }

void Tiffer::dealloc()
{
    qDeleteAll(m_ifds);
    m_ifds.clear();
}

void Tiffer::rebase(unsigned int baseOffset)
{
    dealloc();
    init(baseOffset);
}

void Tiffer::init(unsigned int baseOffset)
{
    m_baseOffset = baseOffset;
    m_firstOffset = 0;
    if (!m_device->isOpen() && !m_device->open(QIODevice::ReadOnly))
        fail(QStringLiteral("Unable to open device for reading: ") + m_device->errorString(), __LINE__,
             IBError::OpenFailed);
    if (!m_device->isReadable())
        TIFFER_FAIL(QStringLiteral("ITiffer:Device not readable."));
    if (!m_device->seek(fileOffset(0)))
        TIFFER_FAIL(QStringLiteral("ITiffer:Seek error."));
    uchar h[8];
    readExact(*m_device, h, 2, "ITiffer:Read error: ", __LINE__);
    m_littleEndian = h[0] == 0x49 && h[1] == 0x49;
    readExact(*m_device, h + 2, 2, "ITiffer:Read error: ", __LINE__);
    readExact(*m_device, h + 4, 4, "ITiffer:Read error: ", __LINE__);
    m_firstOffset = get32(h + 4, m_littleEndian);

    // A chain that leads back to a directory already read ends there.
    QSet<unsigned int> seen;
    for (unsigned int offset = m_firstOffset; offset != 0 && !seen.contains(offset);) {
        seen.insert(offset);
        Ifd* ifd = new Ifd(*m_device, offset, m_baseOffset, m_littleEndian, 0);
        m_ifds.append(ifd);
        if (!m_device->seek(qint64(fileOffset(offset + 2 + 12 * ifd->numTags()))))
            TIFFER_FAIL(QStringLiteral("ITiffer:Seek error."));
        uchar n[4];
        readExact(*m_device, n, 4, "ITiffer:Read error: ", __LINE__);
        offset = get32(n, m_littleEndian);
    }
}

void Tiffer::print()
{
    const QString rule(77, QLatin1Char('-'));
    qDebug().noquote() << rule;
    qDebug() << "TIFF with" << m_ifds.size() << "IFDs";
    for (int i = 0; i < m_ifds.size(); ++i) {
        qDebug() << "---  IFD" << i << "  ---";
        m_ifds[i]->print();
    }
    qDebug().noquote() << rule;
}

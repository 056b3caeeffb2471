#pragma once
// The library's own reader of TIFF-structured containers at any position of a device: the
// header and the directory chain, classic and mini directories, and their kept entries. It
// only reads; entries are kept for the wanted tags alone and their data is read on demand.

#include "TIFF/Tiffer/ITiffer.h"

#include <QList>

class Tiffer : public ITiffer
{
public:
    class TagData : public ITiffer::ITagData
    {
    public:
        TagData(eDataType type, const QVariant& value, unsigned int size, unsigned int offset)
            : m_type(type), m_value(value), m_size(size), m_offset(offset)
        {
        }
        QVariant value() const override { return m_value; }
        unsigned int size() const override { return m_size; }
        eDataType type() const override { return m_type; }
        unsigned int offset() const override { return m_offset; }
        void setType(eDataType type) override;
        QString debugString() const override;

    private:
        eDataType m_type;
        QVariant m_value;
        unsigned int m_size;
        unsigned int m_offset;
    };

    class IfdBase : public ITiffer::IIfdBase
    {
    public:
        IfdBase(QIODevice& device, unsigned int ifdOffset, unsigned int baseOffset, bool littleEndian,
                unsigned int dataShift);
        ~IfdBase() override;
        IfdBase(const IfdBase&) = delete;
        IfdBase& operator=(const IfdBase&) = delete;

        void rebase(unsigned int ifdOffset, unsigned int baseOffset, bool littleEndian, unsigned int dataShift) override;
        unsigned int numTags() const override { return m_numTags; }
        const QMap<unsigned short, ITagData*>& tagData() const override { return m_tags; }
        bool littleEndian() const override { return m_littleEndian; }
        QIODevice* device() const override { return m_device; }
        qint64 read(unsigned short tag, QByteArray& dst, bool convert) override;
        qint64 read(unsigned short tag, IMemoryBufferPtr<unsigned char>& dst, int span, bool convert) override;
        bool contains(unsigned short tag) const override { return m_tags.contains(tag); }
        unsigned int size(unsigned short tag) const override;
        eDataType type(unsigned short tag) const override;
        unsigned int offset(unsigned short tag) const override;
        QVariant value(unsigned short tag) const override;
        void setType(unsigned short tag, eDataType type) const override;
        unsigned int fileOffset(unsigned int offset) const override { return m_baseOffset + offset; }
        unsigned int dataOffset(unsigned int offset) const override { return fileOffset(offset + m_dataShift); }
        void print() override;

    protected:
        void clearTags();
        void openAndSeek();
        // Bytes `n` from `pos` on, bounded by what a random-access device holds.
        quint64 boundedLength(quint64 pos, quint64 n) const;

        QIODevice* m_device;
        unsigned int m_ifdOffset;
        unsigned int m_baseOffset;
        unsigned int m_dataShift;
        bool m_littleEndian;
        unsigned int m_numTags = 0;
        QMap<unsigned short, ITagData*> m_tags;
    };

    class Ifd : public IfdBase
    {
    public:
        Ifd(QIODevice& device, unsigned int ifdOffset, unsigned int baseOffset, bool littleEndian, unsigned int dataShift);
        void parse(QSet<unsigned short> tags, bool allTags) override;
        void init() override;
    };

    class MiniIfd : public IfdBase
    {
    public:
        MiniIfd(QIODevice& device, unsigned int ifdOffset, unsigned int baseOffset, bool littleEndian,
                unsigned int dataShift);
        void parse(QSet<unsigned short> tags, bool allTags) override;
        void init() override;
    };

    Tiffer(QIODevice& device, unsigned int baseOffset);
    ~Tiffer() override;
    Tiffer(const Tiffer&) = delete;
    Tiffer& operator=(const Tiffer&) = delete;

    void rebase(unsigned int baseOffset) override;
    int numIfds() const override { return m_ifds.size(); }
    IIfdBase* getIfd(int index) const override { return ifd(index); }
    IIfdBase* ifd(int index) const { return index >= 0 && index < m_ifds.size() ? m_ifds[index] : nullptr; }
    bool littleEndian() const override { return m_littleEndian; }
    unsigned int fileOffset(unsigned int offset) const override { return m_baseOffset + offset; }
    QIODevice* device() const override { return m_device; }
    void print() override;
    qint16* toArr16i(QByteArray& a) const override { return reinterpret_cast<qint16*>(a.data()); }
    qint32* toArr32i(QByteArray& a) const override { return reinterpret_cast<qint32*>(a.data()); }
    quint8* toArr8u(QByteArray& a) const override { return reinterpret_cast<quint8*>(a.data()); }
    quint16* toArr16u(QByteArray& a) const override { return reinterpret_cast<quint16*>(a.data()); }
    quint32* toArr32u(QByteArray& a) const override { return reinterpret_cast<quint32*>(a.data()); }
    float* toArrF(QByteArray& a) const override { return reinterpret_cast<float*>(a.data()); }
    double* toArrD(QByteArray& a) const override { return reinterpret_cast<double*>(a.data()); }

    // Width in bytes of one element of a TIFF field type (0 for unknown types).
    static unsigned int typeWidth(int type);
    static QString typeName(int type);

private:
    void init(unsigned int baseOffset);
    void dealloc();

    QIODevice* m_device;
    unsigned int m_baseOffset = 0;
    unsigned int m_firstOffset = 0;
    bool m_littleEndian = true;
    QList<Ifd*> m_ifds;
};

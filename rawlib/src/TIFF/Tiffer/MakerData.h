#pragma once
// Maker-note reader: the wanted entries of a directory inside a buffer the caller already read,
// each copied (in host byte order) so that it outlives the buffer. Data that lies outside the
// buffer is fetched from the image file.

#include "TIFF/Tiffer/IMakerData.h"

#include <QSet>

class MakerData : public IMakerData
{
public:
    class TagData : public IMakerData::ITagData
    {
    public:
        TagData(int type, const QVariant& value, const QByteArray& data) : m_type(type), m_value(value), m_data(data) {}
        QVariant variant() const override { return m_value; }
        const char* data() const override { return m_data.constData(); }
        const qint8* data8() const override { return reinterpret_cast<const qint8*>(m_data.constData()); }
        const qint16* data16() const override { return reinterpret_cast<const qint16*>(m_data.constData()); }
        const qint32* data32() const override { return reinterpret_cast<const qint32*>(m_data.constData()); }
        const quint8* data8u() const override { return reinterpret_cast<const quint8*>(m_data.constData()); }
        const quint16* data16u() const override { return reinterpret_cast<const quint16*>(m_data.constData()); }
        const quint32* data32u() const override { return reinterpret_cast<const quint32*>(m_data.constData()); }
        const float* dataF() const override { return reinterpret_cast<const float*>(m_data.constData()); }
        const double* dataD() const override { return reinterpret_cast<const double*>(m_data.constData()); }
        unsigned int size() const override;
        int type() const override { return m_type; }
        void fixEndianness(bool swap);

    private:
        int m_type;
        QVariant m_value;
        QByteArray m_data;
    };

    explicit MakerData(const QSet<unsigned short>& tags) : m_wanted(tags) {}
    ~MakerData() override;
    MakerData(const MakerData&) = delete;
    MakerData& operator=(const MakerData&) = delete;

    void parse(const unsigned char* buffer, unsigned int bufferSize, unsigned int baseOffset, bool swap,
               QString fileName, unsigned int start) override;
    const QMap<unsigned short, ITagData*>& tagData() const override { return m_tags; }

private:
    void clear();

    QSet<unsigned short> m_wanted;
    QMap<unsigned short, ITagData*> m_tags;
};

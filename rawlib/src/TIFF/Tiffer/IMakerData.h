#pragma once
// Interface of the maker-note reader: picks wanted tags out of a TIFF-style directory held in a
// byte buffer. Camera modules call it through its virtual slots.

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVariant>

class IMakerData
{
public:
    class ITagData
    {
    public:
        virtual ~ITagData() = default;
        virtual QVariant variant() const = 0;
        virtual const char* data() const = 0;
        virtual const qint8* data8() const = 0;
        virtual const qint16* data16() const = 0;
        virtual const qint32* data32() const = 0;
        virtual const quint8* data8u() const = 0;
        virtual const quint16* data16u() const = 0;
        virtual const quint32* data32u() const = 0;
        virtual const float* dataF() const = 0;
        virtual const double* dataD() const = 0;
        virtual unsigned int size() const = 0;
        virtual int type() const = 0;
    };

    virtual ~IMakerData() = default;
    virtual void parse(const unsigned char* buffer, unsigned int bufferSize, unsigned int baseOffset, bool swap,
                       QString fileName, unsigned int start) = 0;
    virtual const QMap<unsigned short, ITagData*>& tagData() const = 0;
};

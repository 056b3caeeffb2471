/*
 * These interfaces form three levels: a container hands out directories by index, a directory maps
 * tag numbers to entries, and an entry carries value, size, type and offset. The wanted tags go
 * into a directory's parse, after which entries can be queried by tag or through the map. The
 * rebase calls take the offsets that stored positions are counted from.
 */
#pragma once
// Reader interfaces over TIFF-structured containers: the header and its chain of directories,
// one directory (classic or mini), one kept entry. Camera modules call these through their
// virtual slots, so the slot order is part of the contract.

#include <QByteArray>
#include <QMap>
#include <QSet>
#include <QString>
#include <QVariant>

// Used below just by pointer and by reference, so declarations suffice and the full headers stay
// out of the modules.
class QIODevice;
template <class T> class IMemoryBufferPtr;

class ITiffer
{
public:
    // The numbers from 1 to 13 are the field type codes stored in TIFF directory entries, so they
    // must not be renumbered; 0 is no TIFF type.
    enum eDataType : int {
        NoType = 0,
        UByte = 1,
        Ascii = 2,
        UShort = 3,
        UInt = 4,
        URational = 5,
        SByte = 6,
        Undefined = 7,
        SShort = 8,
        SInt = 9,
        SRational = 10,
        Float = 11,
        Double = 12,
        IfdType = 13,
    };

    class ITagData
    {
    public:
        virtual ~ITagData() = default;
        virtual QVariant value() const = 0;
        virtual unsigned int size() const = 0;
        virtual eDataType type() const = 0;
        virtual unsigned int offset() const = 0;
        virtual void setType(eDataType type) = 0;
        virtual QString debugString() const = 0;
    };

    class IIfdBase
    {
    public:
        virtual ~IIfdBase() = default;
        virtual void parse(QSet<unsigned short> tags, bool allTags) = 0;
        virtual void rebase(unsigned int ifdOffset, unsigned int baseOffset, bool littleEndian,
                            unsigned int dataShift) = 0;
        virtual unsigned int numTags() const = 0;
        virtual const QMap<unsigned short, ITagData*>& tagData() const = 0;
        virtual bool littleEndian() const = 0;
        virtual QIODevice* device() const = 0;
        virtual qint64 read(unsigned short tag, QByteArray& dst, bool convert) = 0;
        virtual qint64 read(unsigned short tag, IMemoryBufferPtr<unsigned char>& dst, int span, bool convert) = 0;
        virtual bool contains(unsigned short tag) const = 0;
        virtual unsigned int size(unsigned short tag) const = 0;
        virtual eDataType type(unsigned short tag) const = 0;
        virtual unsigned int offset(unsigned short tag) const = 0;
        virtual QVariant value(unsigned short tag) const = 0;
        // Can be const although it changes an entry's type, because a const map of pointers still
        // gives access to modifiable entries.
        virtual void setType(unsigned short tag, eDataType type) const = 0;
        virtual unsigned int fileOffset(unsigned int offset) const = 0;
        virtual unsigned int dataOffset(unsigned int offset) const = 0;
        virtual void print() = 0;
        virtual void init() = 0;
    };

    virtual ~ITiffer() = default;
    virtual void rebase(unsigned int baseOffset) = 0;
    virtual int numIfds() const = 0;
    virtual IIfdBase* getIfd(int index) const = 0;
    virtual bool littleEndian() const = 0;
    virtual unsigned int fileOffset(unsigned int offset) const = 0;
    virtual QIODevice* device() const = 0;
    virtual void print() = 0;
    // This and the conversions below return a bare pointer without a length. The caller derives
    // the count from the array: 8 bytes hold four 16-bit or two 32-bit elements.
    virtual qint16* toArr16i(QByteArray& a) const = 0;
    virtual qint32* toArr32i(QByteArray& a) const = 0;
    virtual quint8* toArr8u(QByteArray& a) const = 0;
    virtual quint16* toArr16u(QByteArray& a) const = 0;
    virtual quint32* toArr32u(QByteArray& a) const = 0;
    virtual float* toArrF(QByteArray& a) const = 0;
    virtual double* toArrD(QByteArray& a) const = 0;
};

#pragma once
// Whole-image buffers (a raw file's bytes, decoded sensor samples, JPEG streams) kept in strips
// of at most one image-pool block each, never in one contiguous allocation. While the strips
// exist, as many blocks are reserved in the tile cache, so the pipeline gives that memory up.
// Several pointers may share one set of strips, each with a cursor of its own.

#include "Utilities/BError.h"
#include "Utilities/Image/ICancellationSource.h"

#include <QAtomicInt>
#include <QMap>
#include <QMutex>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include <tiffio.h>

class QIODevice;

// Where strips get their storage: the image pool, unless a test puts another source in place.
class StripSource
{
public:
    virtual ~StripSource() = default;
    // Bytes in one block; a strip never holds more.
    virtual unsigned blockBytes() const = 0;
    // Null when no storage is left.
    virtual char* allocate(unsigned bytes) = 0;
    virtual void release(char* block) = 0;

    static StripSource* current();
    // Installs `source` (null: the image pool again) and returns the one it replaces.
    static StripSource* install(StripSource* source);
};

// The tile cache's reservation while strips exist; nothing happens when no "StackTile"
// allocator is registered.
namespace StripReservation {
void pin(int blocks);
void unpin(int blocks);
}

// One strip: `size` elements starting at element `start` of the whole buffer.
template <class T>
struct TBufferedStrip
{
    T* data = nullptr;
    uint64_t size = 0;
    uint64_t start = 0;
    StripSource* source = nullptr;

    TBufferedStrip() = default;
    TBufferedStrip(const TBufferedStrip&) = delete;
    TBufferedStrip& operator=(const TBufferedStrip&) = delete;
    ~TBufferedStrip()
    {
        if (data && source)
            source->release(reinterpret_cast<char*>(data));
        data = nullptr;
        size = start = 0;
    }
    // Writes the strip's whole storage.
    bool dump(QIODevice& out) const;
};

// Largest buffer: relative moves are counted in signed 32 bits.
constexpr uint64_t kMaxBufferedElements = 2147483647u;

template <class T>
class TBufferedPointer
{
public:
    using Strip = TBufferedStrip<T>;

    TBufferedPointer()
    {
        share = new Share;
        allocate(0, -1);
    }
    TBufferedPointer(const TBufferedPointer& other);
    TBufferedPointer& operator=(const TBufferedPointer&) = delete;
    ~TBufferedPointer() { deref(); }

    // New strips for `count` elements, rows of `span` elements never straddling two strips.
    // On a pointer that shares its strips nothing changes. Throws BError for a count or span
    // the buffer cannot hold, std::bad_alloc when storage runs out (the buffer is then empty).
    void allocate(unsigned long count, int span);
    // Leaves the group; the last pointer of a group frees the strips.
    void deref();

    TBufferedPointer& copy(const T* src, unsigned long n);
    T* copyTo(T* dst, unsigned long n) const;
    int64_t read(QIODevice* device, long long offset, unsigned long n, const ICancellationSource* cancel);
    int64_t read(FILE* file, unsigned long offset, unsigned long n, const ICancellationSource* cancel);
    int64_t read(TIFF* tif, unsigned long n, const ICancellationSource* cancel);
    int64_t readRawStrip(TIFF* tif, unsigned int strip, unsigned long nBytes);
    uint32_t read32_Big();
    uint32_t read32_Little();
    void dump(const QString& path) const;

    // ---- cursor ----
    uint64_t size() const { return elementCount; }
    int spanSize() const { return span; }
    int available() const { return availableInStrip; }
    uint64_t position() const { return stripStart + uint64_t(indexInStrip); }
    bool empty() const { return currentStrip == nullptr; }
    void moveBy(int64_t d);
    void seek(uint64_t pos);
    T& at() const { return currentStrip ? currentStrip->data[indexInStrip] : emptyAccess(); }
    T& at(int64_t i) const;
    T* address() const { return currentStrip ? currentStrip->data + indexInStrip : nullptr; }

    // ---- introspection ----
    uint64_t stripElements() const { return stripSize; }
    int stripCount() const { return strips.size(); }
    const QMap<unsigned long, Strip*>& stripMap() const { return strips; }
    bool detached() const { return share == nullptr; }
    int shareCount() const { return share ? share->refs.loadAcquire() : 0; }
    static int blocksFor(uint64_t count, uint64_t stripSize);

private:
    struct Share
    {
        QAtomicInt refs{1};
        QMutex mutex;
    };

    static T& emptyAccess();
    void doDealloc();
    Strip* stripHolding(uint64_t pos) const;
    void land(uint64_t pos, bool pastEnd);
    template <class Chunk>
    int64_t fill(unsigned long n, const ICancellationSource* cancel, Chunk chunk);

    uint64_t elementCount = 0;
    uint64_t stripSize = 0;
    int64_t indexInStrip = 0;
    uint64_t stripStart = 0;
    int32_t availableInStrip = 0;
    int32_t span = -1;
    Strip* currentStrip = nullptr;
    QMap<unsigned long, Strip*> strips;
    Share* share = nullptr;
};

// The cursor interface the camera readers, their decoders and the demosaic stage use.
template <class T>
class IMemoryBufferPtr
{
public:
    virtual ~IMemoryBufferPtr() = default;
    virtual void allocate(unsigned long count, int span) = 0;
    virtual void dealloc() = 0;
    virtual void memset(unsigned char value) = 0;
    virtual uint64_t size() const = 0;
    virtual uint32_t blockSize() const = 0;
    virtual int spanSize() const = 0;
    virtual int available() const = 0;
    virtual uint64_t totalAvailable() const = 0;
    virtual uint64_t position() const = 0;
    virtual operator T*() = 0;
    virtual T& operator[](int i) = 0;
    virtual T& operator*() = 0;
    virtual IMemoryBufferPtr& operator++() = 0;
    virtual IMemoryBufferPtr& operator--() = 0;
    virtual IMemoryBufferPtr& operator+=(int n) = 0;
    virtual IMemoryBufferPtr& operator-=(int n) = 0;
    virtual IMemoryBufferPtr& seek(unsigned long pos) = 0;
    virtual IMemoryBufferPtr& seekSpan(unsigned long row) = 0;
    virtual IMemoryBufferPtr& copy(const T* src, unsigned long n) = 0;
    virtual T* copyTo(T* dst, unsigned long n) const = 0;
    virtual uint16_t read16_Big() = 0;
    virtual uint16_t read16_Little() = 0;
    virtual uint32_t read32_Big() = 0;
    virtual uint32_t read32_Little() = 0;
    virtual int64_t read(QIODevice* device, long long offset, unsigned long n, const ICancellationSource* cancel) = 0;
    virtual int64_t read(FILE* file, unsigned long offset, unsigned long n, const ICancellationSource* cancel) = 0;
    virtual int64_t read(T* dst, unsigned long n) = 0;
    virtual int64_t read(TIFF* tif, unsigned long n, const ICancellationSource* cancel) = 0;
    virtual int64_t readRawStrip(TIFF* tif, unsigned int strip, unsigned long nBytes) = 0;
    virtual IMemoryBufferPtr* clonedPtr() const = 0;
    virtual void dump(const QString& path) const = 0;
};

// The interface over a TBufferedPointer: non-owning around an asset's buffer for one call, or
// owning (from clonedPtr and the factory functions), which derefs and deletes its target.
template <class T>
class MemoryBufferPtrImpl : public IMemoryBufferPtr<T>
{
public:
    using Base = IMemoryBufferPtr<T>;
    MemoryBufferPtrImpl(TBufferedPointer<T>* target, bool ownsTarget) : target(target), ownsTarget(ownsTarget) {}
    explicit MemoryBufferPtrImpl(TBufferedPointer<T>& target) : target(&target), ownsTarget(false) {}
    MemoryBufferPtrImpl(const MemoryBufferPtrImpl&) = delete;
    MemoryBufferPtrImpl& operator=(const MemoryBufferPtrImpl&) = delete;
    ~MemoryBufferPtrImpl() override
    {
        if (ownsTarget) {
            target->deref();
            delete target;
        }
    }

    void allocate(unsigned long count, int span) override { target->allocate(count, span); }
    void dealloc() override { target->deref(); }
    void memset(unsigned char value) override;
    uint64_t size() const override { return target->size(); }
    uint32_t blockSize() const override { return StripSource::current()->blockBytes(); }
    int spanSize() const override { return target->spanSize(); }
    int available() const override { return target->available(); }
    uint64_t totalAvailable() const override { return target->size() - target->position(); }
    uint64_t position() const override { return target->position(); }
    operator T*() override
    {
        if (target->empty())
            target->at(); // throws
        return target->address();
    }
    T& operator[](int i) override { return target->at(i); }
    T& operator*() override { return target->at(); }
    Base& operator++() override { target->moveBy(1); return *this; }
    Base& operator--() override { target->moveBy(-1); return *this; }
    Base& operator+=(int n) override { target->moveBy(n); return *this; }
    Base& operator-=(int n) override { target->moveBy(-int64_t(n)); return *this; }
    Base& seek(unsigned long pos) override { target->seek(pos); return *this; }
    Base& seekSpan(unsigned long row) override
    {
        target->seek(uint64_t(int64_t(target->spanSize()) * int64_t(row)));
        return *this;
    }
    Base& copy(const T* src, unsigned long n) override { target->copy(src, n); return *this; }
    T* copyTo(T* dst, unsigned long n) const override { return target->copyTo(dst, n); }
    uint16_t read16_Big() override
    {
        const unsigned a = target->at();
        target->moveBy(1);
        const unsigned b = target->at();
        target->moveBy(1);
        return uint16_t((a << 8) | b);
    }
    uint16_t read16_Little() override
    {
        const unsigned a = target->at();
        target->moveBy(1);
        const unsigned b = target->at();
        target->moveBy(1);
        return uint16_t(a | (b << 8));
    }
    uint32_t read32_Big() override { return target->read32_Big(); }
    uint32_t read32_Little() override { return target->read32_Little(); }
    int64_t read(QIODevice* device, long long offset, unsigned long n, const ICancellationSource* cancel) override
    {
        return target->read(device, offset, n, cancel);
    }
    int64_t read(FILE* file, unsigned long offset, unsigned long n, const ICancellationSource* cancel) override
    {
        return target->read(file, offset, n, cancel);
    }
    // Copies out, then moves on; at the end the position stops on the last element, so the
    // result is one less than the elements copied there.
    int64_t read(T* dst, unsigned long n) override
    {
        const uint64_t before = target->position();
        target->copyTo(dst, n);
        target->moveBy(int64_t(n > kMaxBufferedElements ? kMaxBufferedElements : n));
        return int64_t(target->position()) - int64_t(before);
    }
    int64_t read(TIFF* tif, unsigned long n, const ICancellationSource* cancel) override
    {
        return target->read(tif, n, cancel);
    }
    int64_t readRawStrip(TIFF* tif, unsigned int strip, unsigned long nBytes) override
    {
        return target->readRawStrip(tif, strip, nBytes);
    }
    Base* clonedPtr() const override { return new MemoryBufferPtrImpl(new TBufferedPointer<T>(*target), true); }
    void dump(const QString& path) const override { target->dump(path); }

    TBufferedPointer<T>* target;
    bool ownsTarget;
};

// New, empty owning buffers; the caller owns the result.
IMemoryBufferPtr<unsigned char>* createNewUint8Buffer();
IMemoryBufferPtr<unsigned short>* createNewUint16Buffer();

extern template struct TBufferedStrip<unsigned char>;
extern template struct TBufferedStrip<unsigned short>;
extern template class TBufferedPointer<unsigned char>;
extern template class TBufferedPointer<unsigned short>;
extern template class MemoryBufferPtrImpl<unsigned char>;
extern template class MemoryBufferPtrImpl<unsigned short>;

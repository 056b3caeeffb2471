/*
 * Gives plug-ins the codec's global functions through a table of virtual methods, so that they
 * share the library's codec and its settings without linking to it themselves. The concrete class
 * keeps no state, and each method passes its arguments to one codec function. Codec registration
 * and the handlers act on the whole process, not on a single file.
 */
#pragma once
// The TIFF codec's global services (codecs, memory, byte swapping, handlers) behind the
// interface that camera reader plug-ins receive.

#include <tiffio.h>

// Plug-ins call these methods by their place in the virtual table, so inserting, removing or
// reordering them breaks plug-ins already built.
class ITiffIoHelper
{
public:
    virtual ~ITiffIoHelper() = default;
    virtual const char* getVersion() = 0;
    virtual const TIFFCodec* findCODEC(uint16_t scheme) = 0;
    virtual TIFFCodec* registerCODEC(uint16_t scheme, const char* name, TIFFInitMethod init) = 0;
    virtual void unRegisterCODEC(TIFFCodec* codec) = 0;
    virtual int isCODECConfigured(uint16_t scheme) = 0;
    // Memory obtained here or from realloc goes back through free() of this interface, so that one
    // allocator handles it.
    virtual void* malloc(tmsize_t size) = 0;
    virtual void* realloc(void* p, tmsize_t size) = 0;
    virtual void memset(void* p, int v, tmsize_t c) = 0;
    virtual void memcpy(void* d, const void* s, tmsize_t c) = 0;
    virtual int memcmp(const void* a, const void* b, tmsize_t c) = 0;
    virtual void free(void* p) = 0;
    // Returns the previous handler, which lets a caller restore it. The first TiffClientIo::open
    // replaces whatever was set before.
    virtual TIFFErrorHandler setErrorHandler(TIFFErrorHandler h) = 0;
    virtual TIFFErrorHandler setWarningHandler(TIFFErrorHandler h) = 0;
    virtual TIFFExtendProc setTagExtender(TIFFExtendProc p) = 0;
    virtual int dataWidth(TIFFDataType type) = 0;
    // The swab methods work in place: 0x1234 becomes 0x3412. For the array forms `n` counts
    // elements, not bytes.
    virtual void swabShort(uint16_t* v) = 0;
    virtual void swabLong(uint32_t* v) = 0;
    virtual void swabDouble(double* v) = 0;
    virtual void swabArrayOfShort(uint16_t* v, tmsize_t n) = 0;
    virtual void swabArrayOfLong(uint32_t* v, tmsize_t n) = 0;
    virtual void swabArrayOfDouble(double* v, tmsize_t n) = 0;
    // Reverses the bit order within each of `n` bytes, in place: 0x01 becomes 0x80.
    virtual void reverseBits(uint8_t* cp, tmsize_t n) = 0;
    // A nonzero argument selects the bit-reversing table of 256 bytes, zero the table that maps
    // each byte to itself.
    virtual const unsigned char* getBitRevTable(int reversed) = 0;
};

class TiffIoHelper : public ITiffIoHelper
{
public:
    const char* getVersion() override { return TIFFGetVersion(); }
    const TIFFCodec* findCODEC(uint16_t s) override { return TIFFFindCODEC(s); }
    TIFFCodec* registerCODEC(uint16_t s, const char* n, TIFFInitMethod i) override { return TIFFRegisterCODEC(s, n, i); }
    void unRegisterCODEC(TIFFCodec* c) override { TIFFUnRegisterCODEC(c); }
    int isCODECConfigured(uint16_t s) override { return TIFFIsCODECConfigured(s); }
    void* malloc(tmsize_t s) override { return _TIFFmalloc(s); }
    void* realloc(void* p, tmsize_t s) override { return _TIFFrealloc(p, s); }
    void memset(void* p, int v, tmsize_t c) override { _TIFFmemset(p, v, c); }
    void memcpy(void* d, const void* s, tmsize_t c) override { _TIFFmemcpy(d, s, c); }
    int memcmp(const void* a, const void* b, tmsize_t c) override { return _TIFFmemcmp(a, b, c); }
    void free(void* p) override { _TIFFfree(p); }
    TIFFErrorHandler setErrorHandler(TIFFErrorHandler h) override { return TIFFSetErrorHandler(h); }
    TIFFErrorHandler setWarningHandler(TIFFErrorHandler h) override { return TIFFSetWarningHandler(h); }
    TIFFExtendProc setTagExtender(TIFFExtendProc p) override { return TIFFSetTagExtender(p); }
    int dataWidth(TIFFDataType t) override { return TIFFDataWidth(t); }
    void swabShort(uint16_t* v) override { TIFFSwabShort(v); }
    void swabLong(uint32_t* v) override { TIFFSwabLong(v); }
    void swabDouble(double* v) override { TIFFSwabDouble(v); }
    void swabArrayOfShort(uint16_t* v, tmsize_t n) override { TIFFSwabArrayOfShort(v, n); }
    void swabArrayOfLong(uint32_t* v, tmsize_t n) override { TIFFSwabArrayOfLong(v, n); }
    void swabArrayOfDouble(double* v, tmsize_t n) override { TIFFSwabArrayOfDouble(v, n); }
    void reverseBits(uint8_t* cp, tmsize_t n) override { TIFFReverseBits(cp, n); }
    const unsigned char* getBitRevTable(int r) override { return TIFFGetBitRevTable(r); }
};

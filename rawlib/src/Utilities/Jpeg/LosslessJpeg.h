/*
 * Declares an abstract lossless JPEG row reader and LosslessJpeg, which implements it. Reading
 * calls receive the buffer as an argument and nothing here stores it, while the state that lasts
 * between calls, such as bitbuf and vbits, sits in one jhead. The size getters simply return
 * fields of that jhead. Private helpers work on a ByteSource instead of the buffer.
 */
#pragma once
// Row-by-row reader of lossless JPEG streams in a memory buffer, with the component layout of
// reduced-size raw images (sraw + 1 luminance samples per chrominance pair).

#include "Utilities/Image/BufferedPointer.h"

#include <memory>

class ILosslessJpeg
{
public:
    // Virtual, so deleting through an ILosslessJpeg pointer runs the destructor of LosslessJpeg.
    virtual ~ILosslessJpeg() = default;
    virtual bool init(IMemoryBufferPtr<unsigned char>& buffer) = 0;
    // The double pointer lets the callee move the caller's read position.
    virtual unsigned short* makeDecoderRef(const unsigned char** cursor) const = 0;
    virtual unsigned short* decodeRow(int row, IMemoryBufferPtr<unsigned char>& buffer) = 0;
    virtual unsigned getbBitHuff(int n, unsigned short* table, IMemoryBufferPtr<unsigned char>& buffer) = 0;
    virtual unsigned getBits(int n, IMemoryBufferPtr<unsigned char>& buffer) = 0;
    virtual unsigned getHuff(unsigned short* table, IMemoryBufferPtr<unsigned char>& buffer) = 0;
    virtual int ljpegDiff(unsigned short* table, IMemoryBufferPtr<unsigned char>& buffer) = 0;
    virtual int sraw() const = 0;
    virtual int clrs() const = 0;
    virtual int wide() const = 0;
    virtual int high() const = 0;
    virtual void setWide(int wide) = 0;
};

namespace LosslessJpegCommon {
// A forward declaration is enough, because ByteSource appears below only as a reference parameter.
class ByteSource;
}

class LosslessJpeg : public ILosslessJpeg
{
public:
    LosslessJpeg();
    ~LosslessJpeg() override;
    // jhead holds raw pointers, so a memberwise copy would leave two objects pointing at the same
    // row and tables.
    LosslessJpeg(const LosslessJpeg&) = delete;
    LosslessJpeg& operator=(const LosslessJpeg&) = delete;

    bool init(IMemoryBufferPtr<unsigned char>& buffer) override;
    // Reads 16 counts and their symbols; with no end given, the definition is trusted.
    unsigned short* makeDecoderRef(const unsigned char** cursor) const override;
    unsigned short* decodeRow(int row, IMemoryBufferPtr<unsigned char>& buffer) override;
    unsigned getbBitHuff(int n, unsigned short* table, IMemoryBufferPtr<unsigned char>& buffer) override;
    unsigned getBits(int n, IMemoryBufferPtr<unsigned char>& buffer) override;
    unsigned getHuff(unsigned short* table, IMemoryBufferPtr<unsigned char>& buffer) override;
    int ljpegDiff(unsigned short* table, IMemoryBufferPtr<unsigned char>& buffer) override;
    int sraw() const override { return m_head.sraw; }
    int clrs() const override { return m_head.clrs; }
    int wide() const override { return m_head.wide; }
    int high() const override { return m_head.high; }
    void setWide(int wide) override;
    // bits() and psv() are not part of ILosslessJpeg, so callers need the concrete type to reach
    // them.
    int bits() const { return m_head.bits; }
    int psv() const { return m_head.psv; }

    // The initialisers give a fresh jhead zero sizes, an empty bit buffer and null pointers.
    struct jhead
    {
        int bits = 0;
        int high = 0;
        int wide = 0;
        int clrs = 0;
        int sraw = 0;
        int psv = 0;
        int restart = 0;
        int vpred[6] = {0, 0, 0, 0, 0, 0};
        unsigned short* huff[6] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
        unsigned short* free[4] = {nullptr, nullptr, nullptr, nullptr};
        unsigned short* row = nullptr;
        uint32_t bitbuf = 0;
        int vbits = 0;
        bool marker = false;
    };

private:
    void clear();
    unsigned bitHuff(int n, const unsigned short* table, LosslessJpegCommon::ByteSource& in);
    int diff(const unsigned short* table, LosslessJpegCommon::ByteSource& in);
    // Unlike makeDecoderRef, this one takes an explicit end for the definition bytes.
    unsigned short* makeTable(const unsigned char* p, const unsigned char* end, const unsigned char** next) const;
    jhead m_head;
    // Separate from m_head.wide, the value wide() returns, so the two can differ.
    int m_headerWide = 0; // the width the row buffer was made for
};

#pragma once
// Decoder of lossless JPEG (SOF3) raw data into the reader's 16-bit raw image, every sample
// written through the white-balance table; lays out Canon's vertical slices too. Huffman
// tables are cached per distinct table segment for the whole process.

#include "Utilities/Jpeg/LosslessJpegCommon.h"

#include <array>

class ICameraReaderEngine;
class ICancellationSource;
class IWhiteBalanceLookupTable;

class ILosslessJpegDecoder
{
public:
    virtual ~ILosslessJpegDecoder() = default;
    // Three values: full slices, their width, the width of the last slice.
    virtual void setCr2Slice(const unsigned short* slice) = 0;
    virtual void setWb(unsigned int black, int white, const float* gains) = 0;
    virtual void setWb(unsigned int* blacks, int white, const float* gains) = 0;
    virtual bool decode(IMemoryBufferPtr<unsigned short>& out, const IMemoryBufferPtr<unsigned char>& in,
                        const ICancellationSource& cancel) = 0;
    virtual int bitDepth() const = 0;
};

class LosslessJpegDecoder : public ILosslessJpegDecoder
{
public:
    explicit LosslessJpegDecoder(const ICameraReaderEngine* engine);
    ~LosslessJpegDecoder() override;
    LosslessJpegDecoder(const LosslessJpegDecoder&) = delete;
    LosslessJpegDecoder& operator=(const LosslessJpegDecoder&) = delete;

    void setCr2Slice(const unsigned short* slice) override;
    void setWb(unsigned int black, int white, const float* gains) override;
    void setWb(unsigned int* blacks, int white, const float* gains) override;
    bool decode(IMemoryBufferPtr<unsigned short>& out, const IMemoryBufferPtr<unsigned char>& in,
                const ICancellationSource& cancel) override;
    int bitDepth() const override { return m_header.precision; }

    using Slots = std::array<LosslessJpegCommon::HuffTable, 6>;
    // Entries in the process-wide table cache (for tests).
    static int cachedTableSets();

private:
    struct DecodeRec
    {
        uint32_t bitBuffer = 0;
        int bitCount = 0;
        int firstColumn[6] = {0, 0, 0, 0, 0, 0};
        Slots tables;
    };

    bool readHeader(LosslessJpegCommon::ByteSource& in);
    bool initDecoder(const QByteArray& body);
    const uint16_t* decodeRow(int row, LosslessJpegCommon::ByteSource& in);
    bool decodeStream(IMemoryBufferPtr<unsigned short>& out, LosslessJpegCommon::ByteSource& in,
                      const ICancellationSource& cancel);
    bool decodeStreamCR2(IMemoryBufferPtr<unsigned short>& out, LosslessJpegCommon::ByteSource& in,
                         const ICancellationSource& cancel);
    bool fitsOutput(const IMemoryBufferPtr<unsigned short>& out) const;

    const ICameraReaderEngine* m_engine;
    int m_rawWidth = 0;
    int m_rawHeight = 0;
    uint32_t m_tableKey = 0;
    IWhiteBalanceLookupTable* m_wb = nullptr;
    DecodeRec m_rec;
    LosslessJpegCommon::FrameHeader m_header;
    uint16_t* m_rowBuffer = nullptr;
    unsigned short m_slice[3] = {0, 0, 0};
    int m_white = -1;
    int m_black[4] = {-1, -1, -1, -1};
    float m_gains[4] = {1, 1, 1, 1};
};

#pragma once
// Lossless JPEG decoder of DNG and Pentax raw data: one lookup in a per-component fast table,
// indexed by the next P bits, yields a Huffman code and its extra bits together. Decodes from
// a strip buffer into a strip buffer, or from plain memory into a plain 16-bit array.

#include "Utilities/Jpeg/LosslessJpegCommon.h"

class ICameraReaderEngine;
class ICancellationSource;
class IWhiteBalanceLookupTable;

class ILosslessJpegDngDecoder
{
public:
    virtual ~ILosslessJpegDngDecoder() = default;
    virtual void setCr2Slice(const unsigned short* slice) = 0;
    // The table (may be null) passes to the decoder.
    virtual bool decode(IMemoryBufferPtr<unsigned short>& out, const IMemoryBufferPtr<unsigned char>& in,
                        const ICancellationSource& cancel, IWhiteBalanceLookupTable* table) = 0;
    virtual bool decode(unsigned char* src, int srcLength, unsigned char* dst, int dstLength,
                        IWhiteBalanceLookupTable* table) = 0;
};

class CLosslessJpegDngDecoder : public ILosslessJpegDngDecoder
{
public:
    explicit CLosslessJpegDngDecoder(const ICameraReaderEngine* engine);
    ~CLosslessJpegDngDecoder() override;
    CLosslessJpegDngDecoder(const CLosslessJpegDngDecoder&) = delete;
    CLosslessJpegDngDecoder& operator=(const CLosslessJpegDngDecoder&) = delete;

    void setCr2Slice(const unsigned short* slice) override;
    bool decode(IMemoryBufferPtr<unsigned short>& out, const IMemoryBufferPtr<unsigned char>& in,
                const ICancellationSource& cancel, IWhiteBalanceLookupTable* table) override;
    bool decode(unsigned char* src, int srcLength, unsigned char* dst, int dstLength,
                IWhiteBalanceLookupTable* table) override;

    int bitDepth() const { return m_header.precision; }
    static int cachedBlocks();

    // One entry per P-bit value: total bits used (code + extra) and the category.
    struct fastd
    {
        uint8_t total = 0;
        uint8_t category = 0;
    };

private:
    struct Node
    {
        Node* child[2] = {nullptr, nullptr};
        int symbol = 0;
    };
    class BitReader;

    bool readHeader(LosslessJpegCommon::ByteSource& in);
    bool initDecoder(const QByteArray& body);
    bool buildDecoder(const QByteArray& body, int countsPos, int depth, Node*& node, int& next);
    const uint16_t* decodeRow(int row, BitReader& bits);
    bool placeInto(IMemoryBufferPtr<unsigned short>* out, uint16_t* plain, uint64_t plainSamples,
                   LosslessJpegCommon::ByteSource& in, const ICancellationSource* cancel);
    bool fitsOutput(uint64_t outSamples) const;

    const ICameraReaderEngine* m_engine;
    LosslessJpegCommon::FrameHeader m_header;
    int m_rawWidth = 0;
    int m_rawHeight = 0;
    Node* m_pool = nullptr;
    int m_poolSize = 0;
    int m_nextFree = 0;
    int m_symbolCounter = 0;
    uint32_t m_tableKey = 0;
    const fastd* m_fast[4] = {nullptr, nullptr, nullptr, nullptr};
    std::shared_ptr<const QVector<fastd>> m_block;
    uint16_t* m_rowBuffer = nullptr;
    IWhiteBalanceLookupTable* m_wb = nullptr;
    unsigned short m_slice[3] = {0, 0, 0};
    int m_firstColumn[6] = {0, 0, 0, 0, 0, 0};
    uint64_t m_scanPos = 0; // where the search for the next restart marker starts
};

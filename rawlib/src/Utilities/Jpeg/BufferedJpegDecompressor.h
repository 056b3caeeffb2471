#pragma once
// A JPEG codec source over a strip-buffered byte stream: each contiguous block of the buffer is
// handed to the codec in place.

#include "Utilities/Image/BufferedPointer.h"

#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>

class IBufferedJpegDecompressor
{
public:
    virtual ~IBufferedJpegDecompressor() = default;
    virtual bool initialized() const = 0;
    virtual unsigned char* buffer() = 0;
    virtual bool isStartOfFile() const = 0;
    virtual void setStartOfFile(bool) = 0;
    virtual void destroy() = 0;
    virtual bool init(jpeg_decompress_struct* codec, const IMemoryBufferPtr<unsigned char>& buffer) = 0;
};

class BufferedJpegDecompressor : public IBufferedJpegDecompressor
{
public:
    BufferedJpegDecompressor();
    ~BufferedJpegDecompressor() override;
    BufferedJpegDecompressor(const BufferedJpegDecompressor&) = delete;
    BufferedJpegDecompressor& operator=(const BufferedJpegDecompressor&) = delete;

    bool initialized() const override { return m_initialized; }
    unsigned char* buffer() override;
    bool isStartOfFile() const override { return m_startOfFile; }
    void setStartOfFile(bool v) override { m_startOfFile = v; }
    void destroy() override;
    bool init(jpeg_decompress_struct* codec, const IMemoryBufferPtr<unsigned char>& buffer) override;
    // How many bytes before the decoder's place in this kind of source can be read (0 for another
    // source).
    static size_t bytesBehind(j_decompress_ptr cinfo);

private:
    struct Source
    {
        jpeg_source_mgr mgr;
        BufferedJpegDecompressor* owner;
        const unsigned char* run = nullptr;  // where the contiguous pieces handed over begin
        const unsigned char* runEnd = nullptr;
    };
    static boolean fill(j_decompress_ptr cinfo);
    static void skip(j_decompress_ptr cinfo, long n);

    IMemoryBufferPtr<unsigned char>* m_held = nullptr;
    Source m_source{};
    unsigned char* m_staging = nullptr;
    bool m_startOfFile = true;
    bool m_initialized = false;
};


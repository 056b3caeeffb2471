#pragma once
// Decompression side of the codec wrapper: sources over a QFile and over a memory block.

#include <QFile>
#include <atomic>
#include <cstdio>
#include <jpeglib.h>

#include "Utilities/Jpeg/JpegCompressor.h"

class IBufferedJpegDecompressor;
template <class T> class IMemoryBufferPtr;

class IJpegDecompressor
{
public:
    typedef int eColorSpace;
    virtual ~IJpegDecompressor() = default;
    virtual void create() = 0;
    virtual void destroy() = 0;
    virtual unsigned imageWidth() const = 0;
    virtual unsigned imageHeight() const = 0;
    virtual unsigned outputWidth() const = 0;
    virtual unsigned outputHeight() const = 0;
    virtual unsigned outputScanline() const = 0;
    virtual int imageComponetsNumber() const = 0;
    virtual int outputComponetsNumber() const = 0;
    virtual void setUseIPP(bool) = 0;
    virtual void setScaleNum(unsigned) = 0;
    virtual void setScaleDenom(unsigned) = 0;
    virtual bool setupScaleForSize(unsigned long maxSize) = 0;
    virtual void saveMarkers(int marker, unsigned lengthLimit) = 0;
    virtual void setOutputColorSpace(eColorSpace) = 0;
    virtual void setComponentHorizontalSamplingFactor(int, int) = 0;
    virtual void setComponentVerticalSamplingFactor(int, int) = 0;
    virtual void setSourceFile(QFile*) = 0;
    virtual void setSourceMemory(unsigned char* data, unsigned long size) = 0;
    virtual bool start() = 0;
    virtual bool finish() = 0;
    virtual void abort() = 0;
    virtual void setupReadIccProfile() = 0;
    virtual bool readIccProfile(unsigned char** out, unsigned* size) = 0;
    virtual bool readXmpPacket(unsigned char** out, unsigned* size) = 0;
    virtual bool readIptcProfile(unsigned char** out, unsigned* size) = 0;
    virtual int readHeader(bool requireImage) = 0;
    virtual unsigned readScanlines(unsigned char** rows, unsigned count) = 0;
    // A new source over the buffer installed on this codec (owned by the caller), or null.
    virtual IBufferedJpegDecompressor* createAndInitBufferedDecompressor(
        const IMemoryBufferPtr<unsigned char>& buffer) const = 0;
};

class JpegDecompressor : public IJpegDecompressor, public JpegMemoryManager
{
public:
    JpegDecompressor();
    ~JpegDecompressor() override;
    void create() override;
    void destroy() override;
    unsigned imageWidth() const override;
    unsigned imageHeight() const override;
    unsigned outputWidth() const override;
    unsigned outputHeight() const override;
    unsigned outputScanline() const override;
    int imageComponetsNumber() const override;
    int outputComponetsNumber() const override;
    void setUseIPP(bool use) override { m_useIPP = use; }
    void setScaleNum(unsigned) override;
    void setScaleDenom(unsigned) override;
    bool setupScaleForSize(unsigned long maxSize) override;
    void saveMarkers(int marker, unsigned lengthLimit) override;
    void setOutputColorSpace(eColorSpace) override;
    void setComponentHorizontalSamplingFactor(int, int) override;
    void setComponentVerticalSamplingFactor(int, int) override;
    void setSourceFile(QFile*) override;
    void setSourceMemory(unsigned char* data, unsigned long size) override;
    // Throws a LibjpegError, before anything of the frame's size is allocated, when the header
    // claims more pixels than the source's bytes can hold.
    bool start() override;
    bool finish() override;
    void abort() override;
    void setupReadIccProfile() override;
    bool readIccProfile(unsigned char** out, unsigned* size) override;
    bool readXmpPacket(unsigned char** out, unsigned* size) override;
    bool readIptcProfile(unsigned char** out, unsigned* size) override;
    int readHeader(bool requireImage) override;
    unsigned readScanlines(unsigned char** rows, unsigned count) override;
    IBufferedJpegDecompressor* createAndInitBufferedDecompressor(
        const IMemoryBufferPtr<unsigned char>& buffer) const override;

    bool useIPP() const { return m_useIPP; }
    jpeg_decompress_struct* codec() const { return &m_block->codec; }

    // What the codec met of missing or unreadable image data since the source was set; it only
    // warns, and goes on with invented rows. Truncated: the stream ended before its end marker.
    // EndsEarly: the scan's data ran into a marker, or (known after start) a progressive file
    // lacks scans the picture needs. Corrupt: any other warning of data it could not read (a
    // lost restart marker, a bad code, a scan that lost its place); damageReason() says which.
    // Warnings of headers the pixels do not depend on, and a camera's few bytes of padding
    // before the end marker, are no damage.
    enum class Damage { None, Truncated, EndsEarly, Corrupt };
    Damage damage() const { return m_block->error.damage; }
    // What was wrong with the data, in words ("a restart marker is missing"); empty without damage.
    const char* damageReason() const;

private:
    struct MemorySource {
        jpeg_source_mgr mgr;
        const unsigned char* data;
        size_t size;
        size_t at;  // handed over so far
        bool startOfFile;
    };
    // The codec's standard error manager, with what its warnings told of the data.
    struct ErrorManager : jpeg_error_mgr {
        void (*standardEmit)(j_common_ptr, int) = nullptr;
        Damage damage = Damage::None;
        const char* why = "";
    };
    struct Block {
        jpeg_decompress_struct codec;
        ErrorManager error;
        std::atomic<int> created;
        MemorySource memSrc;
    };
    static void emitMessage(j_common_ptr codec, int level);
    // The bytes of the source (a memory block or a file), 0 when not known.
    uint64_t sourceBytes() const;

    Block* m_block;
    bool m_useIPP = false;
};

// Installs a source that reads the (open) file in 4096-byte pieces; returns the manager.
jpeg_source_mgr* jpeg_qfile_src(jpeg_decompress_struct* cinfo, QFile* file);

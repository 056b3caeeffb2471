/*
 * Puts libjpeg compression behind abstract interfaces, each with one implementation here.
 * JpegCompressor owns the codec state and is at the same time a memory manager over it, through
 * the codec pointer it inherits. A CBufferedJpegCompressor made from it hooks into the same codec
 * as its destination, gathers the output during the run and afterwards hands it to a file, a
 * stream or a block of memory.
 */
#pragma once
// Object face of the IJG codec: every codec error becomes a LibjpegError exception, the
// codec's pooled allocator is reachable through IJpegMemoryManager, and compressed output
// can go to a caller's buffer or to a chain of 256 KiB chunks.

#include <QDataStream>
#include <QFile>
#include <atomic>
#include <cstdio>
#include <list>
#include <stdexcept>
#include <utility>
#include <jpeglib.h>
#include <jerror.h>

// Can outlive the codec that failed, since runtime_error keeps its own copy of the text.
class LibjpegError : public std::runtime_error
{
public:
    explicit LibjpegError(const std::string& message) : std::runtime_error(message) {}
};

void exceptionalLibjpegErrorExit(jpeg_common_struct* cinfo);
// Warnings and trace messages of the codec go to the debug log.
void libjpegOutputMessage(jpeg_common_struct* cinfo);

class IJpegMemoryManager
{
public:
    virtual ~IJpegMemoryManager() = default;
    virtual void* allocateSmall(int pool, unsigned long bytes) = 0;
    virtual void* allocateLarge(int pool, unsigned long bytes) = 0;
    virtual JSAMPARRAY allocateSample2DArray(int pool, unsigned samplesPerRow, unsigned rows) = 0;
    virtual JBLOCKARRAY allocateBlock2DArray(int pool, unsigned blocksPerRow, unsigned rows) = 0;
    virtual void freePool(int pool) = 0;
    virtual void selfDestruct() = 0;
};

class JpegMemoryManager : public IJpegMemoryManager
{
public:
    // The codec is not owned. With the default null, no allocation may be made until a derived
    // class has set m_codec, as JpegCompressor's constructor does.
    explicit JpegMemoryManager(jpeg_common_struct* codec = nullptr) : m_codec(codec) {}
    void* allocateSmall(int pool, unsigned long bytes) override;
    void* allocateLarge(int pool, unsigned long bytes) override;
    JSAMPARRAY allocateSample2DArray(int pool, unsigned samplesPerRow, unsigned rows) override;
    JBLOCKARRAY allocateBlock2DArray(int pool, unsigned blocksPerRow, unsigned rows) override;
    void freePool(int pool) override;
    void selfDestruct() override;

protected:
    jpeg_common_struct* m_codec;
};

class IBufferedJpegCompressor;

class IJpegCompressor
{
public:
    // Carries a J_COLOR_SPACE value as a plain int; JpegCompressor casts it back.
    typedef int eColorSpace;
    virtual ~IJpegCompressor() = default;
    virtual void create() = 0;
    virtual void destroy() = 0;
    virtual unsigned imageWidth() const = 0;
    virtual unsigned imageHeight() const = 0;
    virtual unsigned nextScanline() const = 0;
    virtual void setImageWidth(unsigned) = 0;
    virtual void setImageHeight(unsigned) = 0;
    virtual void setInputComponents(int) = 0;
    virtual void setInputColorSpace(eColorSpace) = 0;
    virtual void setDefaults() = 0;
    virtual void setQuality(int quality, bool forceBaseline) = 0;
    // The caller keeps ownership of the buffer, which must stay alive until finish() is done;
    // capacity is in bytes.
    virtual void setMemoryDestination(void* buffer, int capacity) = 0;
    virtual void setComponentHorizontalSamplingFactor(int component, int factor) = 0;
    virtual void setComponentVerticalSamplingFactor(int component, int factor) = 0;
    virtual void start(bool writeAllTables) = 0;
    virtual void abort() = 0;
    virtual void finish() = 0;
    virtual void writeIccProfile(const unsigned char*, unsigned) = 0;
    virtual void writeXmpProfile(const unsigned char*, unsigned) = 0;
    virtual void writeIptcProfile(const unsigned char*, unsigned) = 0;
    // Returns how many rows were taken, which may be fewer than count; nextScanline() tells where
    // to go on.
    virtual unsigned writeScanlines(unsigned char** rows, unsigned count) = 0;
    virtual unsigned long compressedSize() const = 0;
    virtual IBufferedJpegCompressor* createAndInitBufferedCompressor() const = 0;
};

class JpegCompressor : public IJpegCompressor, public JpegMemoryManager
{
public:
    JpegCompressor();
    ~JpegCompressor() override;
    void create() override;
    void destroy() override;
    unsigned imageWidth() const override;
    unsigned imageHeight() const override;
    unsigned nextScanline() const override;
    void setImageWidth(unsigned) override;
    void setImageHeight(unsigned) override;
    void setInputComponents(int) override;
    void setInputColorSpace(eColorSpace) override;
    void setDefaults() override;
    void setQuality(int quality, bool forceBaseline) override;
    void setMemoryDestination(void* buffer, int capacity) override;
    void setComponentHorizontalSamplingFactor(int component, int factor) override;
    void setComponentVerticalSamplingFactor(int component, int factor) override;
    void start(bool writeAllTables) override;
    void abort() override;
    void finish() override;
    void writeIccProfile(const unsigned char*, unsigned) override;
    void writeXmpProfile(const unsigned char*, unsigned) override;
    void writeIptcProfile(const unsigned char*, unsigned) override;
    unsigned writeScanlines(unsigned char** rows, unsigned count) override;
    unsigned long compressedSize() const override;
    IBufferedJpegCompressor* createAndInitBufferedCompressor() const override;

    bool isCreated() const { return m_block->created.load() > 0; }
    jpeg_destination_mgr* dest() const { return m_block->codec.dest; }
    jpeg_compress_struct* codec() const { return &m_block->codec; }

private:
    struct MemoryDestination {
        jpeg_destination_mgr mgr;
        unsigned char* buffer;
        size_t capacity;
    };
    // Kept on the heap at a fixed address, because libjpeg holds pointers into it: codec.err to
    // error, and codec.dest to memDest.mgr for memory output.
    struct Block {
        jpeg_compress_struct codec;
        jpeg_error_mgr error;
        // The destination in use when finish() was last called, null before that; it is compared,
        // not dereferenced.
        jpeg_destination_mgr* finishedDest;
        // Is 0 or 1, switched by compare-and-exchange in create() and destroy().
        std::atomic<int> created;
        MemoryDestination memDest;
    };
    Block* m_block;
};

class IBufferedJpegCompressor
{
public:
    virtual ~IBufferedJpegCompressor() = default;
    virtual bool initialized() const = 0;
    virtual unsigned writeOutput(QFile&) = 0;
    virtual unsigned writeOutput(QDataStream&) = 0;
    virtual unsigned size() const = 0;
    virtual void serializeData(unsigned char* dst) = 0;
    virtual void destroy() = 0;
    // This and the next two are entered from the codec's callbacks: initializeDestination() at the
    // start, emptyBuffer() when a chunk is full, terminameDestination() at the end. Returning
    // false tells the codec that no room was made.
    virtual bool emptyBuffer() = 0;
    virtual void initializeDestination() = 0;
    virtual void terminameDestination() = 0;
    virtual bool init(jpeg_compress_struct*) = 0;
};

class CBufferedJpegCompressor : public IBufferedJpegCompressor
{
public:
    static constexpr unsigned kChunkSize = 262144;
    CBufferedJpegCompressor();
    ~CBufferedJpegCompressor() override;
    bool initialized() const override { return m_initialized; }
    unsigned writeOutput(QFile&) override;
    unsigned writeOutput(QDataStream&) override;
    unsigned size() const override;
    void serializeData(unsigned char* dst) override;
    void destroy() override;
    bool emptyBuffer() override;
    void initializeDestination() override;
    void terminameDestination() override;
    bool init(jpeg_compress_struct*) override;

    // The lengths are final once compression has finished; the pointers become invalid with
    // destroy() or a new init().
    const std::list<std::pair<unsigned char*, unsigned>>& chunks() const { return m_chunks; }

private:
    struct buffered_destination_mgr {
        // Must stay the first member: the callbacks receive a jpeg_destination_mgr pointer and
        // cast it to this struct to find owner.
        jpeg_destination_mgr pub;
        CBufferedJpegCompressor* owner;
    };
    void fixLastBufferSize();
    bool addChunk();

    // Each entry is a malloc block and the number of bytes that count in it, in output order.
    std::list<std::pair<unsigned char*, unsigned>> m_chunks;
    buffered_destination_mgr m_dest;
    // Borrowed through init(); needed to raise the out-of-memory error when the first chunk cannot
    // be allocated.
    jpeg_compress_struct* m_codec = nullptr;
    bool m_initialized = false;
};

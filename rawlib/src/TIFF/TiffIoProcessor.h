/*
 * Two layers are declared here: an abstract interface whose slots a plug-in calls, and one
 * implementation that overrides each of them around a single TIFF handle. A handle comes in
 * through one of three constructors or through setTiff. The usual path then selects a directory,
 * reads its fields, and uses them to size buffers and fetch scanlines, strips or tiles. The calls
 * share the handle's current directory and file position, so a directory change alters what later
 * field, size and pixel calls refer to.
 */
#pragma once
// One open TIFF codec handle behind the virtual interface that camera reader plug-ins
// receive: the codec's operations forwarded, raw file operations through the handle's
// client procedures with its start offset applied, and the handle closed on destruction.

#include <QFile>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <tiffio.h>

// Common C++ ABIs lay out virtual slots in declaration order, so a plug-in built against this list
// depends on the order and the signatures alike. Inserting, removing or moving a method means
// rebuilding the plug-ins too.
class ITiffIoProcessor
{
public:
    // Virtual so that deleting through an interface pointer runs the implementation's destructor,
    // which closes the handle.
    virtual ~ITiffIoProcessor() = default;
    virtual bool valid() const = 0;
    virtual TIFF* tiff() const = 0;
    virtual void setTiff(TIFF* handle, bool closeCurrent) = 0;
    virtual int64_t startOffset() const = 0;
    virtual uint32_t makerDataOffset() const = 0;
    virtual int typeShift(int type) const = 0;
    virtual uint32_t RW2DataOffset() const = 0;
    virtual void close() = 0;
    virtual int flush() = 0;
    virtual int flushData() = 0;
    // Results come back through the variadic pointers, whose number and types depend on the tag:
    // image width needs a uint32_t*, bits per sample a uint16_t*. The compiler cannot check this,
    // and a wrong width corrupts memory. Zero means the tag is not set, and array results point
    // into memory that belongs to the codec handle.
    virtual int getField(uint32_t tag, ...) = 0;
    // A variadic function cannot pass its "..." on to another one, so callers that already hold a
    // va_list need this form. The list must not be read again after the call without being
    // restarted.
    virtual int vGetField(uint32_t tag, va_list ap) = 0;
    // Unlike getField, this supplies the TIFF default for an absent tag that has one, for example
    // 1 for samples per pixel.
    virtual int getFieldDefaulted(uint32_t tag, ...) = 0;
    virtual int vGetFieldDefaulted(uint32_t tag, va_list ap) = 0;
    // Moves on to the next directory in the chain and returns 0 when there is none or it cannot be
    // read. Opening for reading normally loads the first directory already, so a loop over all of
    // them should process before it advances.
    virtual int readDirectory() = 0;
    // With separate planes this covers one plane, whereas rasterScanlineSize covers all samples.
    // For 6000 pixels of three 16-bit samples it gives 12000 bytes against 36000; with interleaved
    // samples both give 36000.
    virtual tmsize_t scanlineSize() = 0;
    virtual tmsize_t rasterScanlineSize() = 0;
    virtual tmsize_t stripSize() = 0;
    // Serves the last strip, which may be short: 1000 rows at 64 rows per strip make 16 strips,
    // the last with 1000 - 15 * 64 = 40 rows.
    virtual tmsize_t vStripSize(uint32_t rows) = 0;
    virtual tmsize_t tileRowSize() = 0;
    virtual tmsize_t tileSize() = 0;
    virtual tmsize_t vTileSize(uint32_t rows) = 0;
    virtual uint32_t defaultStripSize(uint32_t request) = 0;
    // Both pointers are read as well as written: the requested sizes are rounded up to multiples
    // of 16, so 100 becomes 112.
    virtual void defaultTileSize(uint32_t* tw, uint32_t* th) = 0;
    virtual int fileno() = 0;
    virtual int getMode() = 0;
    virtual int isByteSwapped() = 0;
    virtual int isMSB2LSB() = 0;
    virtual uint32_t currentRow() = 0;
    virtual tdir_t currentDirectory() = 0;
    virtual tdir_t numberOfDirectories() = 0;
    virtual uint64_t currentDirOffset() = 0;
    virtual uint32_t currentStrip() = 0;
    virtual uint32_t currentTile() = 0;
    // A null buffer lets the codec allocate its own. A supplied one stays the caller's property
    // and must outlive its use by the handle.
    virtual int readBufferSetup(void* bp, tmsize_t size) = 0;
    virtual int writeBufferSetup(void* bp, tmsize_t size) = 0;
    virtual int setupStrips() = 0;
    virtual int writeCheck(int tiles, const char* module) = 0;
    virtual int createDirectory() = 0;
    virtual int lastDirectory() = 0;
    // Directories count from 0 here but from 1 in unlinkDirectory, so the same number names
    // different directories in the two calls.
    virtual int setDirectory(tdir_t dir) = 0;
    // Takes a file offset, such as one from a SubIFD tag. A following readDirectory continues from
    // that directory's own next link, so going back to the main chain takes a setDirectory call.
    virtual int setSubDirectory(uint64_t offset) = 0;
    virtual int unlinkDirectory(tdir_t dir) = 0;
    // Values follow C variadic promotion, so a uint16_t arrives as int and a float as double.
    // Fields that shape the layout must be set before pixel data is written.
    virtual int setField(uint32_t tag, ...) = 0;
    virtual int setFieldRAT(unsigned index, unsigned char* data, int length) = 0;
    virtual int vSetField(uint32_t tag, va_list ap) = 0;
    // Writes the current directory and starts a fresh one, while checkpointDirectory writes it and
    // keeps it current for further changes.
    virtual int writeDirectory() = 0;
    virtual int checkpointDirectory() = 0;
    virtual int rewriteDirectory() = 0;
    virtual void reassignTagToIgnore(int task, int tag) = 0;
    virtual void printDirectory(FILE* fd, long flags) = 0;
    // The buffer needs scanlineSize() bytes. Many compression schemes decode a strip from its
    // start, so rows should be requested in ascending order; sample matters for separate planes.
    virtual int readScanline(void* buf, uint32_t row, uint16_t sample) = 0;
    virtual int writeScanline(void* buf, uint32_t row, uint16_t sample) = 0;
    // The raster holds w * h packed pixels with the origin at the lower left. For 4 by 3 pixels
    // that is 12 values, and the image's top left pixel lands at index 8.
    virtual int readRGBAImage(uint32_t w, uint32_t h, uint32_t* raster, int stop) = 0;
    virtual int readRGBAStrip(uint32_t row, uint32_t* raster) = 0;
    virtual int readRGBATile(uint32_t col, uint32_t row, uint32_t* raster) = 0;
    // An array parameter is really a pointer, so the 1024 is not enforced: the caller must provide
    // that much room for the message.
    virtual int rgbaImageOK(char emsg[1024]) = 0;
    // After a successful begin, rgbaImageGet may be called, and rgbaImageEnd must follow to
    // release what begin allocated.
    virtual int rgbaImageBegin(TIFFRGBAImage* img, int stop, char emsg[1024]) = 0;
    virtual int rgbaImageGet(TIFFRGBAImage* img, uint32_t* raster, uint32_t w, uint32_t h) = 0;
    virtual void rgbaImageEnd(TIFFRGBAImage* img) = 0;
    virtual const char* fileName() = 0;
    // Maps a pixel position to a tile index. At 1000 pixels width with 256 by 256 tiles there are
    // 4 tiles across, so x = 300, y = 600 gives 2 * 4 + 1 = 9.
    virtual uint32_t computeTile(uint32_t x, uint32_t y, uint32_t z, uint16_t s) = 0;
    virtual int checkTile(uint32_t x, uint32_t y, uint32_t z, uint16_t s) = 0;
    virtual uint32_t numberOfTiles() = 0;
    virtual tmsize_t readTile(void* buf, uint32_t x, uint32_t y, uint32_t z, uint16_t s) = 0;
    virtual tmsize_t writeTile(void* buf, uint32_t x, uint32_t y, uint32_t z, uint16_t s) = 0;
    virtual uint32_t computeStrip(uint32_t row, uint16_t sample) = 0;
    virtual uint32_t numberOfStrips() = 0;
    // Delivers decompressed data, while readRawStrip delivers the bytes as stored. A size of -1
    // asks for the whole strip, and a result of -1 reports an error, so test the signed value
    // before using it as a length.
    virtual tmsize_t readEncodedStrip(uint32_t strip, void* buf, tmsize_t size) = 0;
    virtual tmsize_t readRawStrip(uint32_t strip, void* buf, tmsize_t size) = 0;
    virtual tmsize_t readEncodedTile(uint32_t tile, void* buf, tmsize_t size) = 0;
    virtual tmsize_t readRawTile(uint32_t tile, void* buf, tmsize_t size) = 0;
    virtual tmsize_t writeEncodedStrip(uint32_t strip, void* data, tmsize_t cc) = 0;
    virtual tmsize_t writeRawStrip(uint32_t strip, void* data, tmsize_t cc) = 0;
    virtual tmsize_t writeEncodedTile(uint32_t tile, void* data, tmsize_t cc) = 0;
    virtual tmsize_t writeRawTile(uint32_t tile, void* data, tmsize_t cc) = 0;
    virtual void setWriteOffset(toff_t off) = 0;
    virtual bool isFlagsSet(unsigned mask) const = 0;
    virtual bool isReadOK(void* buffer, int size) = 0;
    virtual bool isWriteOK(void* buffer, int size) = 0;
    virtual bool isSeekOK(unsigned offset) = 0;
    virtual int64_t seekFile(unsigned offset, int whence) = 0;
    virtual int64_t readFile(void* buffer, int size) = 0;
    virtual int64_t writeFile(void* buffer, int size) = 0;
    virtual int closeFile() = 0;
    virtual int64_t getFileSize() = 0;
    virtual int mapFileContents(void** base, unsigned* size) = 0;
    virtual void unmapFileContents(void* base, unsigned size) = 0;
    virtual int getTagListCount() = 0;
    virtual uint32_t getTagListEntry(int index) = 0;
    // Returns 0 on success, the reverse of most codec calls here.
    virtual int mergeFieldInfo(const TIFFFieldInfo* info, uint32_t n) = 0;
    // Returns null for an unknown tag without complaint; fieldWithTag also reports an error
    // through the codec's handler.
    virtual const TIFFField* findFieldInfo(uint32_t tag, TIFFDataType type) = 0;
    virtual const TIFFField* fieldWithTag(uint32_t tag) = 0;
    virtual TIFFTagMethods* accessTagMethods() = 0;
    // Looks up a pointer stored under the same name by setClientInfo. The codec does not free the
    // data, so its owner must keep it alive as long as it can be fetched.
    virtual void* getClientInfo(const char* name) = 0;
    virtual void setClientInfo(void* data, const char* name) = 0;
    virtual int isTiled() = 0;
    virtual int isUpSampled() = 0;
};

class TiffIoProcessor : public ITiffIoProcessor
{
public:
    explicit TiffIoProcessor(TIFF* handle);
    TiffIoProcessor(const char* path, const char* mode);
    TiffIoProcessor(long file, const char* path, const char* mode); // file: address of an open QFile
    ~TiffIoProcessor() override;
    // Copying is barred because two objects with the same handle would both close it.
    TiffIoProcessor(const TiffIoProcessor&) = delete;
    TiffIoProcessor& operator=(const TiffIoProcessor&) = delete;

    bool valid() const override;
    TIFF* tiff() const override;
    void setTiff(TIFF* handle, bool closeCurrent) override;
    int64_t startOffset() const override;
    uint32_t makerDataOffset() const override;
    int typeShift(int type) const override;
    uint32_t RW2DataOffset() const override;
    void close() override;
    int flush() override;
    int flushData() override;
    int getField(uint32_t tag, ...) override;
    int vGetField(uint32_t tag, va_list ap) override;
    int getFieldDefaulted(uint32_t tag, ...) override;
    int vGetFieldDefaulted(uint32_t tag, va_list ap) override;
    int readDirectory() override;
    tmsize_t scanlineSize() override;
    tmsize_t rasterScanlineSize() override;
    tmsize_t stripSize() override;
    tmsize_t vStripSize(uint32_t rows) override;
    tmsize_t tileRowSize() override;
    tmsize_t tileSize() override;
    tmsize_t vTileSize(uint32_t rows) override;
    uint32_t defaultStripSize(uint32_t request) override;
    void defaultTileSize(uint32_t* tw, uint32_t* th) override;
    int fileno() override;
    int getMode() override;
    int isByteSwapped() override;
    int isMSB2LSB() override;
    uint32_t currentRow() override;
    tdir_t currentDirectory() override;
    tdir_t numberOfDirectories() override;
    uint64_t currentDirOffset() override;
    uint32_t currentStrip() override;
    uint32_t currentTile() override;
    int readBufferSetup(void* bp, tmsize_t size) override;
    int writeBufferSetup(void* bp, tmsize_t size) override;
    int setupStrips() override;
    int writeCheck(int tiles, const char* module) override;
    int createDirectory() override;
    int lastDirectory() override;
    int setDirectory(tdir_t dir) override;
    int setSubDirectory(uint64_t offset) override;
    int unlinkDirectory(tdir_t dir) override;
    int setField(uint32_t tag, ...) override;
    int setFieldRAT(unsigned index, unsigned char* data, int length) override;
    int vSetField(uint32_t tag, va_list ap) override;
    int writeDirectory() override;
    int checkpointDirectory() override;
    int rewriteDirectory() override;
    void reassignTagToIgnore(int task, int tag) override;
    void printDirectory(FILE* fd, long flags) override;
    int readScanline(void* buf, uint32_t row, uint16_t sample) override;
    int writeScanline(void* buf, uint32_t row, uint16_t sample) override;
    int readRGBAImage(uint32_t w, uint32_t h, uint32_t* raster, int stop) override;
    int readRGBAStrip(uint32_t row, uint32_t* raster) override;
    int readRGBATile(uint32_t col, uint32_t row, uint32_t* raster) override;
    int rgbaImageOK(char emsg[1024]) override;
    int rgbaImageBegin(TIFFRGBAImage* img, int stop, char emsg[1024]) override;
    int rgbaImageGet(TIFFRGBAImage* img, uint32_t* raster, uint32_t w, uint32_t h) override;
    void rgbaImageEnd(TIFFRGBAImage* img) override;
    const char* fileName() override;
    uint32_t computeTile(uint32_t x, uint32_t y, uint32_t z, uint16_t s) override;
    int checkTile(uint32_t x, uint32_t y, uint32_t z, uint16_t s) override;
    uint32_t numberOfTiles() override;
    tmsize_t readTile(void* buf, uint32_t x, uint32_t y, uint32_t z, uint16_t s) override;
    tmsize_t writeTile(void* buf, uint32_t x, uint32_t y, uint32_t z, uint16_t s) override;
    uint32_t computeStrip(uint32_t row, uint16_t sample) override;
    uint32_t numberOfStrips() override;
    tmsize_t readEncodedStrip(uint32_t strip, void* buf, tmsize_t size) override;
    tmsize_t readRawStrip(uint32_t strip, void* buf, tmsize_t size) override;
    tmsize_t readEncodedTile(uint32_t tile, void* buf, tmsize_t size) override;
    tmsize_t readRawTile(uint32_t tile, void* buf, tmsize_t size) override;
    tmsize_t writeEncodedStrip(uint32_t strip, void* data, tmsize_t cc) override;
    tmsize_t writeRawStrip(uint32_t strip, void* data, tmsize_t cc) override;
    tmsize_t writeEncodedTile(uint32_t tile, void* data, tmsize_t cc) override;
    tmsize_t writeRawTile(uint32_t tile, void* data, tmsize_t cc) override;
    void setWriteOffset(toff_t off) override;
    bool isFlagsSet(unsigned mask) const override;
    bool isReadOK(void* buffer, int size) override;
    bool isWriteOK(void* buffer, int size) override;
    bool isSeekOK(unsigned offset) override;
    int64_t seekFile(unsigned offset, int whence) override;
    int64_t readFile(void* buffer, int size) override;
    int64_t writeFile(void* buffer, int size) override;
    int closeFile() override;
    int64_t getFileSize() override;
    int mapFileContents(void** base, unsigned* size) override;
    void unmapFileContents(void* base, unsigned size) override;
    int getTagListCount() override;
    uint32_t getTagListEntry(int index) override;
    int mergeFieldInfo(const TIFFFieldInfo* info, uint32_t n) override;
    const TIFFField* findFieldInfo(uint32_t tag, TIFFDataType type) override;
    const TIFFField* fieldWithTag(uint32_t tag) override;
    TIFFTagMethods* accessTagMethods() override;
    void* getClientInfo(const char* name) override;
    void setClientInfo(void* data, const char* name) override;
    int isTiled() override;
    int isUpSampled() override;

private:
    TIFF* m_tiff = nullptr;
    bool m_closed = false;
};

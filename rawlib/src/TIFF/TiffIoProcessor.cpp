/*
 * Wraps one codec handle as an object: it opens or adopts the handle, gives access to the raw file
 * beneath it and forwards the codec's operations. File access goes through the callbacks kept in
 * the handle's data and converts between positions in the file and offsets from the TIFF header.
 * Methods that move to another stored directory also rescan its raw entries, so that the offsets
 * reported here match it. Most forwarding methods pass the handle on unchecked, so callers make
 * sure of valid() first.
 */
#include "TIFF/TiffIoProcessor.h"

#include "TIFF/TiffClientIo.h"

// Adopts the handle: the destructor closes it unless it is replaced before then.
TiffIoProcessor::TiffIoProcessor(TIFF* handle) : m_tiff(handle) {}

// A failed open leaves a null handle, which valid() reports.
TiffIoProcessor::TiffIoProcessor(const char* path, const char* mode) : m_tiff(TiffClientIo::openPath(path, mode)) {}

// The file stays the caller's: closing the handle does not close it, and it must remain open until
// then.
TiffIoProcessor::TiffIoProcessor(long file, const char* path, const char* mode)
    : m_tiff(TiffClientIo::openQFile(reinterpret_cast<QFile*>(file), path, mode))
{
}

TiffIoProcessor::~TiffIoProcessor() { close(); }

bool TiffIoProcessor::valid() const { return m_tiff != nullptr; }
TIFF* TiffIoProcessor::tiff() const { return m_tiff; }

void TiffIoProcessor::setTiff(TIFF* handle, bool closeCurrent)
{
    // Without closeCurrent the former handle stays open, and whoever else holds it has to close
    // it.
    if (closeCurrent)
        close();
    m_tiff = handle;
    // Reset so that close() acts on the new handle even after an earlier one was closed.
    m_closed = false;
}

int64_t TiffIoProcessor::startOffset() const
{
    const TiffClientIo::HandleData* d = TiffClientIo::data(m_tiff);
    // Handles that did not come from TiffClientIo, and a null one, have no such data and count as
    // starting at zero.
    return d ? d->startOffset : 0;
}

uint32_t TiffIoProcessor::makerDataOffset() const
{
    const TiffClientIo::HandleData* d = TiffClientIo::data(m_tiff);
    return d ? d->makerDataOffset : 0;
}

int TiffIoProcessor::typeShift(int type) const { return TiffClientIo::typeShift(m_tiff, type); }

uint32_t TiffIoProcessor::RW2DataOffset() const
{
    const TiffClientIo::HandleData* d = TiffClientIo::data(m_tiff);
    return d ? d->rw2DataOffset : 0;
}

void TiffIoProcessor::close()
{
    if (m_tiff && !m_closed) {
        // Runs the close procedure, which also frees the HandleData, so pointers to it must not be
        // kept across this call.
        TIFFClose(m_tiff);
        // Cleared so that a second close, or the destructor after an explicit close, does nothing.
        m_tiff = nullptr;
        m_closed = true;
    }
}

// True when at least one bit of the mask is set, not only when all of them are.
bool TiffIoProcessor::isFlagsSet(unsigned mask) const { return m_tiff && (TiffClientIo::codecFlags(m_tiff) & mask) != 0; }

// A short read is a failure here, whereas readFile returns the number of bytes it got.
bool TiffIoProcessor::isReadOK(void* buffer, int size) { return size >= 0 && readFile(buffer, size) == size; }
bool TiffIoProcessor::isWriteOK(void* buffer, int size) { return size >= 0 && writeFile(buffer, size) == size; }

bool TiffIoProcessor::isSeekOK(unsigned offset)
{
    const TiffClientIo::HandleData* d = TiffClientIo::data(m_tiff);
    if (!d)
        return false;
    // The callback takes positions in the real file, so the start offset is added before the call
    // and removed from the result.
    int64_t r = d->raw.seek(d->startOffset + int64_t(offset), SEEK_SET);
    return r >= 0 && r - d->startOffset == int64_t(offset);
}

int64_t TiffIoProcessor::seekFile(unsigned offset, int whence)
{
    const TiffClientIo::HandleData* d = TiffClientIo::data(m_tiff);
    if (!d)
        return -1;
    // Only an absolute position needs the start offset. If the TIFF starts at 1000, offset 50
    // seeks to 1050 and 50 is returned.
    int64_t target = int64_t(offset) + (whence == SEEK_SET ? d->startOffset : 0);
    int64_t r = d->raw.seek(target, whence);
    return r < 0 ? r : r - d->startOffset;
}

int64_t TiffIoProcessor::readFile(void* buffer, int size)
{
    const TiffClientIo::HandleData* d = TiffClientIo::data(m_tiff);
    // Goes past the codec's read procedure, so a raw header shows its stored version number, not
    // the 42 given to the codec.
    return d && size >= 0 ? d->raw.read(buffer, size) : -1;
}

int64_t TiffIoProcessor::writeFile(void* buffer, int size)
{
    const TiffClientIo::HandleData* d = TiffClientIo::data(m_tiff);
    return d && size >= 0 && d->raw.write ? d->raw.write(buffer, size) : -1;
}

int TiffIoProcessor::closeFile()
{
    const TiffClientIo::HandleData* d = TiffClientIo::data(m_tiff);
    return d && d->raw.close ? d->raw.close() : -1;
}

int64_t TiffIoProcessor::getFileSize()
{
    const TiffClientIo::HandleData* d = TiffClientIo::data(m_tiff);
    // Size from the TIFF header to the end of the file, or -1 when it is not known.
    return d && d->raw.size ? d->raw.size() - d->startOffset : -1;
}

int TiffIoProcessor::mapFileContents(void** base, unsigned* size)
{
    TIFFMapFileProc map = m_tiff ? TIFFGetMapFileProc(m_tiff) : nullptr;
    if (!map)
        return 0;
    // Handles opened by TiffClientIo have a map procedure that returns 0 and leaves this
    // untouched, so the size reported for them is 0.
    toff_t s = 0;
    int r = map(TIFFClientdata(m_tiff), base, &s);
    *size = unsigned(s);
    return r;
}

void TiffIoProcessor::unmapFileContents(void* base, unsigned size)
{
    if (TIFFUnmapFileProc unmap = m_tiff ? TIFFGetUnmapFileProc(m_tiff) : nullptr)
        unmap(TIFFClientdata(m_tiff), base, size);
}

// Forwarding operations: each calls the codec function of the same role on the handle.

int TiffIoProcessor::flush()
{
    return TIFFFlush(m_tiff);
}

int TiffIoProcessor::flushData()
{
    return TIFFFlushData(m_tiff);
}

int TiffIoProcessor::getField(uint32_t tag, ...)
{
    // Variable arguments cannot be passed on directly; they are handed over as a list to the
    // codec's V form of the function.
    va_list ap;
    va_start(ap, tag);
    int r = TIFFVGetField(m_tiff, tag, ap);
    va_end(ap);
    return r;
}

int TiffIoProcessor::vGetField(uint32_t tag, va_list ap)
{
    // The list is used up by the call, so the caller may only end it afterwards, not read from it
    // again.
    return TIFFVGetField(m_tiff, tag, ap);
}

int TiffIoProcessor::getFieldDefaulted(uint32_t tag, ...)
{
    va_list ap;
    va_start(ap, tag);
    // Differs from getField in that tags with a defined default give that value when the file does
    // not set them.
    int r = TIFFVGetFieldDefaulted(m_tiff, tag, ap);
    va_end(ap);
    return r;
}

int TiffIoProcessor::vGetFieldDefaulted(uint32_t tag, va_list ap)
{
    return TIFFVGetFieldDefaulted(m_tiff, tag, ap);
}

int TiffIoProcessor::readDirectory()
{
    int r = TIFFReadDirectory(m_tiff);
    // Without the rescan, the MakerNote and RW2 offsets and the raw entries would still belong to
    // the directory before. It runs whatever the read returned.
    TiffClientIo::scanCurrentDirectory(m_tiff);
    return r;
}

tmsize_t TiffIoProcessor::scanlineSize()
{
    return TIFFScanlineSize(m_tiff);
}

tmsize_t TiffIoProcessor::rasterScanlineSize()
{
    // Counts all samples of a pixel row, also when the file stores them in separate planes;
    // scanlineSize covers one plane in that case.
    return TIFFRasterScanlineSize(m_tiff);
}

tmsize_t TiffIoProcessor::stripSize()
{
    return TIFFStripSize(m_tiff);
}

tmsize_t TiffIoProcessor::vStripSize(uint32_t rows)
{
    return TIFFVStripSize(m_tiff, rows);
}

tmsize_t TiffIoProcessor::tileRowSize()
{
    return TIFFTileRowSize(m_tiff);
}

tmsize_t TiffIoProcessor::tileSize()
{
    return TIFFTileSize(m_tiff);
}

tmsize_t TiffIoProcessor::vTileSize(uint32_t rows)
{
    return TIFFVTileSize(m_tiff, rows);
}

uint32_t TiffIoProcessor::defaultStripSize(uint32_t request)
{
    // A request of zero lets the codec choose the number of rows per strip.
    return TIFFDefaultStripSize(m_tiff, request);
}

void TiffIoProcessor::defaultTileSize(uint32_t* tw, uint32_t* th)
{
    // Both values are input and output: the wanted size goes in and the size to use comes back.
    TIFFDefaultTileSize(m_tiff, tw, th);
}

int TiffIoProcessor::fileno()
{
    return TIFFFileno(m_tiff);
}

int TiffIoProcessor::getMode()
{
    return TIFFGetMode(m_tiff);
}

int TiffIoProcessor::isByteSwapped()
{
    return TIFFIsByteSwapped(m_tiff);
}

int TiffIoProcessor::isMSB2LSB()
{
    return TIFFIsMSB2LSB(m_tiff);
}

uint32_t TiffIoProcessor::currentRow()
{
    return TIFFCurrentRow(m_tiff);
}

tdir_t TiffIoProcessor::currentDirectory()
{
    return TIFFCurrentDirectory(m_tiff);
}

tdir_t TiffIoProcessor::numberOfDirectories()
{
    return TIFFNumberOfDirectories(m_tiff);
}

uint64_t TiffIoProcessor::currentDirOffset()
{
    return TIFFCurrentDirOffset(m_tiff);
}

uint32_t TiffIoProcessor::currentStrip()
{
    return TIFFCurrentStrip(m_tiff);
}

uint32_t TiffIoProcessor::currentTile()
{
    return TIFFCurrentTile(m_tiff);
}

int TiffIoProcessor::readBufferSetup(void* bp, tmsize_t size)
{
    // With a null buffer the codec allocates one itself; a buffer passed in remains the caller's
    // and must outlast its use.
    return TIFFReadBufferSetup(m_tiff, bp, size);
}

int TiffIoProcessor::writeBufferSetup(void* bp, tmsize_t size)
{
    return TIFFWriteBufferSetup(m_tiff, bp, size);
}

int TiffIoProcessor::setupStrips()
{
    return TIFFSetupStrips(m_tiff);
}

int TiffIoProcessor::writeCheck(int tiles, const char* module)
{
    // A nonzero `tiles` asks whether tiles can be written, zero whether strips or scanlines can.
    return TIFFWriteCheck(m_tiff, tiles, module);
}

int TiffIoProcessor::createDirectory()
{
    // Starts an empty directory in memory. There is nothing stored to scan, so the raw entries
    // remain those of the directory scanned last.
    return TIFFCreateDirectory(m_tiff);
}

int TiffIoProcessor::lastDirectory()
{
    return TIFFLastDirectory(m_tiff);
}

int TiffIoProcessor::setDirectory(tdir_t dir)
{
    // Directories are numbered from 0 here.
    int r = TIFFSetDirectory(m_tiff, dir);
    TiffClientIo::scanCurrentDirectory(m_tiff);
    return r;
}

int TiffIoProcessor::setSubDirectory(uint64_t offset)
{
    // The offset counts from the TIFF header, as offsets stored in the file do; seekProc adds the
    // start offset.
    int r = TIFFSetSubDirectory(m_tiff, offset);
    TiffClientIo::scanCurrentDirectory(m_tiff);
    return r;
}

int TiffIoProcessor::unlinkDirectory(tdir_t dir)
{
    // Unlike setDirectory, this counts the first directory as 1.
    return TIFFUnlinkDirectory(m_tiff, dir);
}

int TiffIoProcessor::setField(uint32_t tag, ...)
{
    va_list ap;
    va_start(ap, tag);
    int r = TIFFVSetField(m_tiff, tag, ap);
    va_end(ap);
    return r;
}

int TiffIoProcessor::setFieldRAT(unsigned index, unsigned char* data, int length)
{
    TiffClientIo::HandleData* d = TiffClientIo::data(m_tiff);
    // Null data are accepted only with a length of zero, which keeps an empty list for the tag.
    if (!d || length < 0 || (!data && length > 0))
        return 0;
    // The bytes are copied and replace what was kept for the tag. They are numerator and
    // denominator words in host order, 8 bytes per pair, so a length of 24 holds 3 pairs. Nothing
    // reaches the file until writeExactRationals runs.
    d->rationals[index] = QByteArray(reinterpret_cast<const char*>(data), length);
    return 1;
}

int TiffIoProcessor::vSetField(uint32_t tag, va_list ap)
{
    return TIFFVSetField(m_tiff, tag, ap);
}

int TiffIoProcessor::writeDirectory()
{
    // Pairs kept by setFieldRAT are not applied here; writeExactRationals puts them over the
    // codec's values once the directory is in the file.
    return TIFFWriteDirectory(m_tiff);
}

int TiffIoProcessor::checkpointDirectory()
{
    // Writes the directory as it stands but keeps it current, so that more image data can follow.
    return TIFFCheckpointDirectory(m_tiff);
}

int TiffIoProcessor::rewriteDirectory()
{
    return TIFFRewriteDirectory(m_tiff);
}

void TiffIoProcessor::reassignTagToIgnore(int task, int tag)
{
    // The codec in use has no list of ignored tags; directories are read whole.
    (void)task;
    (void)tag;
}

void TiffIoProcessor::printDirectory(FILE* fd, long flags)
{
    TIFFPrintDirectory(m_tiff, fd, flags);
}

int TiffIoProcessor::readScanline(void* buf, uint32_t row, uint16_t sample)
{
    // `sample` matters only when the samples are stored in separate planes.
    return TIFFReadScanline(m_tiff, buf, row, sample);
}

int TiffIoProcessor::writeScanline(void* buf, uint32_t row, uint16_t sample)
{
    return TIFFWriteScanline(m_tiff, buf, row, sample);
}

int TiffIoProcessor::readRGBAImage(uint32_t w, uint32_t h, uint32_t* raster, int stop)
{
    // The raster needs w x h values, and its first row is the bottom one of the image. A nonzero
    // `stop` ends the read at the first error.
    return TIFFReadRGBAImage(m_tiff, w, h, raster, stop);
}

int TiffIoProcessor::readRGBAStrip(uint32_t row, uint32_t* raster)
{
    // The row must be the first of a strip, so a multiple of the rows per strip.
    return TIFFReadRGBAStrip(m_tiff, row, raster);
}

int TiffIoProcessor::readRGBATile(uint32_t col, uint32_t row, uint32_t* raster)
{
    // Column and row must be the upper left corner of a tile.
    return TIFFReadRGBATile(m_tiff, col, row, raster);
}

int TiffIoProcessor::rgbaImageOK(char emsg[1024])
{
    // When the image cannot be converted, the reason is written to `emsg`, which must hold 1024
    // characters.
    return TIFFRGBAImageOK(m_tiff, emsg);
}

int TiffIoProcessor::rgbaImageBegin(TIFFRGBAImage* img, int stop, char emsg[1024])
{
    // The image structure keeps the handle, so this object must not be closed before rgbaImageEnd
    // has released what a successful begin set up.
    return TIFFRGBAImageBegin(img, m_tiff, stop, emsg);
}

int TiffIoProcessor::rgbaImageGet(TIFFRGBAImage* img, uint32_t* raster, uint32_t w, uint32_t h)
{
    return TIFFRGBAImageGet(img, raster, w, h);
}

void TiffIoProcessor::rgbaImageEnd(TIFFRGBAImage* img)
{
    TIFFRGBAImageEnd(img);
}

const char* TiffIoProcessor::fileName()
{
    return TIFFFileName(m_tiff);
}

uint32_t TiffIoProcessor::computeTile(uint32_t x, uint32_t y, uint32_t z, uint16_t s)
{
    return TIFFComputeTile(m_tiff, x, y, z, s);
}

int TiffIoProcessor::checkTile(uint32_t x, uint32_t y, uint32_t z, uint16_t s)
{
    return TIFFCheckTile(m_tiff, x, y, z, s);
}

uint32_t TiffIoProcessor::numberOfTiles()
{
    return TIFFNumberOfTiles(m_tiff);
}

tmsize_t TiffIoProcessor::readTile(void* buf, uint32_t x, uint32_t y, uint32_t z, uint16_t s)
{
    // The coordinates may be those of any pixel in the tile; computeTile turns them into its
    // index.
    return TIFFReadTile(m_tiff, buf, x, y, z, s);
}

tmsize_t TiffIoProcessor::writeTile(void* buf, uint32_t x, uint32_t y, uint32_t z, uint16_t s)
{
    return TIFFWriteTile(m_tiff, buf, x, y, z, s);
}

uint32_t TiffIoProcessor::computeStrip(uint32_t row, uint16_t sample)
{
    return TIFFComputeStrip(m_tiff, row, sample);
}

uint32_t TiffIoProcessor::numberOfStrips()
{
    return TIFFNumberOfStrips(m_tiff);
}

tmsize_t TiffIoProcessor::readEncodedStrip(uint32_t strip, void* buf, tmsize_t size)
{
    // A size of -1 asks for the whole decoded strip.
    return TIFFReadEncodedStrip(m_tiff, strip, buf, size);
}

tmsize_t TiffIoProcessor::readRawStrip(uint32_t strip, void* buf, tmsize_t size)
{
    // Gives the stored bytes without decompressing them, so the buffer is sized by the strip's
    // byte count, not by stripSize().
    return TIFFReadRawStrip(m_tiff, strip, buf, size);
}

tmsize_t TiffIoProcessor::readEncodedTile(uint32_t tile, void* buf, tmsize_t size)
{
    return TIFFReadEncodedTile(m_tiff, tile, buf, size);
}

tmsize_t TiffIoProcessor::readRawTile(uint32_t tile, void* buf, tmsize_t size)
{
    return TIFFReadRawTile(m_tiff, tile, buf, size);
}

tmsize_t TiffIoProcessor::writeEncodedStrip(uint32_t strip, void* data, tmsize_t cc)
{
    return TIFFWriteEncodedStrip(m_tiff, strip, data, cc);
}

tmsize_t TiffIoProcessor::writeRawStrip(uint32_t strip, void* data, tmsize_t cc)
{
    // The data must already be compressed the way the directory says, because the codec stores
    // them as they are.
    return TIFFWriteRawStrip(m_tiff, strip, data, cc);
}

tmsize_t TiffIoProcessor::writeEncodedTile(uint32_t tile, void* data, tmsize_t cc)
{
    return TIFFWriteEncodedTile(m_tiff, tile, data, cc);
}

tmsize_t TiffIoProcessor::writeRawTile(uint32_t tile, void* data, tmsize_t cc)
{
    return TIFFWriteRawTile(m_tiff, tile, data, cc);
}

void TiffIoProcessor::setWriteOffset(toff_t off)
{
    TIFFSetWriteOffset(m_tiff, off);
}

int TiffIoProcessor::getTagListCount()
{
    return TIFFGetTagListCount(m_tiff);
}

uint32_t TiffIoProcessor::getTagListEntry(int index)
{
    // Valid indexes run from 0 to getTagListCount() - 1.
    return TIFFGetTagListEntry(m_tiff, index);
}

int TiffIoProcessor::mergeFieldInfo(const TIFFFieldInfo* info, uint32_t n)
{
    return TIFFMergeFieldInfo(m_tiff, info, n);
}

const TIFFField* TiffIoProcessor::findFieldInfo(uint32_t tag, TIFFDataType type)
{
    return TIFFFindField(m_tiff, tag, type);
}

const TIFFField* TiffIoProcessor::fieldWithTag(uint32_t tag)
{
    return TIFFFieldWithTag(m_tiff, tag);
}

TIFFTagMethods* TiffIoProcessor::accessTagMethods()
{
    // Points into the handle itself: replacing a method there changes how this handle treats its
    // tags.
    return TIFFAccessTagMethods(m_tiff);
}

void* TiffIoProcessor::getClientInfo(const char* name)
{
    return TIFFGetClientInfo(m_tiff, name);
}

void TiffIoProcessor::setClientInfo(void* data, const char* name)
{
    // The codec keeps only the pointer, so the data stay the caller's to free. Setting the same
    // name again replaces the pointer.
    TIFFSetClientInfo(m_tiff, data, name);
}

int TiffIoProcessor::isTiled()
{
    return TIFFIsTiled(m_tiff);
}

int TiffIoProcessor::isUpSampled()
{
    return TIFFIsUpSampled(m_tiff);
}

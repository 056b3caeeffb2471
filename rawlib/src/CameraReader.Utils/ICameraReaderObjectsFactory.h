/*
 * Defines the pure interfaces through which camera modules reach library services without seeing
 * the classes behind them. A module starts at the objects factory, which hands out new objects, or
 * gets a tile, from which it reaches images, pipe settings and raw data. Results come back in two
 * forms: plain pointers, and shared pointers that manage their object themselves. Since modules
 * call through the tables, inserting, removing or reordering a virtual function shifts the slots
 * after it and makes existing modules call the wrong function.
 */
#pragma once
// What a reader plug-in may ask of the library besides its engine: new decoders, parsers,
// buffers and small services (the objects factory), and views of EXIF lists, pipeline tiles,
// pipe settings and decoded raw data (the adapters). Camera modules use these tables: slot
// orders are fixed.

#include "TIFF/Tiffer/ITiffer.h"

#include <QSet>
#include <QSharedPointer>
#include <QSize>
#include <QString>
#include <QVariant>
#include <tiffio.h>

// The types below are named only through pointers and references, so a module includes the full
// header just for those it really uses.
class QIODevice;
template <class T> class IMemoryBufferPtr;
class ICameraImage;
class ICancellationSource;
class ILosslessJpeg;
class ILosslessJpegDecoder;
class ILosslessJpegDngDecoder;
class IXtransCompressed;
class IWhiteBalanceLookupTable;
class ITiffIoProcessor;
class ITiffIoHelper;
class IMakerData;
class ISpline;
class IJpegCompressor;
class IJpegDecompressor;

// EXIF values are addressed in two ways: by numeric id together with an owner, or by name. The id
// form is the fuller one, with a found flag on reading as well as clear and contains.
class ICameraImageExifList
{
public:
    virtual ~ICameraImageExifList() = default;
    // Look at found before using the result, because the returned value alone cannot say whether
    // the entry exists.
    virtual int getInt(int id, int owner, bool& found) const = 0;
    virtual double getDouble(int id, int owner, bool& found) const = 0;
    virtual bool getBool(int id, int owner, bool& found) const = 0;
    virtual QString getString(int id, int owner, bool& found) const = 0;
    virtual QVariant getVariant(int id, int owner, bool& found) const = 0;
    virtual QString getDescription(int id, int owner, bool& found) const = 0;
    virtual bool setInt(int id, int owner, int value) = 0;
    virtual bool setDouble(int id, int owner, double value) = 0;
    virtual bool setBool(int id, int owner, bool value) = 0;
    virtual bool setString(int id, int owner, QString value) = 0;
    virtual bool setVariant(int id, int owner, QVariant value) = 0;
    virtual bool clear(int id, int owner) = 0;
    virtual bool contains(int id, int owner) const = 0;
    // The overloads by name sit after those by id and are separate slots, so their place matters
    // as much as that of any other function.
    virtual bool setInt(QString name, int owner, int value) = 0;
    virtual bool setString(QString name, int owner, QString value) = 0;
    virtual bool setDouble(QString name, int owner, double value) = 0;
    // Reading by name takes no owner and has no found flag, so a missing entry cannot be told from
    // a stored value by the signature; use the id form where that matters.
    virtual QString getString(QString name) const = 0;
    virtual int getInt(QString name) const = 0;
    // The int results of this and the two TIFF loaders are the list's own status, whereas the
    // overloads over Tiffer types return nothing.
    virtual int loadExif(QString& path) = 0;
    virtual int loadExifCommon(TIFF* tif) = 0;
    // Why the EXIF data were refused as damaged (the loader's or a reader's judgement), one line
    // for the user; empty when they were not.
    virtual QString exifDamage() const = 0;
    // Lets a reader record its own verdict where the loader had no objection; an empty string
    // stands for no damage.
    virtual void setExifDamage(const QString& why) = 0;
    virtual int loadExifGPS(TIFF* tif) = 0;
    virtual void loadExif(ITiffer& tiffer) = 0;
    virtual void loadExif(ITiffer::IIfdBase& ifd) = 0;
    virtual void loadExifGPS(ITiffer::IIfdBase& ifd) = 0;
    virtual void parseTiffCfaPattern(ITiffer::IIfdBase& ifd) = 0;
    virtual bool parseIPTC(const char* data, int length) = 0;
    // Returns true only when non-blank text was found, so a caller can try several tags in turn
    // and stop at the first true.
    virtual bool tryReadLensModel(ITiffIoProcessor& tiff, int tag) = 0;
    virtual bool tryReadLensModel(ITiffer::IIfdBase& ifd, unsigned short tag) = 0;
};

// A view for reading only. Settings come from the tile's pipeline, and there is no setter through
// which a module could change them.
class ICameraImagePipeSettings
{
public:
    virtual ~ICameraImagePipeSettings() = default;
    virtual int fileType() const = 0;
    virtual int mip() const = 0;
    virtual QSize size(int step, int mip) const = 0;
    virtual QSize tileSize() const = 0;
    virtual int tilePad() const = 0;
    // Tile width plus the pad on the left and on the right; use this, not tileSize, for the extent
    // including the border.
    virtual int paddedWidth() const = 0;
    virtual int paddedHeight() const = 0;
    virtual bool crop() const = 0;
    virtual QString versionName() const = 0;
    // Owned by the caller; null when the settings have no version.
    virtual ICameraImageExifList* exifList() const = 0;
};

class ICameraImageUncompressedRawData
{
public:
    virtual ~ICameraImageUncompressedRawData() = default;
    virtual bool hasBufferedPointer() const = 0;
    // A bare pointer without a length; the extent of the data has to be known from elsewhere.
    virtual unsigned short* rawData() const = 0;
    // Owned by the caller.
    virtual IMemoryBufferPtr<unsigned short>* rawBufferedPointer() const = 0;
};

// One tile of the pipeline as a module sees it: its place, its active size and its buffers.
class ICameraImageTile
{
public:
    virtual ~ICameraImageTile() = default;
    virtual int col() const = 0;
    virtual int row() const = 0;
    virtual int x() const = 0;
    virtual int y() const = 0;
    virtual int step() const = 0;
    virtual QSize activeSize() const = 0;
    virtual bool valid() const = 0;
    // Images are owned by the caller but do not own their buffers.
    virtual ICameraImage* image() = 0;
    // A separate wrapper object just like image(), so each one obtained has to be deleted on its
    // own.
    virtual ICameraImage* tmpImage() = 0;
    virtual ICameraImage* originalImage() = 0;
    // Empty when the tile belongs to no stack, so test it before use.
    virtual QSharedPointer<ICameraImagePipeSettings> pipeSettings() = 0;
    virtual QSharedPointer<ICameraImageUncompressedRawData> uncompressedRawData() = 0;
};

// A file in memory with the usual seek, read and write calls. Once it is invalid the int calls
// other than destroy give -1, readWordB gives false and TIFFMemoryOpen gives null.
class IMfsFileTile
{
public:
    virtual ~IMfsFileTile() = default;
    virtual bool valid() const = 0;
    virtual int lseek(int offset, int whence) = 0;
    virtual int tell() = 0;
    virtual int read(void* dst, int size) = 0;
    virtual int write(void* src, int size) = 0;
    virtual int size() = 0;
    virtual int unmap() = 0;
    // Ends the use of the file but does not release it; destroy does that and closes first if this
    // was not called. A second close returns -1.
    virtual int close() = 0;
    // May be called more than once: later calls return 0 and ignore freeBuffer, so the first call
    // decides about the buffer.
    virtual int destroy(bool freeBuffer) = 0;
    virtual bool readWordB(unsigned short& word) = 0;
    virtual TIFF* TIFFMemoryOpen(const char* name, const char* mode) = 0;
    virtual int map(IMemoryBufferPtr<unsigned char>** buffer) = 0;
};

// Only declared here; calling anything on the result of createMfsFile needs the header that
// defines it.
class IMfsFile;

// Pick the fix function by the order of the data in the file, and it does whatever the machine
// needs. swapEndian reverses the bytes regardless.
class IFixEndiannessHelper
{
public:
    virtual ~IFixEndiannessHelper() = default;
    virtual void fixBigEndian(unsigned short&) const = 0;
    virtual void fixBigEndian(unsigned int&) const = 0;
    virtual void fixBigEndian(double&) const = 0;
    virtual void fixLittleEndian(unsigned short&) const = 0;
    virtual void fixLittleEndian(unsigned int&) const = 0;
    virtual void fixLittleEndian(double&) const = 0;
    virtual void swapEndian(unsigned short&) const = 0;
    virtual void swapEndian(unsigned int&) const = 0;
    virtual void swapEndian(double&) const = 0;
};

// The entry point for modules. Each function returns a new object by plain pointer, which the
// caller has to delete; the virtual destructors of the interfaces defined here allow that through
// the interface type.
class ICameraReaderObjectsFactory
{
public:
    virtual ~ICameraReaderObjectsFactory() = default;
    virtual ICameraImageExifList* createExifList() = 0;
    virtual ILosslessJpeg* createLosslessJpegProcessor() = 0;
    virtual IWhiteBalanceLookupTable* createWhiteBalanceLookupTable() = 0;
    virtual ITiffer* createTiffer(QIODevice& device, unsigned int baseOffset) = 0;
    // The directory functions need no ITiffer first, which suits directories embedded at a known
    // offset. Since no header is read for them, the caller states the byte order.
    virtual ITiffer::IIfdBase* createTifferIfd(QIODevice& device, unsigned int ifdOffset, unsigned int baseOffset,
                                               bool littleEndian, unsigned int dataShift) = 0;
    virtual ITiffer::IIfdBase* createTifferMiniIfd(QIODevice& device, unsigned int ifdOffset, unsigned int baseOffset,
                                                   bool littleEndian, unsigned int dataShift) = 0;
    virtual ICameraImage* createImage(int stripes, int width, int height, int numChannels, int bytesPerChannel,
                                      bool planar, int pad) = 0;
    virtual IMfsFile* createMfsFile(void* buffer, int capacity, int length, char* mode) = 0;
    // Check valid() on the result before use, as a failed open still returns an object.
    virtual IMfsFileTile* createMfsFileTile(IMemoryBufferPtr<unsigned char>& buffer, char* mode) = 0;
    // Three ways to the same interface: over a TIFF that is already open, by path, or over a file
    // number along with a path.
    virtual ITiffIoProcessor* createTiffIoProcessor(TIFF* handle) = 0;
    virtual ITiffIoProcessor* createTiffIoProcessor(const char* path, const char* mode) = 0;
    virtual ITiffIoProcessor* createTiffIoProcessor(long file, const char* path, const char* mode) = 0;
    virtual ITiffIoHelper* createTiffIoHelper() = 0;
    virtual IFixEndiannessHelper* createFixEndianHelper() = 0;
    virtual IMakerData* createMakerData(const QSet<unsigned short>& tags) = 0;
    virtual ISpline* createSpline(int n) = 0;
    virtual IJpegCompressor* createJpegCompressor() = 0;
    virtual IJpegDecompressor* createJpegDecompressor() = 0;
    virtual ILosslessJpegDecoder* createLosslessJpegDecoder() = 0;
    virtual ILosslessJpegDngDecoder* createLosslessJpegDngDecoder() = 0;
    virtual IXtransCompressed* createXtransCompressed(IMemoryBufferPtr<unsigned char>& buffer) = 0;
};

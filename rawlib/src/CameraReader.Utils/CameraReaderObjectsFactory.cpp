// The reader objects factory and the adapters; see CameraReaderObjectsFactory.h.

#include "CameraReader.Utils/CameraReaderObjectsFactory.h"

#include "Metadata/ExifIds.h"
#include "Utilities/Image/BImage.h"
#include "Pipe/CameraImage.h"
#include "Metadata/ExifList.h"
#include "CameraReader/ICameraReaderEngine.h"
#include "Utilities/Jpeg/JpegCompressor.h"
#include "Utilities/Jpeg/JpegDecompressor.h"
#include "Utilities/Jpeg/LosslessJpeg.h"
#include "Utilities/Jpeg/LosslessJpegDecoder.h"
#include "Utilities/Jpeg/LosslessJpegDngDecoder.h"
#include "TIFF/Tiffer/MakerData.h"
#include "TIFF/MfsFile.h"
#include "Pipe/PipeSettings.h"
#include "Utilities/Spline.h"
#include "Pipe/StackTile.h"
#include "Utilities/Image/TileMemoryFiles.h"
#include "Pipe/TileStack.h"
#include "TIFF/TiffIoHelper.h"
#include "TIFF/TiffIoProcessor.h"
#include "TIFF/Tiffer/Tiffer.h"
#include "CameraReader.Utils/WhiteBalanceLookupTable.h"
#include "cameras/XtransCompressed.h"

#include <algorithm>
#include <cstring>

// ---- factory ----

ICameraImageExifList* CameraReaderObjectsFactory::createExifList()
{
    // The true flag lands in m_owns: the ExifList is made for this adapter alone, and no one else
    // holds a pointer to it.
    return new CameraImageExifList(new ExifList, true);
}
// Like the other create functions, this keeps no pointer to the new object, so releasing it is up
// to the caller.
ILosslessJpeg* CameraReaderObjectsFactory::createLosslessJpegProcessor() { return new LosslessJpeg; }
IWhiteBalanceLookupTable* CameraReaderObjectsFactory::createWhiteBalanceLookupTable()
{
    return new WhiteBalanceLookupTable;
}
ITiffer* CameraReaderObjectsFactory::createTiffer(QIODevice& device, unsigned int baseOffset)
{
    return new Tiffer(device, baseOffset);
}
ITiffer::IIfdBase* CameraReaderObjectsFactory::createTifferIfd(QIODevice& device, unsigned int ifdOffset,
                                                               unsigned int baseOffset, bool littleEndian,
                                                               unsigned int dataShift)
{
    // Makes a directory reader straight from an offset, without a Tiffer in between; the byte
    // order therefore has to come from the caller.
    return new Tiffer::Ifd(device, ifdOffset, baseOffset, littleEndian, dataShift);
}
ITiffer::IIfdBase* CameraReaderObjectsFactory::createTifferMiniIfd(QIODevice& device, unsigned int ifdOffset,
                                                                   unsigned int baseOffset, bool littleEndian,
                                                                   unsigned int dataShift)
{
    return new Tiffer::MiniIfd(device, ifdOffset, baseOffset, littleEndian, dataShift);
}
ICameraImage* CameraReaderObjectsFactory::createImage(int stripes, int width, int height, int numChannels,
                                                      int bytesPerChannel, bool planar, int pad)
{
    // The true flag marks the buffer as the wrapper's own, in contrast to the false that the tile
    // images further down pass for buffers belonging to a tile.
    return new CameraImage(new BImage(stripes, width, height, numChannels, bytesPerChannel, planar, pad), true);
}
IMfsFile* CameraReaderObjectsFactory::createMfsFile(void* buffer, int capacity, int length, char* mode)
{
    return new MfsFile(buffer, capacity, length, mode);
}
IMfsFileTile* CameraReaderObjectsFactory::createMfsFileTile(IMemoryBufferPtr<unsigned char>& buffer, char* mode)
{
    // The result is an object even when the memory file could not be opened, so test valid() on
    // it; a null check tells nothing.
    return new MfsFileTile(buffer, mode);
}
ITiffIoProcessor* CameraReaderObjectsFactory::createTiffIoProcessor(TIFF* handle)
{
    return new TiffIoProcessor(handle);
}
ITiffIoProcessor* CameraReaderObjectsFactory::createTiffIoProcessor(const char* path, const char* mode)
{
    return new TiffIoProcessor(path, mode);
}
ITiffIoProcessor* CameraReaderObjectsFactory::createTiffIoProcessor(long file, const char* path, const char* mode)
{
    return new TiffIoProcessor(file, path, mode);
}
ITiffIoHelper* CameraReaderObjectsFactory::createTiffIoHelper() { return new TiffIoHelper; }
IFixEndiannessHelper* CameraReaderObjectsFactory::createFixEndianHelper() { return new FixEndiannessHelper; }
IMakerData* CameraReaderObjectsFactory::createMakerData(const QSet<unsigned short>& tags)
{
    return new MakerData(tags);
}
ISpline* CameraReaderObjectsFactory::createSpline(int n) { return new Spline(n); }
IJpegCompressor* CameraReaderObjectsFactory::createJpegCompressor() { return new JpegCompressor; }
IJpegDecompressor* CameraReaderObjectsFactory::createJpegDecompressor() { return new JpegDecompressor; }
ILosslessJpegDecoder* CameraReaderObjectsFactory::createLosslessJpegDecoder()
{
    // This decoder and the DNG one below are the only products that receive the engine, passed on
    // as the plain pointer the factory was built with.
    return new LosslessJpegDecoder(m_engine);
}
ILosslessJpegDngDecoder* CameraReaderObjectsFactory::createLosslessJpegDngDecoder()
{
    return new CLosslessJpegDngDecoder(m_engine);
}
IXtransCompressed* CameraReaderObjectsFactory::createXtransCompressed(IMemoryBufferPtr<unsigned char>& buffer)
{
    return new XtransCompressed(buffer);
}

// ---- EXIF list ----

CameraImageExifList::CameraImageExifList(ExifList* list, bool owns) : m_owns(owns), m_list(list) {}

// The typed getters pass found straight through, so its value after the call is whatever the list
// reported.
int CameraImageExifList::getInt(int id, int owner, bool& found) const { return m_list->getInt(id, owner, found); }
double CameraImageExifList::getDouble(int id, int owner, bool& found) const
{
    return m_list->getDouble(id, owner, found);
}
bool CameraImageExifList::getBool(int id, int owner, bool& found) const { return m_list->getBool(id, owner, found); }
QString CameraImageExifList::getString(int id, int owner, bool& found) const
{
    return QString(m_list->getString(id, owner, found));
}
QVariant CameraImageExifList::getVariant(int id, int owner, bool& found) const
{
    return m_list->getVariant(id, owner, found);
}
QString CameraImageExifList::getDescription(int, int, bool&) const { return QStringLiteral("FIXME"); }
// The setters by numeric id give the list a further argument, fixed here to false, which a plug-in
// has no way to choose; the setters by name have no such argument.
bool CameraImageExifList::setInt(int id, int owner, int value) { return m_list->setInt(id, owner, value, false); }
bool CameraImageExifList::setDouble(int id, int owner, double value)
{
    return m_list->setDouble(id, owner, value, false);
}
bool CameraImageExifList::setBool(int id, int owner, bool value) { return m_list->setBool(id, owner, value, false); }
bool CameraImageExifList::setString(int id, int owner, QString value)
{
    return m_list->setString(id, owner, value, false);
}
bool CameraImageExifList::setVariant(int id, int owner, QVariant value)
{
    return m_list->setVariant(id, owner, value, false);
}
bool CameraImageExifList::clear(int id, int owner) { return m_list->clear(id, owner); }
bool CameraImageExifList::contains(int id, int owner) const { return m_list->contains(id, owner); }
bool CameraImageExifList::setInt(QString name, int owner, int value) { return m_list->setInt(name, owner, value); }
bool CameraImageExifList::setString(QString name, int owner, QString value)
{
    return m_list->setString(name, owner, value);
}
bool CameraImageExifList::setDouble(QString name, int owner, double value)
{
    return m_list->setDouble(name, owner, value);
}
QString CameraImageExifList::getString(QString name) const { return QString(m_list->getString(name)); }
int CameraImageExifList::getInt(QString name) const { return m_list->getInt(name); }
int CameraImageExifList::loadExif(QString& path)
{
    // The list works on a local BString, so nothing it does to its argument reaches the caller's
    // path, although that is taken by non-const reference.
    BString p(path);
    return m_list->loadExif(p);
}
int CameraImageExifList::loadExifCommon(TIFF* tif) { return m_list->loadExifCommon(tif); }
QString CameraImageExifList::exifDamage() const { return m_list->exifDamage(); }
void CameraImageExifList::setExifDamage(const QString& why) { m_list->setExifDamage(why); }
int CameraImageExifList::loadExifGPS(TIFF* tif) { return m_list->loadExifGPS(tif); }
void CameraImageExifList::loadExif(ITiffer& tiffer) { m_list->loadExif(tiffer); }
void CameraImageExifList::loadExif(ITiffer::IIfdBase& ifd) { m_list->loadExif(ifd); }
void CameraImageExifList::loadExifGPS(ITiffer::IIfdBase& ifd) { m_list->loadExifGPS(ifd); }
void CameraImageExifList::parseTiffCfaPattern(ITiffer::IIfdBase& ifd) { m_list->parseTiffCfaPattern(ifd); }
bool CameraImageExifList::parseIPTC(const char* data, int length) { return m_list->parseIPTC(data, length); }

// Common end of both tryReadLensModel overloads. A length of -1 makes fromLatin1 read up to the
// terminating zero, so the text must then have one.
bool CameraImageExifList::storeLensModel(const char* text, int length)
{
    // Latin-1 maps each byte to one character, so bytes above 127 cannot make the conversion fail.
    // The text is copied, and the source buffer may go away afterwards.
    const QString s = QString::fromLatin1(text, length).trimmed();
    // A tag holding only blanks counts as absent: a lens name already in the list is left alone,
    // and the caller learns from false that it may try another tag.
    if (s.isEmpty())
        return false;
    // The lens goes in under owner 0. The result of setString is not passed on, so true means that
    // non-blank text was found and handed over.
    m_list->setString(ExifId::kLens, 0, s, false);
    return true;
}

// Reads the tag through the TIFF library's calling style, where the field comes back as a count
// and a pointer. The text still belongs to the TIFF side and is not freed here.
bool CameraImageExifList::tryReadLensModel(ITiffIoProcessor& tiff, int tag)
{
    uint32_t count = 0;
    char* text = nullptr;
    // The call comes first in the condition because it fills count and text. Both start out as
    // zero and null, so a call that reports success without setting them is refused as well.
    if (!tiff.getField(uint32_t(tag), &count, &text) || count == 0 || !text)
        return false;
    // The counted length, up to an earlier terminating zero.
    const int length = int(strnlen(text, count));
    // For example, a count of 8 over the bytes " 50mm " followed by two zeros gives length 6, and
    // the stored name is "50mm" after trimming.
    return storeLensModel(text, length);
}

// The same job for a directory parsed by Tiffer. Each check returns false before anything is
// stored, so a failed attempt leaves the list as it was.
bool CameraImageExifList::tryReadLensModel(ITiffer::IIfdBase& ifd, unsigned short tag)
{
    // Asks for this one tag only, which spares reading the rest of the directory. It has to
    // precede contains and tagData, which report on what was parsed.
    ifd.parse(QSet<unsigned short>{tag}, false);
    if (!ifd.contains(tag))
        return false;
    // The null default covers a tag without an entry in the map, and the next check tests for it.
    const ITiffer::ITagData* data = ifd.tagData().value(tag, nullptr);
    // Only text is accepted: the bytes of a numeric tag would otherwise be turned into meaningless
    // characters and stored as a lens name.
    if (!data || data->type() != ITiffer::Ascii || data->size() == 0)
        return false;
    QByteArray bytes;
    // Both results are tested, the returned number and the array, so a read that yields no bytes
    // ends here.
    if (ifd.read(tag, bytes, true) < 1 || bytes.isEmpty())
        return false;
    // Guarantees a terminator inside the array itself, which the -1 below relies on. If the data
    // hold a zero earlier, the name ends there: "50mm", a zero and four more bytes give "50mm".
    bytes.append('\0');
    return storeLensModel(bytes.constData(), -1);
}

// ---- pipe settings ----

int CameraImagePipeSettings::fileType() const { return m_settings->fileType(); }
int CameraImagePipeSettings::mip() const { return m_settings->mip(); }
QSize CameraImagePipeSettings::tileSize() const { return m_settings->tileSize(); }
int CameraImagePipeSettings::tilePad() const { return m_settings->tilePad(); }
// The padding lies on both sides, hence twice: a tile 256 wide with a pad of 8 gives 272.
int CameraImagePipeSettings::paddedWidth() const { return m_settings->tileSize().width() + 2 * m_settings->tilePad(); }
int CameraImagePipeSettings::paddedHeight() const
{
    return m_settings->tileSize().height() + 2 * m_settings->tilePad();
}
bool CameraImagePipeSettings::crop() const { return m_settings->crop(); }

// ---- tile ----

int CameraImageTile::col() const { return m_tile->column(); }
int CameraImageTile::row() const { return m_tile->row(); }
int CameraImageTile::x() const { return m_tile->x(); }
int CameraImageTile::y() const { return m_tile->y(); }
int CameraImageTile::step() const { return m_tile->step(); }
QSize CameraImageTile::activeSize() const { return m_tile->activeSize(); }
bool CameraImageTile::valid() const { return m_tile->valid(); }
// Every call allocates a new wrapper, so keep the result rather than calling this in a loop. The
// false flag leaves the buffer with the tile, and the wrapper must not be used once the tile has
// let go of it.
ICameraImage* CameraImageTile::image() { return new CameraImage(m_tile->image(), false); }
ICameraImage* CameraImageTile::tmpImage() { return new CameraImage(m_tile->tempImage(), false); }
// What plug-ins know as the original image is the tile's main layer image.
ICameraImage* CameraImageTile::originalImage() { return new CameraImage(m_tile->mainLayerImage(), false); }
QSharedPointer<ICameraImagePipeSettings> CameraImageTile::pipeSettings()
{
    // The settings are reached through the stack, so a tile without one yields an empty pointer,
    // which callers must test before use.
    TileStack* stack = m_tile->stackPointer();
    if (!stack)
        return {};
    // The shared pointer manages the adapter alone. The settings inside are borrowed from the
    // stack, so holding the pointer does not keep them alive.
    return QSharedPointer<ICameraImagePipeSettings>(new CameraImagePipeSettings(&stack->pipeSettings()));
}

// ---- memory file over a buffer ----

MfsFileTile::MfsFileTile(IMemoryBufferPtr<unsigned char>& buffer, const char* mode)
    : m_handle(mfstile_open(buffer, mode))
{
    // A negative handle means the open failed. Setting both flags then makes valid() false and
    // turns close, destroy and the destructor into no-ops, so the bad handle never reaches the
    // mfstile functions.
    m_destroyed = m_closed = m_handle < 0;
}
// Passes false for freeBuffer, so freeing the buffer takes an explicit destroy(true) beforehand;
// after that call this one returns at once.
MfsFileTile::~MfsFileTile() { destroy(false); }
// This and the similar calls below return -1 without touching the handle once the file is closed
// or destroyed, or if it never opened.
int MfsFileTile::lseek(int offset, int whence) { return valid() ? mfstile_lseek(m_handle, offset, whence) : -1; }
int MfsFileTile::tell() { return valid() ? mfstile_tell(m_handle) : -1; }
int MfsFileTile::read(void* dst, int size) { return valid() ? mfstile_read(m_handle, dst, size) : -1; }
int MfsFileTile::write(void* src, int size) { return valid() ? mfstile_write(m_handle, src, size) : -1; }
int MfsFileTile::size() { return valid() ? mfstile_size(m_handle) : -1; }
int MfsFileTile::unmap() { return valid() ? mfstile_unmap(m_handle) : -1; }
int MfsFileTile::close()
{
    // Tests m_closed rather than valid(), because destroy sets m_destroyed before it calls here,
    // and valid() would then already be false.
    if (m_closed)
        return -1;
    // Set before the call, so a close that reports an error is not tried a second time.
    m_closed = true;
    return mfstile_close(m_handle);
}
// Releases the memory file, closing it first if needed. With handle 3 already closed by the user,
// the destructor still gets here, skips close() and calls mfstile_destroy(3, false).
int MfsFileTile::destroy(bool freeBuffer)
{
    // A repeated call, or one after a failed open, counts as success, unlike a repeated close(),
    // which gives -1.
    if (m_destroyed)
        return 0;
    m_destroyed = true;
    // Closing must come before mfstile_destroy, since close() still needs the handle. Its result
    // is dropped; the caller gets that of the destroy.
    if (!m_closed)
        close();
    const int rc = mfstile_destroy(m_handle, freeBuffer);
    // Zero is not a mark for "invalid", as the constructor accepts it as a good handle. The flags
    // alone decide whether the handle may be used.
    m_handle = 0;
    return rc;
}
// False covers both an unusable file and a failed read; ask valid() to tell them apart.
bool MfsFileTile::readWordB(unsigned short& word) { return valid() && mfstile_readWordB(m_handle, word); }
TIFF* MfsFileTile::TIFFMemoryOpen(const char* name, const char* mode)
{
    return valid() ? TIFFTileMemOpen(m_handle, name, mode) : nullptr;
}
int MfsFileTile::map(IMemoryBufferPtr<unsigned char>** buffer)
{
    return valid() ? mfstile_map(m_handle, buffer) : -1;
}

// ---- byte order ----

void FixEndiannessHelper::swapEndian(unsigned short& v) const { v = (unsigned short)((v >> 8) | (v << 8)); }
// Reverses all four bytes: 0x12345678 becomes 0x78563412.
void FixEndiannessHelper::swapEndian(unsigned int& v) const { v = __builtin_bswap32(v); }
void FixEndiannessHelper::swapEndian(double& v) const
{
    // Works on a byte copy because a double has no shift operators, and memcpy avoids reading it
    // through a pointer of an unrelated type.
    unsigned char b[8];
    std::memcpy(b, &v, 8);
    std::reverse(b, b + 8);
    std::memcpy(&v, b, 8);
}

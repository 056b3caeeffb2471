/*
 * Implements the plug-in interfaces as thin adapters, most of whose methods forward to one library
 * object held by pointer. The factory creates fresh objects and hands the engine to those that
 * need it, while the tile and settings adapters wrap things the pipeline already has. Ownership
 * differs by class: the EXIF adapter records it in a flag, the tile and settings adapters only
 * borrow, and the memory file adapter holds a handle that it releases itself. A tile leads on to
 * its images and, through its stack, to the pipe settings.
 */
#pragma once
// The objects a plug-in obtains from its engine, and the adapters that show library objects
// (EXIF lists, tiles, pipe settings) to plug-ins.

#include "CameraReader.Utils/ICameraReaderObjectsFactory.h"

class ICameraReaderEngine;
class ExifList;
class ExifAsset;
class AutoUser;
class StackTile;
class PipeSettings;
template <class T> class AssetPtr;

// Holds nothing but the engine pointer, so creating one object has no effect on the next.
class CameraReaderObjectsFactory : public ICameraReaderObjectsFactory
{
public:
    explicit CameraReaderObjectsFactory(ICameraReaderEngine* engine) : m_engine(engine) {}
    ICameraImageExifList* createExifList() override;
    ILosslessJpeg* createLosslessJpegProcessor() override;
    IWhiteBalanceLookupTable* createWhiteBalanceLookupTable() override;
    ITiffer* createTiffer(QIODevice& device, unsigned int baseOffset) override;
    ITiffer::IIfdBase* createTifferIfd(QIODevice& device, unsigned int ifdOffset, unsigned int baseOffset,
                                       bool littleEndian, unsigned int dataShift) override;
    ITiffer::IIfdBase* createTifferMiniIfd(QIODevice& device, unsigned int ifdOffset, unsigned int baseOffset,
                                           bool littleEndian, unsigned int dataShift) override;
    ICameraImage* createImage(int stripes, int width, int height, int numChannels, int bytesPerChannel, bool planar,
                              int pad) override;
    IMfsFile* createMfsFile(void* buffer, int capacity, int length, char* mode) override;
    IMfsFileTile* createMfsFileTile(IMemoryBufferPtr<unsigned char>& buffer, char* mode) override;
    ITiffIoProcessor* createTiffIoProcessor(TIFF* handle) override;
    ITiffIoProcessor* createTiffIoProcessor(const char* path, const char* mode) override;
    ITiffIoProcessor* createTiffIoProcessor(long file, const char* path, const char* mode) override;
    ITiffIoHelper* createTiffIoHelper() override;
    IFixEndiannessHelper* createFixEndianHelper() override;
    IMakerData* createMakerData(const QSet<unsigned short>& tags) override;
    ISpline* createSpline(int n) override;
    IJpegCompressor* createJpegCompressor() override;
    IJpegDecompressor* createJpegDecompressor() override;
    ILosslessJpegDecoder* createLosslessJpegDecoder() override;
    ILosslessJpegDngDecoder* createLosslessJpegDngDecoder() override;
    IXtransCompressed* createXtransCompressed(IMemoryBufferPtr<unsigned char>& buffer) override;

private:
    // Borrowed: the class has no destructor that would delete it, and the engine must outlive the
    // factory's use.
    ICameraReaderEngine* m_engine;
};

// Lets plug-ins work on an ExifList by id or by name. Nearly all methods forward to the list; the
// two tryReadLensModel overloads hold logic of their own and meet in storeLensModel.
class CameraImageExifList : public ICameraImageExifList
{
public:
    // With owns true the adapter takes charge of the list; with false the caller must keep the
    // list alive for as long as the adapter is used. The list must not be null, since the methods
    // use it without a test.
    CameraImageExifList(ExifList* list, bool owns);
    // Over the list of an EXIF asset, kept in use while the adapter lives; in a task it throws
    // the scheduler's blocked status until the asset is valid. With a null asset, a new empty
    // list. Defined with the pipeline's adapters (Pipe/CameraImageAdapters.cpp), as is the
    // destructor.
    explicit CameraImageExifList(const AssetPtr<ExifAsset>& asset);
    ~CameraImageExifList() override;
    // A copy would share m_list and m_owns, and two adapters would then both answer for one list.
    CameraImageExifList(const CameraImageExifList&) = delete;
    CameraImageExifList& operator=(const CameraImageExifList&) = delete;
    // Gives library code the real list behind the interface; the adapter's hold on it does not
    // change.
    ExifList* list() const { return m_list; }

    int getInt(int id, int owner, bool& found) const override;
    double getDouble(int id, int owner, bool& found) const override;
    bool getBool(int id, int owner, bool& found) const override;
    QString getString(int id, int owner, bool& found) const override;
    QVariant getVariant(int id, int owner, bool& found) const override;
    QString getDescription(int id, int owner, bool& found) const override;
    bool setInt(int id, int owner, int value) override;
    bool setDouble(int id, int owner, double value) override;
    bool setBool(int id, int owner, bool value) override;
    bool setString(int id, int owner, QString value) override;
    bool setVariant(int id, int owner, QVariant value) override;
    bool clear(int id, int owner) override;
    bool contains(int id, int owner) const override;
    bool setInt(QString name, int owner, int value) override;
    bool setString(QString name, int owner, QString value) override;
    bool setDouble(QString name, int owner, double value) override;
    QString getString(QString name) const override;
    int getInt(QString name) const override;
    int loadExif(QString& path) override;
    int loadExifCommon(TIFF* tif) override;
    QString exifDamage() const override;
    void setExifDamage(const QString& why) override;
    int loadExifGPS(TIFF* tif) override;
    void loadExif(ITiffer& tiffer) override;
    void loadExif(ITiffer::IIfdBase& ifd) override;
    void loadExifGPS(ITiffer::IIfdBase& ifd) override;
    void parseTiffCfaPattern(ITiffer::IIfdBase& ifd) override;
    bool parseIPTC(const char* data, int length) override;
    bool tryReadLensModel(ITiffIoProcessor& tiff, int tag) override;
    bool tryReadLensModel(ITiffer::IIfdBase& ifd, unsigned short tag) override;

private:
    // Trims and stores the text; returns false for blank text and then stores nothing.
    bool storeLensModel(const char* text, int length);
    bool m_owns;
    ExifList* m_list;
    // Belongs to the constructor over an asset; an adapter made from a plain list leaves it null.
    AutoUser* m_user = nullptr;
};

// size, versionName and exifList reach the version's assets: they are defined with the
// pipeline's adapters (Pipe/CameraImageAdapters.cpp).
class CameraImagePipeSettings : public ICameraImagePipeSettings
{
public:
    // Keeps the address only, so the settings must outlive this object. Values are read at each
    // call, and later changes to the settings show through.
    explicit CameraImagePipeSettings(const PipeSettings* settings) : m_settings(settings) {}
    int fileType() const override;
    int mip() const override;
    QSize size(int step, int mip) const override;
    QSize tileSize() const override;
    int tilePad() const override;
    int paddedWidth() const override;
    int paddedHeight() const override;
    bool crop() const override;
    QString versionName() const override;
    ICameraImageExifList* exifList() const override;

private:
    // Const because the adapter offers plug-ins a view for reading; no method here changes a
    // setting.
    const PipeSettings* m_settings;
};

// uncompressedRawData is defined with the pipeline's adapters (Pipe/CameraImageAdapters.cpp).
class CameraImageTile : public ICameraImageTile
{
public:
    // The tile must not be null: all the methods in the adapter's own source use it untested.
    explicit CameraImageTile(StackTile* tile) : m_tile(tile) {}
    int col() const override;
    int row() const override;
    int x() const override;
    int y() const override;
    int step() const override;
    QSize activeSize() const override;
    bool valid() const override;
    ICameraImage* image() override;
    ICameraImage* tmpImage() override;
    ICameraImage* originalImage() override;
    QSharedPointer<ICameraImagePipeSettings> pipeSettings() override;
    QSharedPointer<ICameraImageUncompressedRawData> uncompressedRawData() override;

private:
    // Borrowed from the pipeline and never deleted here.
    StackTile* m_tile;
};

// Wraps the integer handle of a memory file and tracks its two-step end: close, then destroy. The
// order open, use, close, destroy is enforced by the flags, so calls that come too late are
// refused instead of reaching a dead handle.
class MfsFileTile : public IMfsFileTile
{
public:
    MfsFileTile(IMemoryBufferPtr<unsigned char>& buffer, const char* mode);
    ~MfsFileTile() override;
    // Copies are ruled out because each one would destroy the same handle in its destructor.
    MfsFileTile(const MfsFileTile&) = delete;
    MfsFileTile& operator=(const MfsFileTile&) = delete;
    // False as soon as the file is closed, although the handle still has to be destroyed; so do
    // not take false to mean that nothing is left to release.
    bool valid() const override { return !m_destroyed && !m_closed; }
    int lseek(int offset, int whence) override;
    int tell() override;
    int read(void* dst, int size) override;
    int write(void* src, int size) override;
    int size() override;
    int unmap() override;
    int close() override;
    int destroy(bool freeBuffer) override;
    bool readWordB(unsigned short& word) override;
    TIFF* TIFFMemoryOpen(const char* name, const char* mode) override;
    int map(IMemoryBufferPtr<unsigned char>** buffer) override;

private:
    // Comes from mfstile_open and is negative if that failed. Check valid(), not this value.
    int m_handle;
    // This flag and m_closed have no default values; the constructor sets both from the handle. A
    // destroyed file is always closed too, but a closed one need not be destroyed.
    bool m_destroyed;
    bool m_closed;
};

// Brings values read from a file into the machine's order, on the assumption that the machine is
// little-endian.
class FixEndiannessHelper : public IFixEndiannessHelper
{
public:
    // On a little-endian machine big-endian data always need the swap: the file bytes 01 02 load
    // as 0x0201, and this makes them 0x0102. The call changes the value in place, so a second one
    // would undo the first.
    void fixBigEndian(unsigned short& v) const override { swapEndian(v); }
    void fixBigEndian(unsigned int& v) const override { swapEndian(v); }
    void fixBigEndian(double& v) const override { swapEndian(v); }
    // Left empty on purpose of the interface: file order and machine order already agree, and
    // callers can treat both orders alike.
    void fixLittleEndian(unsigned short&) const override {}
    void fixLittleEndian(unsigned int&) const override {}
    void fixLittleEndian(double&) const override {}
    // Swaps without asking about either order; the fixBigEndian overloads rest on these three.
    void swapEndian(unsigned short& v) const override;
    void swapEndian(unsigned int& v) const override;
    void swapEndian(double& v) const override;
};

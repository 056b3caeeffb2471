/*
 * Everything a camera plug-in can ask of the reader goes through one abstract class, and the small
 * structs here carry the values that cross that boundary. Much of the table is paired getters and
 * setters over state the engine holds for one image, so a value set by one call is there for later
 * ones. The decode operations turn packed bytes into 16-bit samples, take a cancellation source
 * and mostly report success as a bool. Size, clip rectangle and colour phase describe the raw data
 * that the later steps work on, so set them first.
 */
#pragma once
// The reader engine as its plug-ins see it. Camera modules are built against this table:
// the order of the virtual operations is fixed, add nothing in between.

#include "Utilities/BString.h"

#include <QByteArray>
#include <QMap>
#include <QMutex>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVector>

#include <cstdint>
#include <tiffio.h>

template <class T> class IMemoryBufferPtr;
class ICancellationSource;
class ICameraReaderObjectsFactory;
class ICameraImageExifList;
class ITiffIoProcessor;
class IWhiteBalanceLookupTable;
class QFile;
struct SLabbyParam;

// Kind of sensor data a reader delivers.
enum eDataFormat { kDataFormatMosaic = 0, kDataFormatReducedRaw = 1, kDataFormatRendered = 2 };

// White-balance preset keys: 0..5 are fixed temperatures, 8 is as shot.
enum eWbMode { kWb3000 = 0, kWb4200 = 1, kWb5200 = 2, kWb6000 = 3, kWb7000 = 4, kWb5400 = 5, kWbAsShot = 8 };

// The three channels start equal, so an entry nobody filled favours no colour: red to green is
// 0.25 / 0.25 = 1.
struct WbValues
{
    float red = 0.25f;
    float green = 0.25f;
    float blue = 0.25f;
};

// Colour data a reader gathers for writing the file as DNG.
struct tag_dngcamerainfo
{
    unsigned char version[4] = {1, 1, 0, 0};
    QString uniqueCameraModel;
    // Rows and columns start at 0 together with a null matrix pointer, so a fresh struct describes
    // an empty matrix. Change the counts and the array together.
    uint8_t colorMatrix1Rows = 0, colorMatrix1Cols = 0;
    // Owned by the struct and released with delete[], so it must come from new float[n], not from
    // malloc, a static table or a container's data. Assigning a new array does not free the old
    // one.
    float* colorMatrix1 = nullptr;
    uint32_t calibrationIlluminant1 = 0;
    uint8_t colorMatrix2Rows = 0, colorMatrix2Cols = 0;
    float* colorMatrix2 = nullptr;
    uint32_t calibrationIlluminant2 = 0;
    // Holds 0 to 65535, while the engine's own white level is an int: 65536 stored here would wrap
    // to 0.
    uint16_t whiteLevel = 0;
    float asShotNeutral[3] = {1, 1, 1};
    // In TIFF terms 1 is an image stored upright, first row at the top and first column at the
    // left.
    uint8_t orientation = 1;
    uint16_t cfaRepeatRows = 0, cfaRepeatCols = 0;
    unsigned char* cfaPattern = nullptr;

    // Has to be spelled out, because declaring a copy constructor, even a deleted one, removes the
    // implicit default constructor.
    tag_dngcamerainfo() = default;
    // A copy would share the three arrays, and both destructors would free them. Declaring this
    // also leaves the struct without a move, so hand it around by reference.
    tag_dngcamerainfo(const tag_dngcamerainfo&) = delete;
    tag_dngcamerainfo& operator=(const tag_dngcamerainfo&) = delete;
    ~tag_dngcamerainfo()
    {
        // delete[] on a null pointer does nothing, so a struct that never received its arrays
        // needs no checks here.
        delete[] colorMatrix1;
        delete[] colorMatrix2;
        delete[] cfaPattern;
    }
};

// Noise profiles of one image, one per mip level 0..4 (Globals.h); guarded by the engine's
// profile lock.
struct NNProfile_tag;

// Returned by value. The zeros are what a field holds before anything fills it, so do not read
// them as measured values.
struct CameraLensInfo
{
    QString make;
    QString model;
    double focalLength = 0;
    double focalMin = 0;
    double focalMax = 0;
    double apertureValue = 0;
};

class ICameraReaderEngine
{
public:
    // Lets an engine be deleted through this interface with the implementation's destructor run.
    virtual ~ICameraReaderEngine() = default;
    virtual ICameraReaderObjectsFactory* objectsFactory() const = 0;
    virtual bool applyGains() const = 0;
    virtual bool inputScale() const = 0;
    virtual bool blackSub() const = 0;
    virtual bool profilerMode() const = 0;
    virtual QString defaultTIFFProfile() const = 0;
    virtual QString defaultJPEGProfile() const = 0;
    // The int keys leave a gap: eWbMode has no 6 or 7. Look entries up with contains() or value(),
    // since operator[] on a missing key inserts a default WbValues into the map.
    virtual QMap<int, WbValues> createWbMap() = 0;

    virtual int temp() const = 0;
    virtual int tint() const = 0;
    virtual void setTemp(int) = 0;
    virtual void setTint(int) = 0;
    virtual int iso() const = 0;
    virtual void setISO(int) = 0;
    virtual int baseISO() const = 0;
    virtual int rawWidth() const = 0;
    virtual void setRawWidth(int) = 0;
    virtual int rawHeight() const = 0;
    virtual void setRawHeight(int) = 0;
    // 64 bits wide because the product of two int sizes can pass the int range: 60000 x 40000 is
    // 2,400,000,000, above 2,147,483,647.
    virtual int64_t rawPixelCount() const = 0;
    // The binning tests read the phase this way: gry is the parity of the rows with red, grx the
    // parity of the green columns in those rows. Phase 1, 0 puts red at (0, 0), green at (1, 0)
    // and (0, 1), and blue at (1, 1).
    virtual int grx() const = 0;
    virtual int gry() const = 0;
    virtual void set_grx(int) = 0;
    virtual void set_gry(int) = 0;
    virtual int byteOrder() const = 0;
    virtual void setByteOrder(int) = 0;

    virtual BString fileName() const = 0;
    // Returned by value: keep the QByteArray in a variable while its constData() is in use, or the
    // pointer dies with the temporary.
    virtual QByteArray local8bitFileName() const = 0;
    virtual QString qualName() const = 0;

    virtual bool extractJpegThumbFromPreview(char** data, int* size) = 0;
    // Offset comes before length, the reverse of extractRawData, and the compiler will not notice
    // a swap. Both are unsigned, which with 32 bits reaches just under 4 GiB.
    virtual bool extractData(IMemoryBufferPtr<unsigned char>& buffer, unsigned offset, unsigned length, int width,
                             bool strict) = 0;

    virtual QString make() const = 0;
    virtual QString model() const = 0;

    virtual void getOWBGains(float& r, float& b) = 0;
    // Of the three gain queries, this one alone returns a result flag; check it before using r and
    // b.
    virtual bool getWBGains(float& r, float& b, bool, int) = 0;
    virtual void getAsShotWBGains(float& r, float& b) = 0;

    virtual bool calcTempFromCameraProfile(float r, float g, float b, int* temp, int* tint) = 0;
    virtual void erimmi2XYZd(unsigned short* rgb, double* xyz) const = 0;
    virtual bool equalizeGreens(IMemoryBufferPtr<unsigned short>& raw) = 0;
    virtual void calculateAutoWB(IMemoryBufferPtr<unsigned short>& raw, float* gains) = 0;

    virtual bool getPresetNoiseProfile(QString& name) = 0;

    virtual const QRect& rawClipRect() const = 0;
    // The writable overload stands in for a setter, so an assignment through it is not checked.
    // QRect takes a width and height, not a far corner: a margin of 3 on 72 x 48 is QRect(3, 3,
    // 66, 42), whose right() is 68.
    virtual QRect& rawClipRect() = 0;
    // The binning tests let one pixel of a level cover 1 << mip raw samples each way, 8 at mip 3,
    // and ask for the size after the raw size and clip are set.
    virtual QSize getMipSize(int mip) const = 0;

    // A TIFF* is a libtiff handle: it is closed with TIFFClose, not delete.
    virtual TIFF* openExif() = 0;
    virtual TIFF* openThm() = 0;
    virtual QFile* openFile() = 0;
    virtual bool readTifferExif(ICameraImageExifList* list) = 0;
    virtual bool readCommonExif(ICameraImageExifList* list) = 0;

    virtual bool propsDirty() const = 0;
    virtual void setPropsDirty(bool) = 0;
    virtual bool hasTone() const = 0;
    virtual int bitDepth() const = 0;
    virtual void setBitDepth(int) = 0;
    virtual void setProfileData(const QByteArray&) = 0;
    virtual void setProfileName(const BString&) = 0;
    virtual BString profileName() const = 0;
    virtual QByteArray profileData() const = 0;
    virtual QString defaultProfile() const = 0;

    virtual float oWbRed() const = 0;
    virtual float oWbGreen() const = 0;
    virtual float oWbBlue() const = 0;
    virtual void setOWbRed(float) = 0;
    virtual void setOWbGreen(float) = 0;
    virtual void setOWbBlue(float) = 0;
    virtual int whiteLevel() const = 0;
    virtual int blackLevel() const = 0;
    virtual void setWhiteLevel(int) = 0;
    virtual void setBlackLevel(int) = 0;
    virtual int highPin() const = 0;
    virtual int highTop() const = 0;
    virtual int highDelta() const = 0;
    virtual void setHighPin(int) = 0;
    virtual void setHighTop(int) = 0;
    virtual void setHighDelta(int) = 0;
    virtual int autoHr() const = 0;
    virtual bool isXtransFilter() const = 0;
    virtual void setIsXtransFilter(bool) = 0;
    virtual double scaleX() const = 0;
    virtual double scaleY() const = 0;
    virtual void setScaleX(double) = 0;
    virtual void setScaleY(double) = 0;

    virtual QSize imageSize() const = 0;
    virtual QString cameraType() const = 0;
    virtual eDataFormat dataFormat() const = 0;
    virtual void setDataFormat(eDataFormat) = 0;

    virtual QString makeAndModel() const = 0;
    virtual bool buildMakeAndModelString(ICameraImageExifList* list) = 0;
    virtual bool extractJpegThumbnailDefault(char** data, int* size) = 0;
    virtual bool extractJpegPreviewDefault(char** data, int* size) = 0;
    virtual TIFF* openTiffDefault() = 0;
    virtual void setupFromExifDefault(ICameraImageExifList* list) = 0;
    virtual bool parseMakerDefault(ICameraImageExifList* list) = 0;
    virtual bool applyDeclaredMargins() = 0;

    // Two samples share three bytes, so 4000 samples take 6000 bytes before any row padding. Read
    // most significant bits first, the bytes AB CD EF hold ABC and DEF.
    virtual bool decodePacked12(IMemoryBufferPtr<unsigned short>& out, const IMemoryBufferPtr<unsigned char>& src,
                                const ICancellationSource& cancel, bool msbFirst) = 0;
    // Four samples share seven bytes, so 4000 samples take 7000 bytes before any row padding.
    virtual bool decodePacked14BigEndian(IMemoryBufferPtr<unsigned short>& out,
                                         const IMemoryBufferPtr<unsigned char>& src,
                                         const ICancellationSource& cancel) = 0;
    // Swapping turns the stored sample 0x1234 into 0x3412, which is needed when the file's byte
    // order differs from the machine's.
    virtual bool decodeUncompressed16(IMemoryBufferPtr<unsigned short>& out, const IMemoryBufferPtr<unsigned char>& src,
                                      const ICancellationSource& cancel, bool swapBytes,
                                      QVector<unsigned short>* curve) = 0;
    virtual bool decodeUncompressed8(IMemoryBufferPtr<unsigned short>& out, const IMemoryBufferPtr<unsigned char>& src,
                                     const ICancellationSource& cancel, QVector<unsigned short>* curve) = 0;
    virtual bool decodePacked12v2LittleEndianWbScaled(IMemoryBufferPtr<unsigned short>& out,
                                                      const IMemoryBufferPtr<unsigned char>& src,
                                                      const ICancellationSource& cancel,
                                                      const IWhiteBalanceLookupTable* table) const = 0;
    virtual void drawInvalidImage(IMemoryBufferPtr<unsigned short>& out) const = 0;

    virtual void setFileName(const BString&) = 0;
    virtual void setQualName(const BString&) = 0;
    virtual bool didParseMaker() const = 0;
    virtual void setDidParseMaker(bool) = 0;
    // A bare pointer into writable values: it carries no length, and writes through it pass no
    // setter.
    virtual float* whitebal() = 0;
    virtual int maxVal() const = 0;
    virtual void setMaxVal(int) = 0;

    // Bind the result to a reference; the struct cannot be copied, so plain auto does not compile.
    virtual tag_dngcamerainfo& dngInfo() = 0;
    virtual void resetDngInfo(const QString& model, int flags, int rows, int cols) = 0;
    // The pattern pointer carries no length, so rows and cols must match it: 4 bytes for a 2 x 2
    // Bayer cell, 36 for a 6 x 6 one.
    virtual void resetDngCfaPattern(int rows, int cols, const unsigned char* pattern) = 0;

    virtual int thumbnailOffset() const = 0;
    virtual int thumbnailLength() const = 0;
    virtual void setThumbnailOffset(int) = 0;
    virtual void setThumbnailLength(int) = 0;
    virtual int previewOffset() const = 0;
    virtual int previewLength() const = 0;
    virtual void setPreviewOffset(int) = 0;
    virtual void setPreviewLength(int) = 0;

    virtual float owbR() const = 0;
    virtual float owbB() const = 0;
    virtual void set_owbR(float) = 0;
    virtual void set_owbB(float) = 0;
    virtual float profGamma() const = 0;
    virtual void setProfGamma(float) = 0;

    virtual QByteArray embeddedXMP() const = 0;
    virtual void setEmbeddedXMP(const QByteArray&) = 0;
    virtual void readEmbeddedXMP(ITiffIoProcessor& processor) = 0;

    virtual int interpThresh() const = 0;
    virtual void setInterpThresh(int) = 0;
    virtual bool isBigEndian() const = 0;
    virtual void setBigEndian(bool) = 0;
    // Hold this for as long as the pointer from getNNProfiles() is in use, not just while fetching
    // it. A QMutexLocker releases it on early returns and exceptions too.
    virtual QMutex* getNNProfileLock() = 0;
    // Valid indexes are 0 to 4. The type is incomplete here, so indexing needs its definition
    // included.
    virtual NNProfile_tag* getNNProfiles() = 0;

    virtual CameraLensInfo lensInfo() const = 0;
    virtual bool isRawSizeValid() const = 0;
    virtual void getDeclaredCropMargins(int& left, int& top, int& right, int& bottom) const = 0;
    virtual QString getDeclaredSubType() const = 0;

    virtual QString getToneProfile(int index) const = 0;
    virtual WbValues createWb(const SLabbyParam* param, double temperature) = 0;
    // 64-bit length and offset, with length first.
    virtual bool extractRawData(const BString& file, char** data, int* size, long long length,
                                long long offset) = 0;
    virtual bool isValidIccProfile(QByteArray data) const = 0;
    virtual bool createThumbJpegFromJpegMem(unsigned char** out, unsigned& outLength, unsigned char* jpeg,
                                            unsigned length) = 0;
    // The overloads differ in which triple is written. Pass the input triple as const or
    // temporaries: six plain variables fit both equally and the call is ambiguous.
    virtual void rgbHSL(unsigned short r, unsigned short g, unsigned short b, float& h, float& s, float& l) const = 0;
    virtual void rgbHSL(unsigned short& r, unsigned short& g, unsigned short& b, float h, float s, float l) const = 0;
    virtual float Hue_2_RGB(float p, float q, float h) const = 0;

    // An implementation must leave by an exception, as returning is undefined behaviour. Code
    // after a call never runs, so leave clean-up to destructors.
    [[noreturn]] virtual void throwBError(QString message, int type, QString file, int line) const = 0;
};

/*
 * Gives the library and the reader plug-in one shared object for a single raw file. Through the
 * overridden methods both read and write the shot's state, while the steps declared without
 * override move the file along. Extraction fills a byte buffer, decompression turns it into 16-bit
 * samples, binning fills a tile and demosaicing goes from a tile to an image. Plug-ins hand
 * results back through reference arguments, so a step's return code has to be tested before its
 * outputs are used.
 */
#pragma once
// The per-file raw reader engine. It owns the family's reader plug-in, a copy of the camera
// descriptor and its objects factory, holds the shot's reading state, and for every reading
// step asks the plug-in first (1 done, 0 failed, -1 not handled: the engine's default runs).

#include "CameraReader/ICameraReaderEngine.h"
#include "CameraReader/CameraReaderPlugin.h"

#include <QRect>

// Enough for pointers and references; code that calls into these classes has to include their
// headers itself.
class CameraGroupDescriptor;
class CameraDescriptor;
class ICameraImageTile;
class ICameraImageUncompressedRawData;
class ICameraImage;

// Create it with new-allocated parts, set the plug-in, then call the steps. The plain accessors
// take no lock, so threads that share a reader must synchronise themselves; the profile block
// behind getNNProfiles comes with its own mutex.
class CameraReader : public ICameraReaderEngine
{
public:
    // Takes ownership of `descriptor`; the group stays with the registry.
    CameraReader(CameraGroupDescriptor* group, CameraDescriptor* descriptor, const BString& fileName);
    ~CameraReader() override;
    // The destructor frees raw pointers, so a copied reader would delete the same factory, plug-in
    // and descriptor a second time.
    CameraReader(const CameraReader&) = delete;
    CameraReader& operator=(const CameraReader&) = delete;

    ICameraReaderObjectsFactory* objectsFactory() const override;
    // These three mirror process-wide switches, not properties of the file: changing the globals
    // changes the answer of every live reader at once.
    bool applyGains() const override;
    bool inputScale() const override;
    bool blackSub() const override;
    bool profilerMode() const override;
    QString defaultTIFFProfile() const override;
    QString defaultJPEGProfile() const override;
    QMap<int, WbValues> createWbMap() override;

    int temp() const override;
    int tint() const override;
    void setTemp(int) override;
    void setTint(int) override;
    int iso() const override;
    void setISO(int) override;
    int baseISO() const override;
    int rawWidth() const override;
    void setRawWidth(int) override;
    int rawHeight() const override;
    void setRawHeight(int) override;
    // 64-bit on purpose; keep the result in a type of that width.
    int64_t rawPixelCount() const override;
    int grx() const override;
    int gry() const override;
    void set_grx(int) override;
    void set_gry(int) override;
    int byteOrder() const override;
    void setByteOrder(int) override;

    BString fileName() const override;
    QByteArray local8bitFileName() const override;
    QString qualName() const override;

    bool extractJpegThumbFromPreview(char** data, int* size) override;
    bool extractData(IMemoryBufferPtr<unsigned char>& buffer, unsigned offset, unsigned length, int width, bool strict) override;

    QString make() const override;
    QString model() const override;

    void getOWBGains(float& r, float& b) override;
    bool getWBGains(float& r, float& b, bool, int) override;
    void getAsShotWBGains(float& r, float& b) override;

    bool calcTempFromCameraProfile(float r, float g, float b, int* temp, int* tint) override;
    void erimmi2XYZd(unsigned short* rgb, double* xyz) const override;
    bool equalizeGreens(IMemoryBufferPtr<unsigned short>& raw) override;
    void calculateAutoWB(IMemoryBufferPtr<unsigned short>& raw, float* gains) override;

    bool getPresetNoiseProfile(QString& name) override;

    const QRect& rawClipRect() const override;
    // A live reference: writing through it moves the crop, and imageSize() follows at the next
    // call. It does not set the propsDirty flag, so a caller that relies on the flag has to set
    // it.
    QRect& rawClipRect() override;
    QSize getMipSize(int mip) const override;

    TIFF* openExif() override;
    TIFF* openThm() override;
    QFile* openFile() override;
    bool readTifferExif(ICameraImageExifList* list) override;
    bool readCommonExif(ICameraImageExifList* list) override;

    bool propsDirty() const override;
    void setPropsDirty(bool) override;
    bool hasTone() const override;
    int bitDepth() const override;
    void setBitDepth(int) override;
    void setProfileData(const QByteArray&) override;
    void setProfileName(const BString&) override;
    BString profileName() const override;
    QByteArray profileData() const override;
    QString defaultProfile() const override;

    // Held apart from owbR and owbB further down: setting one group leaves the other unchanged.
    float oWbRed() const override;
    float oWbGreen() const override;
    float oWbBlue() const override;
    void setOWbRed(float) override;
    void setOWbGreen(float) override;
    void setOWbBlue(float) override;
    int whiteLevel() const override;
    int blackLevel() const override;
    void setWhiteLevel(int) override;
    void setBlackLevel(int) override;
    int highPin() const override;
    int highTop() const override;
    int highDelta() const override;
    void setHighPin(int) override;
    void setHighTop(int) override;
    void setHighDelta(int) override;
    int autoHr() const override;
    bool isXtransFilter() const override;
    void setIsXtransFilter(bool) override;
    double scaleX() const override;
    double scaleY() const override;
    void setScaleX(double) override;
    void setScaleY(double) override;

    // Computed on each call from the clip rectangle and the two scales, so it is only as current
    // as they are.
    QSize imageSize() const override;
    QString cameraType() const override;
    eDataFormat dataFormat() const override;
    void setDataFormat(eDataFormat) override;

    QString makeAndModel() const override;
    bool buildMakeAndModelString(ICameraImageExifList* list) override;
    bool extractJpegThumbnailDefault(char** data, int* size) override;
    bool extractJpegPreviewDefault(char** data, int* size) override;
    TIFF* openTiffDefault() override;
    void setupFromExifDefault(ICameraImageExifList* list) override;
    bool parseMakerDefault(ICameraImageExifList* list) override;
    bool applyDeclaredMargins() override;

    bool decodePacked12(IMemoryBufferPtr<unsigned short>& out, const IMemoryBufferPtr<unsigned char>& src, const ICancellationSource& cancel, bool msbFirst) override;
    bool decodePacked14BigEndian(IMemoryBufferPtr<unsigned short>& out, const IMemoryBufferPtr<unsigned char>& src, const ICancellationSource& cancel) override;
    bool decodeUncompressed16(IMemoryBufferPtr<unsigned short>& out, const IMemoryBufferPtr<unsigned char>& src, const ICancellationSource& cancel, bool swapBytes, QVector<unsigned short>* curve) override;
    bool decodeUncompressed8(IMemoryBufferPtr<unsigned short>& out, const IMemoryBufferPtr<unsigned char>& src, const ICancellationSource& cancel, QVector<unsigned short>* curve) override;
    bool decodePacked12v2LittleEndianWbScaled(IMemoryBufferPtr<unsigned short>& out, const IMemoryBufferPtr<unsigned char>& src, const ICancellationSource& cancel, const IWhiteBalanceLookupTable* table) const override;
    void drawInvalidImage(IMemoryBufferPtr<unsigned short>& out) const override;

    void setFileName(const BString&) override;
    void setQualName(const BString&) override;
    bool didParseMaker() const override;
    void setDidParseMaker(bool) override;
    // Points to the engine's own values, so writing through it changes the reader's state. The
    // caller must not free it.
    float* whitebal() override;
    int maxVal() const override;
    void setMaxVal(int) override;

    // Also a live reference. The two reset methods below free and replace the arrays inside, so
    // matrix or pattern pointers taken from it earlier are dangling after a reset.
    tag_dngcamerainfo& dngInfo() override;
    void resetDngInfo(const QString& model, int flags, int rows, int cols) override;
    void resetDngCfaPattern(int rows, int cols, const unsigned char* pattern) override;

    int thumbnailOffset() const override;
    int thumbnailLength() const override;
    void setThumbnailOffset(int) override;
    void setThumbnailLength(int) override;
    int previewOffset() const override;
    int previewLength() const override;
    void setPreviewOffset(int) override;
    void setPreviewLength(int) override;

    float owbR() const override;
    float owbB() const override;
    void set_owbR(float) override;
    void set_owbB(float) override;
    float profGamma() const override;
    void setProfGamma(float) override;

    QByteArray embeddedXMP() const override;
    void setEmbeddedXMP(const QByteArray&) override;
    void readEmbeddedXMP(ITiffIoProcessor& processor) override;

    int interpThresh() const override;
    void setInterpThresh(int) override;
    bool isBigEndian() const override;
    void setBigEndian(bool) override;
    // The mutex and the block belong together: hold the first for as long as the second, or a
    // buffer reached through it, is in use.
    QMutex* getNNProfileLock() override;
    NNProfile_tag* getNNProfiles() override;

    CameraLensInfo lensInfo() const override;
    // True only when both sides are above zero; a size that has not been set yet can be told apart
    // this way before buffers are sized from it.
    bool isRawSizeValid() const override;
    void getDeclaredCropMargins(int& left, int& top, int& right, int& bottom) const override;
    QString getDeclaredSubType() const override;

    QString getToneProfile(int index) const override;
    WbValues createWb(const SLabbyParam* param, double temperature) override;
    bool extractRawData(const BString& file, char** data, int* size, long long length, long long offset) override;
    bool isValidIccProfile(QByteArray data) const override;
    bool createThumbJpegFromJpegMem(unsigned char** out, unsigned& outLength, unsigned char* jpeg, unsigned length) override;
    void rgbHSL(unsigned short r, unsigned short g, unsigned short b, float& h, float& s, float& l) const override;
    // The two overloads differ only in which three arguments are references and so receive the
    // result. Six plain variables match both equally well and do not compile; make the inputs
    // const or temporaries to select one.
    void rgbHSL(unsigned short& r, unsigned short& g, unsigned short& b, float h, float s, float l) const override;
    float Hue_2_RGB(float p, float q, float h) const override;

    // Never returns normally, so code after a call is not reached.
    void throwBError(QString message, int type, QString file, int line) const override;
    // ---- steps the library drives (each asks the plug-in first) ----
    bool readExif(ICameraImageExifList& list);
    int parseMaker(ICameraImageExifList* list);
    void setupFromExif(ICameraImageExifList* list);
    TIFF* openTiff();
    // Shares its name with the override that takes a file, an offset and a length; the arguments
    // decide which one runs.
    bool extractRawData(IMemoryBufferPtr<unsigned char>& raw);
    // Both buffers are passed by non-const reference, so the plug-in may replace or release raw as
    // well. It throws instead of returning false when the work is already cancelled.
    bool decompressRawData(IMemoryBufferPtr<unsigned short>& out, IMemoryBufferPtr<unsigned char>& raw, int* extra,
                           const ICancellationSource& cancel);
    bool runBin(const ICameraImageUncompressedRawData& rawData, ICameraImageTile* tile);
    bool runDemosaic(ICameraImageTile* tile, ICameraImage* image);
    bool extractJpegThumb(char** data, int* size);
    bool extractJpegPreview(char** data, int* size);
    bool calcTemp(float r, float g, float b, int* temp, int* tint);
    void getOWB(float& r, float& g, float& b);
    bool getWB(float& r, float& g, float& b, int mode);
    // The plug-in's multipliers for a colour temperature and tint; false when it has none.
    bool getWBForTemperature(int kelvin, int tint, float& r, float& g, float& b);
    void getCameraProfileWb(float& r, float& g, float& b, int mode);
    // Empty when the plug-in names no profile.
    QString getCameraProfile();
    QString getCameraProfileNew(int iso);
    QString ninjaName();
    // This and exposureBias cannot report failure: a missing value comes back as the fixed
    // default, 10 here and -0.3 there.
    int toneCurve();
    double exposureBias();
    QString fileType() const;
    bool isRAW() const;
    // Changes the model name alone; the combined make and model string, which ninjaName falls back
    // on, stays as it was.
    void setModel(const QString& model);
    // The plug-in must come from new, since the reader deletes it on replacement or at its own
    // end. A pointer obtained earlier from plugin() is invalid after a replacement.
    void setPlugin(CameraReaderPlugin* plugin, bool flag);
    // Null while none is set, unlike the private plug(), so callers have to test it.
    CameraReaderPlugin* plugin() const;
    CameraGroupDescriptor* group() const;
    // The reference lasts as long as the reader and reflects later calls of set_grx and set_gry.
    const CameraDescriptor& descriptor() const;
    // True only after setupFromExif has succeeded with a non-null list.
    bool setupDone() const;

    static bool m_sbHasSIMD;
    static int m_snSIMDVersion;

    // Declared in the public part so that other code can name the type, while the pointer to it
    // stays private.
    struct Private;

private:
    // The plug-in, or a base plug-in (every step -1) while none is set.
    CameraReaderPlugin* plug() const;
    // Default binning of one output row span; see CameraReaderBinning.cpp.
    bool defaultBin(const ICameraImageUncompressedRawData& rawData, ICameraImageTile* tile);
    // Allocated by the constructor and freed by the destructor; it is valid for the whole life of
    // the reader and is not tested for null.
    Private* d;
};

// Representative brightness of a (2 radius + 1)^2 neighbourhood of a three-plane image.
extern "C" __attribute__((visibility("default"))) float calcMaskValue(ICameraImage* image, int row, int column,
                                                                       int radius);

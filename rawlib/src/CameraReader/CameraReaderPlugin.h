#pragma once
// Base of every reader plug-in. Each step answers 1 (done), 0 (failed) or -1 (not handled,
// the engine runs its own default); the base answers -1 everywhere. Camera modules derive
// from this table: the slot order is fixed.

#include "Utilities/Image/BufferedPointer.h"

#include <QString>
#include <memory>
#include <tiffio.h>

class ICameraReaderEngine;
class ICameraImageExifList;
class ICameraImageTile;
class ICameraImageUncompressedRawData;
class ICameraImage;
struct CameraTableRow;

// Closes a libtiff handle held in a unique pointer.
struct TiffCloser
{
    void operator()(TIFF* tif) const
    {
        if (tif)
            TIFFClose(tif);
    }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

class CameraReaderPlugin
{
public:
    virtual ~CameraReaderPlugin() = default;
    // The reader's built-in camera table, or null.
    virtual const CameraTableRow* cameras() const = 0;
    virtual int getCameraProfile(QString&) { return -1; }
    virtual int getCameraProfileNew(int /*iso*/, QString&) { return -1; }
    virtual int getNinjaName(QString&) { return -1; }
    virtual int defaultProfile(QString&) const { return -1; }
    virtual int extractRawData(IMemoryBufferPtr<unsigned char>&) { return -1; }
    virtual int decompressRawData(IMemoryBufferPtr<unsigned short>& /*out*/, IMemoryBufferPtr<unsigned char>& /*raw*/,
                                  int*, const ICancellationSource&)
    {
        return -1;
    }
    virtual int getOWB(float&, float&, float&) { return -1; }
    virtual int getWB(float&, float&, float&, int /*mode*/) { return -1; }
    // The multipliers for a white of a colour temperature and tint, by the reader's own colour
    // data; -1 leaves them to the camera profile.
    virtual int getWBForTemperature(int /*kelvin*/, int /*tint*/, float&, float&, float&) { return -1; }
    virtual int getFileType(QString&) const { return -1; }
    virtual bool isRAW() const { return true; }
    virtual int runBin(const ICameraImageUncompressedRawData&, ICameraImageTile*) { return -1; }
    virtual int runDemosaic(ICameraImageTile*, ICameraImage*) { return -1; }
    virtual int extractJpegThumb(char**, int*) { return -1; }
    virtual bool hasTone() const { return true; }
    virtual int getToneCurve(int&) { return -1; }
    virtual int parseMaker(ICameraImageExifList*) { return -1; }
    virtual int setupFromExif(ICameraImageExifList*) { return -1; }
    virtual int getExposureBias(double&) { return -1; }
    virtual int readExif(ICameraImageExifList*) { return -1; }
    virtual int openTiff(TiffHandle&) { return -1; }
    virtual int calcTemp(float /*r*/, float /*g*/, float /*b*/, int* /*temp*/, int* /*tint*/) { return -1; }
    virtual void initCameraSubType(const QString&) {}

    // The camera subtype: the one the model's descriptor declares, else the one the reader's own
    // rule (initCameraSubType) gives for the model; without either, the camera type key. The
    // model is the engine's, or the EXIF model when the engine has none yet.
    QString cameraSubType(ICameraImageExifList* exif = nullptr);
    // The type key cameraSubType found: the table row of the model, else the descriptor's.
    const QString& cameraTypeKey() const { return m_cameraType; }
    // The engine binds itself when it takes the plug-in (CameraReader::setPlugin).
    void setReaderEngine(ICameraReaderEngine* engine) { m_readerEngine = engine; }

protected:
    void setCameraSubType(const QString& subType) { m_cameraSubType = subType; }

private:
    ICameraReaderEngine* m_readerEngine = nullptr;
    QString m_cameraType;
    QString m_cameraSubType;
};

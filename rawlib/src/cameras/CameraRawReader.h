#pragma once
// Base of the camera makers' raw readers: every reading step that LibRaw answers goes through
// the family's CameraRawRoute. A family names itself and the LibRaw makers it takes, and keeps
// its camera table (type key, noise-profile name, per-ISO texts).

#include "CameraReader/CameraReaderPlugin.h"
#include "cameras/CameraRawRoute.h"

#include <QStringList>

class CameraRawReader : public CameraReaderPlugin
{
public:
    CameraRawReader(ICameraReaderEngine* engine, const char* family, QStringList makers);

    // The container's EXIF through libtiff, else the library's directory parser, else what LibRaw
    // reads of it (containers with a header of their own); then the maker step. A TIFF-structured
    // container whose EXIF directories are damaged is refused (0, the list's exifDamage() saying
    // why): neither fallback reads them.
    int readExif(ICameraImageExifList* list) override;
    int parseMaker(ICameraImageExifList* list) override { return m_route.parseMaker(list); }
    int setupFromExif(ICameraImageExifList* list) override { return m_route.setupFromExif(list); }
    int extractRawData(IMemoryBufferPtr<unsigned char>& raw) override { return m_route.extractRawData(raw); }
    int decompressRawData(IMemoryBufferPtr<unsigned short>& out, IMemoryBufferPtr<unsigned char>& raw, int* bits,
                          const ICancellationSource& cancel) override
    {
        return m_route.decompressRawData(out, raw, bits, cancel);
    }
    int runDemosaic(ICameraImageTile* tile, ICameraImage* mosaic) override { return m_route.runDemosaic(tile, mosaic); }
    int getCameraProfileNew(int, QString& name) override { return m_route.getCameraProfileNew(name); }
    int getOWB(float& r, float& g, float& b) override { return m_route.getOWB(r, g, b); }
    int getWB(float& r, float& g, float& b, int mode) override { return m_route.getWB(r, g, b, mode); }
    int getWBForTemperature(int kelvin, int tint, float& r, float& g, float& b) override
    {
        return m_route.getWBForTemperature(kelvin, tint, r, g, b);
    }
    int calcTemp(float r, float g, float b, int* temp, int* tint) override
    {
        return m_route.calcTemp(r, g, b, temp, tint);
    }

    // Why the file was refused, one line naming it; empty while it reads.
    QString errorText() const { return m_route.errorText(); }
    CameraRawRoute& route() { return m_route; }

protected:
    ICameraReaderEngine* engine() const { return m_engine; }
    // True, with the damage noted on the list, when the file is TIFF-structured and its EXIF
    // directories as stored are damaged.
    bool exifDamaged(ICameraImageExifList* list) const;

private:
    ICameraReaderEngine* m_engine;
    CameraRawRoute m_route;
};

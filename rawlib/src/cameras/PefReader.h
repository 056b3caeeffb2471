#pragma once
// Pentax .PEF files and Pentax or Samsung DNG files, on the Pentax camera table. DNG files take
// the DNG reading steps (DngRawRoute); .PEF files keep the Pentax family's own.

#include "cameras/DngRawRoute.h"
#include "cameras/PentaxReader.h"

class PefReader : public PentaxReader
{
public:
    explicit PefReader(ICameraReaderEngine* engine);

    int parseMaker(ICameraImageExifList* list) override;
    int setupFromExif(ICameraImageExifList* list) override;
    int extractRawData(IMemoryBufferPtr<unsigned char>& raw) override;
    int decompressRawData(IMemoryBufferPtr<unsigned short>& out, IMemoryBufferPtr<unsigned char>& raw, int* bits,
                          const ICancellationSource& cancel) override;
    int runDemosaic(ICameraImageTile* tile, ICameraImage* mosaic) override;
    int getCameraProfileNew(int iso, QString& name) override;
    // A DNG's white balance stays the engine's (its profile gives the presets).
    int getOWB(float& r, float& g, float& b) override;
    int getWB(float& r, float& g, float& b, int mode) override;
    int getWBForTemperature(int kelvin, int tint, float& r, float& g, float& b) override;
    int calcTemp(float r, float g, float b, int* temp, int* tint) override;
    QString errorText() const { return isDng() ? m_route.errorText() : PentaxReader::errorText(); }

private:
    bool isDng() const;

    DngRawRoute m_route;
};

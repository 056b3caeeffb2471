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
    QString errorText() const { return m_route.errorText(); }

private:
    bool isDng() const;

    DngRawRoute m_route;
};

#pragma once
// Sony raw files (.SR2, and the base of the .ARW reader); metadata through the engine's defaults, decoding not built yet.

#include "CameraReader/CameraReaderPlugin.h"

struct CameraTableRow;

class SonyReader : public CameraReaderPlugin
{
public:
    explicit SonyReader(ICameraReaderEngine* engine);
    static const CameraTableRow* builtinCameras();
    const CameraTableRow* cameras() const override;
    int extractRawData(IMemoryBufferPtr<unsigned char>& raw) override;
    int decompressRawData(IMemoryBufferPtr<unsigned short>& out, IMemoryBufferPtr<unsigned char>& raw, int* bits,
                          const ICancellationSource& cancel) override;

protected:
    ICameraReaderEngine* engine() const { return m_engine; }

private:
    ICameraReaderEngine* m_engine;
};

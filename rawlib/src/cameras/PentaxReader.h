#pragma once
// Pentax and Samsung-built Pentax bodies (the base of the PEF reader); decoding not built yet.

#include "CameraReader/CameraReaderPlugin.h"

struct CameraTableRow;

class PentaxReader : public CameraReaderPlugin
{
public:
    explicit PentaxReader(ICameraReaderEngine* engine);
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

#pragma once
// Canon raw files: the camera table shared by the CR2 and CRW readers; decoding not built yet.

#include "CameraReader/CameraReaderPlugin.h"

struct CameraTableRow;

class CanonReader : public CameraReaderPlugin
{
public:
    explicit CanonReader(ICameraReaderEngine* engine);
    static const CameraTableRow* builtinCameras();
    const CameraTableRow* cameras() const override;
    int extractRawData(IMemoryBufferPtr<unsigned char>& raw) override;
    int decompressRawData(IMemoryBufferPtr<unsigned short>& out, IMemoryBufferPtr<unsigned char>& raw, int* bits,
                          const ICancellationSource& cancel) override;

protected:
    ICameraReaderEngine* engine() const { return m_engine; }
    // Resets the engine's DNG record for the model (the engine's, else the EXIF list's): both 3x3
    // colour matrices (zeroed: no matrix is known for the family yet) and the red-green-green-blue
    // pattern.
    void prepareDngInfo(ICameraImageExifList* list);

private:
    ICameraReaderEngine* m_engine;
};

#pragma once
// Nikon raw files (the base of the NEF reader); decoding not built yet.

#include "CameraReader/CameraReaderPlugin.h"

struct CameraTableRow;

class NikonReader : public CameraReaderPlugin
{
public:
    explicit NikonReader(ICameraReaderEngine* engine);
    static const CameraTableRow* builtinCameras();
    const CameraTableRow* cameras() const override;
    // EXIF and maker notes through the TIFF directory parser; a file the parser refuses still
    // shows its common EXIF through libtiff when it has an EXIF directory there.
    int readExif(ICameraImageExifList* list) override;
    int extractRawData(IMemoryBufferPtr<unsigned char>& raw) override;
    int decompressRawData(IMemoryBufferPtr<unsigned short>& out, IMemoryBufferPtr<unsigned char>& raw, int* bits,
                          const ICancellationSource& cancel) override;

protected:
    ICameraReaderEngine* engine() const { return m_engine; }

private:
    ICameraReaderEngine* m_engine;
};

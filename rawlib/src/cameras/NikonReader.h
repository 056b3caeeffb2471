#pragma once
// Nikon raw files (the base of the NEF reader), on the Nikon camera table, decoded through LibRaw.

#include "cameras/CameraRawReader.h"

struct CameraTableRow;

class NikonReader : public CameraRawReader
{
public:
    explicit NikonReader(ICameraReaderEngine* engine);
    static const CameraTableRow* builtinCameras();
    const CameraTableRow* cameras() const override;
    // EXIF and maker notes through the TIFF directory parser; a file the parser refuses still
    // shows its common EXIF through libtiff when it has an EXIF directory there.
    int readExif(ICameraImageExifList* list) override;
};

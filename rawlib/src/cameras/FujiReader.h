#pragma once
// Fuji .RAF files, on the Fuji camera table, decoded through LibRaw (compressed X-Trans data by XtransCompressed).

#include "cameras/CameraRawReader.h"

struct CameraTableRow;

class FujiReader : public CameraRawReader
{
public:
    explicit FujiReader(ICameraReaderEngine* engine);
    static const CameraTableRow* builtinCameras();
    const CameraTableRow* cameras() const override;
};

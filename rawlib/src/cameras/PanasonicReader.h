#pragma once
// Panasonic .RAW files (and the base of the .RW2 reader), on the Panasonic camera table, decoded through LibRaw.

#include "cameras/CameraRawReader.h"

struct CameraTableRow;

class PanasonicReader : public CameraRawReader
{
public:
    explicit PanasonicReader(ICameraReaderEngine* engine);
    static const CameraTableRow* builtinCameras();
    const CameraTableRow* cameras() const override;
};

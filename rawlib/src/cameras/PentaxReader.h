#pragma once
// Pentax and Samsung-built Pentax bodies (the base of the .PEF reader), on the Pentax camera table,
// decoded through LibRaw.

#include "cameras/CameraRawReader.h"

struct CameraTableRow;

class PentaxReader : public CameraRawReader
{
public:
    explicit PentaxReader(ICameraReaderEngine* engine);
    static const CameraTableRow* builtinCameras();
    const CameraTableRow* cameras() const override;
};

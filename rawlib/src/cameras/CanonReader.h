#pragma once
// Canon raw files: the camera table shared by the CR2 and CRW readers, decoded through LibRaw.

#include "cameras/CameraRawReader.h"

struct CameraTableRow;

class CanonReader : public CameraRawReader
{
public:
    explicit CanonReader(ICameraReaderEngine* engine);
    static const CameraTableRow* builtinCameras();
    const CameraTableRow* cameras() const override;
};

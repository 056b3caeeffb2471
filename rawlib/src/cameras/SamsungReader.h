#pragma once
// Samsung .SRW files, on the Samsung camera table, decoded through LibRaw.

#include "cameras/CameraRawReader.h"

struct CameraTableRow;

class SamsungReader : public CameraRawReader
{
public:
    explicit SamsungReader(ICameraReaderEngine* engine);
    static const CameraTableRow* builtinCameras();
    const CameraTableRow* cameras() const override;
};

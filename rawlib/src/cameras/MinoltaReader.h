#pragma once
// Minolta .MRW files, on the Minolta camera table, decoded through LibRaw.

#include "cameras/CameraRawReader.h"

struct CameraTableRow;

class MinoltaReader : public CameraRawReader
{
public:
    explicit MinoltaReader(ICameraReaderEngine* engine);
    static const CameraTableRow* builtinCameras();
    const CameraTableRow* cameras() const override;
};

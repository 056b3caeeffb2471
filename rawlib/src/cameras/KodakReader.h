#pragma once
// Kodak .DCR files, on the Kodak camera table, decoded through LibRaw.

#include "cameras/CameraRawReader.h"

struct CameraTableRow;

class KodakReader : public CameraRawReader
{
public:
    explicit KodakReader(ICameraReaderEngine* engine);
    static const CameraTableRow* builtinCameras();
    const CameraTableRow* cameras() const override;
};

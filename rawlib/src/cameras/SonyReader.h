#pragma once
// Sony raw files (.SR2, and the base of the .ARW reader), on the Sony camera table, decoded through LibRaw.

#include "cameras/CameraRawReader.h"

struct CameraTableRow;

class SonyReader : public CameraRawReader
{
public:
    explicit SonyReader(ICameraReaderEngine* engine);
    static const CameraTableRow* builtinCameras();
    const CameraTableRow* cameras() const override;
};

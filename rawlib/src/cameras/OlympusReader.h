#pragma once
// Olympus raw files (the base of the .ORF reader), on the Olympus camera table, decoded through LibRaw.

#include "cameras/CameraRawReader.h"

struct CameraTableRow;

class OlympusReader : public CameraRawReader
{
public:
    explicit OlympusReader(ICameraReaderEngine* engine);
    static const CameraTableRow* builtinCameras();
    const CameraTableRow* cameras() const override;
};

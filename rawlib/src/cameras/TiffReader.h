#pragma once
// Rendered full-colour TIFF files: the engine reads them as data format 2 (no mosaic).

#include "CameraReaderPlugin.h"

class TiffReader : public CameraReaderPlugin
{
public:
    explicit TiffReader(ICameraReaderEngine* engine);
    // No camera table: one descriptor with default fields serves every file.
    const CameraTableRow* cameras() const override { return nullptr; }

protected:
    ICameraReaderEngine* engine() const { return m_engine; }

private:
    ICameraReaderEngine* m_engine;
};

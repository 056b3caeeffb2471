#pragma once
// Rendered full-colour TIFF files: the engine reads them as data format 2 (no mosaic). EXIF and
// IPTC come through the engine's common reader, XMP and the ICC profile from their tags, the
// thumbnail from an EXIF JPEG thumbnail.

#include "CameraReader/CameraReaderPlugin.h"

class TiffReader : public CameraReaderPlugin
{
public:
    explicit TiffReader(ICameraReaderEngine* engine);
    // No camera table: one descriptor with default fields serves every file.
    const CameraTableRow* cameras() const override { return nullptr; }
    bool isRAW() const override { return false; }
    int readExif(ICameraImageExifList* list) override;
    int defaultProfile(QString& name) const override;
    int calcTemp(float r, float g, float b, int* temp, int* tint) override;
    int getWB(float& r, float& g, float& b, int mode) override;
    int parseMaker(ICameraImageExifList* list) override;
    int setupFromExif(ICameraImageExifList* list) override;

protected:
    ICameraReaderEngine* engine() const { return m_engine; }

private:
    // Raw size and clip rectangle from the first directory; false when it has none.
    bool applyFrameSize();

    ICameraReaderEngine* m_engine;
    int m_frameWidth = -1; // -1 until the directory was read, 0 when it could not be
    int m_frameHeight = -1;
};

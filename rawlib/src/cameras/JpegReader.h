#pragma once
// Rendered full-colour JPEG files: the engine reads them as data format 2 (no mosaic). EXIF is
// read from the APP1 segment as a TIFF in memory, IPTC from APP13, XMP from APP1, the ICC
// profile from APP2; the thumbnail is the EXIF thumbnail and the preview the file itself. The
// image size comes from the frame header: the whole frame is the clip rectangle.

#include "CameraReader/CameraReaderPlugin.h"

#include <QByteArray>
#include <QVector>

class JpegReader : public CameraReaderPlugin
{
public:
    explicit JpegReader(ICameraReaderEngine* engine);
    ~JpegReader() override;
    // No camera table: one descriptor with default fields serves every file.
    const CameraTableRow* cameras() const override { return nullptr; }
    bool isRAW() const override { return false; }
    int readExif(ICameraImageExifList* list) override;
    int parseMaker(ICameraImageExifList* list) override;
    int setupFromExif(ICameraImageExifList* list) override;
    int openTiff(TiffHandle& handle) override;
    // The raw data of a JPEG is the whole file: the JPEG renderer decodes it from memory.
    int extractRawData(IMemoryBufferPtr<unsigned char>& raw) override;
    // The file's segments name the EXIF thumbnail and the preview (the file itself), also when
    // the EXIF came from the catalogue; the engine's own extraction follows (-1).
    int extractJpegThumb(char** data, int* size) override;
    int defaultProfile(QString& name) const override;
    int calcTemp(float r, float g, float b, int* temp, int* tint) override;
    int getWB(float& r, float& g, float& b, int mode) override;

protected:
    ICameraReaderEngine* engine() const { return m_engine; }

private:
    bool loadSegments();
    bool applyFrameSize();
    void releaseClosedFiles();
    void readExifDirectories(ICameraImageExifList* list);

    ICameraReaderEngine* m_engine;
    bool m_loaded = false;
    QByteArray m_exif;     // the APP1 TIFF structure; memory files read it in place
    bool m_exifIdentifierDamaged = false; // an APP1 meant as EXIF names itself wrongly
    QString m_damage; // why the file is damaged as every reader judges it (RenderedImageSupport::JpegSegments)
    QVector<long> m_files; // memory files opened over it
    QByteArray m_iptc;
    int m_frameWidth = -1; // -1 until the header was read, 0 when it could not be
    int m_frameHeight = -1;
};

#pragma once
// The rows of a TIFF for the TIFF renderer and the import's check alike (a file of its own, so
// that the check takes in no renderer).

#include <QString>

#include <tiffio.h>

#include <cstdint>
#include <vector>

// The rows of a TIFF in strips, top to bottom, as the renderer fills its ring with them: 3 or 4
// contiguous samples of 8 or 16 bits, whatever the file's own layout (separate planes, 32-bit
// floating point, YCbCr, old or new JPEG, CMYK, Lab). The import's check reads a file through
// the same rows, so what it takes is what renders.
class TiffRows
{
public:
    // Why the first directory's layout is not rendered (tiles, 1 or 2 samples, ...), empty
    // when it is; then the rows can be read. `errors` holds what the handle's error handler
    // gathered: any error met during a read fails it, whatever libtiff's call returned.
    QString begin(TIFF* tif, const QString* errors);
    // Open options whose handlers keep libtiff's first error in `errors`, or its first warning of
    // damaged JPEG data.
    static TIFFOpenOptions* openOptions(QString* errors);
    // Whether what begin() refused is damage rather than a layout that is not rendered.
    bool damagedLayout() const { return m_damaged; }
    // The next row into `row` (rowBytes()); false when it could not be read whole.
    bool next(uint8_t* row);
    void end();
    ~TiffRows() { end(); }

    uint32_t width() const { return m_width; }
    uint32_t height() const { return m_height; }
    int samples() const { return m_samples; }
    int bytesPerSample() const { return m_bytesPerSample; }
    int rowBytes() const { return int(m_width) * m_samples * m_bytesPerSample; }
    // The row to be read next (the one that failed, after a failure).
    uint32_t row() const { return m_row; }
    // The strip that holds the row to be read next.
    uint32_t strip() const;

private:
    enum class Kind { Scanline, Planes, Rgba };
    bool failed() const { return m_errors && !m_errors->isEmpty(); }
    bool readBand();
    // Whether the strip's bytes lie within the file; when not, the reason goes to the handle's
    // error handler.
    bool stripInFile(uint32_t strip);

    TIFF* m_tif = nullptr;
    const QString* m_errors = nullptr;
    Kind m_kind = Kind::Scanline;
    bool m_float = false;        // 32-bit floating-point samples, given as 16 bits
    uint32_t m_width = 0, m_height = 0, m_row = 0, m_rowsPerStrip = 0;
    int m_fileSamples = 0;       // samples of a pixel in the file
    int m_samples = 0, m_bytesPerSample = 0;
    std::vector<uint8_t> m_band; // the planes of one strip, or its RGBA pixels
    uint32_t m_bandFirst = 0, m_bandRows = 0;
    std::vector<uint8_t> m_line; // one file scanline of floating-point samples
    TIFFRGBAImage m_rgba;
    bool m_rgbaBegun = false;
    bool m_damaged = false;
};

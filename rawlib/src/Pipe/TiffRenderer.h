#pragma once
// Source renderer of plain TIFF masters: decodes the file strip by strip from the top, on the
// I/O resource, and fills the "TiffSrc" step's tiles band by band.

#include "Pipe/RingSourceRenderer.h"
#include "Pipe/TiffRows.h"

#include <QString>

#include <tiffio.h>

class QFile;

class TiffRenderer : public RingSourceRenderer
{
public:
    explicit TiffRenderer(const AssetPtr<TileStack>& stack);
    ~TiffRenderer() override;

    TMResource* resource() const override;

    static int stepOf(const AssetPtr<TileStack>& stack);

protected:
    bool openSource(TMReturnStatus& status) override;
    bool readScanline(uint8_t* row) override;
    int readFailureCode() const override { return 1019; }
    // A full-size master's step can be larger than the tile cache: a tile asked again costs a
    // read from the top, while bands cut in passing could push out what the pipe reads next.
    bool cutsAskedTilesOnly() const override { return true; }
    void closeSource() override;
    void logError() override;

private:
    QFile* m_file = nullptr;
    TIFF* m_tiff = nullptr;
    TiffRows m_rows;
    QString m_reason; // libtiff's first error on the handle
    QString m_why;    // why the render failed, for the log
};

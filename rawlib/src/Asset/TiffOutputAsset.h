#pragma once
// Uncompressed RGB TIFF output, 8 or 16 bits per sample, written row by row while the scanlines
// arrive, with the master's metadata as tags. The rows go to a temporary file beside the target,
// which takes the target's name only once the file is complete.

#include "Asset/OutputAsset.h"

#include <QString>

struct tiff;

class TiffOutputAsset : public OutputAsset
{
public:
    explicit TiffOutputAsset(const BaseAssetPtr& parent);
    ~TiffOutputAsset() override;

    TMResource* resource() const override;
    bool doesOwnOutput() override { return true; }
    bool setupOutput() override;
    bool doesRows() override { return false; }
    bool outputTileRow(int) override { return false; }
    bool outputScanline(int line) override;
    bool cleanupOutput() override;

private:
    void abandon();

    tiff* m_tiff = nullptr;
    QString m_tempPath;
    int m_rowsWritten = 0;
};

#pragma once
// JPEG output held in memory (256 KiB blocks), with the master's EXIF data in an APP1 segment in
// place of JFIF, then XMP, ICC and IPTC segments. A file target is written by the output writer.

#include "Asset/OutputAsset.h"

#include <QByteArray>

#include <memory>

class JpegCompressor;
class IBufferedJpegCompressor;
class QDataStream;

class JpegOutputAsset : public OutputAsset
{
public:
    explicit JpegOutputAsset(const BaseAssetPtr& parent);
    ~JpegOutputAsset() override;

    const char* data() override;
    int size() override;
    bool setupOutput() override;
    bool doesRows() override { return false; }
    bool outputTileRow(int) override { return false; }
    bool outputScanline(int line) override;
    bool cleanupOutput() override;
    bool writeOutput(QFile& file) override;
    bool writeOutput(QDataStream& stream);

    void setQuality(int quality) { m_quality = quality; }
    int quality() const { return m_quality; }

    // The EXIF block (a big-endian TIFF structure) that the APP1 segment carries; empty when
    // none was built. Segments hold at most 65,535 bytes, 8 of which are the segment's header.
    QByteArray buildExifBlock() const;
    static constexpr int kMaxExifBlock = 65527;

private:
    void destroyCompressor();

    std::unique_ptr<JpegCompressor> m_compressor;
    int m_quality = 85;
    IBufferedJpegCompressor* m_buffered = nullptr;
};

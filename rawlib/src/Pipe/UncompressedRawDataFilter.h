#pragma once
// The first step of a raw image: the decoded sensor samples of the stack's master. At full size
// a tile is the mosaic under it (one 16-bit channel with a border of twice the pipe's), for the
// demosaic step; at reduced sizes the camera reader bins the samples into three planes.

#include "Pipe/PipeFilter.h"

class UncompressedRawDataFilter : public PipeFilter
{
public:
    // The 14-bit scale of the white-balance table.
    static constexpr int kWhitePoint = 16383;

    QString name() const override { return QStringLiteral("RawData"); }
    bool needsToRun(const ProcessingSettings& ps, const PipeSettings& pipe) override;
    bool isPixelSource(const ProcessingSettings&, const PipeSettings&) override { return true; }
    bool isLargeRadius(const ProcessingSettings&, const PipeSettings&) override { return true; }
    int whitePoint(const ProcessingSettings&, const PipeSettings&) override { return kWhitePoint; }
    QSize size(const ProcessingSettings& ps, const PipeSettings& pipe, const QSize& in) override;
    QList<BaseAssetPtr> prerequisites(const ProcessingSettings& ps, const PipeSettings& pipe,
                                      StackTile& tile) override;
    void run(const ProcessingSettings& ps, const PipeSettings& pipe, StackTile& tile) override;

    // The mosaic border of a full-size tile.
    static int mosaicBorder(const PipeSettings& pipe);
    // Index `i` taken into [0, n) by reflection about the first and last sample, keeping its
    // parity so that the colour phase holds.
    static int mirrorEven(int i, int n);
    // The same for a layout repeating every `period` samples (6 for X-Trans): the reflection moved
    // inwards to the nearest sample of i's phase. Two is mirrorEven.
    static int mirrorInPhase(int i, int n, int period);
};

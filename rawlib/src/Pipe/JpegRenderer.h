#pragma once
// Source renderer of JPEG data: the "JpegSrc" step of a JPEG master's full-size stacks (the
// master's bytes; its decoded tiles stay pinned while the renderer is cached) and of thumbnail
// and preview stacks (a data asset of their own).
//
// Tiles are asked one by one and in any order, and every render walks the image from the top:
// the scanlines decoded so far are kept in one image buffer, and the decoder stays open at its
// position between renders, so a master's JPEG is decoded once while the renderer is cached
// (purge drops it); a thumbnail's or preview's until one render has gone through it whole.

#include "Pipe/RingSourceRenderer.h"

#include <QMutex>
#include <QSize>

#include <memory>
#include <vector>

class IoDataAsset;
class JpegDecompressor;

class JpegRenderer : public RingSourceRenderer
{
public:
    explicit JpegRenderer(const AssetPtr<TileStack>& stack);
    JpegRenderer(const AssetPtr<TileStack>& stack, int step, const AssetPtr<IoDataAsset>& data);
    ~JpegRenderer() override;

    void purge() override;
    void queueTile(int column, int row) override { Renderer::queueTile(column, row); }
    void touched();
    bool pinned() const { return m_pinned; }
    int pinnedCount() const { return m_pinnedCount; }

    // (-1, -1) for a null asset or bytes that are no JPEG; blocks (throws the scheduler's status)
    // while the data asset is not valid.
    static QSize readSize(AssetPtr<IoDataAsset>& data);

    // Decoders started by all renderers of the process (each reads its JPEG from the top).
    static int decodesStarted();

protected:
    void started() override;
    bool openSource(TMReturnStatus& status) override;
    bool readScanline(uint8_t* row) override;
    int readFailureCode() const override { return 1016; }
    void closeSource() override;
    void logError() override;
    bool rowsAtHand(int lastRow) const override { return m_image && lastRow >= 0 && unsigned(lastRow) < m_decoded; }
    // A master's decoded image stays while the renderer is cached, so a later render has the rows
    // again for nothing (a thumbnail's or preview's goes once a render has been through it, and
    // its small stacks keep every band they pass).
    bool cutsAskedTilesOnly() const override { return !m_ownData && m_image != nullptr; }
    int skipScanlines(int count) override;

private:
    void dropDecodedLocked();
    // Whether the decoder met missing or unreadable data (said in the log once it has).
    bool damaged() const;

    bool m_ownData;
    AssetPtr<IoDataAsset> m_data;
    AutoUser m_users;
    std::unique_ptr<JpegDecompressor> m_decoder;
    std::vector<unsigned char> m_bytes; // the data asset's bytes in one block
    unsigned m_lines = 0; // scanlines handed to the ring in this render

    // The decoded scanlines, rows of width × 3 bytes; null when it could not be had (the decoder
    // then streams as it did alone). Guarded by m_imageLock against purge from other threads.
    QMutex m_imageLock;
    std::unique_ptr<uint8_t[]> m_image;
    AssetPtr<IoDataAsset> m_imageFrom; // whose bytes the image holds
    unsigned m_imageWidth = 0, m_imageHeight = 0;
    unsigned m_decoded = 0; // rows of m_image filled
    bool m_rendering = false; // between a successful open and the close
    bool m_dropAfterRender = false; // purged while rendering
    QMutex m_pinLock;
    bool m_pinned = false;
    int m_pinnedCount = 0;
};

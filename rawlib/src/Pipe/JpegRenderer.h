#pragma once
// Source renderer of JPEG data: the "JpegSrc" step of a JPEG master's full-size stacks (the
// master's bytes; its decoded tiles stay pinned while the renderer is cached) and of thumbnail
// and preview stacks (a data asset of their own).

#include "RingSourceRenderer.h"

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

protected:
    void started() override;
    bool openSource(TMReturnStatus& status) override;
    bool readScanline(uint8_t* row) override;
    int readFailureCode() const override { return 1016; }
    void closeSource() override;
    void logError() override;

private:
    bool m_ownData;
    AssetPtr<IoDataAsset> m_data;
    AutoUser m_users;
    std::unique_ptr<JpegDecompressor> m_decoder;
    std::vector<unsigned char> m_bytes; // the data asset's bytes in one block
    unsigned m_lines = 0;
    QMutex m_pinLock;
    bool m_pinned = false;
    int m_pinnedCount = 0;
};

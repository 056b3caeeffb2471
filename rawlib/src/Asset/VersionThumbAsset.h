#pragma once
// Where a version's thumbnail comes from (its own stored JPEG, the master's embedded one, the
// live pipe while the version is hot, or nothing), the JPEG's size, and a stack that decodes it.

#include "Asset/Asset.h"
#include "Asset/IoAsset.h"
#include "Asset/VersionAsset.h"

#include <QSize>

#include <atomic>

class TileStack;

class VersionThumbAsset : public Asset
{
public:
    enum ThumbSource { ThumbUndecided = 0, ThumbLivePipe = 1, ThumbFromMaster = 2, ThumbFromVersion = 3, ThumbNone = 4 };

    explicit VersionThumbAsset(const AssetPtr<VersionAsset>& version);
    ~VersionThumbAsset() override;

    TMReturnStatus run() override;
    bool valid() override;

    // Callers hold the wait-list lock around it. A new stack per call; null without a JPEG.
    AssetPtr<TileStack> tileStack();
    void reset(VersionAsset::ThumbChangeType change);

    // Read under the wait-list lock.
    ThumbSource state() const { return m_state; }
    QSize jpegSize() const { return m_size; }
    int workingSpace() const { return m_workingSpace; }
    bool hotCheck() const { return m_hotCheck; }
    bool resetPending() const { return m_resetPending; }

protected:
    // Read without the wait-list lock: the scheduler's wait calls valid() holding it.
    std::atomic<bool> m_valid{false};
    bool m_resetPending = false;
    bool m_hotCheck = false;
    ThumbSource m_state = ThumbUndecided;
    AssetPtr<IoAsset> m_source;
    QSize m_size{-1, -1};
    int m_workingSpace = 1;
    AssetPtr<VersionAsset> m_version;
};

class VersionPreviewAsset : public Asset
{
public:
    enum PreviewSource { PreviewUndecided = 0, PreviewFromMaster = 1, PreviewFromVersion = 2, PreviewNone = 3 };

    explicit VersionPreviewAsset(const AssetPtr<VersionAsset>& version);
    ~VersionPreviewAsset() override;

    TMReturnStatus run() override;
    bool valid() override;

    // Takes the wait-list lock itself. A new stack per call; null without a JPEG.
    AssetPtr<TileStack> tileStack();
    void reset();

    PreviewSource state() const { return m_state; }
    QSize jpegSize() const { return m_size; }
    int workingSpace() const { return m_workingSpace; }
    bool resetPending() const { return m_resetPending; }

protected:
    // Read without the wait-list lock: the scheduler's wait calls valid() holding it.
    std::atomic<bool> m_valid{false};
    bool m_resetPending = false;
    PreviewSource m_state = PreviewUndecided;
    AssetPtr<IoAsset> m_source;
    QSize m_size{-1, -1};
    int m_workingSpace = 1;
    AssetPtr<VersionAsset> m_version;
};

// A stack over the simple JPEG pipe decoding `source` of `size` in working space `ws`.
AssetPtr<TileStack> simpleJpegStack(const AssetPtr<IoAsset>& source, const QSize& size, int ws);

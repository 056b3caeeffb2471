#pragma once
// One rendering of a version over a pipe at one mip level: which steps run, the image size,
// white point and transform after every step, and the tiles of each running step. Itself an
// asset: valid once the steps are known for the current settings.

#include "Asset/Asset.h"
#include "Pipe/PipeSettings.h"

#include <QMutex>
#include <QRect>
#include <QSize>
#include <QTransform>
#include <QVector>

#include <atomic>
#include <map>
#include <memory>
#include <tuple>

class ExtraPipeSettings;
class ImagePipeline;
class ProcessingSettings;
class StackTile;
class VersionAsset;

class TileStack : public Asset
{
public:
    // Over the main pipe.
    TileStack(const AssetPtr<VersionAsset>& version, int mip, bool applyCrop);
    // Over a given pipe, taking the extra settings; the version may be null.
    TileStack(ImagePipeline& pipe, ExtraPipeSettings* extra, const AssetPtr<VersionAsset>& version, int mip,
              bool applyCrop);
    ~TileStack() override;

    bool valid() override;
    TMReturnStatus run() override;
    void effectiveZeroRefs() override;
    QString caption() override;

    ImagePipeline& pipe() const { return *m_pipe; }
    const PipeSettings& pipeSettings() const { return m_pipeSettings; }
    const AssetPtr<VersionAsset>& version() const { return m_pipeSettings.version(); }
    int mip() const { return m_pipeSettings.mip(); }
    QSize tileSize() const { return m_pipeSettings.tileSize(); }
    int tilePad() const { return m_pipeSettings.tilePad(); }
    int stepCount() const { return m_stepCount; }
    int lastStep() const { return m_stepCount - 1; }
    Allocator* tileAllocator() const { return s_tileAllocator; }

    // Settings revision: grows with every settings change of the version.
    int revision() const { return m_revision.load(); }
    // The revision from which tiles of a step are current (the last change that reached it).
    int stepRevision(int step) const;
    int workingSpace() const { return m_workingSpace.load(); }
    void setWorkingSpace(int ws) { m_workingSpace.store(ws); }
    // For a stack of which only the last step's tiles are read (a one-off develop): a tile of a
    // filter that reads only its input takes that tile's image, which then renders again if asked.
    bool handsOnImages() const { return m_handsOnImages.load(); }
    void setHandsOnImages(bool on) { m_handsOnImages.store(on); }

    // Per-step data, brought up to date with the settings first.
    void updateRunSteps();
    QVector<bool> runSteps();
    bool runsStep(int step);
    QVector<int> whitePoints();
    QVector<QSize> sizes();
    QSize sizeAt(int step);
    QSize size();
    QVector<QTransform> transforms();
    QTransform transformAt(int step);
    QTransform transform();
    // The running step at or before `step` (a step that does not run shows that one); -1 none.
    int runningStep(int step);

    // Tiles of a step (-1: the last step); null off the grid.
    AssetPtr<StackTile> tileAt(int column, int row, int step = -1);
    AssetPtr<StackTile> tileAtXY(int x, int y, int step = -1);
    // Rows from the top, each left to right.
    QList<AssetPtr<StackTile>> tilesIn(const QRect& rect, int step = -1);
    // The buffer a step's renderer fills at a grid position (not run by the pipe).
    AssetPtr<StackTile> getCachedBuffer(int step, int column, int row);

    BaseAssetPtr childAsset(const QString& name);
    void addChildAsset(const QString& name, const BaseAssetPtr& asset);

    // The version's settings changed from `step` on: drop the snapshot, render those steps again.
    void versionSettingsChanged(int step);

    // The version's render snapshot (an empty one without a version), counted; give it back.
    ProcessingSettings* acquireSettings();
    void releaseSettings(ProcessingSettings* settings);

    static Allocator* s_allocator;
    static Allocator* s_tileAllocator;

private:
    using Key = std::tuple<int, int, int>; // step, column, row
    using TileMap = std::map<Key, std::unique_ptr<ChildAssetPtr<StackTile>>>;

    void init();
    void ensureSteps();
    AssetPtr<StackTile> tileLocked(TileMap& map, int step, int column, int row, bool cached);
    int lastStepFor(int step) const { return step < 0 || step >= m_stepCount ? m_stepCount - 1 : step; }

    ImagePipeline* m_pipe;
    ExtraPipeSettings* m_extra;
    PipeSettings m_pipeSettings;
    int m_stepCount = 0;
    std::unique_ptr<std::atomic<int>[]> m_stepRevisions;
    std::atomic<int> m_revision{1};
    std::atomic<int> m_stepsRevision{0}; // the revision the per-step data were made for
    std::atomic<int> m_workingSpace{-1};
    std::atomic<bool> m_handsOnImages{false};

    mutable QMutex m_lock; // per-step data, tiles and children
    QVector<bool> m_runSteps;
    QVector<int> m_whitePoints;
    QVector<QSize> m_sizes;
    QVector<QTransform> m_transforms;
    TileMap m_tiles;
    TileMap m_cached;
    std::map<QString, std::unique_ptr<ChildAssetPtr<Asset>>> m_children;

    QMutex m_settingsLock;
    ProcessingSettings* m_settings = nullptr;
};

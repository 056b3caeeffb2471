#pragma once
// Renders the heal step of a tile stack for the whole image at once: one heal tile per grid
// cell, and 101 passes over the cells a heal region touches, each pass starting only when every
// touched cell has finished the one before. A settings change aborts the render.

#include "Pipe/Renderer.h"

#include <QPoint>

#include <atomic>
#include <functional>

#include <map>
#include <set>
#include <utility>

class HealTileAsset;
class ProcessingSettings;

class HealingRenderer : public Renderer
{
public:
    enum State { kStart = 0, kCollectTiles = 1, kCreateTiles = 2, kIterate = 3, kAbort = 4, kFinish = 5, kError = 6 };
    static constexpr int kLastIteration = 100;

    explicit HealingRenderer(const AssetPtr<TileStack>& stack);
    ~HealingRenderer() override;

    bool valid() override { return true; }
    TMReturnStatus run() override;
    QString caption() override { return QStringLiteral("HealingRenderer"); }

    // The heal tile of the grid cell holding (x, y); null off the grid.
    AssetPtr<HealTileAsset> tileAtXY(int x, int y);
    // The settings of the render in progress; null outside a render and after an abort.
    ProcessingSettings* processingSettings() const { return m_settings.load(); }
    // Heal tiles run for their passes, counted over the renderer's life.
    int passRuns() const { return m_passRuns.load(); }
    void countPass() { ++m_passRuns; }

    // Called as each pass starts, with its number (a seam for tests that change the settings
    // during the passes).
    static void (*s_passStarting)(HealingRenderer*, int iteration);

    int state = kStart;
    int phase = 1;
    int iteration = 0;
    int healLayerPosition = 0;
    int revision = 0;

private:
    using Origin = std::pair<int, int>; // x, y
    void forEachHealTile(const std::function<void(HealTileAsset*)>& f);
    // Hands a tile back marked rendered for the render's revision.
    void handBack(StackTile* tile);

    std::atomic<ProcessingSettings*> m_settings{nullptr};
    std::atomic<int> m_passRuns{0};
    AutoUser m_users;
    AssetPtr<TileStack> m_stack;
    std::map<Origin, AssetPtr<StackTile>> m_passInputs;
    std::map<Origin, AssetPtr<StackTile>> m_healInputs;
    std::map<Origin, AssetPtr<HealTileAsset>> m_healTiles;
    std::map<Origin, AssetPtr<HealTileAsset>> m_passTiles;
    std::set<HealTileAsset*> m_dispatched; // heal tiles started in the current pass
    QMutex m_mapLock; // the heal tile maps, read by tileAtXY from the heal tiles' threads
};

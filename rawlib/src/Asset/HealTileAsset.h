#pragma once
// One tile of a heal render: links the heal step's input tile and its output buffer at the same
// origin. The healing renderer sets its pass number and clears its done flag before each pass;
// for now a pass only hands the input through.

#include "Asset.h"

#include <atomic>

class HealingRenderer;
class StackTile;

class HealTileAsset : public Asset
{
public:
    HealTileAsset(HealingRenderer* renderer, const AssetPtr<StackTile>& input, const AssetPtr<StackTile>& output,
                  bool passThrough);
    ~HealTileAsset() override;

    bool valid() override { return done.load(); }
    TMReturnStatus run() override;

    const AssetPtr<StackTile>& inputTile() const { return m_input; }
    const AssetPtr<StackTile>& outputTile() const { return m_output; }
    bool isPassThrough() const { return m_passThrough; }

    std::atomic<int> iteration{0};
    std::atomic<bool> done{false};
    std::atomic<bool> abort{false};

private:
    HealingRenderer* m_renderer; // the renderer outlives its heal tiles
    AssetPtr<StackTile> m_input;
    AssetPtr<StackTile> m_output;
    const bool m_passThrough;
};

#include "HealTileAsset.h"

#include "BImage.h"
#include "StackTile.h"

HealTileAsset::HealTileAsset(HealingRenderer* renderer, const AssetPtr<StackTile>& input,
                             const AssetPtr<StackTile>& output, bool passThrough)
    : Asset(BaseAssetPtr(), Asset::s_allocator), m_renderer(renderer), m_input(input), m_output(output),
      m_passThrough(passThrough)
{
}

HealTileAsset::~HealTileAsset() = default;

TMReturnStatus HealTileAsset::run()
{
    AutoUser users;
    if (!abort.load() && !m_input.isNull()) {
        // The heal step's input tile is rendered first.
        users.record(m_input.get());
        if (!m_input->valid()) {
            TMWaitList* list = m_input->waitRedispatch();
            if (!m_input->valid())
                return TMReturnStatus(TMReturnStatus::Blocked, list);
            list->lock()->unlock();
        }
    }
    if (!abort.load() && !m_input.isNull() && !m_output.isNull() && m_input->image())
        m_output->setImage(m_input->image(), false);
    done.store(true);
    return finishRun(0);
}

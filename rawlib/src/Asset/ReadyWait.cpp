/*
 * Runs one round of questions for an asset: go sorts the requestors by priority, ask puts the
 * question to the current one, and submitState moves on with its answer. The round ends in finish,
 * which reports the limit to the asset.
 */
#include "Asset/ReadyWait.h"

#include "Asset/AssetRequestor.h"

ReadyWait::ReadyWait(Asset* asset) : m_asset(asset) {}

ReadyWait::~ReadyWait() { delete m_walker; }

void ReadyWait::go()
{
    if (m_walker)
        return;
    m_walker = new AssetCallbackList(BaseAssetPtr(m_asset));
    // With nobody to ask, the asset gets its answer at once, with limit 0, and no round starts.
    if (m_walker->isEmpty()) {
        delete m_walker;
        m_walker = nullptr;
        m_asset->requestorsReady(0);
        return;
    }
    m_byPriority.clear();
    // A key already present goes in front of the existing entries of that key.
    for (AssetRequestor* r : m_walker->snapshot())
        m_byPriority.insert(r->basePriority(), r);
    m_current = std::prev(m_byPriority.end());
    m_active = true;
    m_limited = false;
    m_limit = -1;
    ask();
}

void ReadyWait::ask()
{
    m_current.value()->assetWantsToChange(BaseAssetPtr(m_asset), this);
}

void ReadyWait::submitState(TMRequestor*, ReadyStates state)
{
    if (!m_active)
        return;
    if (m_walker) {
        delete m_walker;
        m_walker = new AssetCallbackList(BaseAssetPtr(m_asset));
    }
    // The position stays put, so the same requestor is expected to answer again later.
    if (state == NotReady)
        return;
    if (state == ReadyStop) {
        m_limited = true;
        // Equal priorities are still asked after a stop. With 300, 200, 200 and 100, a ReadyStop
        // from the first 200 asked leaves the other 200 to be asked, skips 100 and reports 200.
        m_limit = m_current.key();
    }
    if (m_current == m_byPriority.begin()) {
        finish();
        return;
    }
    do {
        --m_current;
    } while (m_current != m_byPriority.begin() && !m_walker->contains(m_current.value()));
    if ((!m_limited || m_current.key() >= m_limit) && m_walker->contains(m_current.value()) &&
        m_asset->hasRequestor(m_current.value())) {
        ask();
        return;
    }
    finish();
}

void ReadyWait::finish()
{
    delete m_walker;
    m_walker = nullptr;
    m_asset->requestorsReady(m_limit);
    m_active = false;
}

#include "SelectionCommand.h"

#include "AssetManager.h"
#include "Commander.h"
#include "VersionAsset.h"

SelectionCommand::SelectionCommand(const SelectionList& list)
    : BCommand(), m_working(new SelectionList), m_listUid(list.uid())
{
    m_working->beginChange();
    m_working->setList(list.selectedRecords());
    m_working->endChange();
    // The copy, not the live list: the live list may change before finalize runs.
    m_before = m_working->selectedRecords();
    m_working->beginChange();
    m_lastTouchedBefore = list.lastTouched();
    m_working->setLastTouched(m_lastTouchedBefore);
}

SelectionCommand::~SelectionCommand()
{
    delete m_working;
}

bool SelectionCommand::finalize()
{
    if (!m_working)
        return m_lastTouchedBefore != m_lastTouchedAfter || m_before != m_after;
    m_lastTouchedAfter = m_working->lastTouched();
    m_working->endChange();
    m_after = m_working->selectedRecords();
    delete m_working;
    m_working = nullptr;
    if (m_lastTouchedBefore != m_lastTouchedAfter)
        return true;
    return m_before != m_after;
}

void SelectionCommand::apply(const QList<SelectionRecord>& records, HID lastTouched)
{
    SelectionList* live = SelectionList::listFromUid(m_listUid);
    if (!live)
        return;
    live->setLastTouched(lastTouched);
    live->beginChange();
    live->setList(records);
    live->endChange();
    const SelectionRecord hot = live->hotness();
    AssetPtr<VersionAsset> version;
    if (hot.id.isValid())
        version = AssetPtr<VersionAsset>(AssetManager::instance()->getAsset(hot.id, "", false));
    // A version that cannot be loaded clears the hot version rather than leaving a dead one.
    if (!version.isNull()) {
        AutoUser user;
        if (version->waitBlock(user) != 0 || !version->valid())
            version = AssetPtr<VersionAsset>();
    }
    Commander::instance()->setHotness(version);
}

bool SelectionCommand::redo()
{
    apply(m_after, m_lastTouchedAfter);
    return true;
}

bool SelectionCommand::undo()
{
    apply(m_before, m_lastTouchedBefore);
    return true;
}

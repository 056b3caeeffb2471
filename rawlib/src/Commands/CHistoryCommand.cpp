/*
 * Moves one version's settings to another point of its history and back by merging the steps
 * between into a single change. The constructor notes where the version stands; redo and undo both
 * go through move, which builds the change for its direction, flushes pending version edits, and
 * only then hands the change to doSetttingsWork. A flush that leaves rows unstored stops the move
 * before that step. The forward change lives in settings, the backward one in backward.
 */
#include "Commands/CHistoryCommand.h"

#include "Asset/AssetHub.h"
#include "Asset/AssetManager.h"
#include "Asset/MemoryManager.h"
#include "Catalogue/NewSettingsTable.h"
#include "Settings/Settings.h"
#include "Settings/SettingsAsset.h"
#include "Asset/VersionAllocator.h"
#include "Commands/Commander.h"
#include "Asset/VersionAsset.h"

#include <QCoreApplication>

#include <memory>

namespace {
VersionAllocator* versionAllocator()
{
    // Null when no allocator has that name or it is of another type; move then skips the flush and
    // the final fakeSettingsChange.
    return dynamic_cast<VersionAllocator*>(MemoryManager::instance()->getAllocatorByName(QStringLiteral("Version")));
}
} // namespace

CHistoryCommand::CHistoryCommand(DbID version, int row, QString text) : targetPosition(row - 1)
{
    versions.append(version);
    this->text = text;
    AssetPtr<VersionAsset> v(AssetManager::instance()->getAsset(version, "", false));
    // Leaving early keeps hasStart false, and undo then reports success without changing anything.
    if (v.isNull())
        return;
    AutoUser user;
    v->waitBlock(user);
    AssetPtr<SettingsAsset> s = v->settingsAsset();
    if (s.isNull())
        return;
    s->waitBlock(user);
    QMutexLocker lock(s->dataLock());
    startPosition = s->currentHistory;
    hasStart = true;
}

CHistoryCommand::~CHistoryCommand()
{
    delete backward;
}

// Works on a copy of the current settings, stepping through the history records between the two
// positions. With the current step at 4 and n = 2, forward applies the undo sides of 4, 3 and 2,
// giving the state after record 1; backward from there applies the redo sides of 2, 3 and 4. Undo
// sides must run from newest to oldest and redo sides from oldest to newest, since later updates
// overlay earlier ones.
Settings* CHistoryCommand::createCombinedSettings(AssetPtr<SettingsAsset>& asset, int n, bool forward)
{
    const int last = n - 1;
    std::unique_ptr<Settings> work(new Settings(static_cast<const Settings*>(&asset->settings)));
    auto apply = [&](int index, bool redoSide) {
        SettingsHistoryRecord* record = asset->historyAt(index);
        if (!record)
            return;
        Settings* change = redoSide ? record->redo() : record->undo();
        if (change)
            work->update(change, false);
    };
    const int from = forward ? asset->currentHistory : startPosition;
    if (forward) {
        if (from < n)
            for (int i = from + 1; i <= last; ++i)
                apply(i, true);
        else
            for (int i = from; i >= n; --i)
                apply(i, false);
    } else {
        if (from < n)
            for (int i = last; i >= from + 1; --i)
                apply(i, false);
        else
            for (int i = n; i <= from; ++i)
                apply(i, true);
    }
    auto* result = new Settings(false);
    result->diff(&asset->settings, work.get());
    return result;
}

bool CHistoryCommand::move(bool forward)
{
    const int position = forward ? targetPosition : startPosition;
    if (!forward && !hasStart)
        return true;
    AssetPtr<VersionAsset> version(AssetManager::instance()->getAsset(versions.value(0), "", false));
    AssetPtr<SettingsAsset> asset;
    qint64 revision = -1;
    std::unique_ptr<Settings> before;
    if (!version.isNull()) {
        AutoUser user;
        version->waitBlock(user);
        asset = version->settingsAsset();
        if (!asset.isNull())
            asset->waitBlock(user);
    }
    if (!asset.isNull()) {
        SettingsHistoryRecord* record = asset->historyAt(position);
        // Without a record, revision stays -1, as for the initial settings at position -1;
        // positions below that are refused.
        if (record)
            revision = record->historyId;
        else if (position < -1)
            return false;
        Settings*& change = forward ? settings : backward;
        // The forward change is rebuilt until a redo has got past the flush, so a retry starts
        // from the settings of that moment; the backward one is built at the first undo and kept.
        // As change is a reference, assigning it sets the member itself.
        if (forward ? !initialised : !backward) {
            Settings* combined = createCombinedSettings(asset, targetPosition + 1, forward);
            if (forward)
                delete settings;
            change = combined;
        }
        // Copied ahead of the notices and the write, so doSetttingsWork receives the settings as
        // they were before the move.
        before.reset(new Settings(static_cast<const Settings*>(&asset->settings)));
    } else if (position < -1) {
        return false;
    }

    Settings* change = forward ? settings : backward;
    if (!change)
        return true;
    VersionAllocator* allocator = versionAllocator();
    if (!asset.isNull()) {
        NotifySettingsChanged(asset, version, change, true);
        QCoreApplication::sendPostedEvents();
    }
    QStringList notStored;
    {
        // The block releases the write lock right after the flush, so neither the failure notice
        // nor doSetttingsWork runs with it held.
        QWriteLocker lock(&NewSettingsTable::s_rwLock);
        if (allocator)
            notStored = allocator->writeSettings(true, versions);
    }
    // A move over rows that lack a pending edit would be lost with it at the next write.
    if (!notStored.isEmpty()) {
        if (!asset.isNull())
            NotifySettingsChanged(asset, version, change, false);
        Commander::instance()->tellFailure(VersionAllocator::notStoredText(text, notStored));
        return false;
    }
    if (forward && !initialised) {
        // init copies the change; the command keeps that copy as its forward change.
        Settings* own = settings;
        // The member is cleared so that it does not refer to own, which is deleted once init has
        // copied it.
        settings = nullptr;
        init(versions, own, text);
        delete own;
        initialised = true;
        // The old pointer was deleted just above, so change must be taken again from the copy
        // before it is used below.
        change = settings;
    }
    doSetttingsWork(versions, change, text, QString(), revision, before.get());
    if (allocator)
        allocator->fakeSettingsChange(versions, change);
    if (!asset.isNull())
        NotifySettingsChanged(asset, version, change, false);
    return true;
}

bool CHistoryCommand::redo()
{
    return move(true);
}

bool CHistoryCommand::undo()
{
    return move(false);
}

#pragma once
// Reverts one version's settings to a point of its settings history (after a chosen step, or the
// initial settings) without adding a step: the version's current step moves to that point, and
// undo moves settings and step back to where they were when the command was made.

#include "Asset/Asset.h"
#include "Commands/BulkSettingsChangedCmd.h"

class SettingsAsset;

class CHistoryCommand : public BulkSettingsChangedCmd
{
public:
    // `row` 0 is the initial settings, row k the state after history record k - 1.
    CHistoryCommand(DbID version, int row, QString text);
    ~CHistoryCommand() override;

    bool redo() override;
    bool undo() override;

    // One change from the asset's current settings to those at position `n` - 1; forward from the
    // asset's current position, backward from the starting position. Owned by the caller.
    virtual Settings* createCombinedSettings(AssetPtr<SettingsAsset>& asset, int n, bool forward);

    int targetPosition = -1;
    int startPosition = -1;
    bool hasStart = false;
    Settings* backward = nullptr;
    bool initialised = false;

private:
    bool move(bool forward);
};

#pragma once
// Undoable layer changes made directly in the versions' in-memory settings, without a history
// step: add an empty layer, remove the current layer, make another layer current. Each change
// is reported by a signal once the settings lock is released; storing and redrawing are left to
// the receivers.

#include "Commands/BUndoStack.h"
#include "Catalogue/DbID.h"

#include <QList>
#include <QMap>
#include <QObject>

class SettingsLayer;

class SettingsLayerCommandBase : public QObject, public BCommand
{
    Q_OBJECT
public:
    QList<DbID> versions;

Q_SIGNALS:
    void layerSelected(DbID version, int layer);
    void layerAdded(DbID version, int layer);
    void layerRemoved(DbID version, int layer);
};

class AddSettingsLayer : public SettingsLayerCommandBase
{
    Q_OBJECT
public:
    ~AddSettingsLayer() override;
    bool redo() override;
    bool undo() override;

private:
    // The id given to each version's added layer, so that undo takes that layer back.
    QMap<DbID, int> m_added;
};

class RemoveSettingsLayer : public SettingsLayerCommandBase
{
    Q_OBJECT
public:
    ~RemoveSettingsLayer() override;
    bool redo() override;
    bool undo() override;

    QList<SettingsLayer*> removedLayers;

private:
    // Layers whose version's settings could not be had when undo would have put them back.
    QList<SettingsLayer*> m_unplaced;
};

class SelectSettingsLayer : public SettingsLayerCommandBase
{
    Q_OBJECT
public:
    bool redo() override;
    bool undo() override;

    int targetLayer = 0;
    QList<int> previousLayers;
};

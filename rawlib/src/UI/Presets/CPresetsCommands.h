#pragma once
// The undoable moves and removals of preset files. Both refresh the controller's tree after every
// file operation; neither merges.

#include "Commands/BUndoStack.h"

#include <QList>
#include <QStringList>
#include <QUrl>

class CPresetsController;
class CPresetsItem;

class CPresetsMoveCmd : public BCommand
{
public:
    // Invalid unless every URL names an existing ".xmp" file whose name the target folder lacks.
    CPresetsMoveCmd(CPresetsController* controller, CPresetsItem* target, const QList<QUrl>& urls, int row);

    bool undo() override;
    bool redo() override;
    virtual bool isValid() const { return m_valid; }

    const QStringList& sources() const { return m_sources; }
    const QStringList& targets() const { return m_targets; }

private:
    CPresetsController* m_controller;
    int m_row;
    QStringList m_sources;
    QStringList m_targets;
    bool m_valid = true;
};

class CPresetRemoveCmd : public BCommand
{
public:
    CPresetRemoveCmd(CPresetsController* controller, const QList<CPresetsItem*>& items);

    bool undo() override;
    bool redo() override;

    // The items less those with an ancestor among them, in the given order.
    static QList<CPresetsItem*> prunePresets(const QList<CPresetsItem*>& items);
    const QStringList& removedPaths() const { return m_removed; }
    const QStringList& trashedPaths() const { return m_trashed; }

private:
    CPresetsController* m_controller;
    QStringList m_removed;
    QStringList m_trashed;
};

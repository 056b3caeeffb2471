#pragma once
// Commands that turn one action on many versions into bulk sub-commands, one per group of
// versions that receive identical settings: camera defaults, reset-all, a lens paste with each
// lens's own coefficients, and a step of one integer option (the rotate buttons). Each
// sub-command applies its change when it is made; undo runs them backwards, redo forwards.

#include "Commands/BUndoStack.h"
#include "Catalogue/DbID.h"

#include <QList>
#include <QString>

class BulkSettingsChangedCmd;
class Settings;

class GroupedSettingsCommand : public BCommand
{
public:
    ~GroupedSettingsCommand() override;

    // Every sub-command runs whatever the others answer; true only when all of them succeeded.
    bool redo() override;
    bool undo() override;

    QList<BulkSettingsChangedCmd*> subCommands;

protected:
    GroupedSettingsCommand() = default;
    // Makes the sub-command for a group (applied at once) and keeps it.
    void addGroup(QList<DbID> versions, Settings* settings, const QString& text);
};

class SetToDefaultsCommand : public GroupedSettingsCommand
{
public:
    explicit SetToDefaultsCommand(QList<DbID>& versions);
};

class ReSetAllSettingsCommand : public GroupedSettingsCommand
{
public:
    explicit ReSetAllSettingsCommand(QList<DbID>& versions);
};

class PasteLensCommand : public GroupedSettingsCommand
{
public:
    // `settings` are copied; no pointer to them is kept.
    PasteLensCommand(QList<DbID>& versions, Settings* settings);
};

class IncrementalChangeCommand : public GroupedSettingsCommand
{
public:
    IncrementalChangeCommand(QList<DbID>& versions, QString name, int step, QString text);
};

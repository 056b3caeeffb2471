/*
 * Adapts the generic set commands to metadata sets. IptcDataSetFamily supplies the types, the
 * operations and the undo texts, and each command class binds one template to it and inherits its
 * constructors. Changes to members go through the controller's do... methods, which also inform
 * the model and the listeners.
 */
#pragma once
// The undoable changes of metadata sets: the keyword set commands with metadata fields as items
// and without a hotkey.

#include "Keywords/CIptcData.h"
#include "Keywords/CIptcDataSet.h"
#include "Keywords/CIptcDataSetController.h"
#include "Keywords/SetCommands.h"

struct IptcDataSetFamily {
    using Controller = CIptcDataSetController;
    using Set = CIptcDataSet;
    using Item = CIptcData;

    static bool addItems(Controller* c, const QList<QObject*>& items, Set* set, int row)
    {
        // Members are added by the carrying-out method, not by the controller's addIptcData(),
        // which would push a further command.
        return c->doAddIptcData(items, set, row);
    }
    static bool removeItem(Controller* c, const QString& setName, const QString& path)
    {
        // Set and member are looked up again by name and path, so no pointer to either has to stay
        // valid. The first set of that name is the one changed.
        return c->doRemoveIptcData(setName, path);
    }
    // This has to be the internal path, since findItem() compares against that one.
    static QString itemPath(const Item* item) { return item->internalPath(); }
    static Item* findItem(Set* set, const QString& path) { return set->findIptcData(path); }
    static Set* owningSet(const Item* item) { return item->owningSet(); }
    // Gives -1 when the item is not a member of the set.
    static int itemRow(const Set* set, const Item* item) { return set->indexOf(item); }

    static QString addSetText(int n)
    {
        return n > 1 ? QObject::tr("add Iptc Data sets") : QObject::tr("add Iptc Data set");
    }
    static QString addItemsText(int) { return QObject::tr("add IptcData to set"); }
    static QString moveSetsText(int n)
    {
        return n > 1 ? QObject::tr("move IptcData sets") : QObject::tr("move IptcData set");
    }
    static QString removeText() { return QStringLiteral("remove Iptc Data sets"); }
};

class CIptcDataSetAddCmd : public setcommands::AddSet<IptcDataSetFamily> {
public:
    using AddSet::AddSet;
    static QString sequentialName(CIptcDataSetController* c, QString name)
    {
        // The qualification picks the namespace's template; the plain name would find this method
        // itself.
        return setcommands::sequentialName<IptcDataSetFamily>(c, name);
    }
};

class CIptcDataSetAddIptcDataCmd : public setcommands::AddItems<IptcDataSetFamily> {
public:
    using AddItems::AddItems;
};

class CIptcDataSetMoveCmd : public setcommands::MoveSets<IptcDataSetFamily> {
public:
    using MoveSets::MoveSets;
};

class CIptcDataSetNameCmd : public setcommands::RenameSet<IptcDataSetFamily> {
public:
    using RenameSet::RenameSet;
};

class CIptcDataSetRemoveCmd : public setcommands::RemoveSets<IptcDataSetFamily> {
public:
    using RemoveSets::RemoveSets;
    static QList<CIptcData*> pruneIptcData(CIptcDataSetController* c, const QList<CIptcDataSet*>& sets,
                                           const QList<CIptcData*>& items)
    {
        // Forwards to the inherited prune(), giving callers a way to it that names the item type.
        return prune(c, sets, items);
    }
};

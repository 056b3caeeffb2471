/*
 * Fits the undoable command templates of setcommands to keyword sets. KeywordSetFamily names the
 * controller, set and entry types and passes the templates' operations on to the controller, the
 * set or the entry. The classes derived from the templates only give them plain names, two of them
 * with a static helper. The hotkey command has no template: it derives from BCommand directly and
 * works through the controller's setItemHotkey.
 */
#pragma once
// The undoable changes of keyword sets.

#include "Keywords/CKeyword.h"
#include "Keywords/CKeywordSet.h"
#include "Keywords/CKeywordSetsController.h"
#include "Keywords/SetCommands.h"

struct KeywordSetFamily {
    using Controller = CKeywordSetsController;
    using Set = CKeywordSet;
    using Item = CKeyword;

    // Leads to doAddKeywords rather than addKeywords: the latter pushes a command itself, which
    // would record a second command while this one is being carried out.
    static bool addItems(Controller* c, const QList<QObject*>& items, Set* set, int row)
    {
        return c->doAddKeywords(items, set, row);
    }
    // Set and entry are given by name and path because doRemoveKeyword destroys the entry, so a
    // pointer kept for a later redo would dangle.
    static bool removeItem(Controller* c, const QString& setName, const QString& path)
    {
        return c->doRemoveKeyword(setName, path);
    }
    static QString itemPath(const Item* item) { return item->internalPath(); }
    static Item* findItem(Set* set, const QString& path) { return set->findKeyword(path); }
    static Set* owningSet(const Item* item) { return item->owningSet(); }
    static int itemRow(const Set* set, const Item* item) { return set->indexOf(item); }

    static QString addSetText(int n) { return n > 1 ? QObject::tr("add keyword sets") : QObject::tr("add keyword set"); }
    static QString addItemsText(int n)
    {
        return n > 1 ? QObject::tr("add keywords to set") : QObject::tr("add keyword to set");
    }
    static QString moveSetsText(int n)
    {
        return n > 1 ? QObject::tr("move keyword sets") : QObject::tr("move keyword set");
    }
    static QString removeText() { return QStringLiteral("remove keyword sets"); }
};

class CKWSetAddCmd : public setcommands::AddSet<KeywordSetFamily> {
public:
    using AddSet::AddSet;
    static QString sequentialName(CKeywordSetsController* c, QString name)
    {
        return setcommands::sequentialName<KeywordSetFamily>(c, name);
    }
};

class CKWSetAddKeywordCmd : public setcommands::AddItems<KeywordSetFamily> {
public:
    using AddItems::AddItems;
};

class CKWSetMoveCmd : public setcommands::MoveSets<KeywordSetFamily> {
public:
    using MoveSets::MoveSets;
};

class CKWSetNameCmd : public setcommands::RenameSet<KeywordSetFamily> {
public:
    using RenameSet::RenameSet;
};

class CKWSetRemoveCmd : public setcommands::RemoveSets<KeywordSetFamily> {
public:
    using RemoveSets::RemoveSets;
    static QList<CKeyword*> pruneKeywords(CKeywordSetsController* c, const QList<CKeywordSet*>& sets,
                                          const QList<CKeyword*>& keywords)
    {
        return prune(c, sets, keywords);
    }
};

// Keyword sets only: a set's hotkey.
class CKWSetHotkeyCmd : public BCommand {
public:
    CKWSetHotkeyCmd(CKeywordSetsController* controller, CKeywordSet* set, QKeySequence hotkey)
        : m_controller(controller), m_setName(set ? set->name() : QString()),
          m_oldHotkey(set ? set->hotkey() : QKeySequence()), m_newHotkey(hotkey)
    {
        setText(QObject::tr("Set shortcut"));
    }
    bool redo() override { return apply(m_newHotkey); }
    bool undo() override { return apply(m_oldHotkey); }

private:
    bool apply(const QKeySequence& hotkey)
    {
        // Looked up by name on each redo and undo: doRemoveSet deletes the set object, so a set of
        // that name that is back in the list later is a different object. If no set has the name,
        // the command reports failure and changes nothing.
        CKeywordSet* set = m_controller->findSet(m_setName);
        if (!set)
            return false;
        m_controller->setItemHotkey(set, hotkey);
        return true;
    }

    CKeywordSetsController* m_controller;
    QString m_setName;
    QKeySequence m_oldHotkey;
    QKeySequence m_newHotkey;
};

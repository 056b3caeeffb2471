/*
 * Records each change to a list of sets as a command that can be run repeatedly: the constructor
 * notes names, rows and private copies, redo() applies them through the controller, and undo()
 * reverses them. No pointer into the controller's own sets outlives a run, since other steps may
 * replace those objects, so names and paths must match the state each run starts from. A run that
 * cannot find a set or item it needs returns false. Traits must also supply removeItem(controller,
 * set name, path) and itemRow(set, item).
 */
#pragma once
// The undoable changes of keyword sets and metadata sets, written once for both families. A
// command refers to sets by name and to their items by path, finds them again through the
// controller at every run, and inserts fresh copies of the objects it keeps.
//
// A family's traits give its types and texts and reach its controller and sets:
//   Controller, Set, Item; addItems(controller, objects, set, row); itemPath(item);
//   findItem(set, path); owningSet(item); the history texts.

#include "Commands/BUndoStack.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

namespace setcommands {

// The plain name is tried first, then numbers from 2 up: with "New Set" and "New Set 2" present,
// "New Set" becomes "New Set 3".
template <class T>
QString sequentialName(typename T::Controller* controller, const QString& name)
{
    QString free = name;
    for (int n = 2; controller->containsSet(free); ++n)
        free = name + QLatin1Char(' ') + QString::number(n);
    return free;
}

// Works in two modes: one empty set appended and opened for editing, or given sets inserted at a
// row. m_sets stays with the command and only copies reach the controller, so redo() can insert
// them again after an undo.
template <class T>
class AddSet : public BCommand {
public:
    using Controller = typename T::Controller;
    using Set = typename T::Set;

    explicit AddSet(Controller* controller) : m_controller(controller), m_beginEdit(true)
    {
        setText(T::addSetText(1));
        // The name is settled once, here, so that each redo creates the set under the name undo()
        // looks for.
        m_sets.append(new Set(sequentialName<T>(controller, QObject::tr("New Set"))));
    }

    // The set objects are taken over under names that no present set has.
    AddSet(Controller* controller, const QList<QObject*>& objects, int row) : m_controller(controller), m_row(row)
    {
        setText(T::addSetText(objects.size()));
        m_valid = !objects.isEmpty();
        for (QObject* object : objects) {
            Set* set = qobject_cast<Set*>(object);
            if (!set) {
                m_valid = false;
                continue;
            }
            set->setName(sequentialName<T>(controller, set->name()));
            m_sets.append(set);
        }
    }

    ~AddSet() override { qDeleteAll(m_sets); }

    bool redo() override
    {
        if (m_beginEdit) {
            // beginEdit() is given the inserted copy, not the kept set, so doAddSet() has to come
            // first.
            Set* set = new Set(m_sets.first());
            m_controller->doAddSet(set, -1);
            m_controller->beginEdit(set);
            return true;
        }
        // Going backwards at one fixed row keeps the order: for P and Q at row 1, Q goes in first
        // and P then pushes it to row 2.
        for (int i = m_sets.size() - 1; i >= 0; --i)
            m_controller->doAddSet(new Set(m_sets.at(i)), m_row);
        return true;
    }

    bool undo() override
    {
        for (Set* kept : m_sets) {
            // A set renamed since would not be found; undoing steps in reverse order restores the
            // old name first.
            Set* set = m_controller->findSet(kept->name());
            if (!set)
                return false;
            m_controller->doRemoveSet(set);
        }
        return true;
    }

    virtual bool isValid() const { return m_valid; }

private:
    Controller* m_controller;
    QList<Set*> m_sets;
    int m_row = -1;
    bool m_beginEdit = false;
    bool m_valid = true;
};

template <class T>
class AddItems : public BCommand {
public:
    using Controller = typename T::Controller;
    using Set = typename T::Set;
    using Item = typename T::Item;

    // The item objects are taken over.
    AddItems(Controller* controller, Set* set, const QList<QObject*>& objects, int row)
        : m_controller(controller), m_setName(set ? set->name() : QString()), m_row(row)
    {
        setText(T::addItemsText(objects.size()));
        m_valid = !objects.isEmpty();
        for (QObject* object : objects) {
            Item* item = qobject_cast<Item*>(object);
            if (!item) {
                m_valid = false;
                continue;
            }
            m_items.append(item);
        }
    }

    ~AddItems() override { qDeleteAll(m_items); }

    bool redo() override
    {
        QList<QObject*> copies;
        for (Item* item : m_items)
            copies.append(new Item(item));
        Set* set = m_controller->findSet(m_setName);
        if (!set) {
            // The copies have no owner before addItems() gets them, so they are deleted here when
            // the set is missing.
            qDeleteAll(copies);
            return false;
        }
        return T::addItems(m_controller, copies, set, m_row);
    }

    bool undo() override
    {
        // Goes on past a missing item, so that the others are still taken out.
        bool all = true;
        for (Item* item : m_items)
            if (!T::removeItem(m_controller, m_setName, T::itemPath(item)))
                all = false;
        return all;
    }

    virtual bool isValid() const { return m_valid; }

private:
    Controller* m_controller;
    QString m_setName;
    QList<Item*> m_items;
    int m_row;
    bool m_valid = true;
};

// Has to be constructed before the move: undo() restores the complete order recorded here instead
// of reversing single moves.
template <class T>
class MoveSets : public BCommand {
public:
    using Controller = typename T::Controller;
    using Set = typename T::Set;

    // The objects stay with the caller.
    MoveSets(Controller* controller, const QList<QObject*>& objects, int row) : m_controller(controller), m_row(row)
    {
        setText(T::moveSetsText(objects.size()));
        for (QObject* object : objects)
            if (Set* set = qobject_cast<Set*>(object))
                m_moved.append(set->name());
        for (int i = 0; i < controller->setCount(); ++i)
            m_order.append(controller->getSet(i)->name());
    }

    bool redo() override
    {
        // All names are looked up before anything moves, so a missing set leaves the order
        // untouched.
        QList<Set*> sets;
        for (const QString& name : m_moved) {
            Set* set = m_controller->findSet(name);
            if (!set)
                return false;
            sets.append(set);
        }
        return m_controller->doMoveSets(sets, m_row);
    }

    bool undo() override
    {
        bool all = true;
        // Each step settles one row: after step i, rows 0 to i are as recorded. From B,C,A back to
        // A,B,C, the first step lifts A to row 0, and B and C then already stand right.
        for (int i = 0; i < m_order.size(); ++i) {
            Set* set = m_controller->findSet(m_order.at(i));
            if (!set || !m_controller->doMoveSet(set, i))
                all = false;
        }
        return all;
    }

private:
    Controller* m_controller;
    QStringList m_moved;
    QStringList m_order;
    int m_row;
};

// Each direction finds the set by the name the other direction gave it, so the new name must be
// unique among the sets.
template <class T>
class RenameSet : public BCommand {
public:
    using Controller = typename T::Controller;
    using Set = typename T::Set;

    RenameSet(Controller* controller, Set* set, QString name)
        : m_controller(controller), m_oldName(set ? set->name() : QString()), m_newName(name)
    {
        setText(QObject::tr("rename set"));
    }

    bool redo() override { return rename(m_oldName, m_newName); }
    bool undo() override { return rename(m_newName, m_oldName); }

private:
    bool rename(const QString& from, const QString& to)
    {
        Set* set = m_controller->findSet(from);
        if (!set)
            return false;
        m_controller->setItemName(set, to);
        return true;
    }

    Controller* m_controller;
    QString m_oldName;
    QString m_newName;
};

// Copies, rows and owning set names are taken in the constructor, while everything is still in
// place. Entry i of m_setRows belongs to m_sets.at(i), and the three item lists pair up likewise.
template <class T>
class RemoveSets : public BCommand {
public:
    using Controller = typename T::Controller;
    using Set = typename T::Set;
    using Item = typename T::Item;

    RemoveSets(Controller* controller, QList<Set*>& sets, QList<Item*>& items) : m_controller(controller)
    {
        setText(T::removeText());
        for (Set* set : sets) {
            m_sets.append(new Set(set));
            m_setRows.append(controller->row(set));
        }
        // redo() takes the sets out first, so an item recorded from one of them could no longer be
        // found there; such items come back with their set's copy.
        for (Item* item : prune(controller, sets, items)) {
            Set* holder = T::owningSet(item);
            m_items.append(new Item(item));
            m_itemSets.append(holder ? holder->name() : QString());
            m_itemRows.append(holder ? T::itemRow(holder, item) : -1);
        }
    }

    ~RemoveSets() override
    {
        qDeleteAll(m_sets);
        qDeleteAll(m_items);
    }

    // The items that no given set, found again by its name, holds by the same path anyway.
    static QList<Item*> prune(Controller* controller, const QList<Set*>& sets, const QList<Item*>& items)
    {
        QList<Item*> kept;
        for (Item* item : items) {
            bool inRemovedSet = false;
            for (Set* set : sets) {
                Set* found = set ? controller->findSet(set->name()) : nullptr;
                if (found && T::findItem(found, T::itemPath(item)))
                    inRemovedSet = true;
            }
            if (!inRemovedSet)
                kept.append(item);
        }
        return kept;
    }

    bool redo() override
    {
        for (Set* kept : m_sets) {
            Set* set = m_controller->findSet(kept->name());
            if (!set)
                return false;
            m_controller->doRemoveSet(set);
        }
        for (int i = 0; i < m_items.size(); ++i)
            if (!T::removeItem(m_controller, m_itemSets.at(i), T::itemPath(m_items.at(i))))
                return false;
        return true;
    }

    bool undo() override
    {
        // Sets return before items, which look up their set by name. The rows date from before the
        // removal, so they fit sets given in ascending order: with B and C gone from A,B,C,D, B
        // returns to row 1, then C to row 2.
        for (int i = 0; i < m_sets.size(); ++i)
            m_controller->doAddSet(new Set(m_sets.at(i)), m_setRows.at(i));
        for (int i = 0; i < m_items.size(); ++i) {
            Set* set = m_controller->findSet(m_itemSets.at(i));
            if (!set)
                return false;
            Item* copy = new Item(m_items.at(i));
            if (!T::addItems(m_controller, QList<QObject*>{copy}, set, m_itemRows.at(i))) {
                delete copy;
                return false;
            }
        }
        return true;
    }

private:
    Controller* m_controller;
    QList<Set*> m_sets;
    QList<int> m_setRows;
    QList<Item*> m_items;
    QStringList m_itemSets;
    QList<int> m_itemRows;
};

} // namespace setcommands

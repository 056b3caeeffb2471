// The undo plumbing of image documents: a document is an Undoable that switches states
// (UndoState); every switch becomes a BaseCommand holding the states before and after, which the
// document's StackManager pushes onto its undo stack. Commands of equal names may merge.
#pragma once

#include "LmvImageState.h"

#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QUndoCommand>

class QUndoStack;

template <typename State>
class UndoState {
public:
    virtual ~UndoState() = default;
    virtual void setState(QSharedPointer<State> state, QString cmdId, PushOption opt) = 0;
};

class Undoable : public QObject {
    Q_OBJECT
public:
    explicit Undoable(QObject* parent = nullptr) : QObject(parent) {}

signals:
    void stateChanged(QUndoCommand* cmd, PushOption opt);
};

class StackManager : public QObject {
    Q_OBJECT
public:
    static constexpr int UNDO_LIMIT = 99;

    explicit StackManager(Undoable* owner);
    QUndoStack* undoStack() const { return m_stack; }

private:
    void push(QUndoCommand* cmd, PushOption opt);

    QUndoStack* m_stack;
};

namespace undoclock {
// Milliseconds since the epoch as commands stamp them; tests put a clock of their own in.
qint64 now();
void setClock(qint64 (*clock)());
}  // namespace undoclock

// The id of a command name: the first four bytes of its MD5 digest, read big-endian.
int commandIdFor(const QString& name);

template <typename State>
class BaseCommand : public QUndoCommand {
public:
    // Changes that follow each other more closely than this merge (DELAYED only).
    static constexpr qint64 MERGE_WINDOW_MS = 700;

    BaseCommand(QString cmdId, PushOption opt, UndoState<State>* target, QSharedPointer<State> after,
                QSharedPointer<State> before)
        : m_cmdId(std::move(cmdId)), m_opt(opt), m_timestamp(undoclock::now()), m_target(target),
          m_after(std::move(after)), m_before(std::move(before))
    {
    }

    void undo() override { m_target->setState(m_before, QString(), NONE); }
    void redo() override
    {
        // The state was switched before the command was pushed.
        if (m_firstCall) {
            m_firstCall = false;
            return;
        }
        m_target->setState(m_after, QString(), NONE);
    }
    int id() const override { return commandIdFor(m_cmdId); }
    bool mergeWith(const QUndoCommand* other) override
    {
        const auto* o = dynamic_cast<const BaseCommand*>(other);
        if (!o || m_opt == IMMEDIATE || o->m_opt == IMMEDIATE)
            return false;
        if (o->m_timestamp - m_timestamp > MERGE_WINDOW_MS)
            return false;
        m_timestamp = o->m_timestamp;
        m_after = o->m_after;
        return true;
    }

    QString cmdId() const { return m_cmdId; }

private:
    QString m_cmdId;
    bool m_firstCall = true;
    PushOption m_opt;
    qint64 m_timestamp;
    UndoState<State>* m_target;
    QSharedPointer<State> m_after;
    QSharedPointer<State> m_before;
};

/*
 * Turns the state changes an Undoable announces into entries on its undo stack, and supplies the
 * clock and the command ids that decide which commands merge.
 */
#include "StackManager.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QUndoStack>
#include <QtEndian>

namespace undoclock {
namespace {
qint64 systemClock() { return QDateTime::currentMSecsSinceEpoch(); }
qint64 (*g_clock)() = &systemClock;
}  // namespace

qint64 now() { return g_clock(); }
void setClock(qint64 (*clock)()) { g_clock = clock ? clock : &systemClock; }
}  // namespace undoclock

int commandIdFor(const QString& name)
{
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray::fromStdString(name.toStdString()), QCryptographicHash::Md5);
    return qFromBigEndian<qint32>(digest.constData());
}

StackManager::StackManager(Undoable* owner) : QObject(owner), m_stack(new QUndoStack(owner))
{
    m_stack->setUndoLimit(UNDO_LIMIT);
    connect(owner, &Undoable::stateChanged, this, &StackManager::push);
}

void StackManager::push(QUndoCommand* cmd, PushOption opt)
{
    // A NONE command never reaches the stack, so it is deleted here; otherwise the stack takes
    // ownership and may merge and delete it at once.
    if (opt == NONE)
        delete cmd;
    else
        m_stack->push(cmd);
}

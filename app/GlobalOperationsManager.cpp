/*
 * Keeps the operations in a list whose last entry is the active one and calls that entry's
 * actions.
 */
#include "GlobalOperationsManager.h"

namespace {
// An operation may leave an action empty; calling an empty std::function would throw.
void run(const std::function<void()>& action)
{
    if (action)
        action();
}
}  // namespace

GlobalOperationsManager::GlobalOperationsManager(QObject* parent) : QObject(parent) {}

void GlobalOperationsManager::addOperation(GlobalOperation* operation)
{
    // Suspended while it is still the top entry.
    if (!m_operations.isEmpty())
        run(m_operations.last()->suspend);
    m_operations.append(operation);
}

void GlobalOperationsManager::removeOperation(GlobalOperation* operation)
{
    const int i = m_operations.indexOf(operation);
    if (i < 0)
        return;
    // Noted before the removal shifts the list. Taking out a lower operation resumes nothing,
    // since the top one never lost the keys.
    const bool top = i == m_operations.size() - 1;
    m_operations.removeAt(i);
    if (top && !m_operations.isEmpty())
        run(m_operations.last()->resume);
}

void GlobalOperationsManager::accept()
{
    if (!m_operations.isEmpty())
        run(m_operations.last()->accept);
}

void GlobalOperationsManager::cancel()
{
    if (!m_operations.isEmpty())
        run(m_operations.last()->cancel);
}

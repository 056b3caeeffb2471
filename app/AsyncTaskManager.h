// Starts functions on the global thread pool and stops them later by key, before they start.
// Used on its owner's thread only.
#pragma once

#include "CancellationToken.h"
#include "Executor.h"

#include <QFuture>
#include <QHash>
#include <QPair>
#include <QString>
#include <QUuid>

#include <functional>

template <typename T>
class AsyncTaskManager {
public:
    QPair<QFuture<T>, QString> startTask(int priority, std::function<T()> fn)
    {
        const QString key = QUuid::createUuid().toString();
        CancellationToken token;
        QFuture<T> future = Executor::run<T>(priority, token, std::move(fn));
        m_tasks.insert(key, token);
        return qMakePair(future, key);
    }

    bool stopTask(const QString& key)
    {
        auto it = m_tasks.find(key);
        if (it == m_tasks.end())
            return false;
        it->cancel();
        m_tasks.erase(it);
        return true;
    }

private:
    QHash<QString, CancellationToken> m_tasks;
};

// A stack of modal operations owning the window's accept (Ctrl+Enter) and cancel (Escape) keys:
// the top one receives them, the ones below are suspended until it leaves. The manager does not
// own the operations; an owner removes its operation before deleting it.
#pragma once

#include <QList>
#include <QObject>

#include <functional>

class GlobalOperationsManager : public QObject {
public:
    struct GlobalOperation {
        std::function<void()> accept;
        std::function<void()> cancel;
        std::function<void()> suspend;
        std::function<void()> resume;
    };

    explicit GlobalOperationsManager(QObject* parent = nullptr);

    void addOperation(GlobalOperation* operation);
    void removeOperation(GlobalOperation* operation);
    void accept();
    void cancel();

    const QList<GlobalOperation*>& operations() const { return m_operations; }

private:
    QList<GlobalOperation*> m_operations;
};

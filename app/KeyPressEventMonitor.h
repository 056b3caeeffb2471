// The zoom hook of the window inside a host: while it lives, Ctrl with "+" or "=" (with or
// without Shift) anywhere in the application calls the callback and goes no further.
#pragma once

#include <QObject>

#include <functional>

class KeyPressEventMonitor : public QObject {
public:
    explicit KeyPressEventMonitor(std::function<void()> callback);
    ~KeyPressEventMonitor() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> m_callback;
};

#pragma once
// Posted to the GUI thread when a pipe has finished.

#include <QEvent>

class Pipe;

class PipeDoneEvent : public QEvent
{
public:
    static const QEvent::Type kType = QEvent::Type(QEvent::User + 26);
    explicit PipeDoneEvent(Pipe* pipe) : QEvent(kType), m_pipe(pipe) {}
    Pipe* pipe() const { return m_pipe; }

private:
    Pipe* m_pipe;
};

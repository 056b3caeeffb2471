#pragma once
// A pipe's stage notice: the pipe and three integers in the order given.

#include <QEvent>

class Pipe;

class PipeStageEvent : public QEvent
{
public:
    static const QEvent::Type kType = QEvent::Type(QEvent::User + 27);
    PipeStageEvent(Pipe* pipe, int a, int b, int c) : QEvent(kType), m_pipe(pipe), m_a(a), m_b(b), m_c(c) {}
    Pipe* pipe() const { return m_pipe; }
    int first() const { return m_a; }
    int second() const { return m_b; }
    int third() const { return m_c; }

private:
    Pipe* m_pipe;
    int m_a;
    int m_b;
    int m_c;
};

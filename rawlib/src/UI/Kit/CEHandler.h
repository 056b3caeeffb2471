#pragma once
// The GUI thread's receiver of custom events: status messages, container changes, camera
// progress, deferred deletions and the blocking disk-full question of task threads.

#include "Utilities/BString.h"

#include <QMutex>
#include <QObject>
#include <QQueue>
#include <QString>
#include <QWaitCondition>

class QEvent;
class Pipe;
class PipeListener;
class DiskFullEvent;

class CEHandler : public QObject
{
    Q_OBJECT
public:
    CEHandler();
    ~CEHandler() override;

    void addPipeListener(PipeListener*, Pipe*, int) {}
    void removePipeListener(PipeListener*, Pipe*) {}

    // A start-up message: on the splash screen while the main window is not shown, else posted to
    // `handler` as a status bar event; with neither it is dropped. Works for a null handler.
    static void message(CEHandler* handler, const BString& text, int ms);

    // Events held back for later delivery (FIFO); tests read its length.
    int heldCount() const { return m_held.size(); }
    // Holds an event back until the next release; the handler owns it from now on.
    void hold(QEvent* event) { m_held.enqueue(event); }

public slots:
    void message(const BString& message);
    void message(const BString& message, int ms);
    void clear();
    void updatePreviewStatus();
    void pipeDone(Pipe* p);
    bool diskIsFull(QString path);

protected:
    void customEvent(QEvent* event) override;

private:
    void showContainer(QEvent* event);
    void cameraProgress(QEvent* event);
    void showStatus(QEvent* event);
    void askDiskFull(DiskFullEvent* event);
    bool askUser(const QString& path);
    void releaseHeld();

    QWaitCondition m_condition;
    QMutex m_mutex;
    bool m_answer = false;
    QQueue<QEvent*> m_held;
    // A disk-full box is open (GUI thread only): further questions wait in m_held.
    bool m_asking = false;
};

/*
 * Carries data from a sender to the receiver's customEvent: the classes here pass their own number
 * to QEvent, so the receiver can compare type() with kType and cast to the matching class. Most
 * payloads are set in the constructor and then only read. Two work differently: the option event
 * hands out references through which it can be filled after construction, and the disk-full event
 * points to a record that the receiver writes back to. Events given to postEvent must be on the
 * heap, as Qt deletes them after delivery.
 */
#pragma once
// The custom events through which task threads reach the GUI thread. Type numbers are fixed:
// QEvent::User plus the offset in each class. Pointers carried by an event are not owned by it.

#include "Utilities/BString.h"
#include "Catalogue/DbID.h"
#include "Globals/Globals.h"        // CameraEvent (1034)
#include "Pipe/PipeDoneEvent.h"  // PipeDoneEvent (1026)

#include <QEvent>
#include <QString>

class Pipe;
class BImage;
class QObject;
class OptionChangeList;

namespace CustomEventType {
// QEvent::User is 1000, so StatusBar is 1024 and Camera 1034. A new entry needs an unused offset:
// receivers tell events apart by number, and a clash would end in a cast to the wrong class.
enum : int {
    StatusBar = QEvent::User + 24,
    PipeDone = QEvent::User + 26,
    PipeStage = QEvent::User + 27,
    Profile = QEvent::User + 29,
    Histogram = QEvent::User + 30,
    PrintDrawing = QEvent::User + 31,
    OptionChanged = QEvent::User + 32,
    ShowContainer = QEvent::User + 33,
    Camera = QEvent::User + 34,
    Exit = QEvent::User + 35,
    MenuBar = QEvent::User + 36,
    PreviewStatus = QEvent::User + 39,
    DiskFull = QEvent::User + 41,
    DeleteQObject = QEvent::User + 42,
    ReleaseHeld = QEvent::User + 43,
};
}

class StatusBarEvent : public QEvent
{
public:
    static const QEvent::Type kType = QEvent::Type(CustomEventType::StatusBar);
    StatusBarEvent(const BString& text, int ms, bool clear) : QEvent(kType), m_text(text), m_ms(ms), m_clear(clear) {}
    const BString& text() const { return m_text; }
    int timeout() const { return m_ms; }
    bool clear() const { return m_clear; }

private:
    // Held by value, because a posted event is read after the sender's call has returned.
    BString m_text;
    qint32 m_ms;
    bool m_clear;
};

class PipeStageEvent : public QEvent
{
public:
    static const QEvent::Type kType = QEvent::Type(CustomEventType::PipeStage);
    PipeStageEvent(Pipe* pipe, int a, int b, int c) : QEvent(kType), m_pipe(pipe), m_a(a), m_b(b), m_c(c) {}
    Pipe* pipe() const { return m_pipe; }
    int first() const { return m_a; }
    int second() const { return m_b; }
    int third() const { return m_c; }

private:
    // Just the address travels, so the pipe must still exist when the event is handled.
    Pipe* m_pipe;
    qint32 m_a, m_b, m_c;
};

class ProfileEvent : public QEvent
{
public:
    static const QEvent::Type kType = QEvent::Type(CustomEventType::Profile);
    explicit ProfileEvent(BImage* image) : QEvent(kType), m_image(image) {}
    BImage* image() const { return m_image; }

private:
    BImage* m_image;
};

class HistogramEvent : public QEvent
{
public:
    static const QEvent::Type kType = QEvent::Type(CustomEventType::Histogram);
    HistogramEvent() : QEvent(kType) {}
};

class PrintDrawingEvent : public QEvent
{
public:
    static const QEvent::Type kType = QEvent::Type(CustomEventType::PrintDrawing);
    PrintDrawingEvent() : QEvent(kType) {}
};

class OptionChangedEvent : public QEvent
{
public:
    static const QEvent::Type kType = QEvent::Type(CustomEventType::OptionChanged);
    explicit OptionChangedEvent(bool listFlag);
    ~OptionChangedEvent() override;
    BString& text() { return m_text; }
    // Dereferenced without a check, so the constructor has to leave m_changes non-null.
    OptionChangeList& changes() { return *m_changes; }

private:
    BString m_text;
    OptionChangeList* m_changes;
};

class ShowContainerEvent : public QEvent
{
public:
    static const QEvent::Type kType = QEvent::Type(CustomEventType::ShowContainer);
    explicit ShowContainerEvent(const DbID& id) : QEvent(kType), m_id(id) {}
    const DbID& id() const { return m_id; }

private:
    DbID m_id;
};

class PreviewStatusEvent : public QEvent
{
public:
    static const QEvent::Type kType = QEvent::Type(CustomEventType::PreviewStatus);
    PreviewStatusEvent() : QEvent(kType) {}
};

// One disk-full question. A task thread's question carries the record in which the GUI thread
// leaves that caller's own answer; a bare event (no record) only sets the handler's last answer.
class DiskFullEvent : public QEvent
{
public:
    // Two flags are needed because cancelled is false both before an answer and after a go-ahead;
    // done tells these apart. They are plain bools, so asker and answerer must access them under a
    // common lock.
    struct Answer {
        bool done = false;
        bool cancelled = false;
    };
    static const QEvent::Type kType = QEvent::Type(CustomEventType::DiskFull);
    // The record stays the asker's and must outlive the handling of the event.
    explicit DiskFullEvent(const QString& path, Answer* answer = nullptr)
        : QEvent(kType), m_path(path), m_answer(answer)
    {
    }
    const QString& path() const { return m_path; }
    // Null for a bare event, so test it before writing.
    Answer* answer() const { return m_answer; }

private:
    QString m_path;
    Answer* m_answer;
};

class DeleteQObjectEvent : public QEvent
{
public:
    static const QEvent::Type kType = QEvent::Type(CustomEventType::DeleteQObject);
    // Destroying the event leaves the object alive; the receiver has to do the deletion.
    explicit DeleteQObjectEvent(QObject* object) : QEvent(kType), m_object(object) {}
    QObject* object() const { return m_object; }

private:
    QObject* m_object;
};

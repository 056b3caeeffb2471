#include "UI/Kit/CEHandler.h"

#include "UI/Kit/BSplashScreen.h"
#include "UI/Kit/CustomEvents.h"
#include "Globals/Globals.h"
#include "Globals/GlobalsServices.h"
#include "Options/OptionList.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QStatusBar>
#include <QThread>
#include <QWidget>

namespace {

QWidget* mainWindowWidget()
{
    return globals && globals->mainWindow ? GlobalsServices::mainWindowWidget(globals->mainWindow) : nullptr;
}

void unknownEvent()
{
    QMessageLogger().debug("Unknown custom event");
}

} // namespace

OptionChangedEvent::OptionChangedEvent(bool listFlag) : QEvent(kType), m_changes(new OptionChangeList(listFlag)) {}

OptionChangedEvent::~OptionChangedEvent()
{
    delete m_changes;
}

CEHandler::CEHandler() : QObject(nullptr) {}

CEHandler::~CEHandler()
{
    while (!m_held.isEmpty())
        delete m_held.dequeue();
}

void CEHandler::message(CEHandler* handler, const BString& text, int ms)
{
    BSplashScreen* splash = globals ? globals->splashScreen : nullptr;
    QWidget* window = mainWindowWidget();
    if (splash && (!window || !window->isVisible())) {
        splash->message(QString(text), Qt::AlignLeft, QColor(QStringLiteral("#808080")));
        return;
    }
    if (handler)
        QCoreApplication::postEvent(handler, new StatusBarEvent(text, ms, false), Qt::NormalEventPriority);
}

void CEHandler::message(const BString& text)
{
    message(this, text, -1);
}

void CEHandler::message(const BString& text, int ms)
{
    message(this, text, ms);
}

void CEHandler::clear()
{
    QCoreApplication::postEvent(this, new StatusBarEvent(BString(), -1, true), Qt::NormalEventPriority);
}

void CEHandler::updatePreviewStatus()
{
    QCoreApplication::postEvent(this, new PreviewStatusEvent(), Qt::NormalEventPriority);
}

void CEHandler::pipeDone(Pipe* p)
{
    QCoreApplication::postEvent(this, new PipeDoneEvent(p), Qt::NormalEventPriority);
}

bool CEHandler::diskIsFull(QString path)
{
    // On the GUI thread a posted question would wait for the thread that has to answer it.
    if (QThread::currentThread() == thread()) {
        const bool cancelled = askUser(path);
        QMutexLocker lock(&m_mutex);
        m_answer = cancelled;
        return cancelled;
    }
    DiskFullEvent::Answer answer;
    QMutexLocker lock(&m_mutex);
    QCoreApplication::postEvent(this, new DiskFullEvent(path, &answer), Qt::NormalEventPriority);
    // Each caller waits for its own answer: a wake-up for another caller's box is not ours.
    while (!answer.done)
        m_condition.wait(&m_mutex);
    return answer.cancelled;
}

void CEHandler::customEvent(QEvent* event)
{
    switch (int(event->type())) {
    case CustomEventType::StatusBar:
        showStatus(event);
        break;
    case QEvent::User + 25:
    case CustomEventType::Histogram:
    case CustomEventType::PrintDrawing:
    case QEvent::User + 37:
    case QEvent::User + 38:
    case QEvent::User + 40:
        break;
    case CustomEventType::ShowContainer:
        showContainer(event);
        break;
    case CustomEventType::Camera:
        cameraProgress(event);
        break;
    case CustomEventType::Exit:
        QMessageLogger().debug("CEHandler::customEvent() exit");
        QCoreApplication::exit(1);
        break;
    case CustomEventType::MenuBar:
        if (auto* window = qobject_cast<QMainWindow*>(mainWindowWidget()))
            window->menuBar();
        break;
    case CustomEventType::DiskFull:
        askDiskFull(static_cast<DiskFullEvent*>(event));
        break;
    case CustomEventType::DeleteQObject:
        if (auto* e = dynamic_cast<DeleteQObjectEvent*>(event))
            delete e->object();
        break;
    case CustomEventType::ReleaseHeld:
        releaseHeld();
        break;
    default:
        unknownEvent();
        break;
    }
}

// The library itself has no status bar consumer; the main window's status bar shows the text
// when the window has one.
void CEHandler::showStatus(QEvent* event)
{
    auto* e = dynamic_cast<StatusBarEvent*>(event);
    QWidget* window = mainWindowWidget();
    if (!e || !window)
        return;
    auto* bar = window->findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly);
    if (!bar)
        return;
    if (e->clear())
        bar->clearMessage();
    else
        bar->showMessage(QString(e->text()), e->timeout() < 0 ? 0 : e->timeout());
}

void CEHandler::showContainer(QEvent* event)
{
    auto* e = dynamic_cast<ShowContainerEvent*>(event);
    if (e)
        GlobalsServices::showContainer(e->id());
}

void CEHandler::cameraProgress(QEvent* event)
{
    auto* e = dynamic_cast<CameraEvent*>(event);
    if (!e)
        return;
    const int cameras = globals ? globals->cameraCount : 0;
    GlobalsServices::showCameraProgress(e->value(), cameras != 0);
}

void CEHandler::askDiskFull(DiskFullEvent* event)
{
    if (m_asking) {
        // The open box's event loop delivered a second question: it waits for the first answer.
        hold(new DiskFullEvent(event->path(), event->answer()));
        return;
    }
    m_asking = true;
    {
        // The asking thread posted under the mutex and releases it only by waiting: once we hold
        // it, the caller is waiting and cannot miss the wake-up.
        QMutexLocker lock(&m_mutex);
    }
    // The box is shown without the mutex, so that a caller whose answer is in can take it and go
    // on while the next question is open.
    const bool cancelled = askUser(event->path());
    {
        QMutexLocker lock(&m_mutex);
        m_answer = cancelled;
        if (DiskFullEvent::Answer* answer = event->answer()) {
            answer->cancelled = cancelled;
            answer->done = true;
        }
        m_condition.wakeAll();
    }
    m_asking = false;
    releaseHeld();
}

bool CEHandler::askUser(const QString& path)
{
    const QString text = QString::asprintf("%s\n%s\n\n%s", tr("Disk full:").toLocal8Bit().constData(),
                                           path.toLocal8Bit().constData(),
                                           tr("Please free some disk space and click \"Ok\"").toLocal8Bit().constData());
    // Qt shows a default button that is not among the buttons as a button of its own, so the box
    // offers Ok and Cancel.
    const int button = QMessageBox::critical(mainWindowWidget(), tr("Disk Full"), text, QMessageBox::Ok,
                                             QMessageBox::Cancel);
    return button == QMessageBox::Cancel;
}

void CEHandler::releaseHeld()
{
    while (!m_held.isEmpty())
        QCoreApplication::postEvent(this, m_held.dequeue(), Qt::NormalEventPriority);
}

// ---- what the globals ask of the handler ----

namespace GlobalsServices {
void destroyEventHandler(CEHandler* handler)
{
    delete handler;
}

QObject* eventHandlerObject(CEHandler* handler)
{
    return handler;
}
}

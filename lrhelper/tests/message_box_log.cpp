// Preloaded into the helper by the tests: every message box the helper shows is written to the
// file LMV_TEST_MESSAGE_LOG names (its text, then its informative text, a line each) and closed
// with Ok, as a user who read it would. With LMV_TEST_CLOSE_WINDOW set, the helper's main window
// is closed as soon as it shows, as a user closing it without Save would.
#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QMainWindow>
#include <QMessageBox>
#include <QSaveFile>
#include <QTimer>

namespace {

class MessageBoxLog : public QObject {
public:
    explicit MessageBoxLog(QString path) : QObject(qApp), m_path(std::move(path)) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* box = qobject_cast<QMessageBox*>(watched);
        if (box && event->type() == QEvent::Show) {
            // Renamed into place: a test reading the log meanwhile never sees half a message.
            QByteArray text;
            QFile before(m_path);
            if (before.open(QIODevice::ReadOnly))
                text = before.readAll();
            text += box->text().toUtf8() + '\n' + box->informativeText().toUtf8() + '\n';
            QSaveFile log(m_path);
            if (log.open(QIODevice::WriteOnly) && log.write(text) == text.size())
                log.commit();
            QTimer::singleShot(0, box, [box] { box->done(QMessageBox::Ok); });
        }
        return false;
    }

private:
    QString m_path;
};

class WindowCloser : public QObject {
public:
    WindowCloser() : QObject(qApp) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* window = qobject_cast<QMainWindow*>(watched);
        if (window && event->type() == QEvent::Show)
            QTimer::singleShot(0, window, [window] { window->close(); });
        return false;
    }
};

void installMessageBoxLog()
{
    const QString path = qEnvironmentVariable("LMV_TEST_MESSAGE_LOG");
    if (!path.isEmpty())
        qApp->installEventFilter(new MessageBoxLog(path));
    if (qEnvironmentVariableIsSet("LMV_TEST_CLOSE_WINDOW"))
        qApp->installEventFilter(new WindowCloser);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(installMessageBoxLog)

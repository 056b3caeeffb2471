// Preloaded into a program by the tests: once a visible top-level window of the class named by
// LMV_CLOSE_WHEN_SHOWN has been up for a few rounds of the event loop, it writes "shown" into the
// file LMV_CLOSE_WHEN_SHOWN_MARK (and a picture of the window to LMV_CLOSE_WHEN_SHOWN_PICTURE, when
// set) and closes the window, as a user would. Any other dialog or message box that comes up on
// the way is written into the mark file by its title and answered with a rejection.
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <cstring>

namespace {

class CloseWhenShown : public QObject {
public:
    CloseWhenShown() : QObject(qApp)
    {
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, &CloseWhenShown::tick);
        m_timer.start();
    }

private:
    void note(const QByteArray& line)
    {
        QFile mark(qEnvironmentVariable("LMV_CLOSE_WHEN_SHOWN_MARK"));
        if (mark.open(QIODevice::WriteOnly | QIODevice::Append))
            mark.write(line + '\n');
    }

    void tick()
    {
        const QByteArray wanted = qgetenv("LMV_CLOSE_WHEN_SHOWN");
        QWidget* window = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible())
                continue;
            if (w->inherits(wanted.constData())) {
                window = w;
            } else if (auto* dialog = qobject_cast<QDialog*>(w)) {
                if (!m_answered.contains(dialog)) {
                    m_answered << dialog;
                    note("dialog " + dialog->windowTitle().toUtf8() + " | " +
                         (qobject_cast<QMessageBox*>(dialog) ? qobject_cast<QMessageBox*>(dialog)->text().toUtf8()
                                                             : QByteArray()));
                }
                dialog->reject();
            }
        }
        if (!window) {
            m_rounds = 0;
            return;
        }
        // A few rounds with the window up: the steps its start posted have run.
        if (++m_rounds < 5)
            return;
        if (!m_closed) {
            m_closed = true;
            note("shown");
            const QString picture = qEnvironmentVariable("LMV_CLOSE_WHEN_SHOWN_PICTURE");
            if (!picture.isEmpty())
                window->grab().toImage().save(picture);
        }
        window->close();
    }

    QTimer m_timer;
    QList<QDialog*> m_answered;
    int m_rounds = 0;
    bool m_closed = false;
};

void onApplication() { new CloseWhenShown; }

__attribute__((constructor)) void registerCloser()
{
    if (!qEnvironmentVariableIsEmpty("LMV_CLOSE_WHEN_SHOWN"))
        qAddPreRoutine(&onApplication);
}

}  // namespace

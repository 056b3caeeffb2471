// Preloaded into the standalone program by the tests: once the file LMV_TEST_SAVE_GO exists it
// presses the window's Save button and the save dialog's, holds the save's first rename into the
// folder LMV_TEST_SAVE_HOLD_INTO (making LMV_TEST_SAVE_MARKER there), and closes the window. The
// held save goes on only once the program has left its event loop and still delivers events with
// no load running, which is what its ending does while it waits for the saves under way: one that
// ends without waiting for them never lets it go.
#define _GNU_SOURCE 1
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

std::atomic<bool> held{false}, released{false};

class SaveThenClose : public QObject {
public:
    SaveThenClose() : QObject(qApp)
    {
        connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { m_quitting = true; });
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, &SaveThenClose::tick);
        m_timer.start();
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show)
            return false;
        if (auto* box = qobject_cast<QMessageBox*>(watched)) {
            QTimer::singleShot(0, box, [box] { box->reject(); });
        } else if (auto* dialog = qobject_cast<QDialog*>(watched)) {
            if (auto* save = dialog->findChild<QPushButton*>(QStringLiteral("saveButton")))
                QTimer::singleShot(0, save, [save] { save->click(); });
        }
        return false;
    }

private:
    QWidget* window() const
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (std::strcmp(w->metaObject()->className(), "LMVMainWindow") == 0)
                return w;
        return nullptr;
    }
    void tick()
    {
        QWidget* w = window();
        if (!m_pressed) {
            if (!w || !w->isVisible() || !QFile::exists(qEnvironmentVariable("LMV_TEST_SAVE_GO")))
                return;
            auto* apply = w->findChild<QPushButton*>(QStringLiteral("applyButton"));
            if (!apply || !apply->isVisible() || !apply->isEnabled())
                return;
            m_pressed = true;
            apply->click();
            return;
        }
        if (!m_closed) {
            if (held && w) {
                m_closed = true;
                w->close();
            }
            return;
        }
        // A few rounds of events after the loop, none with a load running.
        if (m_quitting && QThreadPool::globalInstance()->activeThreadCount() == 0 && ++m_idleRounds >= 5)
            released = true;
    }

    QTimer m_timer;
    bool m_pressed = false, m_closed = false, m_quitting = false;
    int m_idleRounds = 0;
};

void install()
{
    if (qEnvironmentVariableIsEmpty("LMV_TEST_SAVE_GO"))
        return;
    qApp->installEventFilter(new SaveThenClose);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(install)

extern "C" __attribute__((visibility("default"))) int rename(const char* from, const char* to)
{
    using Rename = int (*)(const char*, const char*);
    static const Rename real = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
    const char* folder = std::getenv("LMV_TEST_SAVE_HOLD_INTO");
    const char* marker = std::getenv("LMV_TEST_SAVE_MARKER");
    const char* slash = to ? std::strrchr(to, '/') : nullptr;
    if (folder && marker && slash && size_t(slash - to) == std::strlen(folder) &&
        std::strncmp(to, folder, std::strlen(folder)) == 0 && !held.exchange(true)) {
        const int fd = ::open(marker, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0)
            ::close(fd);
        while (!released)
            ::usleep(1000);
    }
    return real(from, to);
}

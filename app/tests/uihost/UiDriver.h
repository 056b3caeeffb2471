// Drives a window that a UI library entry shows inside its own call: a routine registered with
// qAddPreRoutine runs when the entry makes its application object and starts a timer that looks
// for the wanted top-level window; once it is there and ready and at rest, the driver optionally
// saves a picture of it, then acts on it.
#pragma once

#include "../Quiet.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPushButton>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <functional>

namespace uidriver {

struct Script {
    QString window;                       // object name of the top-level window to wait for
    std::function<bool(QWidget*)> ready;  // extra condition (may be empty)
    std::function<void(QWidget*)> act;    // what the user does
    QString capture;                      // picture of the window before acting (may be empty)
    int timeoutMs = -1;                   // then the call is ended with exit(3); -1: no limit
};

inline Script& script()
{
    static Script s;
    return s;
}

inline QWidget* findWindow(const QString& name)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible())
            return w;
    return nullptr;
}

// Until the window is at rest, decided by its state: what was posted is delivered, the thread
// pool has no task left and the delayed single shots armed by then have fired (as if their delay
// had passed), again until none is armed. The rounds only bound a shot that arms itself for ever.
inline void settle()
{
    for (int round = 0; round < 100 && quiet::fireSingleShots() > 0; ++round) {
    }
}

// One look for the window, from the driver's own timer (not a single shot: those are fired by the
// settling, and one that is running would be fired again from inside itself).
inline void poll(QTimer* looks, QElapsedTimer started)
{
    Script& s = script();
    QWidget* w = findWindow(s.window);
    if (w && (!s.ready || s.ready(w))) {
        looks->stop();
        settle();
        if (findWindow(s.window) != w)
            return;
        if (!s.capture.isEmpty())
            w->grab().toImage().save(s.capture);
        if (s.act)
            s.act(w);
        return;
    }
    if (s.timeoutMs >= 0 && started.elapsed() > s.timeoutMs) {
        looks->stop();
        // The host hears only "not applied", as after a Cancel: say why on standard error.
        std::fprintf(stderr, "uidriver: window \"%s\" not ready within %d ms; ending the call\n",
                     qPrintable(s.window), s.timeoutMs);
        QCoreApplication::exit(3);
        return;
    }
    looks->setInterval(50);
}

inline void onApplication()
{
    if (script().window.isEmpty())
        return;
    QElapsedTimer started;
    started.start();
    auto* looks = new QTimer(QCoreApplication::instance());  // goes with the application
    looks->setInterval(0);
    QObject::connect(looks, &QTimer::timeout, [looks, started]() { poll(looks, started); });
    looks->start();
}

inline void install()
{
    static bool done = false;
    if (!done)
        qAddPreRoutine(&onApplication);
    done = true;
}

inline void click(QWidget* window, const char* button)
{
    if (auto* b = window->findChild<QPushButton*>(QLatin1String(button)))
        b->click();
}

}  // namespace uidriver

// Drives a window that a UI library entry shows inside its own call: a routine registered with
// qAddPreRoutine runs when the entry makes its application object and starts a timer that waits
// for the wanted top-level window, optionally saves a picture of it, then acts on it.
#pragma once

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
    int settleMs = 300;                   // wait after ready before the picture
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

inline void poll(QElapsedTimer started)
{
    Script& s = script();
    QWidget* w = findWindow(s.window);
    if (w && (!s.ready || s.ready(w))) {
        QTimer::singleShot(s.settleMs, [w, name = s.window]() {
            Script& s = script();
            if (findWindow(name) != w)
                return;
            if (!s.capture.isEmpty())
                w->grab().toImage().save(s.capture);
            if (s.act)
                s.act(w);
        });
        return;
    }
    if (s.timeoutMs >= 0 && started.elapsed() > s.timeoutMs) {
        // The host hears only "not applied", as after a Cancel: say why on standard error.
        std::fprintf(stderr, "uidriver: window \"%s\" not ready within %d ms; ending the call\n",
                     qPrintable(s.window), s.timeoutMs);
        QCoreApplication::exit(3);
        return;
    }
    QTimer::singleShot(50, [started]() { poll(started); });
}

inline void onApplication()
{
    if (script().window.isEmpty())
        return;
    QElapsedTimer started;
    started.start();
    QTimer::singleShot(0, [started]() { poll(started); });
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

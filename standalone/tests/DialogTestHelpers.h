// Drives modal dialogs from the tests: acts on the next modal dialog once exec() shows it, and
// saves a picture of a widget for a look at it.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace dialogtest {

// Calls `act` on the first modal dialog that appears (polled from the event loop).
inline void onNextModal(std::function<void(QDialog*)> act)
{
    auto* timer = new QTimer();
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            if (dialog->isVisible()) {
                timer->stop();
                timer->deleteLater();
                act(dialog);
            }
        }
    });
    timer->start();
}

// Writes the widget's picture when LMV_SCREENSHOT_DIR names a folder.
inline void screenshot(QWidget* widget, const QString& name)
{
    const QString folder = qEnvironmentVariable("LMV_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    widget->grab().save(folder + "/" + name + ".png");
}

}  // namespace dialogtest

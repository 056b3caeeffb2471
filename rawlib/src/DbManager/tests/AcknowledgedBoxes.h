// Every message box a catalogue test meets, acknowledged as it comes, by its title.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

namespace dbtest {

class Boxes
{
public:
    Boxes()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || box == m_last)
                return;
            m_last = box;
            titles.append(box->windowTitle());
            box->buttons().value(0)->click();
        });
        m_timer.start(5);
    }
    QStringList titles;

private:
    QTimer m_timer;
    QPointer<QWidget> m_last;
};

}  // namespace dbtest

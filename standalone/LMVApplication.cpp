/*
 * Emits requestOpenFile with the path from a system FileOpen event, then passes that event, like
 * every other, on to SingleApplication for normal handling.
 */
#include "LMVApplication.h"

#include <QFileOpenEvent>

LMVApplication::LMVApplication(int& argc, char** argv, SingleApplication::Options extra)
    : SingleApplication(argc, argv, true, SingleApplication::UserScope | extra, 1000)
{
}

bool LMVApplication::event(QEvent* event)
{
    if (event->type() == QEvent::FileOpen) {
        QString fileName = static_cast<QFileOpenEvent*>(event)->file();
        emit requestOpenFile(fileName);
    }
    return SingleApplication::event(event);
}

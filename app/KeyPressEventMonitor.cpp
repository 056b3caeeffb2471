#include "KeyPressEventMonitor.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace {

bool isZoomIn(const QKeyEvent* key)
{
    if (!key->modifiers().testFlag(Qt::ControlModifier))
        return false;
    return key->key() == Qt::Key_Plus || key->key() == Qt::Key_Equal || key->text() == QLatin1String("+") ||
           key->text() == QLatin1String("=");
}

}  // namespace

KeyPressEventMonitor::KeyPressEventMonitor(std::function<void()> callback) : m_callback(std::move(callback))
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

KeyPressEventMonitor::~KeyPressEventMonitor()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool KeyPressEventMonitor::eventFilter(QObject* watched, QEvent* event)
{
    // Taken before any shortcut sees it: an accepted override turns the shortcut off, so the
    // key press that follows reaches this filter and is the one call.
    if (event->type() == QEvent::ShortcutOverride && isZoomIn(static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    if (event->type() == QEvent::KeyPress && isZoomIn(static_cast<QKeyEvent*>(event))) {
        if (m_callback)
            m_callback();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

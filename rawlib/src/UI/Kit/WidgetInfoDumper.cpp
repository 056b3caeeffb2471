/*
 * Filters mouse presses on the objects it is installed on and, for a right press with certain
 * modifier pairs or Ctrl alone, prints widget details to the debug log. The filter picks the dump,
 * and the widget dumps all end in one line built by widgetLine. A press that triggered a dump is
 * consumed, so the watched object never receives it; other events pass through.
 */
#include "UI/Kit/WidgetInfoDumper.h"

#include <QDebug>
#include <QMouseEvent>
#include <QWidget>

WidgetInfoDumper::WidgetInfoDumper(QObject* parent) : QObject(parent) {}

bool WidgetInfoDumper::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::MouseButtonPress)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (!(mouse->buttons() & Qt::RightButton))
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    const Qt::KeyboardModifiers m = mouse->modifiers();
    const bool control = m & Qt::ControlModifier, shift = m & Qt::ShiftModifier, alt = m & Qt::AltModifier;
    // Tested first, so Ctrl+Shift+Alt also prints the widget tree. A watched object that is no
    // widget gives a null pointer here, which the dump functions accept.
    if (control && shift) {
        dumpWidgetTreeInfo(widget, QString());
        return true;
    }
    if (control && alt) {
        watched->dumpObjectTree();
        return true;
    }
    if (control && !shift && !alt) {
        dumpWidgetInfo(widget, QString());
        return true;
    }
    if (shift && alt && !control) {
        dumpWidgetInfo(widget, QString());
        dumpParents(widget);
        return true;
    }
    return false;
}

QString WidgetInfoDumper::widgetLine(QWidget* widget, const QString& indent)
{
    const QString name = widget->objectName().isEmpty() ? tr("not set") : widget->objectName();
    const QString sheet = widget->styleSheet().isEmpty() ? tr("no") : tr("yes");
    const QString parent = widget->parent() ? QString::fromLatin1(widget->parent()->metaObject()->className())
                                            : QStringLiteral("none");
    // One arg() call fills all five places in a single pass, so a "%1" inside an object name stays
    // as it is.
    return QStringLiteral("%1class: %2, object name: %3, has stylesheet: %4, parent: %5")
        .arg(indent, QString::fromLatin1(widget->metaObject()->className()), name, sheet, parent);
}

void WidgetInfoDumper::dumpWidgetInfo(QWidget* widget, QString indent)
{
    if (widget)
        qDebug("%s", widgetLine(widget, indent).toLocal8Bit().constData());
}

void WidgetInfoDumper::dumpWidgetTreeInfo(QWidget* widget, QString indent)
{
    if (!widget)
        return;
    dumpWidgetInfo(widget, indent);
    // Children that are not widgets, such as layouts, are skipped. Each level adds four dots, so a
    // grandchild's line starts with eight.
    for (QObject* child : widget->children())
        if (auto* w = qobject_cast<QWidget*>(child))
            dumpWidgetTreeInfo(w, indent + QStringLiteral("...."));
}

void WidgetInfoDumper::dumpParents(QWidget* widget)
{
    if (widget && widget->parentWidget())
        dumpWidgetInfo(widget->parentWidget(), QString());
}

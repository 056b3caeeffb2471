#pragma once
// A diagnostic event filter: right-button presses with modifiers print widget trees and lines.

#include <QObject>
#include <QString>

class QWidget;

class WidgetInfoDumper : public QObject
{
    Q_OBJECT
public:
    explicit WidgetInfoDumper(QObject* parent = nullptr);

    bool eventFilter(QObject* watched, QEvent* event) override;
    void dumpWidgetTreeInfo(QWidget* widget, QString indent);
    void dumpWidgetInfo(QWidget* widget, QString indent);
    void dumpParents(QWidget* widget);
    // The line that dumpWidgetInfo logs.
    static QString widgetLine(QWidget* widget, const QString& indent);
};

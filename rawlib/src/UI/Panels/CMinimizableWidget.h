/*
 * Two child widgets share one stacked layout that holds just the active one; minimize() and
 * maximize() swap them and cap or free the width.
 */
#pragma once
// A panel that switches between a full widget and a narrow one.

#include <QWidget>

class QStackedLayout;

class CMinimizableWidget : public QWidget
{
    Q_OBJECT
public:
    CMinimizableWidget(QWidget* parent = nullptr, QWidget* maximized = nullptr, QWidget* minimized = nullptr);

    // Takes ownership: the previous widget is deleted, so pointers to it must not be kept.
    virtual void setMaximizedWidget(QWidget* widget);
    virtual void setMinimizedWidget(QWidget* widget);
    virtual void setMinimizedSize(int size);
    virtual int minimizedSize() const;
    virtual QWidget* minimizedWidget() const;
    virtual QWidget* maximizedWidget() const;

    QStackedLayout* stack() const { return m_stackedLayout; }

public Q_SLOTS:
    virtual void minimize();
    virtual void maximize();

private:
    QStackedLayout* m_stackedLayout;
    QWidget* m_maximizedWidget;
    QWidget* m_minimizedWidget;
    int m_minimizedSize = 24;
};

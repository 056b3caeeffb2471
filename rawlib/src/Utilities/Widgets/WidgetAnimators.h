#pragma once
// Timer-driven animation of a widget's geometry (or maximum size) along a fixed easing curve,
// and its counterpart for layouts, which only counts the steps.

#include <QElapsedTimer>
#include <QMap>
#include <QObject>
#include <QRect>
#include <QSize>

class QLayout;
class QTimer;
class QWidget;

// Easing in thousandths, 31 values.
extern const int g_animate_function[31];

class QWidgetAnimator : public QObject
{
    Q_OBJECT
public:
    QWidgetAnimator(QObject* parent, bool maximumSizeMode);

    void animate(QWidget* widget, const QRect& finalGeometry, bool animate);
    bool animating() const;
    bool animating(QWidget* widget) const;

signals:
    void finished(QWidget* widget);
    void animated(QWidget* widget);
    void finishedAll();

public slots:
    void animationStep();

private:
    struct Item {
        QWidget* widget;
        QRect start;
        QRect final;
        int step;
    };
    QMap<QWidget*, Item> m_items;
    QTimer* m_timer;
    QElapsedTimer m_clock;
    bool m_maximumSizeMode;
};

class QLayoutAnimator : public QObject
{
    Q_OBJECT
public:
    explicit QLayoutAnimator(QObject* parent);

    void animate(QLayout* layout, const QSize& finalSize, bool animate);
    bool animating() const;
    bool animating(QLayout* layout) const;

signals:
    void finished(QLayout* layout);
    void finishedAll();

public slots:
    void animationStep();

private:
    struct Item {
        QLayout* layout;
        QSize start;
        QSize final;
        int step;
    };
    QMap<QLayout*, Item> m_items;
    QTimer* m_timer;
    QElapsedTimer m_clock;
};

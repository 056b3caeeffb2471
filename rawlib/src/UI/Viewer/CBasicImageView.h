#pragma once
// A plain widget showing the picture of an image controller: painting and resizing go to the
// controller, showing and hiding are announced, it can hide itself after a delay, and under the
// slideshow's controller clicks and keys command the show.
#include <QTimer>
#include <QWidget>

class IImageController;

class CBasicImageView : public QWidget
{
    Q_OBJECT
public:
    CBasicImageView(QWidget* parent, IImageController* controller, Qt::WindowFlags flags = Qt::WindowFlags());

    QSize sizeHint() const override;
    virtual QSize minimumSize() const;
    virtual QSizePolicy sizePolicy() const;
    IImageController* controller() const { return m_controller; }
    const QTimer& hideTimer() const { return m_hideTimer; }
    // The same timer to change: a test stretches or ends the wait rather than sit through it.
    QTimer& hideTimer() { return m_hideTimer; }
    static constexpr int kHideDelayMs = 1500;

public Q_SLOTS:
    // Hides the widget 1.5 s from now, unless called again before.
    virtual void TimeOut_HideWin();

Q_SIGNALS:
    void visible();
    void hidden();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    IImageController* m_controller;
    QTimer m_hideTimer;
};

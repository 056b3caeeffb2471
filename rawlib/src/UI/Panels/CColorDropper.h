#pragma once
// A small round window that picks a colour from whatever the application's widgets draw: it follows
// the pointer, shows the pixels around it five times enlarged under a crosshair and takes the
// centre pixel when a mouse button is released. Escape cancels. The owner waits for closed() and
// then reads pickedColor, ignoring it when invalid.

#include "UI/Panels/HudPlacement.h"

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QWidget>

class QCursor;

class CColorDropper : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kSize = 35;
    static constexpr int kZoom = 5;
    static constexpr int kMargin = 20;

    explicit CColorDropper(QWidget* parent);
    ~CColorDropper() override;

    void setPickCursor(QCursor* cursor) { m_pickCursor = cursor; }
    QPoint optimalDisplayPoint(const QPoint& pos, bool smooth);

    QColor pickedColor;
    QPoint pickPoint;
    QImage zoomImage;

    QWidget* sourceWidget() const { return m_sourceWidget.data(); }
    const HudPlacement::State& placement() const { return m_placement; }

Q_SIGNALS:
    void closed();

protected:
    virtual QRegion createMask(QSize size);

    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void finish(const QColor& color);

    // Guarded: the widget under the pointer may go away while the dropper waits.
    QPointer<QWidget> m_sourceWidget;
    HudPlacement::State m_placement;
    QCursor* m_pickCursor = nullptr;
    bool m_overrideSet = false;
    bool m_stale = false; // moved since the enlarged picture was painted
};

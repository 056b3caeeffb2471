// The state of a split comparison: the rectangle the two views share, the x of the dividing line,
// whether the split is on and the view's zoom, all in scene units. Setters report only changes.
#pragma once

#include <QObject>
#include <QRectF>

class SplitViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(double splitterPos READ splitterPos WRITE setSplitterPos)
public:
    explicit SplitViewModel(QObject* parent = nullptr);

    double splitterPos() const { return m_splitterPos; }
    QRectF splitRect() const { return m_splitRect; }
    bool hasSplit() const { return m_hasSplit; }
    double zoom() const { return m_zoom; }

signals:
    void requestPosChange(double postion);
    void requestRectChange(QRectF rect);
    void requestHasSplitChange(bool hasSplit);
    void requestZoomChange(double zoom);

public slots:
    void setSplitterPos(double newPos);
    // Keeps the line at its relative place in the new rectangle; a first rectangle puts it just
    // left of it.
    void setSplitRect(QRectF rect);
    void setHasSplit(bool hasSplit);
    void setZoom(double zoom);

private:
    double m_splitterPos = -1.0;
    QRectF m_splitRect{0.0, 0.0, 0.0, 0.0};
    bool m_hasSplit = true;
    double m_zoom = 1.0;
};

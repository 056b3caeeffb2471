// Two renderings of one image in one picture, divided by a vertical line the user drags: the
// first view left of the line, the second right of it, each under a clipper. The views are not
// owned: they are taken out of the scene (not deleted) when replaced or when the split view dies.
#pragma once

#include <QGraphicsObject>

class ItemClipper;
class SplitViewModel;
class SplitViewSlider;

class SplitView : public QGraphicsObject {
    Q_OBJECT
public:
    explicit SplitView(QGraphicsObject* parent = nullptr);
    ~SplitView() override;

    void setViews(QGraphicsItem* first, QGraphicsItem* second);
    void setSplitRect(QRectF rect);
    void setHasSplit(bool hasSplit);
    void setZoom(double zoom);
    void setSliderAtPosition(double x);
    void centerSlider();
    void resetSlider();
    double sliderPosition() const;
    bool sliderIsMoving() const;

    SplitViewModel* model() const { return m_model; }
    ItemClipper* leftClipper() const { return m_left; }
    ItemClipper* rightClipper() const { return m_right; }
    SplitViewSlider* slider() const { return m_slider; }

    QRectF boundingRect() const override;
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

signals:
    // The line was asked to move to pos (before clamping).
    void splitterPositionChanged(double pos);

private:
    void updateSplit(double x);
    void releaseViews();

    SplitViewModel* m_model;
    ItemClipper* m_left;
    ItemClipper* m_right;
    SplitViewSlider* m_slider;
};

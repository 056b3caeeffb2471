#pragma once
// A widget that draws one pixmap scaled to fit while keeping its aspect ratio.

#include <QPixmap>
#include <QWidget>

class AspectRatioKeepingLabel : public QWidget
{
    Q_OBJECT
public:
    explicit AspectRatioKeepingLabel(QWidget* parent = nullptr);

    void setPixmap(QPixmap pixmap);
    void setPixmapAlignment(Qt::Alignment alignment);
    QSize optimumScaledPixmapSize(Qt::AspectRatioMode mode) const;
    QSize requiredWidgetSpace() const;
    QSize requiredPixmapSpace() const;
    QSize wastedSpace() const;
    int pixmapX(QSize size) const;
    int pixmapY(QSize size) const;

signals:
    void pixmapChanged();
    void resized();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPixmap m_pixmap;
    QPixmap m_scaled;
    Qt::Alignment m_alignment;
};

// Widens a widget beside the label by the space the label cannot use.
class ImageLabelSideWidgetController : public QObject
{
    Q_OBJECT
public:
    ImageLabelSideWidgetController(QWidget& sideWidget, const AspectRatioKeepingLabel& label, QObject* parent);

public slots:
    void labelResizedAwhileAgo();
    void setWidgetOptimumWidth();

private:
    QWidget& m_side;
    const AspectRatioKeepingLabel& m_label;
    class QTimer* m_timer;
    int m_initialMinimumWidth;
};

#pragma once
// A five-star rating control: clicks, drags and the digit keys set the rating.

#include <QPixmap>
#include <QWidget>

class RatingBar : public QWidget
{
    Q_OBJECT
public:
    explicit RatingBar(QWidget* parent = nullptr);

    void setImages(const QString& on, const QString& off, const QString& hover);
    void setImages(const QPixmap& on, const QPixmap& off, const QPixmap& hover);
    QSize sizeHint() const;
    int rating() const { return m_rating; }
    int hoverRating() const { return m_hoverRating; }
    // Changes the rating as the user would: signals only when it differs.
    void maybeSetRating(int rating);
    // Star count under a point: 0 left of the control, -1 elsewhere outside or between stars.
    int ratingPointedTo(const QPoint& point) const;

Q_SIGNALS:
    void ratingChanged(int rating);
    void ratingEdited(int rating);

public Q_SLOTS:
    void setRating(int rating);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QRect starRect(int i) const;

    int m_rating = 0;
    int m_hoverRating = 0;
    bool m_pressed = false;
    QPixmap m_on;
    QPixmap m_off;
    QPixmap m_hover;
};

#pragma once
// Painted panel pieces: a cushion-edged face lit by a point light (rendered in software), a raised
// button look, and a progress panel with a picture, a caption and a bar.

#include <QWidget>

class QBoxLayout;
class QHBoxLayout;
class QImage;
class QLabel;
class QProgressBar;

class BPanel
{
public:
    struct sphXYZ {
        float x, y, z;
    };

    // The image, rendered first when dirty; may be null when never rendered.
    QImage* image(bool openBottom);
    void render(bool openBottom);
    static bool RaySphere(const sphXYZ& p1, const sphXYZ& p2, sphXYZ& sc, float r, float& mu1, float& mu2);

    bool dirty;
    int width, height;
    float radius;
    float lightX, lightY, lightZ;
    float reach;
    float redGain, greenGain, blueGain;
    float redOffset, blueOffset, greenOffset;
    QImage* img;
};

class BWidget : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class BPWidget : public QWidget
{
    Q_OBJECT
public:
    BPWidget(QWidget* parent = nullptr, const char* name = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    QLabel* picture() const { return m_picture; }
    QProgressBar* progress() const { return m_progress; }
    QLabel* caption() const { return m_caption; }

private:
    QLabel* m_picture;
    QProgressBar* m_progress;
    QLabel* m_caption;
    QHBoxLayout* m_row;
    QBoxLayout* m_column;
};

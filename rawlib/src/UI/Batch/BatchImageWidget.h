#pragma once
// A small view that paints one image scaled to fit, centred on dark grey bands.

#include <QImage>
#include <QPixmap>
#include <QWidget>

class BatchImageWidget : public QWidget
{
public:
    BatchImageWidget(QWidget* parent = nullptr, const char* name = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    // Shows a copy of the image.
    void snarfImage(QImage& image);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_picture;
    QImage m_image;
    bool m_rescale = true;
};

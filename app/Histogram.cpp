/*
 * Keeps one histogram record and paints it. fill replaces the record only when the platform
 * delivers a new one, clear zeroes it, and both ask for a repaint; paintEvent turns each channel
 * into a polygon through curve.
 */
#include "Histogram.h"

#include "HistogramForm.h"
#include "QLMVPlatform.h"

#include <QCoreApplication>
#include <QPainter>

#include <cstring>

Histogram::Histogram(QWidget* parent) : QFrame(parent), ui(new Ui_Histogram)
{
    ui->setupUi(this);
    std::memset(&m_histogram, 0, sizeof m_histogram);
}

Histogram::~Histogram() { delete ui; }

void Histogram::fill(QLMVPlatform* platform, bool original, LMVCropSettings* crop)
{
    if (!platform)
        return;
    // Into a scratch record: a failed call must not leave half a histogram behind.
    LMV_HISTOGRAM fresh;
    // Starts from the kept record, so whatever a successful call leaves unwritten holds its former
    // value.
    std::memcpy(&fresh, &m_histogram, sizeof fresh);
    if (platform->getHistogram(&fresh, crop, original) != 0)
        return;
    std::memcpy(&m_histogram, &fresh, sizeof fresh);
    update();
}

void Histogram::clear()
{
    std::memset(&m_histogram, 0, sizeof m_histogram);
    update();
}

QPolygon Histogram::curve(const uint8_t bins[256], int w, int h)
{
    // The factor is 1/256: in a view 512 pixels wide, bin 100 lies at x 200. Heights are turned
    // over because y grows downwards: a value of 255 gives y 0, a value of 0 the bottom.
    const float sx = float(w) * 0.00390625f;
    const float sy = float(h) / 255.0f;
    QPolygon polygon(258);
    polygon.setPoint(0, w - 1, h - 1);
    polygon.setPoint(1, 0, h - 1);
    for (int i = 0; i < 256; ++i)
        polygon.setPoint(i + 2, int(float(i) * sx), int(float(255 - bins[i]) * sy));
    return polygon;
}

void Histogram::paintEvent(QPaintEvent*)
{
    const int w = width();
    const int h = height();
    QPainter painter(this);
    painter.setBrush(QColor(61, 61, 61));
    painter.drawRect(0, 0, w - 1, h - 1);
    QPen pen(Qt::SolidLine);
    pen.setWidth(1);
    // From 256 pixels up each bin has at least one pixel of width; a narrower view shows the text
    // instead of the curves.
    if (w < 256) {
        pen.setColor(QColor(117, 117, 117));
        painter.setPen(pen);
        painter.drawText(QRect(0, 0, w, h), Qt::AlignCenter, QCoreApplication::translate("Histogram", "Invalid histogram data."));
        return;
    }
    const struct {
        const uint8_t* bins;
        QColor colour;
    } channels[] = {{m_histogram.red, QColor(255, 0, 0)},
                    {m_histogram.green, QColor(0, 255, 0)},
                    {m_histogram.blue, QColor(0, 0, 255)},
                    {m_histogram.luminance, QColor(255, 255, 255)}};
    // Drawn in this order, each half transparent, so luminance lies on top and the colours show
    // through.
    for (const auto& c : channels) {
        pen.setColor(c.colour);
        painter.setPen(pen);
        QColor fill = c.colour;
        fill.setAlpha(127);
        painter.setBrush(fill);
        painter.drawPolygon(curve(c.bins, w, h), Qt::OddEvenFill);
    }
}

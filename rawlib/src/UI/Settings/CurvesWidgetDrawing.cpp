// The curves widget's pictures: grid and histogram in the background image, the four curves in
// the curve image, both 258 pixels square and only scaled to the widget when painted, with the
// edited channel's level markers drawn on top.
#include "UI/Settings/CurvesWidget.h"

#include "Asset/HistogramAsset.h"
#include "Utilities/Spline.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

#include <cmath>

namespace {
// 256 levels plus a one-pixel border on each side: level n of a curve lies in column n + 1 and row
// 256 - n.
constexpr int kSide = 258;

QColor curveColour(int channel, bool edited)
{
    switch (channel) {
    case 1: return edited ? QColor(Qt::red) : QColor(Qt::darkRed);
    case 2: return edited ? QColor(Qt::green) : QColor(Qt::darkGreen);
    case 3: return edited ? QColor(Qt::blue).lighter(130) : QColor(Qt::blue);
    default: return QColor(Qt::white);
    }
}

// The polygon's outline is partly painted over, gray along apex to b1 and dark gray along the
// base, so the edge from b2 to the apex is the one that keeps the caller's colour.
void drawMarker(QPainter& p, const QPoint& apex, const QPoint& b1, const QPoint& b2, const QColor& fill,
                const QColor& outline)
{
    p.setPen(outline);
    p.setBrush(fill);
    p.drawPolygon(QPolygon({apex, b1, b2}));
    p.setPen(QColor(Qt::gray));
    p.drawLine(apex, b1);
    // The base, pulled one pixel inward at each end.
    const QPoint d = b2 - b1;
    const QPoint step(d.x() == 0 ? 0 : (d.x() > 0 ? 1 : -1), d.y() == 0 ? 0 : (d.y() > 0 ? 1 : -1));
    p.setPen(QColor(Qt::darkGray));
    p.drawLine(b1 + step, b2 - step);
}
} // namespace

void CurvesWidget::drawBG(QPainter& p)
{
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QColor(46, 46, 46));
    QList<int> lines;
    if (m_type == linear) {
        for (int k = 0; k <= 10; ++k)
            lines << 22 + 21 * k;
    } else {
        // The quarters of the 256 levels, moved by the one-pixel border: 64 + 1, 128 + 1, 192 + 1.
        lines << 65 << 129 << 193;
    }
    for (int v : lines) {
        p.drawLine(1, v, 257, v);
        p.drawLine(v, 1, v, 257);
    }
}

void CurvesWidget::drawHistogram(QPainter& p)
{
    Q_UNUSED(p);
    if (m_histogram.isNull()) {
        m_rescale = true;
        return;
    }
    const HistogramAssetData& data = m_histogram->data();
    // The same size and format as m_background, so one bpl and one offset address both images. The
    // copy keeps the raw marks of each channel, while m_background is recoloured after each one.
    QImage copy(m_background.size(), m_background.format());
    copy.fill(Qt::transparent);
    const int bpl = m_background.bytesPerLine();
    uchar* bg = m_background.bits();
    uchar* cp = copy.bits();
    // Format_ARGB32 in memory is B, G, R, A on a little-endian machine; qRgba packing keeps this
    // independent of the byte order.
    for (int channel = 1; channel <= 3; ++channel) {
        if (m_mode != 0 && m_mode != channel)
            continue;
        const uint32_t* bins = data.bins[channel - 1];
        qint64 sum = 0;
        uint32_t max = 0;
        for (int j = 0; j < 256; ++j) {
            sum += bins[j];
            max = std::max(max, bins[j]);
        }
        // Full height stands for the tallest bin or about four times the average bin, whichever is
        // smaller, so that one spike can't flatten the rest. With sum 25500 and max 1000, scale is
        // 400: a bin of 200 gives h = 127 and fills rows 257 up to 131, and bins above 400 are cut
        // at 255.
        const qint64 scale = std::min<qint64>(max, 4 * sum / 255);
        for (int j = 0; j < 256; ++j) {
            // scale is 0 for an empty histogram, but also for a sum below 64, as 4 * 63 / 255
            // rounds down to 0. The raw count then avoids a division by zero.
            const double f = scale == 0 ? double(bins[j]) : double(bins[j]) / double(scale);
            const int h = int(std::min(f * 255.0, 255.0));
            const int x = j + 1;
            for (int y = 257; y >= 258 - h && h > 0; --y) {
                for (uchar* image : {bg, cp}) {
                    QRgb* px = reinterpret_cast<QRgb*>(image + y * bpl) + x;
                    const QRgb v = *px;
                    *px = qRgba(channel == 1 ? 200 : qRed(v), channel == 2 ? 200 : qGreen(v),
                                channel == 3 ? 200 : qBlue(v), 200);
                }
            }
        }
        // A component of 200 marks a fresh bar. Where red's bar has become (169, 53, 54), green's
        // makes it (169, 200, 54) and this pass turns it plain green, so the later channel wins
        // where two overlap. None of the replacement colours may contain 200, or the next
        // channel's pass would count it as a mark.
        for (int y = 0; y < kSide; ++y) {
            QRgb* row = reinterpret_cast<QRgb*>(bg + y * bpl);
            for (int x = 0; x < kSide; ++x) {
                const QRgb v = row[x];
                const bool r = qRed(v) == 200, g = qGreen(v) == 200, b = qBlue(v) == 200;
                if (r + g + b != 1)
                    continue;
                if (r)
                    row[x] = qRgba(169, 53, 54, 255);
                else if (g)
                    row[x] = qRgba(82, 139, 13, 255);
                else
                    row[x] = qRgba(15, 89, 139, 255);
            }
        }
    }
    // Only the copy still shows where all three bars overlap; with a single channel drawn it has
    // no such pixel.
    for (int y = 0; y < kSide; ++y) {
        const QRgb* crow = reinterpret_cast<const QRgb*>(cp + y * bpl);
        QRgb* row = reinterpret_cast<QRgb*>(bg + y * bpl);
        for (int x = 0; x < kSide; ++x)
            if (qRed(crow[x]) == 200 && qGreen(crow[x]) == 200 && qBlue(crow[x]) == 200)
                row[x] = qRgba(146, 146, 146, 255);
    }
    m_rescale = true;
}

void CurvesWidget::drawCurves()
{
    if (!m_edit)
        return;
    m_curveImage.fill(Qt::transparent);
    const Curves c = drawnCurves();
    QPainter p(&m_curveImage);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Channel 0, the white curve, comes last and so lies on top of the others.
    for (int ch = 3; ch >= 0; --ch) {
        const int n = std::max(0, std::min<int>(c.cn.get(0, ch), 20));
        double xs[20], ys[20];
        for (int j = 0; j < n; ++j) {
            xs[j] = c.cx.get(j, ch);
            ys[j] = c.cy.get(j, ch);
        }
        Spline spline(21);
        spline.init(n, xs, ys);
        const quint32 ilo = c.ilo.get(0, ch), ihi = c.ihi.get(0, ch);
        const quint32 olo = c.olo.get(0, ch), ohi = c.ohi.get(0, ch);
        const bool edited = ch == m_mode;
        const QColor colour = curveColour(ch, edited);
        const bool dashed = ch >= 1 && !edited;
        QVector<QPoint> samples;
        for (int i = 0; i < 256; ++i) {
            // Keeps every fourth level, starting at a different one for each channel. Red keeps 1,
            // 5, 9, 13, which the pairing below turns into dashes 1 to 5 and 9 to 13 with a gap
            // between.
            if (dashed && i % 4 != ch)
                continue;
            const quint32 x = quint32(i) * 256;
            const double v = n > 0 ? spline.apply(double(x)) : 0.0;
            const quint32 y = quint32(std::min(65535.0, std::max(0.0, std::round(v))));
            // Squeezes the 16-bit scale into ilo to ihi and keeps the top 8 bits. With ilo 16384
            // and ihi 65535, i = 128 gives x = 32768, then 24576 + 16384 = 40960, so X = 160. For
            // ordered 16-bit limits the products, at most 65535 * 65536, still fit in 32 bits.
            const quint32 X = (((x * (ihi - ilo + 1)) >> 16) + ilo) >> 8;
            const quint32 Y = (((y * (ohi - olo + 1)) >> 16) + olo) >> 8;
            samples << QPoint(int(X + 1), int(256 - Y));
        }
        QVector<QLine> segments;
        for (int k = 0; k + 1 < samples.size(); k += 2)
            segments << QLine(samples[k], samples[k + 1]);
        p.setBrush(Qt::NoBrush);
        if (edited) {
            p.setPen(QPen(colour.darker(150), 3));
            p.drawLines(segments);
        }
        p.setPen(QPen(colour.darker(100), 2));
        p.drawLines(segments);
        p.setPen(QPen(colour, 1));
        p.drawLines(segments);
        for (int j = 1; j <= n; ++j) {
            const quint32 x = quint32(*spline.x(j));
            const quint32 y = quint32(std::min(65535.0, std::max(0.0, *spline.y(j))));
            const int px = int((((x * (ihi - ilo + 1)) >> 16) + ilo) >> 8);
            const int py = 255 - int((((y * (ohi - olo + 1)) >> 16) + olo) >> 8);
            auto ring = [&](int grow, const QColor& pen) {
                p.setPen(QPen(pen, 1));
                // The rectangle is centred on px + 1, py + 1. That is the curve's own position for
                // the point, as py counts from 255 and the samples from 256.
                p.drawEllipse(QRect(QPoint(px - grow, py - grow), QPoint(px + 2 + grow, py + 2 + grow)));
            };
            ring(2, Qt::black);
            ring(1, colour);
            if (j == m_selected)
                ring(3, colour);
        }
    }
    m_rescale = true;
}

void CurvesWidget::paintEvent(QPaintEvent*)
{
    // The margin in edit mode holds the level markers, which reach 9 pixels beyond the picture.
    const int c = m_edit ? 10 : 0;
    const int W = width(), H = height();
    const QSize target(std::max(1, W - 2 * c), std::max(1, H - 2 * c));
    if (m_rescale || m_scaledBackground.size() != target || m_scaledCurves.size() != target) {
        m_scaledBackground = m_background.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        m_scaledCurves = m_curveImage.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        m_rescale = false;
    }
    QPainter p(this);
    p.fillRect(rect().adjusted(c, c, -c, -c), QColor(36, 36, 36));
    p.drawImage(c, c, m_scaledBackground);
    if (!m_edit)
        return;
    p.drawImage(c, c, m_scaledCurves);
    // The markers follow the current curves on each paint, but m_curveImage shows those of the
    // last drawCurves() call, so a change needs that call before the repaint for both to agree.
    const Curves v = drawnCurves();
    const int ch = m_mode;
    const float A = float(W - 2 * c), B = float(H - 2 * c);
    auto inputMarker = [&](int x, const QColor& fill, const QColor& outline) {
        drawMarker(p, QPoint(x, H - c + 2), QPoint(x + 7, H - c + 9), QPoint(x - 7, H - c + 9), fill, outline);
    };
    auto outputMarker = [&](float level, const QColor& fill, const QColor& outline) {
        const int y = int(B - level / 65536.0f * B) + c;
        drawMarker(p, QPoint(c - 2, y), QPoint(c - 9, y + 7), QPoint(c - 9, y - 7), fill, outline);
    };
    inputMarker(int(float(v.ilo.get(0, ch)) / 65536.0f * A) + c, Qt::black, Qt::white);
    // imid is an exponent of one half, placed across the whole width: 1 gives the centre, 2 a
    // quarter, 0 the right edge. A negative imid makes r exceed 1 and sends the marker to the left
    // edge.
    float r = std::pow(0.5f, float(v.imid.get(0, ch)));
    if (r > 1.0f)
        r = 0.0f;
    inputMarker(int(r * A) + c, Qt::gray, Qt::gray);
    inputMarker(int(float(v.ihi.get(0, ch)) / 65536.0f * A) + c, Qt::white, Qt::white);
    outputMarker(float(v.olo.get(0, ch)), Qt::black, Qt::white);
    outputMarker(float(v.ohi.get(0, ch)), Qt::white, Qt::white);
}

/*
 * Painting with a QPainter on the device reaches its own paint engine, which turns lines,
 * polygons, ellipses, rectangles and pixmaps into painter paths. One routine takes every path,
 * reads pen, brush and transform from the active painter, and appends a record to the device's
 * public list. Records therefore stand in drawing order and stay until the caller clears the list.
 * The device owns the engine, and the engine points back at the device.
 */
#pragma once
// A paint device that keeps what is drawn on it instead of pixels: each stroke's pen and where
// it lands on the device, so that exact colours and on-screen widths can be read back.

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>

#include <memory>
#include <vector>

struct Stroke {
    QRgb colour = 0;      // the pen's colour, alpha included
    double width = 0;     // the pen's width on the device
    Qt::PenStyle style = Qt::NoPen;
    Qt::BrushStyle fill = Qt::NoBrush;
    QRectF onDevice;      // bounds of the stroked shape on the device
};

class StrokeRecorder : public QPaintDevice
{
public:
    explicit StrokeRecorder(QSize size) : m_size(size), m_engine(new Engine(this)) {}
    ~StrokeRecorder() override = default;
    QPaintEngine* paintEngine() const override { return m_engine.get(); }
    std::vector<Stroke> strokes;

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return m_size.width();
        case PdmHeight: return m_size.height();
        // Integer form of 25.4 mm per inch at 96 dots per inch, rounded down: 96 pixels give 25.
        case PdmWidthMM: return m_size.width() * 254 / 960;
        case PdmHeightMM: return m_size.height() * 254 / 960;
        case PdmNumColors: return 0;
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    class Engine : public QPaintEngine
    {
    public:
        // Claiming all features keeps QPainter from emulating transforms itself, so shapes arrive
        // in logical coordinates and are mapped once, in keep().
        explicit Engine(StrokeRecorder* device) : QPaintEngine(AllFeatures), m_device(device) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        // Nothing is cached here because keep() asks the painter for its current state at each
        // shape.
        void updateState(const QPaintEngineState&) override {}
        Type type() const override { return User; }
        void drawPath(const QPainterPath& path) override { keep(path); }
        void drawLines(const QLineF* lines, int count) override
        {
            for (int i = 0; i < count; ++i) {
                QPainterPath p(lines[i].p1());
                p.lineTo(lines[i].p2());
                keep(p);
            }
        }
        void drawLines(const QLine* lines, int count) override
        {
            for (int i = 0; i < count; ++i) {
                const QLineF line(lines[i]);
                drawLines(&line, 1);
            }
        }
        // The mode is dropped and the path is not closed, so a polyline and a polygon through the
        // same points leave equal records.
        void drawPolygon(const QPointF* points, int count, PolygonDrawMode) override
        {
            QPainterPath p;
            p.addPolygon(QPolygonF(QVector<QPointF>(points, points + count)));
            keep(p);
        }
        void drawPolygon(const QPoint* points, int count, PolygonDrawMode mode) override
        {
            QVector<QPointF> f;
            for (int i = 0; i < count; ++i)
                f << QPointF(points[i]);
            drawPolygon(f.constData(), count, mode);
        }
        void drawEllipse(const QRectF& r) override
        {
            QPainterPath p;
            p.addEllipse(r);
            keep(p);
        }
        void drawRects(const QRectF* rects, int count) override
        {
            for (int i = 0; i < count; ++i) {
                QPainterPath p;
                p.addRect(rects[i]);
                keep(p);
            }
        }
        // A pixmap leaves its target rectangle, recorded with whatever pen and brush are set at
        // that moment.
        void drawPixmap(const QRectF& r, const QPixmap&, const QRectF&) override
        {
            QPainterPath p;
            p.addRect(r);
            keep(p);
        }

    private:
        void keep(const QPainterPath& path)
        {
            QPainter* p = painter();
            const QTransform t = p->combinedTransform();
            Stroke s;
            s.colour = p->pen().color().rgba();
            // The mapped length of a unit step along y is the scale; taking a difference cancels
            // translation. A pen of 3 under a scale of 2 records 6.
            s.width = p->pen().widthF() * QLineF(t.map(QPointF(0, 0)), t.map(QPointF(0, 1))).length();
            s.style = p->pen().style();
            s.fill = p->brush().style();
            // Pen width is not added: a horizontal line without rotation has bounds of height 0.
            s.onDevice = t.map(path).boundingRect();
            m_device->strokes.push_back(s);
        }
        StrokeRecorder* m_device;
    };

    QSize m_size;
    std::unique_ptr<Engine> m_engine;
};

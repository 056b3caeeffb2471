#pragma once
// Paints one slideshow view: background, frame, margin guides, the current slide's prepared
// frame, and the title and EXIF captions. Keeps no state between paints.

#include "UI/Viewer/IImageController.h"
#include "Keywords/IptcDataDisplay.h"

#include <QFont>
#include <QRect>
#include <QString>

class CSlideshowController;

// One laid-out caption line; the rectangle's top-left corner is the text origin.
class CTextLayout
{
public:
    CTextLayout() = default;
    CTextLayout(const QString& text, const QRect& rect, const QFont& font) : m_string(text), m_rect(rect), m_font(font) {}
    virtual ~CTextLayout() = default;
    virtual QString string() const { return m_string; }
    virtual QRect rect() const { return m_rect; }
    virtual QFont font() const { return m_font; }
    virtual void setString(const QString& text) { m_string = text; }
    virtual void setRect(const QRect& rect) { m_rect = rect; }

private:
    QString m_string;
    QRect m_rect;
    QFont m_font;
};

class CSlideshowRenderer : public IImageRenderer
{
public:
    explicit CSlideshowRenderer(CSlideshowController* controller);
    ~CSlideshowRenderer() override;

    void paint(QPainter& painter, const QRect& rect) override;
    virtual CSlideshowController* controller();
    virtual void setController(CSlideshowController* controller);
    virtual void drawText(QPainter& painter, const QRect& rect);
    virtual void drawImage(QPainter& painter, const QRect& rect);
    virtual void drawBackground(QPainter& painter, const QRect& rect);

    // The caption lines as drawText lays them out: the title first, then the EXIF lines.
    QList<CTextLayout> layoutCaptions(QPaintDevice* device);

private:
    CSlideshowController* m_controller;
    IptcDataDisplay m_display;
};

#pragma once
// The library's look: a proxy over the "Fusion" style with one compiled-in style sheet, a fixed
// dark palette and font fragments for headings and toolbars. One object serves the process.

#include <QPalette>
#include <QProxyStyle>
#include <QString>

namespace KestravonStyle {

class Style : public QProxyStyle
{
    Q_OBJECT
public:
    Style();
    ~Style() override = default;

    // The style of the running platform; the caller owns it.
    static Style* makePlatformStyle();

    // Sets the sheet, the palette and this style on the widget (the widget does not own it).
    void applyTo(QWidget* widget);
    // Sets the sheet and the palette on the application, for the windows of their own (dialogs,
    // menus, message boxes) that no applyTo reaches. The style stays the caller's.
    void applyToApplication();

    virtual QString styleSheet();
    virtual QPalette palette();
    virtual QString headingFont() const;
    virtual QString toolbarFont() const;

    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;

protected:
    // The kept sheet of the resource, without the platform's fragment.
    QString baseStyleSheet();

private:
    QString m_styleSheet;
    QPalette m_palette;
    bool m_paletteLoaded = false;
};

class LinuxStyle : public Style
{
    Q_OBJECT
public:
    QString styleSheet() override;
    QString headingFont() const override;
    QString toolbarFont() const override;
};

class WindowsStyle : public Style
{
    Q_OBJECT
};

class MacStyle : public Style
{
    Q_OBJECT
public:
    QString styleSheet() override;
    QString headingFont() const override;
    QString toolbarFont() const override;
};

} // namespace KestravonStyle

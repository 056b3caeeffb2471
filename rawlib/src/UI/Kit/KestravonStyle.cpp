/*
 * Puts a style sheet, a palette and a proxy style on single widgets, or the sheet and palette on
 * the application. Both ways go through the virtual styleSheet() and palette(), so a subclass
 * changes the look by overriding them. The resource sheet and the palette are loaded on first use
 * and kept in the object, while the font fragments are built on each call and follow
 * globals->smallUI.
 */
#include "UI/Kit/KestravonStyle.h"

#include "UI/Kit/DummyPaletteEditingWidget.h"
#include "Globals/Globals.h"
#include "UI/Kit/KitResources.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QStyleFactory>
#include <QWidget>

namespace KestravonStyle {

namespace {

bool smallInterface()
{
    return globals && globals->smallUI;
}

// 9 pixels for the small interface, 11 otherwise, also when there is no globals object.
QString sheetFragment()
{
    return QStringLiteral("QWidget { font-size: %1px; }\n").arg(smallInterface() ? 9 : 11);
}

QString headingFragment()
{
    return QStringLiteral("font: bold %1px;").arg(smallInterface() ? 11 : 13);
}

QString toolbarFragment()
{
    return QStringLiteral("font-size: %1px;").arg(smallInterface() ? 11 : 13);
}

// The sheet names Segoe UI and Lucida Grande; neither ships here.
void substituteFonts()
{
    // The substitution list is shared by the whole process, so the static fills it once however
    // many styles are made.
    static const bool done = [] {
        for (const char* family : {"Segoe UI", "Lucida Grande"})
            QFont::insertSubstitution(QLatin1String(family), QStringLiteral("Open Sans"));
        return true;
    }();
    Q_UNUSED(done);
}

} // namespace

// The proxy takes ownership of the Fusion style. The bundles must be registered before
// baseStyleSheet() opens its resource path.
Style::Style() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{
    KitResources::ensureRegistered();
    substituteFonts();
}

Style* Style::makePlatformStyle()
{
    return new LinuxStyle;
}

void Style::applyTo(QWidget* widget)
{
    if (!widget)
        return;
    widget->setStyleSheet(styleSheet());
    widget->setPalette(palette());
    // The widget keeps a bare pointer, so this object must outlive it.
    widget->setStyle(this);
}

void Style::applyToApplication()
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app)
        return;
    QApplication::setPalette(palette());
    app->setStyleSheet(styleSheet());
}

QString Style::baseStyleSheet()
{
    if (m_styleSheet.isNull()) {
        QFile file(QStringLiteral(":/stylesheets/stylesheet.css"));
        if (file.open(QIODevice::ReadOnly | QIODevice::Text))
            m_styleSheet = QString::fromUtf8(file.readAll());
        // Kept even when empty, so the file is not tried again.
        if (m_styleSheet.isNull())
            m_styleSheet = QLatin1String("");
    }
    return m_styleSheet;
}

QString Style::styleSheet()
{
    return baseStyleSheet();
}

QPalette Style::palette()
{
    if (!m_paletteLoaded) {
        // The palette is read off a form built for this alone and deleted at once.
        DummyPaletteEditingWidget* form = new DummyPaletteEditingWidget(nullptr);
        m_palette = form->palette();
        delete form;
        m_paletteLoaded = true;
    }
    return m_palette;
}

QString Style::headingFont() const
{
    // An empty fragment adds no font rule; WindowsStyle inherits this.
    return QString();
}

QString Style::toolbarFont() const
{
    return QString();
}

int Style::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    return QProxyStyle::pixelMetric(metric, option, widget);
}

int Style::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                     QStyleHintReturn* returnData) const
{
    if (hint == SH_EtchDisabledText || hint == SH_DitherDisabledText)
        return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

QString LinuxStyle::styleSheet()
{
    // The fragment comes last, so its font size wins over an equally specific rule in the sheet.
    return baseStyleSheet() + sheetFragment();
}

QString LinuxStyle::headingFont() const
{
    return headingFragment();
}

QString LinuxStyle::toolbarFont() const
{
    return toolbarFragment();
}

QString MacStyle::styleSheet()
{
    return baseStyleSheet() + sheetFragment();
}

QString MacStyle::headingFont() const
{
    return headingFragment();
}

QString MacStyle::toolbarFont() const
{
    return toolbarFragment();
}

} // namespace KestravonStyle

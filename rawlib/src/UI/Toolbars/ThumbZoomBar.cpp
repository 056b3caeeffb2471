// The thumbnail size bar.
#include "UI/Toolbars/ThumbZoomBar.h"

#include "Globals/Globals.h"
#include "UI/Kit/KestravonStyle.h"
#include "UI/Toolbars/ToolbarServices.h"

#include <QLabel>
#include <QLayout>
#include <QSlider>

namespace {
// Builds a bar with a size slider between two icons and rearranges it when the orientation
// changes. thumbIcon loads each picture, for the first layout through iconLabel and for later
// changes through showIcons.
QPixmap thumbIcon(const char* name)
{
    QPixmap p = ToolbarImages::pixmap(QStringLiteral("/") + QLatin1String(name));
    // A picture that did not load is left alone, since there is nothing to scale.
    if (globals && globals->smallUI && !p.isNull())
        p = p.scaledToHeight(14, Qt::SmoothTransformation);
    return p;
}

QLabel* iconLabel(const char* name)
{
    auto* label = new QLabel;
    label->setPixmap(thumbIcon(name));
    label->setAlignment(Qt::AlignVCenter);
    label->setMargin(1);
    return label;
}
}

ThumbZoomBar::ThumbZoomBar(QWidget*) : QToolBar(nullptr)
{
    // Without a constraint the layout does not force its own minimum size on the bar.
    layout()->setSizeConstraint(QLayout::SetNoConstraint);
    layout()->setContentsMargins(0, 0, 0, 0);
    layout()->setSpacing(2);
    if (globals && globals->style)
        globals->style->applyTo(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    auto* spacer = new QWidget;
    spacer->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    addWidget(spacer);

    setWindowTitle(tr("Thumb Zoom Toolbar"));
    setObjectName(QStringLiteral("ThumbZoomBar"));

    m_first = iconLabel("images/thumb-small.svg");
    addWidget(m_first);

    m_slider = new QSlider(Qt::Horizontal);
    m_slider->setFixedWidth(55);
    m_slider->setSingleStep(1);
    m_slider->setPageStep(32);
    m_slider->setRange(106, 300);
    m_slider->setToolTip(tr("Thumbnail Size"));
    addWidget(m_slider);

    m_second = iconLabel("images/thumb.svg");
    addWidget(m_second);

    setAutoFillBackground(true);
}

void ThumbZoomBar::showIcons(const char* first, const char* second)
{
    m_first->setPixmap(thumbIcon(first));
    m_second->setPixmap(thumbIcon(second));
}

// QToolBar's method is not virtual, so this one hides it: a call through a QToolBar pointer turns
// the bar but leaves the slider and icons as they were.
void ThumbZoomBar::setOrientation(Qt::Orientation orientation)
{
    QToolBar::setOrientation(orientation);
    m_slider->setOrientation(orientation);
    if (orientation == Qt::Horizontal) {
        m_slider->setFixedWidth(48);
        // A fixed height from the vertical layout pins both limits, so they are opened again;
        // 16777215 is Qt's largest widget size.
        m_slider->setMinimumHeight(0);
        m_slider->setMaximumHeight(16777215);
        showIcons("images/thumb-small.svg", "images/thumb.svg");
    } else {
        m_slider->setFixedHeight(55);
        m_slider->setMinimumWidth(0);
        m_slider->setMaximumWidth(16777215);
        // A vertical slider has its maximum at the top, so the large icon comes first.
        showIcons("images/thumb.svg", "images/thumb-small.svg");
    }
}

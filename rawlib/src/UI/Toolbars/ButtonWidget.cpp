// The click-white button.
#include "UI/Toolbars/ButtonWidget.h"

#include "UI/Toolbars/ToolbarServices.h"

// Shows the click-white image as a 22 by 22 icon and connects the clicked signal to a virtual
// slot, so a subclass's override gets the clicks.
ButtonWidget::ButtonWidget(QWidget* parent, const char* name, Qt::WindowFlags) : QToolButton(parent)
{
    setObjectName(QLatin1String(name));
    const QIcon loaded(ToolbarImages::pixmap(QStringLiteral("/images/clickwhite.svg")));
    setIcon(QIcon(loaded.pixmap(QSize(22, 22), QIcon::Normal, QIcon::Off)));
    connect(this, &QToolButton::clicked, this, &ButtonWidget::buttonClickWhite);
}

void ButtonWidget::buttonClickWhite() {}

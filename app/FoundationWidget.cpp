#include "FoundationWidget.h"

#include <QListView>

FoundationWidget::FoundationWidget(QWidget* parent) : ColorSamplerWidget(parent)
{
    setColors({QColor(246, 213, 211), QColor(214, 155, 146), QColor(252, 136, 110), QColor(176, 84, 73),
               QColor(228, 144, 112)},
              {tr("White"), tr("Pale"), tr("Warm"), tr("Tan"), tr("Foundation")});
    QListView* list = listView();
    list->setResizeMode(QListView::Adjust);
    list->setWrapping(false);
    list->setSpacing(0);
    list->setFixedWidth(153);
    // The list has no scroll bars: it must be tall enough for every swatch.
    list->setMinimumHeight(colors().size() * 38);
}

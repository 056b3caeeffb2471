/*
 * Fills the inherited swatch list with fixed colours and lays it out as a wrapping grid.
 */
#include "BlushWidget.h"

#include <QListView>

BlushWidget::BlushWidget(QWidget* parent) : ColorSamplerWidget(parent)
{
    setColors({QColor(227, 129, 92), QColor(223, 143, 118), QColor(232, 135, 116), QColor(203, 136, 120),
               QColor(189, 105, 102), QColor(209, 126, 118), QColor(207, 127, 131), QColor(229, 126, 189),
               QColor(153, 105, 85), QColor(172, 56, 105), QColor(249, 119, 131), QColor(228, 120, 154)},
              {});
    QListView* list = listView();
    list->setFlow(QListView::LeftToRight);
    list->setResizeMode(QListView::Adjust);
    list->setWrapping(true);
    list->setSpacing(0);
    // Swatches are 38 pixels square: four across take 152 pixels and three down take 114, each one
    // short of the fixed size.
    list->setFixedSize(153, 115);
}

// A tree view in which a press on the selected row deselects it.
#pragma once

#include <QTreeView>

class DeselectableTreeView : public QTreeView {
    Q_OBJECT
public:
    using QTreeView::QTreeView;

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

// The plain presets tree of the pickers.
#include "UI/Presets/SimplePresetsView.h"

#include "UI/Presets/CPresetsDataModel.h"

// Answers a presets controller from a plain tree: both callbacks go through dataModel, whose cast
// gives null for a missing or foreign model, and then they return null or do nothing.
SimplePresetsView::SimplePresetsView(QWidget* parent) : QTreeView(parent) {}

CPresetsItem* SimplePresetsView::selectedItem()
{
    CPresetsDataModel* m = dataModel();
    return m ? m->itemFor(currentIndex()) : nullptr;
}

void SimplePresetsView::dataItemChanged(CPresetsItem* first, CPresetsItem* last)
{
    if (CPresetsDataModel* m = dataModel())
        m->dataChanged(first, last);
}

CPresetsDataModel* SimplePresetsView::dataModel() const
{
    return qobject_cast<CPresetsDataModel*>(model());
}

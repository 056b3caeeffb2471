#pragma once
// A plain tree of presets for dialogs that run a presets controller of their own to let the user
// pick a preset; never in manage mode.

#include "UI/Presets/IPresetsWidget.h"

#include <QTreeView>

class SimplePresetsView : public QTreeView, public IPresetsWidget
{
public:
    explicit SimplePresetsView(QWidget* parent);

    void menuUpdated() override {}
    CPresetsItem* selectedItem() override;
    void dataItemChanged(CPresetsItem* first, CPresetsItem* last) override;
    void deselect() override {}
    bool inManageMode() const override { return false; }
    CPresetsDataModel* dataModel() const override;
    void expandPresets() override {}
};

#pragma once
// What a presets controller tells the view that shows its tree.

class CPresetsDataModel;
class CPresetsItem;

class IPresetsWidget
{
public:
    virtual ~IPresetsWidget() = default;
    // The favourites menu list changed.
    virtual void menuUpdated() = 0;
    // The item of the view's current index, or null.
    virtual CPresetsItem* selectedItem() = 0;
    // The items from first to last changed; null: the whole tree was replaced.
    virtual void dataItemChanged(CPresetsItem* first, CPresetsItem* last) = 0;
    virtual void deselect() = 0;
    virtual bool inManageMode() const = 0;
    virtual CPresetsDataModel* dataModel() const = 0;
    // Re-applies the items' expanded flags to the view.
    virtual void expandPresets() = 0;
};

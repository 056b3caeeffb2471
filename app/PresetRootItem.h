// The invisible root of the preset tree: shows nothing, only holds the group items.
#pragma once

#include "PresetCatalogItem.h"

class PresetRootItem : public PresetCatalogItem {
public:
    void* userData() const override { return nullptr; }
    QVariant displayData() const override { return QVariant(); }
    QVariant toolTipData() const override { return QVariant(); }
    bool setDisplayData(const QVariant&) override { return false; }
    QVariant icon() const override { return QVariant(); }
    Qt::ItemFlags flags() const override { return Qt::NoItemFlags; }
};

// A group row of the preset tree: the group's name; user groups take a new name by editing and
// accept dropped presets, read-only groups do neither.
#pragma once

#include "PresetCatalogItem.h"

#include <QPointer>

class PresetGroup;

class PresetGroupItem : public PresetCatalogItem {
public:
    explicit PresetGroupItem(PresetGroup* group);

    PresetGroup* group() const { return m_group; }

    void* userData() const override;
    QVariant displayData() const override;
    QVariant toolTipData() const override { return QVariant(); }
    // Renames only a group with a "user" name; built-in groups are named per language.
    bool setDisplayData(const QVariant& value) override;
    QVariant icon() const override { return QVariant(); }
    Qt::ItemFlags flags() const override;

private:
    QPointer<PresetGroup> m_group;  // not owned: the catalogue owns its groups
};

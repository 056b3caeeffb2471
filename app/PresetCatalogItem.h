// The abstract node of the preset tree behind PresetModel: an ordered list of owned children and
// a link to the parent. Subclasses say what a node shows: the invisible root, a group or a preset.
#pragma once

#include <QList>
#include <QVariant>
#include <Qt>

class PresetCatalogItem {
public:
    PresetCatalogItem() = default;
    virtual ~PresetCatalogItem();

    virtual void* userData() const = 0;
    virtual QVariant displayData() const = 0;
    virtual QVariant toolTipData() const = 0;
    virtual bool setDisplayData(const QVariant& value) = 0;
    virtual QVariant icon() const = 0;
    virtual Qt::ItemFlags flags() const = 0;

    PresetCatalogItem* child(int row) const;
    int childCount() const { return m_children.size(); }
    int columnCount() const { return 1; }
    int row() const;
    PresetCatalogItem* parentItem() const { return m_parent; }

    void appendChild(PresetCatalogItem* item);
    void insertChild(int row, PresetCatalogItem* item);
    // Out of the list, parent link kept, not destroyed: the caller moves or deletes it.
    void takeChild(PresetCatalogItem* item);
    // Out of the list with the parent link cleared; the caller owns it from then on.
    void deleteChild(PresetCatalogItem* item);

    // The first child (or, with `recursive`, grandchild) whose userData() is `data`.
    PresetCatalogItem* findChild(void* data, bool recursive) const;
    // The same with displayData() == `value` as the test.
    PresetCatalogItem* findChild(const QVariant& value, bool recursive) const;

protected:
    // Copies carry what a node shows, never its place in a tree.
    PresetCatalogItem(const PresetCatalogItem&) {}
    PresetCatalogItem& operator=(const PresetCatalogItem&) { return *this; }

private:
    template <typename Match>
    PresetCatalogItem* find(const Match& match, bool recursive) const;

    QList<PresetCatalogItem*> m_children;
    PresetCatalogItem* m_parent = nullptr;
};

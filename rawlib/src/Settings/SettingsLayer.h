#pragma once
// One layer of a version's development settings: an option list and the regions that say where it
// applies, indexed by id and by stacking position. The same class serves as a layer of a change,
// where the removal list, the deleted region ids and currentRegion -1/-2 carry meaning.

#include "Utilities/BString.h"
#include "Regions/ILayer.h"
#include "Catalogue/NewSettingsItem.h"
#include "Utilities/XQString.h"
#include "XmpToolkit.h"

#include <QList>
#include <QMap>
#include <QString>

class OptionList;
class SettingsRegion;

class SettingsLayer : public ILayer
{
public:
    SettingsLayer();
    // Takes ownership of the list and of every region.
    SettingsLayer(OptionList* options, const QMap<int, SettingsRegion*>& regions);
    // A deep copy.
    explicit SettingsLayer(const SettingsLayer* other);
    SettingsLayer(const SettingsLayer&) = delete;
    SettingsLayer& operator=(const SettingsLayer&) = delete;
    ~SettingsLayer() override;

    [[nodiscard]] bool saveXMP(TXMPMeta<XQString> meta, QString path, QString ns, bool carry);
    virtual bool loadXMP(TXMPMeta<XQString> meta, QString path, bool firstLayer, QString ns, int settingsVersion,
                         bool carry);
    virtual bool enabled() const { return m_enabled; }
    // Ignored on the main layer, which always renders.
    virtual void setEnabled(bool on);

    void addRegion(SettingsRegion* region);
    void removeRegionWithID(int id);
    void reorderRegions(bool renumber);
    void moveRegion(int from, int to);
    void resetRegionCaches();

    bool isTransparent() const;
    bool isOpaque() const;

    bool update(SettingsLayer* change, bool mergeLists);
    // Fills this layer from the rows of its key; `newSide` reads the new texts, else the old ones.
    bool fromSettingsItems(const QList<NewSettingsItem>& items, bool mainOfComplete, bool newSide);
    bool similar(SettingsLayer* other);

    int layerId = -1;
    int layerPos = -1;
    BString name;
    QMap<int, SettingsRegion*> regions;
    QMap<int, SettingsRegion*> regionsByPosition;
    OptionList* options = nullptr;
    QList<int> deletedRegions;
    OptionList* removedOptions = nullptr;
    int currentRegion = 0;

private:
    friend class Settings;
    bool m_enabled = true;
};

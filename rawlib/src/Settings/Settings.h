#pragma once
// The development settings of one version: ordered layers, each indexed by id and by position.
// The same class carries a change (only the layers it touches, with the ids it deletes) and is the
// base of the render snapshot.

#include "Catalogue/DbID.h"
#include "Catalogue/NewSettingsItem.h"
#include "Utilities/XQString.h"
#include "XmpToolkit.h"

#include <QList>
#include <QMap>
#include <QMultiMap>
#include <QString>

struct MetaChildItem;

class PluginImageSettingsImpl;
class SettingsLayer;

class Settings
{
public:
    static constexpr int kMainLayerId = 0;
    static constexpr int kHealCloneLayerId = 2147483647;
    static const unsigned int kSettingsVersion = 66;

    explicit Settings(bool withMainLayer);
    explicit Settings(const Settings* other);
    Settings(const Settings& other);
    Settings& operator=(const Settings& other);
    virtual ~Settings();

    PluginImageSettingsImpl* proxy() const { return m_proxy; }

    // Layer edits.
    void addLayer(SettingsLayer* layer);
    SettingsLayer* layerByID(int id) const;
    bool removeLayer(int id);
    SettingsLayer* takeLayerByID(int id);
    void reorderLayers(bool renumber);
    void moveLayer(int from, int to);
    int nextLayerID() const;
    void mergeWithDefaults();

    // Changes.
    void update(Settings* change, bool mergeLists);
    bool diff(Settings* from, Settings* to);
    bool inverse(Settings* base, Settings* change);
    bool similar(Settings* other);

    // XMP form.
    // False when a layer's part could not be written into the packet.
    [[nodiscard]] bool exportXMP(TXMPMeta<XQString>& meta, QString prefix, QString ns, bool carry);
    bool importXMP(TXMPMeta<XQString>& meta, QString prefix, QString ns, bool carry);
    [[nodiscard]] bool writeToString(XQString& text);
    bool readFromString(const XQString& text);

    // Catalogue row form: every value held, or, against a base, the change from it.
    bool toSettingsItems(QMultiMap<int, NewSettingsItem>& items, DbID id, bool alwaysCurLayer, Settings* base);
    // Fills settings without layers from rows; `newSide` reads the new texts, else the old ones.
    bool fromSettingsItems(const QMultiMap<int, NewSettingsItem>& items, DbID id, bool complete, bool newSide);

    // Metadata-browser paths of the metadata options held, with the nodes to create for them.
    bool metaPaths(QMap<QString, MetaChildItem>& paths, bool withParents, bool unused) const;

    QMap<int, SettingsLayer*> layers;
    QMap<int, SettingsLayer*> layersByPosition;
    int curLayer = -1;
    QList<int> delLayers;
    bool allChanged = false;
    bool geometryChanged = false;
    unsigned int settingsVersion = kSettingsVersion;
    bool respectsTransform = true;

private:
    void copyLayersFrom(const Settings& other);
    void destroyLayers();
    // Adds a main layer over a copy of the library's default options (refused or empty packets).
    void addDefaultMainLayer();

    PluginImageSettingsImpl* m_proxy;
};

class OptionList;
// The library's default option list: every factory default, metadata cleared.
OptionList* settingsDefaultOptions();

// The XMP form of settings: the settings struct with its layers (each with its options and
// regions), and the string form that presets, the clipboard and default settings store.
#include "Options/OptionList.h"
#include "Regions/RegionFactory.h"
#include "Settings/Settings.h"
#include "Settings/SettingsLayer.h"
#include "Regions/SettingsRegion.h"
#include "Options/XmpNamespaces.h"
#include "Settings/XmpWhole.h"

#include <memory>
#include <QDebug>

#include <climits>
#include <QObject>

namespace {
// Path in front of the properties of the string form. writeToString and readFromString must pass
// the same one: a text written under another prefix still parses, but importXMP then finds no
// version, takes it as 0 and falls back to a default main layer.
const char* const kStringFormPrefix = "dor:settings/";

// The toolkit takes char pointers, so the bytes must outlive the call. A result used inline lives
// to the end of the full expression; one needed across several calls, such as uri or array, is
// held in a named QByteArray.
QByteArray utf8(const QString& text)
{
    return text.toUtf8();
}

// The prefix ("bset:") under which a namespace is registered; empty when it is not.
QString registeredPrefix(const char* uri)
{
    XQString prefix;
    if (!TXMPMeta<XQString>::GetNamespacePrefix(uri, &prefix))
        return QString();
    return prefix.value();
}

void logXmpError(const char* where, const XMP_Error& e)
{
    // Without noquote() the streamed QString would appear in quotation marks.
    qDebug().noquote() << QString::fromLatin1(where) << e.GetID() << "," << e.GetErrMsg();
}

// Both ends count: 65 and 67 are read, 64 and 68 are not. A missing version reaches this check as
// 0 and is refused as well.
bool acceptedVersion(int version)
{
    return version >= 65 && version <= 67;
}
}

// ---- settings ----

bool Settings::exportXMP(TXMPMeta<XQString>& meta, QString prefix, QString ns, bool carry)
{
    // Turns false once a layer fails, but the remaining layers are still written. The caller
    // decides whether such a packet is of use; writeToString refuses it.
    bool ok = true;
    const QByteArray uri = utf8(ns);
    QString bset = registeredPrefix(kXmpNsDorrinSettings);
    if (bset.isEmpty())
        bset = QStringLiteral("bset:");
    // With dor:settings/ as the prefix argument and bset: registered, base is dor:settings/bset:
    // and the first layer is written under dor:settings/bset:layers[1]/.
    const QString base = prefix + bset;
    meta.SetProperty(uri.constData(), utf8(base + "settingsVersion").constData(),
                     XQString(QString::number(kSettingsVersion)), 0);
    meta.SetProperty_Bool(uri.constData(), utf8(base + "respectsTransform").constData(), respectsTransform, 0);
    meta.SetProperty(uri.constData(), utf8(base + "curLayer").constData(), XQString(QString::number(curLayer)), 0);
    if (!layers.isEmpty()) {
        const QByteArray array = utf8(base + "layers");
        meta.SetProperty(uri.constData(), array.constData(), nullptr, kXMP_PropValueIsArray | kXMP_PropArrayIsOrdered);
        // Array items in XMP paths count from 1, so k starts there and must step once for each
        // appended item.
        int k = 1;
        for (SettingsLayer* layer : layers) {
            meta.AppendArrayItem(uri.constData(), array.constData(), kXMP_PropArrayIsOrdered, nullptr,
                                 kXMP_PropValueIsStruct);
            // The call stands to the left of &&; the other way round, one failed layer would keep
            // the later ones from being written at all. carry goes no further than the first item,
            // which is the layer with the lowest key because layers is kept sorted.
            ok = layer->saveXMP(meta, base + "layers[" + QString::number(k) + "]/", ns, carry && k == 1) && ok;
            ++k;
        }
    }
    if (!delLayers.isEmpty()) {
        const QByteArray array = utf8(base + "delLayers");
        meta.SetProperty(uri.constData(), array.constData(), nullptr, kXMP_PropValueIsArray | kXMP_PropArrayIsOrdered);
        int k = 1;
        for (int id : delLayers) {
            meta.AppendArrayItem(uri.constData(), array.constData(), kXMP_PropArrayIsOrdered, nullptr,
                                 kXMP_PropValueIsStruct);
            // An id without a layer leaves its item as an empty struct. k steps on all the same,
            // so that the next path still names the item just appended.
            if (SettingsLayer* layer = layers.value(id, nullptr))
                ok = layer->saveXMP(meta, base + "delLayers[" + QString::number(k) + "]/", ns, false) && ok;
            ++k;
        }
    }
    return ok;
}

bool Settings::importXMP(TXMPMeta<XQString>& meta, QString prefix, QString ns, bool carry)
{
    const QString bset = registeredPrefix(kXmpNsDorrinSettings);
    // Export falls back to a fixed prefix here, but reading gives up. This happens before
    // destroyLayers(), so the settings held so far stay as they are.
    if (bset.isEmpty())
        return false;
    const QByteArray uri = utf8(ns);
    const QString base = prefix + bset;
    try {
        // Layers held before are replaced by what is read, never left half-indexed.
        destroyLayers();
        // Only 65 to 67 are read; a negative version would wrap in the unsigned field.
        int version = 0;
        if (!xmpwhole::read(meta, uri.constData(), utf8(base + "settingsVersion").constData(), &version, 0, INT_MAX))
            version = 0;
        settingsVersion = unsigned(version);
        bool respects = false;
        if (!meta.GetProperty_Bool(uri.constData(), utf8(base + "respectsTransform").constData(), &respects, nullptr))
            respects = false;
        respectsTransform = respects;
        // A version that cannot be read is no failure to the caller: the result is true and a
        // default main layer stands in for the old layers, which are already gone. For a packet of
        // version 70, settingsVersion has been set to 70 by then.
        if (!acceptedVersion(version)) {
            qDebug("Error - Unable to load setting created with a later version of Dorrin.");
            addDefaultMainLayer();
            return true;
        }
        // -1 is none; no layer has an id below it.
        int current = 0;
        // A missing curLayer leaves the field at its earlier value; the check after the loop
        // replaces it if it names no loaded layer.
        if (xmpwhole::read(meta, uri.constData(), utf8(base + "curLayer").constData(), &current, -1, INT_MAX))
            curLayer = current;
        const QByteArray array = utf8(base + "layers");
        if (meta.DoesPropertyExist(uri.constData(), array.constData())) {
            const int n = meta.CountArrayItems(uri.constData(), array.constData());
            for (int k = 1; k <= n; ++k) {
                SettingsLayer* layer = new SettingsLayer();
                // The result is not looked at: a layer whose reading broke off is still added,
                // with what was read before the error. Which layer counts as the first follows
                // from the order in the array, not from the stored position.
                layer->loadXMP(meta, base + "layers[" + QString::number(k) + "]/", k == 1, ns, version,
                               carry && k == 1);
                if (layer->layerPos == -1 || layersByPosition.contains(layer->layerPos))
                    layer->layerPos = layers.size();
                addLayer(layer);
            }
        }
        // The current layer must name a loaded one. A stated 7 with the ids -1 and 2 becomes 2,
        // the first id from 0 up; with -1 as the sole id it becomes -1. Without layers the value
        // is left alone.
        if (!layers.contains(curLayer) && !layers.isEmpty()) {
            auto firstValid = layers.lowerBound(0);
            curLayer = firstValid != layers.end() ? firstValid.key() : layers.firstKey();
        }
    } catch (const XMP_Error& e) {
        // Reached, for example, when curLayer or settingsVersion holds text that is no integer.
        // The layers held before the call are gone by then.
        logXmpError("Settings::importXMP:  XMP Error: ", e);
        return false;
    } catch (...) {
        qDebug("Settings::importXMP: unhandled exception");
        return false;
    }
    return true;
}

bool Settings::writeToString(XQString& text)
{
    // Without layers there is nothing to store. text keeps its old content then, as it does when a
    // layer fails to export.
    if (layers.isEmpty())
        return false;
    TXMPMeta<XQString> meta;
    registerXMP(meta);
    // A text missing a layer's part would stand for settings it does not hold.
    if (!exportXMP(meta, QString::fromLatin1(kStringFormPrefix), QString::fromLatin1(kXmpNsDorrinToplevel), false))
        return false;
    XQString serialised;
    // Leaves out the packet header and trailer and writes simple properties in the short attribute
    // form, which keeps the stored string small.
    meta.SerializeToBuffer(&serialised, kXMP_OmitPacketWrapper | kXMP_UseCompactFormat, 0);
    text = serialised;
    return true;
}

bool Settings::readFromString(const XQString& text)
{
    // Done before parsing, so a text that does not parse gives false and leaves the settings
    // without their earlier layers.
    destroyLayers();
    try {
        TXMPMeta<XQString> meta;
        registerXMP(meta);
        const QByteArray bytes = text.value().toUtf8();
        // The length counts UTF-8 bytes, which are more than the characters once the text holds a
        // letter outside ASCII.
        meta.ParseFromBuffer(bytes.constData(), XMP_StringLen(bytes.size()), 0);
        return importXMP(meta, QString::fromLatin1(kStringFormPrefix), QString::fromLatin1(kXmpNsDorrinToplevel),
                         false);
    } catch (const XMP_Error& e) {
        qDebug().noquote() << "Settings::readFromString() XMP error : " << e.GetErrMsg();
        return false;
    } catch (...) {
        return false;
    }
}

// ---- layers ----

bool SettingsLayer::saveXMP(TXMPMeta<XQString> meta, QString path, QString ns, bool carry)
{
    // meta comes by value, yet the writes reach the caller's packet: a TXMPMeta is a counted
    // handle, and its copies share one object.
    const QByteArray uri = utf8(ns);
    bool ok = true;
    try {
        // loadXMP creates or refills the option list where it finds this struct, so it is made
        // before the options write into it.
        meta.SetProperty(uri.constData(), utf8(path + "blay:options").constData(), nullptr, kXMP_PropValueIsStruct);
        meta.SetProperty(uri.constData(), utf8(path + "blay:layerId").constData(),
                         XQString(QString::number(layerId)), 0);
        meta.SetProperty(uri.constData(), utf8(path + "blay:layerPos").constData(),
                         XQString(QString::number(layerPos)), 0);
        meta.SetProperty(uri.constData(), utf8(path + "blay:name").constData(), XQString(name.toQString()), 0);
        meta.SetProperty_Bool(uri.constData(), utf8(path + "blay:enabled").constData(), m_enabled, 0);
        if (!regions.isEmpty()) {
            const QByteArray array = utf8(path + "blay:regions");
            meta.SetProperty(uri.constData(), array.constData(), nullptr,
                             kXMP_PropValueIsArray | kXMP_PropArrayIsOrdered);
            int m = 1;
            for (SettingsRegion* region : regionsByPosition) {
                meta.AppendArrayItem(uri.constData(), array.constData(), kXMP_PropArrayIsOrdered, nullptr,
                                     kXMP_PropValueIsStruct);
                // A null entry leaves an item without a type, which loadXMP skips. The call comes
                // before && ok so that one failing region does not keep the next from being saved.
                if (region)
                    ok = region->saveXMP(meta, path + "blay:regions[" + QString::number(m) + "]/", ns) && ok;
                ++m;
            }
        }
        if (options)
            ok = options->exportXMP(meta, path + "blay:options/", ns, carry) && ok;
    } catch (const XMP_Error& e) {
        logXmpError("SettingsLayer::saveXMP:  XMP Error: ", e);
        return false;
    } catch (...) {
        qDebug("SettingsLayer::saveXMP:  Unknown XMP Error.");
        return false;
    }
    return ok;
}

bool SettingsLayer::loadXMP(TXMPMeta<XQString> meta, QString path, bool firstLayer, QString ns, int settingsVersion,
                            bool carry)
{
    const QString blay = registeredPrefix(kXmpNsDorrinLayers);
    const QString breg = registeredPrefix(kXmpNsDorrinRegions);
    // Checked before anything is read, so a missing registration leaves the layer as constructed.
    if (blay.isEmpty() || breg.isEmpty())
        return false;
    const QByteArray uri = utf8(ns);
    const QString base = path + blay;
    try {
        const QString optionsPath = base + "options";
        if (meta.DoesPropertyExist(uri.constData(), utf8(optionsPath).constData())) {
            if (!options)
                options = new OptionList(!firstLayer);
            options->clearMetaData();
            options->importXMP(meta, optionsPath, ns, settingsVersion, false, carry);
            if (!firstLayer) {
                // Only the first layer carries options that do not work per layer.
                const OptionTable* table = options->constTable();
                // Looping over the table's definitions rather than the list's own entries lets
                // clear() take options out without disturbing the loop.
                for (int i = 0; i < table->count(); ++i) {
                    const OptionDefinition* d = table->definition(i);
                    if (options->contains(d->id, d->owner) && !options->layered(d->id, d->owner))
                        options->clear(d->id, d->owner);
                }
            }
        }
        // Inversion is stored once as a layer option and handed to the regions below, so the
        // options have to be read first. A layer without options inverts nothing.
        const bool invert = options && options->getBool(QStringLiteral("invertRegions"));
        // Ids from -1 (none read); a position from -1 (to be given one) to one below the largest,
        // so that the next position after it is still a number.
        int number = 0;
        if (xmpwhole::read(meta, uri.constData(), utf8(base + "layerId").constData(), &number, -1, INT_MAX))
            layerId = number;
        if (xmpwhole::read(meta, uri.constData(), utf8(base + "layerPos").constData(), &number, -1, INT_MAX - 1))
            layerPos = number;
        XQString text;
        // The fallback name is built from layerPos, which is why the position is read earlier: an
        // unnamed layer at position 2 becomes "Layer 2", with the word translated.
        if (meta.GetProperty(uri.constData(), utf8(base + "name").constData(), &text, nullptr))
            name = text.value();
        else
            name = QObject::tr("Layer") + QLatin1Char(' ') + QString::number(layerPos);
        bool on = true;
        // A missing flag keeps the value the layer was constructed with.
        if (meta.GetProperty_Bool(uri.constData(), utf8(base + "enabled").constData(), &on, nullptr))
            m_enabled = on;
        const QByteArray array = utf8(base + "regions");
        if (meta.DoesPropertyExist(uri.constData(), array.constData())) {
            const int n = meta.CountArrayItems(uri.constData(), array.constData());
            for (int m = 1; m <= n; ++m) {
                const QString item = base + "regions[" + QString::number(m) + "]/";
                if (!meta.GetProperty(uri.constData(), utf8(item + breg + "type").constData(), &text, nullptr))
                    continue;
                // The factory is asked with a lower-case word, so a stored "Circular" is looked up
                // as "circular".
                const QString word = text.value().toLower();
                // Owned here until the layer takes it: a reader that throws ends the layer, and
                // the region it was reading goes with it.
                std::unique_ptr<SettingsRegion> region(RegionFactory::createFromTypeWord(word));
                if (!region) {
                    qDebug("Don't know how to create region of type : %s", word.toUtf8().constData());
                    continue;
                }
                // A region that reports failure is deleted at the end of this pass, and the loop
                // goes on with the next item. Inversion is set before the layer takes the region
                // over.
                if (region->loadXMP(meta, item, ns)) {
                    region->setInvertsAlpha(invert);
                    addRegion(region.release());
                }
            }
        }
    } catch (const XMP_Error& e) {
        // Regions added before the error stay in the layer; the items after it are not read.
        logXmpError("SettingsLayer::loadXMP:  XMP Error: ", e);
        return false;
    } catch (...) {
        qDebug("SettingsLayer::loadXMP:  Unknown XMP Error.");
        return false;
    }
    return true;
}

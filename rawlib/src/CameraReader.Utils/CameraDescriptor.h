/*
 * Holds what reader selection needs to know about camera models and the families they belong to. A
 * CameraDescriptor starts from defaults and is filled through its setters; updateIsoMaps() must
 * follow the two per-ISO texts, because the lookups read the parsed maps and not the text. A
 * CameraGroupDescriptor decides which paths, extensions and makers belong to a family, and keeps
 * its extensions in upper case for that. CameraReaderFactory pairs one group with a list of
 * descriptors, finds a model by its upper-case name and calls createPlugin() on the descriptor it
 * chose.
 */
#pragma once
// One camera model of a reader family: its type key, model name and calibration (levels,
// thresholds, exposure bias and camera profiles per ISO, white-balance factors, CFA phase,
// crop margins). A descriptor is also the factory of its family's reader plug-in.

#include <QMap>
#include <QString>

class ICameraReaderEngine;
class CameraReaderPlugin;

class ICameraReaderPluginFactory
{
public:
    // Virtual, so that a plug-in factory can be destroyed through this interface.
    virtual ~ICameraReaderPluginFactory() = default;
    // CameraReaderFactory passes the newly built reader as engine and the family's upper-case
    // maker. The model may be empty, as when a file is probed for its model, and the result may be
    // null.
    virtual CameraReaderPlugin* createPlugin(ICameraReaderEngine* engine, QString const& maker,
                                             QString const& model) = 0;
};

// Per-ISO text ("100,128 200,126") into a map from ISO to value text.
extern "C" __attribute__((visibility("default"))) void fillMapFromCameraTypeString(QMap<int, QString>& map,
                                                                                    const QString& text);

// Everything in it is held by value, so a copy can be changed or destroyed without touching the
// original.
class CameraDescriptor : public ICameraReaderPluginFactory
{
public:
    CameraDescriptor() = default;
    CameraDescriptor(const CameraDescriptor&) = default;
    CameraDescriptor& operator=(const CameraDescriptor&) = default;
    ~CameraDescriptor() override = default;

    CameraReaderPlugin* createPlugin(ICameraReaderEngine* engine, QString const& maker,
                                     QString const& model) override;
    virtual bool getCameraProfileNew(int iso, QString& name) const;
    // The caller owns the result. A subclass has to override this: the base version builds a plain
    // CameraDescriptor, which would lose the subclass's createPlugin().
    virtual CameraDescriptor* clone() const;

    // The lookup both per-ISO maps use: the largest key not above `iso`, else the smallest
    // key; null for an empty map.
    static const QString* lookup(const QMap<int, QString>& map, int iso);

    const QString& type() const { return m_type; }
    void setType(const QString& v) { m_type = v; }
    const QString& subType() const { return m_subType; }
    void setSubType(const QString& v) { m_subType = v; }
    int baseISO() const { return m_baseISO; }
    void setBaseISO(int v) { m_baseISO = v; }
    int maxSaturation() const { return m_maxSaturation; }
    void setMaxSaturation(int v) { m_maxSaturation = v; }
    const QString& black() const { return m_black; }
    void setBlack(const QString& v) { m_black = v; }
    const QString& white() const { return m_white; }
    void setWhite(const QString& v) { m_white = v; }
    float whiteR() const { return m_whiteR; }
    void setWhiteR(float v) { m_whiteR = v; }
    float whiteG() const { return m_whiteG; }
    void setWhiteG(float v) { m_whiteG = v; }
    float whiteB() const { return m_whiteB; }
    void setWhiteB(float v) { m_whiteB = v; }
    const QString& threshold() const { return m_threshold; }
    void setThreshold(const QString& v) { m_threshold = v; }
    int grx() const { return m_grx; }
    void setGrx(int v) { m_grx = v; }
    int gry() const { return m_gry; }
    void setGry(int v) { m_gry = v; }
    const QString& modelName() const { return m_modelName; }
    void setModelName(QString const& name);
    // Has no setter of its own. setModelName() derives it, with runs of spaces collapsed, and
    // CameraReaderFactory::getDescriptor() compares against it.
    const QString& modelNameUpper() const { return m_modelNameUpper; }
    const QString& noiseNinjaName() const { return m_noiseNinjaName; }
    void setNoiseNinjaName(const QString& v) { m_noiseNinjaName = v; }
    QString exposureBiasValues() const { return m_exposureBiasValues; }
    // Setting a different text empties the matching map, so updateIsoMaps() has to follow. Setting
    // the same text again keeps the map as it is.
    void setExposureBiasValues(QString text);
    QString cameraProfiles() const { return m_cameraProfiles; }
    void setCameraProfiles(QString const& text);
    int cropLeft() const { return m_cropLeft; }
    void setCropLeft(int v) { m_cropLeft = v; }
    int cropTop() const { return m_cropTop; }
    void setCropTop(int v) { m_cropTop = v; }
    int cropRight() const { return m_cropRight; }
    void setCropRight(int v) { m_cropRight = v; }
    int cropBottom() const { return m_cropBottom; }
    void setCropBottom(int v) { m_cropBottom = v; }
    const QString& lensMenuMaker() const { return m_lensMenuMaker; }
    void setLensMenuMaker(const QString& v) { m_lensMenuMaker = v; }
    const QString& lensMenuModel() const { return m_lensMenuModel; }
    void setLensMenuModel(const QString& v) { m_lensMenuModel = v; }
    bool hasBinary() const { return m_hasBinary; }
    void setHasBinary(bool v) { m_hasBinary = v; }

    // Call after setExposureBiasValues() and setCameraProfiles(); it parses both texts, so one
    // call after the two setters is enough.
    void updateIsoMaps();
    bool getExposureBiasForISO(int iso, double& bias) const;

private:
    QString m_type;
    QString m_subType;
    int m_baseISO = 0;
    int m_maxSaturation = 0;
    QString m_black;
    QString m_white;
    float m_whiteR = 0, m_whiteG = 0, m_whiteB = 0;
    QString m_threshold;
    int m_grx = 0, m_gry = 0;
    QString m_modelName;
    QString m_modelNameUpper;
    QString m_noiseNinjaName;
    QString m_exposureBiasValues;
    QString m_cameraProfiles;
    // Both maps are derived from the two texts above and are empty between a change of text and
    // the next updateIsoMaps(). Copies take them along, so a clone of a finished descriptor needs
    // no new parsing.
    QMap<int, QString> m_cameraProfileMap;
    QMap<int, QString> m_exposureBiasMap;
    // Start at -1 rather than 0, which keeps a margin explicitly set to 0 distinct from the
    // default.
    int m_cropLeft = -1, m_cropTop = -1, m_cropRight = -1, m_cropBottom = -1;
    QString m_lensMenuMaker;
    QString m_lensMenuModel;
    bool m_hasBinary = true;
};

// One reader family: qualified name, maker (and further makers it accepts), its two
// extensions, dialog filter, file-type label and switches.
class CameraGroupDescriptor
{
public:
    // Sets the file type alone. Maker, extensions and name stay empty until their setters are
    // called, and the name is needed before registration, as the registry looks families up by it.
    CameraGroupDescriptor();
    CameraGroupDescriptor(QString const& qualName, QString const& maker, QString const& extension,
                          QString const& extension1, QString const& fileFilter);
    virtual ~CameraGroupDescriptor() = default;
    virtual bool handlesFile(QString const& path) const;
    // Expects the extension with its dot when called from CameraReaderFactory, which cuts the path
    // at the last dot and keeps it. The stored extensions therefore need the dot as well: ".RAW"
    // equals ".RAW", "RAW" doesn't.
    virtual bool handlesExtension(QString const& ext) const;

    // The registry's key: getOrAddCameraReaderFactory() returns the existing entry for a name it
    // already knows, so two families must not share one.
    void setQualName(QString const& v) { m_qualName = v; }
    void setMaker(QString const& maker);
    void setExtension(QString const& v);
    void setExtension1(QString const& v);
    void setFileFilter(QString const& filter);
    void setFileType(QString const& label);
    // Set to false for a family whose files may need its own plug-in to give up make and model.
    // The factory then skips the family at first if the general metadata read found neither or
    // just one, and probes with the plug-ins later.
    void setEasyGetModel(bool v) { m_easyGetModel = v; }
    void setLensTable(QString const& v) { m_lensTable = v; }
    const QString& qualName() const { return m_qualName; }
    const QString& maker() const { return m_maker; }
    // The form handed to createPlugin() and returned as the factory's maker. It is empty for a
    // family without a maker, which the file filters list after the named ones.
    const QString& makerUpper() const { return m_makerUpper; }
    const QString& fileFilter() const { return m_fileFilter; }
    const QString& extension() const { return m_extension; }
    const QString& extension1() const { return m_extension1; }
    const QString& fileType() const { return m_fileType; }
    const QString& lensTable() const { return m_lensTable; }
    bool easyGetModel() const { return m_easyGetModel; }
    void registerAlternativeMaker(QString const& maker);
    bool acceptedMaker(QString const& make) const;
    const QStringList& alternativeMakers() const { return m_alternativeMakers; }

private:
    QString m_qualName;
    QString m_maker;
    QString m_makerUpper;
    QString m_fileFilter;
    QString m_extension;
    QString m_extension1;
    QString m_fileType;
    QString m_lensTable;
    bool m_easyGetModel = true;
    // Kept in the case they were given, since matching ignores case. Exact repeats are not added
    // again.
    QStringList m_alternativeMakers;
};

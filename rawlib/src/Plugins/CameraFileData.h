/*
 * Exposes one manifest as a flat set of Qt properties, which the XML import fills by name. Behind
 * the flat set the values live in four places: the info record, the camera descriptor base, the
 * group descriptor base and a few private members. The accessors only pass values through, so bad
 * input is stored first and reported later by isValid. The bundle path and the plug-in factory are
 * not properties; they are supplied by setters and are needed for profile lookup and for creating
 * readers.
 */
#pragma once
// A camera module's manifest, which is at once the camera's descriptor, the descriptor of the
// reader family it joins and the factory of its readers (handed on to the module's binary part,
// or to a reader the family already has). Validation, platform support, the dialog text, the
// identity of a binary part, colour profiles in the bundle, deletion and packing.

#include "CameraReader.Utils/CameraDescriptor.h"
#include "Plugins/PluginFileData.h"

#include <QDir>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

// QObject has to stay the first base, as moc requires. A new manifest value needs a Q_PROPERTY
// line, a pair of accessors and, if it is stored in this class, a line in the assignment operator.
// If manifests may leave it out, its name also belongs in the optional list in loadPrivate.
class CameraFileData : public QObject, public PluginFileDataLoader, public CameraDescriptor, public CameraGroupDescriptor
{
    Q_OBJECT
    Q_PROPERTY(QString author READ authorProperty WRITE setAuthorProperty)
    Q_PROPERTY(QString website READ websiteProperty WRITE setWebsiteProperty)
    Q_PROPERTY(int majorVersion READ majorVersionProperty WRITE setMajorVersionProperty)
    Q_PROPERTY(int minorVersion READ minorVersionProperty WRITE setMinorVersionProperty)
    Q_PROPERTY(int bugfixVersion READ bugfixVersionProperty WRITE setBugfixVersionProperty)
    Q_PROPERTY(int sdkVersion READ sdkVersionProperty WRITE setSdkVersionProperty)
    Q_PROPERTY(QString macLibFile READ macLibFileProperty WRITE setMacLibFileProperty)
    Q_PROPERTY(QString linuxLibFile READ linuxLibFileProperty WRITE setLinuxLibFileProperty)
    Q_PROPERTY(QString windowsLibFile READ windowsLibFileProperty WRITE setWindowsLibFileProperty)
    Q_PROPERTY(int dataVersion READ dataVersionProperty WRITE setDataVersionProperty)
    Q_PROPERTY(QString type READ typeProperty WRITE setTypeProperty)
    Q_PROPERTY(QString subType READ subTypeProperty WRITE setSubTypeProperty)
    Q_PROPERTY(int baseISO READ baseISOProperty WRITE setBaseISOProperty)
    Q_PROPERTY(int maxSaturation READ maxSaturationProperty WRITE setMaxSaturationProperty)
    Q_PROPERTY(QString black READ blackProperty WRITE setBlackProperty)
    Q_PROPERTY(QString white READ whiteProperty WRITE setWhiteProperty)
    Q_PROPERTY(float whiteR READ whiteRProperty WRITE setWhiteRProperty)
    Q_PROPERTY(float whiteG READ whiteGProperty WRITE setWhiteGProperty)
    Q_PROPERTY(float whiteB READ whiteBProperty WRITE setWhiteBProperty)
    Q_PROPERTY(QString threshold READ thresholdProperty WRITE setThresholdProperty)
    Q_PROPERTY(int grx READ grxProperty WRITE setGrxProperty)
    Q_PROPERTY(int gry READ gryProperty WRITE setGryProperty)
    Q_PROPERTY(QString modelName READ modelNameProperty WRITE setModelNameProperty)
    Q_PROPERTY(QString noiseNinjaName READ noiseNinjaNameProperty WRITE setNoiseNinjaNameProperty)
    Q_PROPERTY(QString exposureBiasValues READ exposureBiasValuesProperty WRITE setExposureBiasValuesProperty)
    Q_PROPERTY(QString cameraProfiles READ cameraProfilesProperty WRITE setCameraProfilesProperty)
    Q_PROPERTY(int cropLeft READ cropLeftProperty WRITE setCropLeftProperty)
    Q_PROPERTY(int cropTop READ cropTopProperty WRITE setCropTopProperty)
    Q_PROPERTY(int cropRight READ cropRightProperty WRITE setCropRightProperty)
    Q_PROPERTY(int cropBottom READ cropBottomProperty WRITE setCropBottomProperty)
    Q_PROPERTY(QString qualName READ qualNameProperty WRITE setQualNameProperty)
    Q_PROPERTY(QString maker READ makerProperty WRITE setMakerProperty)
    Q_PROPERTY(QString extension READ extensionProperty WRITE setExtensionProperty)
    Q_PROPERTY(QString extension1 READ extension1Property WRITE setExtension1Property)
    Q_PROPERTY(QString fileFilter READ fileFilterProperty WRITE setFileFilterProperty)
    Q_PROPERTY(QString fileType READ fileTypeProperty WRITE setFileTypeProperty)
    Q_PROPERTY(bool hasBinary READ hasBinaryProperty WRITE setHasBinaryProperty)
    Q_PROPERTY(int abiVersion READ abiVersionProperty WRITE setAbiVersionProperty)
    Q_PROPERTY(QString binaryUid READ binaryUidProperty WRITE setBinaryUidProperty)
    Q_PROPERTY(bool easyGetModel READ easyGetModelProperty WRITE setEasyGetModelProperty)
    Q_PROPERTY(QString lensTable READ lensTableProperty WRITE setLensTableProperty)
    Q_PROPERTY(QString lensMenuMaker READ lensMenuMakerProperty WRITE setLensMenuMakerProperty)
    Q_PROPERTY(QString lensMenuModel READ lensMenuModelProperty WRITE setLensMenuModelProperty)

public:
    CameraFileData();
    // QObject can't be copied; use clone() for a new object or assign to an existing one.
    CameraFileData(const CameraFileData&) = delete;
    // Every value of the record (not the QObject's own state); the plug-in factory is shared.
    CameraFileData& operator=(const CameraFileData& other);

    // The ABI version of this library build: 1.
    static int currentKestravonAbiVersion();
    // Binary uids whose parts are built into the library: a single blank.
    static const QStringList& alreadyBuiltInBinaryUids();

    // Runs the three validate methods below and is true only if all of them are. Messages are
    // added to the list, which is not cleared first.
    bool isValid(QStringList& errors) const override;
    // The five pair lists must each hold at least one pair, so leaving one empty makes the
    // descriptor invalid.
    bool validateDescriptor(QStringList& errors) const;
    bool validatePluginInfo(QStringList& errors) const;
    bool validateBinaryPart(QStringList& errors) const;
    // Checks signs only, not whether the margins fit an image.
    bool isCropValid() const;
    // The first half of a pair must be a non-negative int in all lists; check judges only the
    // second half.
    bool isPairListValid(const QString& text, bool (*check)(const QString&)) const;
    // The entry checks of the pair lists: a decimal int that is not negative, a number, an
    // ".icc" name (case-sensitive).
    static bool validateNonNegativeInt(const QString& text);
    static bool validateDouble(const QString& text);
    static bool validateICC(const QString& text);
    // A data-only module runs everywhere; a binary one needs this platform's (Linux) entry.
    QString currentPlatformSupportError() const override;
    QString dialogInfoString() const override;
    using PluginFileDataLoader::loadPrivate;
    // The using line keeps the base's other overloads visible, which this override would hide.
    // Success replaces the whole record, including the absolute bundle path and the factory, so
    // set those two after loading. A null device returns false.
    bool loadPrivate(QIODevice* device) override;

    // The copy shares this object's factory and can therefore create readers too.
    CameraDescriptor* clone() const override;
    // Gives a full path when the bundle's icc folder has the file, otherwise just the name, so
    // callers must handle both forms.
    bool getCameraProfileNew(int iso, QString& profile) const override;
    // Returns null as long as no factory has been set.
    CameraReaderPlugin* createPlugin(ICameraReaderEngine* engine, QString const& maker, QString const& text) override;

    // Give it without a trailing slash, since "/icc/" is appended directly. It must be set before
    // profiles are looked up in the bundle.
    void setAbsoluteBundlePath(const QString& path) { m_absoluteBundlePath = path; }
    const QString& absoluteBundlePath() const { return m_absoluteBundlePath; }
    // Takes the factory over from the caller, whose pointer is null afterwards.
    void setPluginFactory(std::unique_ptr<ICameraReaderPluginFactory>&& factory);
    bool hasPluginFactory() const { return bool(m_pluginFactory); }

    // Deletes this platform's library file (moved aside when in use), then the whole folder.
    bool deleteBundle() const;
    // Packs the folder's regular files (not its sub-folders) into a new zip archive.
    [[nodiscard]] bool createBundle(QDir& folder, const QString& zipFileName);

    // Holds the values that are not specific to cameras: author, versions and library files. It is
    // public, so code can change it without the property setters.
    PluginInfo info;

    // The names must match the READ and WRITE entries above. Their "Property" suffix keeps them
    // from hiding base accessors such as type() or maker().
    QString authorProperty() const { return info.author; }
    void setAuthorProperty(const QString& v) { info.author = v; }
    QString websiteProperty() const { return info.website; }
    void setWebsiteProperty(const QString& v) { info.website = v; }
    int majorVersionProperty() const { return info.majorVersion; }
    void setMajorVersionProperty(int v) { info.majorVersion = v; }
    int minorVersionProperty() const { return info.minorVersion; }
    void setMinorVersionProperty(int v) { info.minorVersion = v; }
    int bugfixVersionProperty() const { return info.bugfixVersion; }
    void setBugfixVersionProperty(int v) { info.bugfixVersion = v; }
    int sdkVersionProperty() const { return info.sdkVersion; }
    void setSdkVersionProperty(int v) { info.sdkVersion = v; }
    // All three library paths are kept whatever the platform, but the support check and
    // deleteBundle() look only at the Linux one.
    QString macLibFileProperty() const { return info.macLibFile; }
    void setMacLibFileProperty(const QString& v) { info.macLibFile = v; }
    QString linuxLibFileProperty() const { return info.linuxLibFile; }
    void setLinuxLibFileProperty(const QString& v) { info.linuxLibFile = v; }
    QString windowsLibFileProperty() const { return info.windowsLibFile; }
    void setWindowsLibFileProperty(const QString& v) { info.windowsLibFile = v; }
    // Compared with kDataVersion on loading; a higher number makes the load fail.
    int dataVersionProperty() const { return info.dataVersion; }
    void setDataVersionProperty(int v) { info.dataVersion = v; }
    // From here on the values belong to the camera descriptor, and the explicit base name picks
    // that one out of the several bases.
    QString typeProperty() const { return CameraDescriptor::type(); }
    void setTypeProperty(const QString& v) { CameraDescriptor::setType(v); }
    QString subTypeProperty() const { return CameraDescriptor::subType(); }
    void setSubTypeProperty(const QString& v) { CameraDescriptor::setSubType(v); }
    // No range check here: a negative number goes through and is reported by validateDescriptor().
    int baseISOProperty() const { return CameraDescriptor::baseISO(); }
    void setBaseISOProperty(int v) { CameraDescriptor::setBaseISO(v); }
    int maxSaturationProperty() const { return CameraDescriptor::maxSaturation(); }
    void setMaxSaturationProperty(int v) { CameraDescriptor::setMaxSaturation(v); }
    // Stays as text such as "100,512 200,1024"; it is split only when validated.
    QString blackProperty() const { return CameraDescriptor::black(); }
    void setBlackProperty(const QString& v) { CameraDescriptor::setBlack(v); }
    QString whiteProperty() const { return CameraDescriptor::white(); }
    void setWhiteProperty(const QString& v) { CameraDescriptor::setWhite(v); }
    // The three white factors are checked one by one, and zero is allowed.
    float whiteRProperty() const { return CameraDescriptor::whiteR(); }
    void setWhiteRProperty(float v) { CameraDescriptor::setWhiteR(v); }
    float whiteGProperty() const { return CameraDescriptor::whiteG(); }
    void setWhiteGProperty(float v) { CameraDescriptor::setWhiteG(v); }
    float whiteBProperty() const { return CameraDescriptor::whiteB(); }
    void setWhiteBProperty(float v) { CameraDescriptor::setWhiteB(v); }
    QString thresholdProperty() const { return CameraDescriptor::threshold(); }
    void setThresholdProperty(const QString& v) { CameraDescriptor::setThreshold(v); }
    // Only 0 and 1 pass validation for grx and gry, which leaves four valid combinations.
    int grxProperty() const { return CameraDescriptor::grx(); }
    void setGrxProperty(int v) { CameraDescriptor::setGrx(v); }
    int gryProperty() const { return CameraDescriptor::gry(); }
    void setGryProperty(int v) { CameraDescriptor::setGry(v); }
    // Must not be empty to be valid. It also supplies the "Name:" line of the dialog text, which
    // is left out when there is no name.
    QString modelNameProperty() const { return CameraDescriptor::modelName(); }
    void setModelNameProperty(const QString& v) { CameraDescriptor::setModelName(v); }
    QString noiseNinjaNameProperty() const { return CameraDescriptor::noiseNinjaName(); }
    void setNoiseNinjaNameProperty(const QString& v) { CameraDescriptor::setNoiseNinjaName(v); }
    QString exposureBiasValuesProperty() const { return CameraDescriptor::exposureBiasValues(); }
    void setExposureBiasValuesProperty(const QString& v) { CameraDescriptor::setExposureBiasValues(v); }
    // Pairs such as "100,a.icc": the second half must end in lower-case ".icc", so "a.ICC" is
    // refused.
    QString cameraProfilesProperty() const { return CameraDescriptor::cameraProfiles(); }
    void setCameraProfilesProperty(const QString& v) { CameraDescriptor::setCameraProfiles(v); }
    // The four crop values are optional in the manifest and are validated together, so changing
    // the sign of one can make the set invalid.
    int cropLeftProperty() const { return CameraDescriptor::cropLeft(); }
    void setCropLeftProperty(int v) { CameraDescriptor::setCropLeft(v); }
    int cropTopProperty() const { return CameraDescriptor::cropTop(); }
    void setCropTopProperty(int v) { CameraDescriptor::setCropTop(v); }
    int cropRightProperty() const { return CameraDescriptor::cropRight(); }
    void setCropRightProperty(int v) { CameraDescriptor::setCropRight(v); }
    int cropBottomProperty() const { return CameraDescriptor::cropBottom(); }
    void setCropBottomProperty(int v) { CameraDescriptor::setCropBottom(v); }
    // These go to the group descriptor, the values of the reader family rather than of the single
    // camera.
    QString qualNameProperty() const { return CameraGroupDescriptor::qualName(); }
    void setQualNameProperty(const QString& v) { CameraGroupDescriptor::setQualName(v); }
    QString makerProperty() const { return CameraGroupDescriptor::maker(); }
    void setMakerProperty(const QString& v) { CameraGroupDescriptor::setMaker(v); }
    QString extensionProperty() const { return CameraGroupDescriptor::extension(); }
    void setExtensionProperty(const QString& v) { CameraGroupDescriptor::setExtension(v); }
    QString extension1Property() const { return CameraGroupDescriptor::extension1(); }
    void setExtension1Property(const QString& v) { CameraGroupDescriptor::setExtension1(v); }
    QString fileFilterProperty() const { return CameraGroupDescriptor::fileFilter(); }
    void setFileFilterProperty(const QString& v) { CameraGroupDescriptor::setFileFilter(v); }
    QString fileTypeProperty() const { return CameraGroupDescriptor::fileType(); }
    void setFileTypeProperty(const QString& v) { CameraGroupDescriptor::setFileType(v); }
    // Back in the camera descriptor. Setting it to true makes a non-empty binaryUid necessary for
    // validity and a Linux library path necessary for platform support.
    bool hasBinaryProperty() const { return CameraDescriptor::hasBinary(); }
    void setHasBinaryProperty(bool v) { CameraDescriptor::setHasBinary(v); }
    // Stored in this class, and 0 unless the manifest gives a value.
    int abiVersionProperty() const { return m_abiVersion; }
    void setAbiVersionProperty(int v) { m_abiVersion = v; }
    // Optional on import because a data-only module needs none; validateBinaryPart() demands it
    // once hasBinary is set.
    QString binaryUidProperty() const { return m_binaryUid; }
    void setBinaryUidProperty(const QString& v) { m_binaryUid = v; }
    bool easyGetModelProperty() const { return CameraGroupDescriptor::easyGetModel(); }
    void setEasyGetModelProperty(bool v) { CameraGroupDescriptor::setEasyGetModel(v); }
    // The lens table belongs to the group, whereas the two lens menu values below belong to the
    // camera.
    QString lensTableProperty() const { return CameraGroupDescriptor::lensTable(); }
    void setLensTableProperty(const QString& v) { CameraGroupDescriptor::setLensTable(v); }
    QString lensMenuMakerProperty() const { return CameraDescriptor::lensMenuMaker(); }
    void setLensMenuMakerProperty(const QString& v) { CameraDescriptor::setLensMenuMaker(v); }
    QString lensMenuModelProperty() const { return CameraDescriptor::lensMenuModel(); }
    void setLensMenuModelProperty(const QString& v) { CameraDescriptor::setLensMenuModel(v); }

protected:
    // Lets the loader base reach the properties, as the manifest and the QObject are the same
    // object here.
    QObject* manifestObject() override { return this; }

private:
    // Used for profile lookup; deletion works from the folder hasDir() gives instead.
    QString m_absoluteBundlePath;
    // Shared so that assignment and clone() can pass it on; the factory lives until the last
    // holder lets go.
    std::shared_ptr<ICameraReaderPluginFactory> m_pluginFactory;
    int m_abiVersion = 0;
    QString m_binaryUid;
};

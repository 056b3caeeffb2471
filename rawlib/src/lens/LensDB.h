#pragma once
// The library's single lens database: cameras, lens profiles and lens id tables, loaded at
// start-up and extended when images name cameras and lenses it does not hold.
//
// Every public operation holds the database's one (recursive) mutex: the folder import fills
// lens options from EXIF on task threads while other threads query.

#include "lens/LensNodes.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <string>
#include <vector>

class BString;
class BaseOptionList;
class ExifList;
class OptionList;
class QDomElement;
class LensDbPrivate;
struct warpCoeff;

class LensDB
{
public:
    // Counters of one profile file: records found and records the database took.
    struct ProcessingResult {
        int32_t lensCount = 0;
        int32_t cameraCount = 0;
    };

    LensDB();
    ~LensDB();
    LensDB(const LensDB&) = delete;
    LensDB& operator=(const LensDB&) = delete;

    // Start-up load: lens id tables, cameras, built-in lenses, camera modules, user profiles.
    bool initLensProfileDb();
    bool LoadLensIDMap(const QString& folder);
    void registerMaker(const QString& maker);
    bool insertOrUpdateCamera(CameraNode camera);
    bool insertOrUpdateLens(LensNode lens);

    // Lens id tables across makers.
    std::vector<std::string> lookupLens(const std::string& id, const std::string& maker, std::string& provider) const;
    QList<QPair<QString, QString>> collectLensExifIDs(const std::string& name) const;

    // Queries.
    std::unique_ptr<CameraNode> getCamera(const std::string& maker, const std::string& model) const;
    void getLensesForCamera(std::multimap<std::string, LensNode>& lenses, const CameraNode& camera,
                            const bool& checkCrop) const;
    std::unique_ptr<LensNode> getLens(const CameraNode* camera, const std::string& lensName) const;
    bool getCameraAndLensNodes(const QString& maker, const QString& model, const QString& lens,
                               std::unique_ptr<CameraNode>& camera, std::unique_ptr<LensNode>& lensNode) const;
    std::vector<std::string> getMenuMakers() const;
    void getMenuMakers(QStringList& list) const;
    std::vector<std::string> getModelsForMenuMaker(const std::string& menuMaker) const;
    void getModelsForMenuMaker(QStringList& list, const BString& menuMaker) const;
    void getLensesForCamera(QStringList& list, const std::string& maker, const std::string& model, bool sort) const;
    void getLensesForExifCamera(QStringList& list, const BString& maker, const BString& model) const;
    bool LensLookUp(const QString& lensId, const CameraNode* camera, QStringList& names) const;
    bool isOptionFixed(int optionId, BaseOptionList& options) const;
    bool getMenuMake(const BString& exifMaker, const BString& exifModel, BString& menuMake) const;
    QString getExifMaker(const QString& menuMaker, const QString& model) const;
    void fixExifMakerIfIncorrect(QString exifMaker, QString model, QString menuMake);

    // Guessing the lens of an image and adding unknown cameras and lenses.
    void guessAndEnsureCameraAndLensPresentInDb(const LensGuessInfo& info, double maxAperture, QString menuMaker,
                                                QString lensId, QString lensText, QString& lens);
    void ensureLensPresentInDb(const LensGuessInfo& info, const std::string& mount,
                               const std::vector<std::string>& names, CameraNode* camera, QString lensId,
                               QString lensText, QString& lens);
    bool guessBestLens(const BString& maker, const BString& model, double focalLength, double minFocalLength,
                       double maxFocalLength, double aperture, double maxAperture, BString& lens) const;

    // Correction values.
    static bool getCoefficients(const LensNode& lens, double cameraCrop, double focal, Coefficients& coefficients);
    int getCoefficients(const QString& maker, const QString& model, const QString& lens, double focal,
                        Coefficients& coefficients, bool& calibrated) const;
    bool getCoefficients(double focal, LensCorrectionInfo& info) const;
    static bool isCalibrated(const LensNode& lens);
    static void calcResizeRadius(warpCoeff& coeff, int width, int height);

    // Lens options of an image from its EXIF data.
    bool getSettingsFromEXIF(ExifList* exif, OptionList* options, const bool& overwrite);

    // Profile files.
    bool loadDatabaseXml(const QString& path, const QString& description, QString& error, bool storeToUser);
    bool updateDbFromXmlNode(const QDomElement& element, ProcessingResult& found, ProcessingResult& updated,
                             QString& error, bool storeToUser);
    bool loadUserXmlProfile(const QString& path, QString& error);
    [[nodiscard]] bool saveUserXmlProfile(const QString& path, const CameraNode* camera, const LensNode* lens,
                            QString& error) const;
    [[nodiscard]] bool saveAndGetUserXmlProfilePath(const LensCorrectionInfo& info, QString& path, QString& error);
    std::unique_ptr<LensNode> getPreInstalledLensNode(const QString& filePath, const LensNode& lens,
                                                      QString& error) const;
    bool resetUserXmlProfileToDefault(const LensCorrectionInfo& info, QString& error);

protected:
    std::unique_ptr<LensDbPrivate> d;
};

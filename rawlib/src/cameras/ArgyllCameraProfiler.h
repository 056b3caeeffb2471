#pragma once
// Camera profiles made from a shot of a colour target: the version's camera RGB written as a
// 16-bit TIFF and handed to the outside profiling programs ("scanin" finds the patches,
// "colprof" builds the ICC profile).

#include "Asset/Asset.h"

#include <QMap>
#include <QString>
#include <QStringList>

class BImage;
class CameraReader;
class VersionAsset;

class CameraProfiler
{
public:
    virtual ~CameraProfiler() = default;
    // The path of the written profile, empty when none was written.
    virtual QString createProfile(const AssetPtr<VersionAsset>& version) = 0;
    // Writes the version's profiling image (an empty or missing folder selects the default one)
    // and returns its path, empty on failure.
    QString saveProfileImage(const AssetPtr<VersionAsset>& version, QString folder);
    // The camera RGB of the version at full size, 16 bits a sample; the caller deletes it.
    BImage* createProfileImage(const AssetPtr<VersionAsset>& version);
    // The camera's noise-profile name and the local time; empty for a null reader.
    QString profileNameWithTimestamp(CameraReader* reader);

    // The pipeline's 14-bit sample in 16 bits.
    static quint16 to16Bits(int v) { return v < 16384 ? quint16(v * 4) : quint16(65535); }
    // Where the profile images and the measurements go.
    static QString profileImageFolder();
};

class ArgyllCameraProfiler : public CameraProfiler
{
public:
    enum eChartType : int {
        ColorChecker = 0,
        ColorCheckerSG = 1,
        MiniColorChecker = 2,
        RotatedColorCheckerSG = 3,
        RotatedMiniColorChecker = 4
    };

    struct ChartData
    {
        eChartType type;
        const char* name;
        const char* recognitionTemplate;
        const char* referenceValues;
    };

    // Throws a BError when a program or folder is unusable.
    ArgyllCameraProfiler(QString binFolder, QString refFolder);
    ~ArgyllCameraProfiler() override;
    QString createProfile(const AssetPtr<VersionAsset>& version) override;

    const QMap<eChartType, ChartData>& charts() const { return m_charts; }

    // The argument lists of the two programs.
    static QStringList scaninArguments(const QString& ti3, const QString& tiff, const QString& chart,
                                       const QString& reference);
    // `rawExposure` is used only when `useRawExposure`.
    static QStringList colprofArguments(bool hasReader, const QString& make, const QString& model,
                                        const QString& versionName, bool useRawExposure, double rawExposure,
                                        const QString& chartName, const QString& icc, const QString& ti3BaseName);
    static QString cameraName(const QString& make, const QString& model);
    static const char* copyrightText();

    // How long a scanin run may take before it is ended and the run fails; colprof's is fixed.
    static int s_scaninWaitMs;
    static const int kColprofWaitMs = 30000;

private:
    QString m_binFolder;
    QString m_refFolder;

public:
    // Set by the caller before each profile.
    eChartType chartType = ColorCheckerSG;

private:
    QMap<eChartType, ChartData> m_charts;
};

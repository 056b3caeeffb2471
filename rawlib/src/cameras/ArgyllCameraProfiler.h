#pragma once
// Camera profiles made from a shot of a colour target: the version's camera RGB written as a
// 16-bit TIFF and handed to the outside profiling programs. So far only what the image viewer's
// profiling menu calls; the profiler itself comes with the developer tools.

#include "Asset.h"

#include <QString>

class VersionAsset;

class CameraProfiler
{
public:
    virtual ~CameraProfiler() = default;
    // The path of the written profile, empty when none was written.
    virtual QString createProfile(const AssetPtr<VersionAsset>& version) = 0;
    // Writes the version's profiling image (an empty folder selects the default one) and returns
    // its path, empty on failure.
    QString saveProfileImage(const AssetPtr<VersionAsset>& version, QString folder);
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

    // Throws a BError when a program or folder is unusable.
    ArgyllCameraProfiler(QString binFolder, QString refFolder);
    ~ArgyllCameraProfiler() override;
    QString createProfile(const AssetPtr<VersionAsset>& version) override;

private:
    QString m_binFolder;
    QString m_refFolder;

public:
    // Set by the caller before each profile.
    eChartType chartType = ColorCheckerSG;
};

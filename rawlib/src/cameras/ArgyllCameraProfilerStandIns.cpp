// Stand-ins until the developer tools bring the camera profiler (issue 90): it keeps its folders
// and writes nothing, so every profile and profiling image fails.
#include "ArgyllCameraProfiler.h"

#define LMV_WEAK __attribute__((weak))

LMV_WEAK QString CameraProfiler::saveProfileImage(const AssetPtr<VersionAsset>&, QString) { return QString(); }
LMV_WEAK ArgyllCameraProfiler::ArgyllCameraProfiler(QString binFolder, QString refFolder)
    : m_binFolder(binFolder), m_refFolder(refFolder)
{
}
LMV_WEAK ArgyllCameraProfiler::~ArgyllCameraProfiler() = default;
LMV_WEAK QString ArgyllCameraProfiler::createProfile(const AssetPtr<VersionAsset>&) { return QString(); }

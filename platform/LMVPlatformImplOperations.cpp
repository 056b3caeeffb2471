// The interface operations of the platform object that need a loaded image. They forward to the
// loading and correcting object (LMVPlatformMac); until an object holds one, every operation
// answers as an object without an image does: failure, or an empty result.
#include "LMVPlatformImpl.h"

int LMVPlatformImpl::LoadImageFromPath(const char*, LMVParamsStack*, int, float*, void*, LMVRAWParams*, void*)
{
    std::lock_guard<std::mutex> guard(platformLock);
    return LMVSTATUS_FAIL;
}

int LMVPlatformImpl::LoadImageFromPhotoshop(void*, LMVParamsStack*, int, float*, bool, const char*)
{
    std::lock_guard<std::mutex> guard(platformLock);
    return LMVSTATUS_FAIL;
}

int LMVPlatformImpl::GetImage(LMVImageTransfer*, bool, bool) { return LMVSTATUS_FAIL; }
int LMVPlatformImpl::ApplyCorrection(LMVParamsStack*, LMVDetector*, bool) { return LMVSTATUS_FAIL; }
int LMVPlatformImpl::ApplyCorrectionFullAsync(LMVParamsStack*, LMVProgressCallback, void*) { return LMVSTATUS_FAIL; }
int LMVPlatformImpl::ApplyPhotoshopColorCorrection(bool) { return LMVSTATUS_FAIL; }
int LMVPlatformImpl::CopyImageResizedForAI(LMVImageTransfer*, bool, int, bool) { return LMVSTATUS_FAIL; }

int LMVPlatformImpl::ProcessImageFromPath(const char*, const char*, LMVParamsStack*, bool, LMVSaveSettings*,
                                          LMVCropSettings*, bool, const char*, LMVImageTransfer*, LMVProgressCallback,
                                          void*, int, int, void*, LMVRAWParams*, void*)
{
    std::lock_guard<std::mutex> guard(platformLock);
    return LMVSTATUS_FAIL;
}

int LMVPlatformImpl::ProcessImageForPhotoshop(void*, LMVParamsStack*, bool, int, const char*)
{
    std::lock_guard<std::mutex> guard(platformLock);
    return LMVSTATUS_FAIL;
}

std::vector<std::string> LMVPlatformImpl::GetListOfLuts() { return {}; }
int LMVPlatformImpl::GetFaceList(LMV_FACE**, int*) { return LMVSTATUS_FAIL; }
int LMVPlatformImpl::GetFaceListFD(LMV_FACE_FD**, int*) { return LMVSTATUS_FAIL; }
int LMVPlatformImpl::ReplaceFace(const LMV_FACE*) { return LMVSTATUS_FAIL; }
int LMVPlatformImpl::AddFaces(const LMV_FACE*, int) { return LMVSTATUS_FAIL; }
int LMVPlatformImpl::ResetFaces() { return LMVSTATUS_FAIL; }
int LMVPlatformImpl::GetHistogram(LMV_HISTOGRAM*, LMVCropSettings*, bool, int) { return LMVSTATUS_FAIL; }

int LMVPlatformImpl::Reserved1() { return LMVSTATUS_FAIL; }
int LMVPlatformImpl::Reserved2() { return LMVSTATUS_FAIL; }
int LMVPlatformImpl::Reserved3() { return LMVSTATUS_FAIL; }
int LMVPlatformImpl::Reserved4() { return LMVSTATUS_FAIL; }
int LMVPlatformImpl::Reserved5() { return LMVSTATUS_FAIL; }

int LMVPlatformImpl::GetImageProperties(bool* isRaw, std::string&, std::string&, int* fullWidth, int* fullHeight)
{
    if (isRaw)
        *isRaw = false;
    if (fullWidth)
        *fullWidth = 0;
    if (fullHeight)
        *fullHeight = 0;
    return LMVSTATUS_FAIL;
}

int LMVPlatformImpl::CreateThumbnail(const char*, int, LMVImageTransfer*, int*, void*) { return LMVSTATUS_FAIL; }

int LMVPlatformImpl::CreateMask(LMVImageTransfer*, LMVImageTransfer*, LMVParamsStack*, int, int, float, int, int)
{
    return LMVSTATUS_FAIL;
}

int LMVPlatformImpl::ReleaseThumbnail(LMVImageTransfer*) { return LMVSTATUS_FAIL; }
int LMVPlatformImpl::GetFinishingLut(LMV_HISTOGRAM*, LMVParams*, int, int, int, int) { return LMVSTATUS_FAIL; }
int LMVPlatformImpl::GetImageFingerprint(std::string&) { return LMVSTATUS_FAIL; }

int LMVPlatformImpl::toLowRes()
{
    std::lock_guard<std::mutex> guard(platformLock);
    return LMVSTATUS_OK;
}

void LMVPlatformImpl::setSingleThreaded(bool single)
{
    if (LMV_SetSingleThreadedEngine)
        LMV_SetSingleThreadedEngine(engine, single);
}

// A platform object for tests: it has an image of a given size, a face list and a fingerprint,
// and counts the calls the plug-in makes.
#pragma once

#include "LMVPlatform.h"

#include <string>
#include <vector>

// Only GetImage, GetFaceList and GetImageFingerprint give useful answers, taken from the public
// fields that a test sets directly. The other operations that return a status give -1, so code
// that comes to depend on one of them sees a failure.
class FakePlatform final : public ILMVPlatform {
public:
    int width = 1000, height = 800;
    std::vector<LMV_FACE> faces;
    // A non-zero status is returned as it is and the outputs are left untouched, which lets a test
    // drive the early returns of AllocFacesInParams.
    int faceStatus = 0;
    int imageStatus = 0;
    // 32 characters, the length the descriptor reader keeps, so it survives being written and read
    // back.
    std::string fingerprint = "000003e800000320ffeeddccbbaa9988";
    int fingerprintStatus = 0;
    int releases = 0;

    int LoadImageFromPath(const char*, LMVParamsStack*, int, float*, void*, LMVRAWParams*, void*) override { return -1; }
    int LoadImageFromPhotoshop(void*, LMVParamsStack*, int, float*, bool, const char*) override { return -1; }
    // Fills in the size and nothing else; there are no pixels behind it. That is enough for the
    // bounds estimateEye checks.
    int GetImage(LMVImageTransfer* out, bool, bool) override
    {
        if (imageStatus)
            return imageStatus;
        out->iWidth = width;
        out->iHeight = height;
        return 0;
    }
    int ApplyCorrection(LMVParamsStack*, LMVDetector*, bool) override { return -1; }
    int ApplyCorrectionFullAsync(LMVParamsStack*, LMVProgressCallback, void*) override { return -1; }
    int ApplyPhotoshopColorCorrection(bool) override { return -1; }
    int CopyImageResizedForAI(LMVImageTransfer*, bool, int, bool) override { return -1; }
    int ProcessImageFromPath(const char*, const char*, LMVParamsStack*, bool, LMVSaveSettings*, LMVCropSettings*, bool,
                             const char*, LMVImageTransfer*, LMVProgressCallback, void*, int, int, void*,
                             LMVRAWParams*, void*) override
    {
        return -1;
    }
    int ProcessImageForPhotoshop(void*, LMVParamsStack*, bool, int, const char*) override { return -1; }
    std::vector<std::string> GetListOfLuts() override { return {}; }
    // Hands out the vector's own storage: the caller must not free it, and it is valid only until
    // faces changes. An empty list is a success with a null pointer and a count of 0.
    int GetFaceList(LMV_FACE** out, int* count) override
    {
        if (faceStatus)
            return faceStatus;
        *out = faces.empty() ? nullptr : faces.data();
        *count = int(faces.size());
        return 0;
    }
    int GetFaceListFD(LMV_FACE_FD**, int*) override { return -1; }
    int ReplaceFace(const LMV_FACE*) override { return -1; }
    int AddFaces(const LMV_FACE*, int) override { return -1; }
    int ResetFaces() override { return -1; }
    int GetHistogram(LMV_HISTOGRAM*, LMVCropSettings*, bool, int) override { return -1; }
    int Reserved1() override { return -1; }
    int Reserved2() override { return -1; }
    int Reserved3() override { return -1; }
    int Reserved4() override { return -1; }
    int Reserved5() override { return -1; }
    int GetImageProperties(bool*, std::string&, std::string&, int*, int*) override { return -1; }
    int CreateThumbnail(const char*, int, LMVImageTransfer*, int*, void*) override { return -1; }
    int CreateMask(LMVImageTransfer*, LMVImageTransfer*, LMVParamsStack*, int, int, float, int, int) override
    {
        return -1;
    }
    int ReleaseThumbnail(LMVImageTransfer*) override { return -1; }
    int GetFinishingLut(LMV_HISTOGRAM*, LMVParams*, int, int, int, int) override { return -1; }
    int GetImageFingerprint(std::string& out) override
    {
        if (fingerprintStatus)
            return fingerprintStatus;
        // Appends instead of assigning, so the caller should pass an empty string, as
        // WriteScriptParameters does.
        out += fingerprint;
        return 0;
    }
    int toLowRes() override { return -1; }
    void setSingleThreaded(bool) override {}
    // Counts without deleting, so the test keeps ownership and can still check the number
    // afterwards.
    void Release() override { ++releases; }
};

inline LMV_FACE makeFace(int id, int left, int top, int width, int height, int e1x, int e1y, int e2x, int e2y)
{
    // Fields without a parameter stay zero. Passing 0, 0 for an eye marks it as missing for
    // AllocFacesInParams.
    LMV_FACE f{};
    f.id = id;
    f.left = left;
    f.top = top;
    f.width = width;
    f.height = height;
    f.eye1X = e1x;
    f.eye1Y = e1y;
    f.eye2X = e2x;
    f.eye2Y = e2y;
    return f;
}

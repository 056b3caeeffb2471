// Which OpenCL device OpenCV works on decides whether the cascade's own scan may stand in for
// OpenCV's classifier: on none, or on the processor, their answers are the same; a graphics
// device's are its own, so the scan leaves such a cascade to OpenCV.
#include "FaceDetector.h"
#include "StumpCascade.h"

#include <gtest/gtest.h>

#include <opencv2/core/ocl.hpp>

#include <cstdlib>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using lmv::facekit::FaceDetector;
using lmv::facekit::StumpCascade;

struct Device {
    const char* name;
    const char* runtime;  // OPENCV_OPENCL_RUNTIME; null: the test runtime
    const char* type;     // of the test runtime's one device
    const char* select;   // OPENCV_OPENCL_DEVICE
    bool inUse;           // OpenCV then works on an OpenCL device
    bool scanReads;
};

enum { kRead = 0, kRefused = 1, kOtherDevice = 2 };

// In a child of its own, as OpenCV settles its device once for the process: whether the scan reads
// the face cascade, or kOtherDevice when OpenCV did not settle on the device the case sets up.
int loadWith(const Device& d)
{
    const pid_t child = fork();
    if (child == 0) {
        setenv("OPENCV_OPENCL_RUNTIME", d.runtime ? d.runtime : LMV_FAKE_OPENCL, 1);
        setenv("LMV_FAKE_OPENCL_TYPE", d.type, 1);
        setenv("OPENCV_OPENCL_DEVICE", d.select, 1);
        const bool gpu = std::string(d.type) == "gpu";
        if (cv::ocl::useOpenCL() != d.inUse ||
            (d.inUse && cv::ocl::Device::getDefault().type() !=
                            int(gpu ? cv::ocl::Device::TYPE_GPU : cv::ocl::Device::TYPE_CPU)))
            _exit(kOtherDevice);
        StumpCascade scan;
        _exit(scan.load(FaceDetector::defaultCascadeFolder() + "/haarcascade_frontalface_default.xml") ? kRead
                                                                                                         : kRefused);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

}  // namespace

TEST(StumpCascade, ReadsItsCascadeUnlessOpenCVWorksOnAGraphicsDevice)
{
    const Device devices[] = {
        {"no OpenCL", "disabled", "cpu", ":CPU:", false, true},
        {"an OpenCL processor", nullptr, "cpu", ":CPU:", true, true},
        {"an OpenCL graphics device", nullptr, "gpu", ":GPU:", true, false},
        {"a graphics device OpenCV was not told to use", nullptr, "gpu", ":CPU:", false, true},
    };
    for (const Device& d : devices)
        EXPECT_EQ(loadWith(d), d.scanReads ? kRead : kRefused) << d.name;
}

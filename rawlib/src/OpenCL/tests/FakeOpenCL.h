#pragma once
// A stand-in for the OpenCL ICD loader's entry points that the driver source calls, linked into
// its test program in place of the loader. Each test fills the table with platforms and devices
// (and the errors to give); the entry points answer from it by the OpenCL rules for sizes and
// errors and record the contexts asked for. Ids are addresses of the table's entries, so the
// table must not change shape while a test holds ids.

#ifndef CL_TARGET_OPENCL_VERSION
#define CL_TARGET_OPENCL_VERSION 120
#endif
#include <CL/cl.h>

#include <string>
#include <vector>

namespace FakeOpenCL {

struct Device {
    std::string name;
    cl_bool hostUnifiedMemory = CL_FALSE;
    cl_device_type type = CL_DEVICE_TYPE_GPU;
    // Errors of clGetDeviceInfo for the name: of the length query, and of the query of the text.
    cl_int nameLengthError = CL_SUCCESS;
    cl_int nameError = CL_SUCCESS;
    cl_int unifiedMemoryError = CL_SUCCESS;
};

struct Platform {
    std::string vendor;
    std::string version;
    std::vector<Device> devices;
    cl_int deviceIdsError = CL_SUCCESS;  // given by clGetDeviceIDs instead of the list
};

// What one clCreateContext call received. The device list is read as far as num_devices says.
struct ContextRequest {
    std::vector<cl_context_properties> properties;  // up to and with the terminating 0
    cl_uint numDevices = 0;
    std::vector<cl_device_id> devices;
};

struct Table {
    std::vector<Platform> platforms;
    cl_int contextError = CL_SUCCESS;  // given by every clCreateContext
    std::vector<ContextRequest> contextRequests;
    int contextsMade = 0;
    int contextsReleased = 0;
};

// The table the entry points answer from; reset() empties it and frees the contexts made.
Table& table();
void reset();

cl_platform_id platformId(size_t platform);
cl_device_id deviceId(size_t platform, size_t device);

} // namespace FakeOpenCL

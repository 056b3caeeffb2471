// An OpenCL runtime with one platform and one device and nothing behind them, for the tests that
// need OpenCV to see a device in use: OpenCV loads it in place of the system's runtime when
// OPENCV_OPENCL_RUNTIME names it. LMV_FAKE_OPENCL_TYPE=gpu makes the device a graphics one (else a
// processor). It runs no kernel: a program that asks for more than what OpenCV reads of a device
// when it starts finds the function missing.
#define CL_TARGET_OPENCL_VERSION 120
#include <CL/cl.h>

#include <stdlib.h>
#include <string.h>

// Keeps each entry point in the library's dynamic symbol table even when the build hides symbols
// by default, so a loader that looks functions up by name can find it. The helpers are static and
// stay out of that table.
#define EXPORT __attribute__((visibility("default")))

// Only the addresses of these ints matter: each serves as a distinct, non-null handle, and their
// values are never read or written. Being static, they stay valid for as long as the library is
// loaded, so no handle has to be allocated or freed.
static int platformObject, deviceObject, contextObject, queueObject;
static cl_platform_id const kPlatform = (cl_platform_id)&platformObject;
static cl_device_id const kDevice = (cl_device_id)&deviceObject;

// Shared answer for the info queries, following OpenCL's two-call pattern: a first call with a
// null out learns the size, a second passes a buffer of at least that size. With a null out, room
// is not looked at.
static cl_int give(const void* value, size_t size, size_t room, void* out, size_t* sizeOut)
{
    // Written before the room check, so a caller whose buffer is too small still learns the size
    // it needs along with CL_INVALID_VALUE.
    if (sizeOut)
        *sizeOut = size;
    if (out) {
        if (room < size)
            return CL_INVALID_VALUE;
        memcpy(out, value, size);
    }
    return CL_SUCCESS;
}

static cl_int giveText(const char* text, size_t room, void* out, size_t* sizeOut)
{
    // The terminating zero is part of the size: "Test" is reported as 5 bytes, so a room of 4 is
    // refused rather than filled with an unterminated string.
    return give(text, strlen(text) + 1, room, out, sizeOut);
}

EXPORT cl_int clGetPlatformIDs(cl_uint entries, cl_platform_id* platforms, cl_uint* count)
{
    // The count is the number of platforms available, not the number written, so it is 1 even when
    // entries is 0 and platforms is null.
    if (count)
        *count = 1;
    if (platforms && entries > 0)
        platforms[0] = kPlatform;
    return CL_SUCCESS;
}

EXPORT cl_int clGetPlatformInfo(cl_platform_id platform, cl_platform_info name, size_t room, void* out,
                                size_t* sizeOut)
{
    (void)platform;
    switch (name) {
    case CL_PLATFORM_PROFILE:
        return giveText("FULL_PROFILE", room, out, sizeOut);
    case CL_PLATFORM_VERSION:
        return giveText("OpenCL 1.2 test", room, out, sizeOut);
    case CL_PLATFORM_NAME:
        return giveText("Test platform", room, out, sizeOut);
    case CL_PLATFORM_VENDOR:
        return giveText("Test", room, out, sizeOut);
    case CL_PLATFORM_EXTENSIONS:
        return giveText("", room, out, sizeOut);
    default:
        return CL_INVALID_VALUE;
    }
}

// The environment is read again on each call, and the device list, the device info and context
// creation by type all depend on it. A test should therefore set the variable before the first
// query and leave it alone, or those answers may disagree.
static cl_device_type deviceType(void)
{
    const char* type = getenv("LMV_FAKE_OPENCL_TYPE");
    // The match is exact and case-sensitive: "GPU", an empty value and an unset variable all give
    // a processor.
    return type && strcmp(type, "gpu") == 0 ? CL_DEVICE_TYPE_GPU : CL_DEVICE_TYPE_CPU;
}

EXPORT cl_int clGetDeviceIDs(cl_platform_id platform, cl_device_type type, cl_uint entries, cl_device_id* devices,
                             cl_uint* count)
{
    (void)platform;
    // Device types are bit flags, so a mask of several types matches if it includes this one. With
    // the variable set to gpu, CL_DEVICE_TYPE_GPU and CL_DEVICE_TYPE_ALL give 1, while
    // CL_DEVICE_TYPE_CPU gives 0.
    const cl_uint n = (type & deviceType()) ? 1 : 0;
    // Set before the early return, so a caller that gets CL_DEVICE_NOT_FOUND also reads a count of
    // 0.
    if (count)
        *count = n;
    if (!n)
        return CL_DEVICE_NOT_FOUND;
    if (devices && entries > 0)
        devices[0] = kDevice;
    return CL_SUCCESS;
}

EXPORT cl_int clGetDeviceInfo(cl_device_id device, cl_device_info name, size_t room, void* out, size_t* sizeOut)
{
    (void)device;
    // give copies raw bytes and reports their size, so each value must have the exact type OpenCL
    // defines for its property. Changing group to cl_uint, for example, would report 4 bytes where
    // a 64-bit caller expects a size_t of 8.
    const cl_bool yes = CL_TRUE;
    const cl_uint one = 1, bits = 64;
    const size_t group = 256, items[3] = {256, 256, 256};
    const cl_ulong memory = 1ull << 30;
    const cl_device_type type = deviceType();
    switch (name) {
    case CL_DEVICE_TYPE:
        return give(&type, sizeof type, room, out, sizeOut);
    case CL_DEVICE_NAME:
        return giveText("Test device", room, out, sizeOut);
    case CL_DEVICE_VENDOR:
        return giveText("Test", room, out, sizeOut);
    case CL_DRIVER_VERSION:
        return giveText("1.0", room, out, sizeOut);
    case CL_DEVICE_PROFILE:
        return giveText("FULL_PROFILE", room, out, sizeOut);
    case CL_DEVICE_VERSION:
        return giveText("OpenCL 1.2 test", room, out, sizeOut);
    case CL_DEVICE_OPENCL_C_VERSION:
        return giveText("OpenCL C 1.2", room, out, sizeOut);
    case CL_DEVICE_EXTENSIONS:
    case CL_DEVICE_BUILT_IN_KERNELS:
        return giveText("", room, out, sizeOut);
    case CL_DEVICE_AVAILABLE:
    case CL_DEVICE_COMPILER_AVAILABLE:
    case CL_DEVICE_LINKER_AVAILABLE:
        return give(&yes, sizeof yes, room, out, sizeOut);
    case CL_DEVICE_PLATFORM:
        return give(&kPlatform, sizeof kPlatform, room, out, sizeOut);
    case CL_DEVICE_MAX_COMPUTE_UNITS:
    case CL_DEVICE_MEM_BASE_ADDR_ALIGN:
        return give(&one, sizeof one, room, out, sizeOut);
    case CL_DEVICE_ADDRESS_BITS:
        return give(&bits, sizeof bits, room, out, sizeOut);
    case CL_DEVICE_MAX_WORK_GROUP_SIZE:
        return give(&group, sizeof group, room, out, sizeOut);
    case CL_DEVICE_MAX_WORK_ITEM_SIZES:
        // Passes the whole array, one size_t per dimension: 24 bytes where size_t is 8.
        return give(items, sizeof items, room, out, sizeOut);
    case CL_DEVICE_GLOBAL_MEM_SIZE:
    case CL_DEVICE_LOCAL_MEM_SIZE:
    case CL_DEVICE_MAX_MEM_ALLOC_SIZE:
        return give(&memory, sizeof memory, room, out, sizeOut);
    default:
        // Every other property reads as zeros of the size asked for.
        if (out)
            memset(out, 0, room);
        if (sizeOut)
            *sizeOut = room;
        return CL_SUCCESS;
    }
}

EXPORT cl_context clCreateContext(const cl_context_properties* properties, cl_uint count, const cl_device_id* devices,
                                  void(CL_CALLBACK* notify)(const char*, const void*, size_t, void*), void* data,
                                  cl_int* error)
{
    (void)properties, (void)notify, (void)data;
    // The order matters: devices is read only once it is known to be non-null and to hold one
    // entry. The sole list accepted is exactly one kDevice.
    const int ok = count == 1 && devices && devices[0] == kDevice;
    if (error)
        *error = ok ? CL_SUCCESS : CL_INVALID_DEVICE;
    return ok ? (cl_context)&contextObject : NULL;
}

EXPORT cl_context clCreateContextFromType(const cl_context_properties* properties, cl_device_type type,
                                          void(CL_CALLBACK* notify)(const char*, const void*, size_t, void*),
                                          void* data, cl_int* error)
{
    if (!(type & deviceType())) {
        if (error)
            *error = CL_DEVICE_NOT_FOUND;
        return NULL;
    }
    // The address of kDevice is a one-entry list, which passes the check in clCreateContext, so
    // that call also fills in error.
    return clCreateContext(properties, 1, &kDevice, notify, data, error);
}

EXPORT cl_int clGetContextInfo(cl_context context, cl_context_info name, size_t room, void* out, size_t* sizeOut)
{
    (void)context;
    const cl_uint one = 1;
    switch (name) {
    case CL_CONTEXT_REFERENCE_COUNT:
    case CL_CONTEXT_NUM_DEVICES:
        return give(&one, sizeof one, room, out, sizeOut);
    case CL_CONTEXT_DEVICES:
        return give(&kDevice, sizeof kDevice, room, out, sizeOut);
    case CL_CONTEXT_PROPERTIES:
        // Reports an empty property list: the size is 0 and out is left untouched.
        if (sizeOut)
            *sizeOut = 0;
        return CL_SUCCESS;
    // Unlike the device and queue queries, an unlisted name fails here instead of reading as
    // zeros.
    default:
        return CL_INVALID_VALUE;
    }
}

EXPORT cl_command_queue clCreateCommandQueue(cl_context context, cl_device_id device,
                                             cl_command_queue_properties properties, cl_int* error)
{
    (void)context, (void)device, (void)properties;
    if (error)
        *error = CL_SUCCESS;
    // Every call returns the same handle, so two queues created by a caller compare equal.
    return (cl_command_queue)&queueObject;
}

EXPORT cl_int clGetCommandQueueInfo(cl_command_queue queue, cl_command_queue_info name, size_t room, void* out,
                                    size_t* sizeOut)
{
    (void)queue;
    // A local is needed because give takes an address and the cast expression has none. It is the
    // same handle clCreateContext returns.
    const cl_context context = (cl_context)&contextObject;
    switch (name) {
    case CL_QUEUE_CONTEXT:
        return give(&context, sizeof context, room, out, sizeOut);
    case CL_QUEUE_DEVICE:
        return give(&kDevice, sizeof kDevice, room, out, sizeOut);
    // Unlisted properties read as zeros, so CL_QUEUE_PROPERTIES shows neither profiling nor
    // out-of-order execution enabled.
    default:
        if (out)
            memset(out, 0, room);
        if (sizeOut)
            *sizeOut = room;
        return CL_SUCCESS;
    }
}

// Retain and release keep no count and only reject null. The handles point at static objects, so a
// release frees nothing and the handle can still be used afterwards.
EXPORT cl_int clRetainContext(cl_context c) { return c ? CL_SUCCESS : CL_INVALID_CONTEXT; }
EXPORT cl_int clReleaseContext(cl_context c) { return c ? CL_SUCCESS : CL_INVALID_CONTEXT; }
EXPORT cl_int clRetainDevice(cl_device_id d) { return d ? CL_SUCCESS : CL_INVALID_DEVICE; }
EXPORT cl_int clReleaseDevice(cl_device_id d) { return d ? CL_SUCCESS : CL_INVALID_DEVICE; }
EXPORT cl_int clRetainCommandQueue(cl_command_queue q) { return q ? CL_SUCCESS : CL_INVALID_COMMAND_QUEUE; }
EXPORT cl_int clReleaseCommandQueue(cl_command_queue q) { return q ? CL_SUCCESS : CL_INVALID_COMMAND_QUEUE; }
EXPORT cl_int clFlush(cl_command_queue q) { return q ? CL_SUCCESS : CL_INVALID_COMMAND_QUEUE; }
// Returns at once, since nothing here ever puts work on a queue.
EXPORT cl_int clFinish(cl_command_queue q) { return q ? CL_SUCCESS : CL_INVALID_COMMAND_QUEUE; }
EXPORT void* clGetExtensionFunctionAddress(const char* name)
{
    (void)name;
    // Null is OpenCL's answer for an extension function that does not exist, so callers must test
    // the result before calling through it.
    return NULL;
}
EXPORT void* clGetExtensionFunctionAddressForPlatform(cl_platform_id platform, const char* name)
{
    (void)platform, (void)name;
    return NULL;
}
// OpenCV takes a runtime without this (of OpenCL 1.1) for one too old to use.
EXPORT cl_int clEnqueueReadBufferRect(cl_command_queue queue, cl_mem buffer, cl_bool blocking, const size_t* bufferAt,
                                      const size_t* hostAt, const size_t* region, size_t bufferRow, size_t bufferSlice,
                                      size_t hostRow, size_t hostSlice, void* host, cl_uint waits,
                                      const cl_event* waitFor, cl_event* event)
{
    (void)queue, (void)buffer, (void)blocking, (void)bufferAt, (void)hostAt, (void)region, (void)bufferRow;
    (void)bufferSlice, (void)hostRow, (void)hostSlice, (void)host, (void)waits, (void)waitFor, (void)event;
    // Neither host nor event is written, so the call has to fail: on success a caller would take
    // host as filled.
    return CL_INVALID_OPERATION;
}

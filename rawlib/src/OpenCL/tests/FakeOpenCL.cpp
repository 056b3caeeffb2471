// The entry points of FakeOpenCL.h, defined with the loader's own C signatures.

#include "OpenCL/tests/FakeOpenCL.h"

#include <CL/cl_ext.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace FakeOpenCL {
namespace {
// Shared by every entry point and without a lock, so tests use it from one thread.
Table g_table;
// A context handle is the address of one of these ints. The ints sit on the heap behind pointers,
// so growth of the vector does not change the handles already given out.
std::vector<std::unique_ptr<int>> g_liveContexts;

// Compares addresses and never reads through the id, so a null, foreign or outdated id is simply
// not found.
Platform* findPlatform(cl_platform_id id)
{
    for (Platform& platform : g_table.platforms)
        if (reinterpret_cast<cl_platform_id>(&platform) == id)
            return &platform;
    return nullptr;
}

// Searches the devices of every platform, again by address alone. The owner is written only on a
// hit, so callers set it to null beforehand.
Device* findDevice(cl_device_id id, Platform** owner = nullptr)
{
    for (Platform& platform : g_table.platforms)
        for (Device& device : platform.devices)
            if (reinterpret_cast<cl_device_id>(&device) == id) {
                if (owner)
                    *owner = &platform;
                return &device;
            }
    return nullptr;
}

// The size rules of every clGet*Info: the size is reported whatever the buffer, a buffer that is
// given must hold the whole value, and param_value_size is ignored without a buffer.
cl_int answer(const void* data, size_t size, size_t valueSize, void* value, size_t* sizeReturned)
{
    if (value) {
        // Returns before the size is written: a buffer that is too small changes neither output.
        if (valueSize < size)
            return CL_INVALID_VALUE;
        std::memcpy(value, data, size);
    }
    if (sizeReturned)
        *sizeReturned = size;
    return CL_SUCCESS;
}

cl_int answerText(const std::string& text, size_t valueSize, void* value, size_t* sizeReturned)
{
    // The closing null counts as part of the value, so "GPU" reports 4 bytes and an empty text
    // reports 1, never 0.
    return answer(text.c_str(), text.size() + 1, valueSize, value, sizeReturned);
}

// Gives clCreateContext's refusals one exit: the status is stored if the caller asked for it, and
// the handle is null.
cl_context failContext(cl_int error, cl_int* status)
{
    if (status)
        *status = error;
    return nullptr;
}
} // namespace

Table& table() { return g_table; }

void reset()
{
    // Replaces the platforms, the errors to give, the recorded requests and the counters in one
    // go. Platform and device ids taken earlier no longer stand for anything afterwards.
    g_table = Table();
    g_liveContexts.clear();
}

cl_platform_id platformId(size_t platform)
{
    // The id is the entry's address inside the vector, so adding a platform may change it; at()
    // throws on an index out of range.
    return reinterpret_cast<cl_platform_id>(&g_table.platforms.at(platform));
}

cl_device_id deviceId(size_t platform, size_t device)
{
    return reinterpret_cast<cl_device_id>(&g_table.platforms.at(platform).devices.at(device));
}

} // namespace FakeOpenCL

using namespace FakeOpenCL;

cl_int clGetPlatformIDs(cl_uint num_entries, cl_platform_id* platforms, cl_uint* num_platforms)
{
    // A list with room for no entries, or a call that asks for neither list nor count, is refused
    // before the table is looked at.
    if ((num_entries == 0 && platforms) || (!platforms && !num_platforms))
        return CL_INVALID_VALUE;
    // The loader's answer when no driver is installed.
    if (g_table.platforms.empty())
        return CL_PLATFORM_NOT_FOUND_KHR;
    // The full count is reported even when the list has room for fewer: with 3 platforms and
    // num_entries 2, two ids are written and the count is 3.
    const cl_uint count = cl_uint(g_table.platforms.size());
    if (platforms)
        for (cl_uint i = 0; i < std::min(num_entries, count); ++i)
            platforms[i] = platformId(i);
    if (num_platforms)
        *num_platforms = count;
    return CL_SUCCESS;
}

cl_int clGetPlatformInfo(cl_platform_id platform, cl_platform_info param_name, size_t param_value_size,
                         void* param_value, size_t* param_value_size_ret)
{
    const Platform* known = findPlatform(platform);
    if (!known)
        return CL_INVALID_PLATFORM;
    switch (param_name) {
    case CL_PLATFORM_VENDOR:
        return answerText(known->vendor, param_value_size, param_value, param_value_size_ret);
    case CL_PLATFORM_VERSION:
        return answerText(known->version, param_value_size, param_value, param_value_size_ret);
    default:
        return CL_INVALID_VALUE;
    }
}

cl_int clGetDeviceIDs(cl_platform_id platform, cl_device_type device_type, cl_uint num_entries,
                      cl_device_id* devices, cl_uint* num_devices)
{
    Platform* known = findPlatform(platform);
    if (!known)
        return CL_INVALID_PLATFORM;
    // The single type bits that may be combined. CL_DEVICE_TYPE_ALL also has bits outside this
    // mask, so the test below lets it through by equality first.
    const cl_device_type types = CL_DEVICE_TYPE_DEFAULT | CL_DEVICE_TYPE_CPU | CL_DEVICE_TYPE_GPU
                                 | CL_DEVICE_TYPE_ACCELERATOR | CL_DEVICE_TYPE_CUSTOM;
    if (device_type != CL_DEVICE_TYPE_ALL && ((device_type & ~types) || !device_type))
        return CL_INVALID_DEVICE_TYPE;
    if ((num_entries == 0 && devices) || (!devices && !num_devices))
        return CL_INVALID_VALUE;
    // Comes after the argument checks, so a malformed call gets its own error and not the one the
    // test planted.
    if (known->deviceIdsError != CL_SUCCESS)
        return known->deviceIdsError;
    // Filtered by type bit in table order. An id stays the address of the device in the platform's
    // full list, so skipped devices do not shift it.
    std::vector<cl_device_id> matching;
    for (Device& device : known->devices)
        if (device.type & device_type)
            matching.push_back(reinterpret_cast<cl_device_id>(&device));
    // No match is an error and leaves the count unwritten, which is why the caller must check the
    // status and not just the number.
    if (matching.empty())
        return CL_DEVICE_NOT_FOUND;
    if (devices)
        for (cl_uint i = 0; i < std::min(num_entries, cl_uint(matching.size())); ++i)
            devices[i] = matching[i];
    if (num_devices)
        *num_devices = cl_uint(matching.size());
    return CL_SUCCESS;
}

cl_int clGetDeviceInfo(cl_device_id device, cl_device_info param_name, size_t param_value_size, void* param_value,
                       size_t* param_value_size_ret)
{
    const Device* known = findDevice(device);
    if (!known)
        return CL_INVALID_DEVICE;
    switch (param_name) {
    case CL_DEVICE_NAME: {
        // The buffer tells the two steps of a name query apart: without one it is the length
        // query, with one the text query. A test can thus let the first succeed and the second
        // fail.
        const cl_int error = param_value ? known->nameError : known->nameLengthError;
        if (error != CL_SUCCESS)
            return error;
        return answerText(known->name, param_value_size, param_value, param_value_size_ret);
    }
    case CL_DEVICE_HOST_UNIFIED_MEMORY:
        if (known->unifiedMemoryError != CL_SUCCESS)
            return known->unifiedMemoryError;
        return answer(&known->hostUnifiedMemory, sizeof known->hostUnifiedMemory, param_value_size, param_value,
                      param_value_size_ret);
    case CL_DEVICE_TYPE:
        return answer(&known->type, sizeof known->type, param_value_size, param_value, param_value_size_ret);
    default:
        return CL_INVALID_VALUE;
    }
}

cl_context clCreateContext(const cl_context_properties* properties, cl_uint num_devices, const cl_device_id* devices,
                           void(CL_CALLBACK* pfn_notify)(const char*, const void*, size_t, void*), void* user_data,
                           cl_int* errcode_ret)
{
    // The request is recorded before any check, so a refused call can be examined too.
    ContextRequest request;
    request.numDevices = num_devices;
    // A short property list ends within a few pairs; the bound keeps a missing 0 from running away.
    for (int i = 0; properties && i < 64; i += 2) {
        // Key first, then its value unless the key is the closing 0. The list
        // {CL_CONTEXT_PLATFORM, id, 0} is stored as 3 values and ends the loop on its second pass.
        request.properties.push_back(properties[i]);
        if (properties[i] == 0)
            break;
        request.properties.push_back(properties[i + 1]);
    }
    // Copies at most 16 handles, while numDevices keeps the number as it was given.
    for (cl_uint i = 0; devices && i < std::min(num_devices, cl_uint(16)); ++i)
        request.devices.push_back(devices[i]);
    g_table.contextRequests.push_back(request);

    if (!devices || num_devices == 0 || (!pfn_notify && user_data))
        return failContext(CL_INVALID_VALUE, errcode_ret);
    const Platform* named = nullptr;
    // Walks whole pairs and leaves out the closing 0: with 3 stored values only i = 0 runs, since
    // at i = 2 the test 3 < 3 fails.
    for (size_t i = 0; i + 1 < request.properties.size(); i += 2) {
        if (request.properties[i] != CL_CONTEXT_PLATFORM)
            return failContext(CL_INVALID_PROPERTY, errcode_ret);
        named = findPlatform(reinterpret_cast<cl_platform_id>(request.properties[i + 1]));
        if (!named)
            return failContext(CL_INVALID_PLATFORM, errcode_ret);
    }
    // Each device must be in the table and, if the properties named a platform, belong to that
    // one. Without a named platform the owner is not compared.
    for (cl_uint i = 0; i < num_devices; ++i) {
        Platform* owner = nullptr;
        if (!findDevice(devices[i], &owner) || (named && owner != named))
            return failContext(CL_INVALID_DEVICE, errcode_ret);
    }
    // The planted error comes last, so it is seen only by a request that would otherwise have
    // succeeded.
    if (g_table.contextError != CL_SUCCESS)
        return failContext(g_table.contextError, errcode_ret);
    g_liveContexts.push_back(std::make_unique<int>(0));
    ++g_table.contextsMade;
    if (errcode_ret)
        *errcode_ret = CL_SUCCESS;
    return reinterpret_cast<cl_context>(g_liveContexts.back().get());
}

cl_int clReleaseContext(cl_context context)
{
    // Looks the handle up by address. Erasing the entry frees the int, so a second release of the
    // same handle finds nothing and gives CL_INVALID_CONTEXT without being counted.
    auto live = std::find_if(g_liveContexts.begin(), g_liveContexts.end(), [context](const std::unique_ptr<int>& made) {
        return reinterpret_cast<cl_context>(made.get()) == context;
    });
    if (live == g_liveContexts.end())
        return CL_INVALID_CONTEXT;
    g_liveContexts.erase(live);
    ++g_table.contextsReleased;
    return CL_SUCCESS;
}

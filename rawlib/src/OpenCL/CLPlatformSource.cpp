// The ICD loader's view of the installed OpenCL drivers.

#include "OpenCL/CLPlatformSource.h"

#include <QByteArray>
#include <vector>

namespace {
// Asks twice: the call without a buffer gives the length in bytes with the closing null counted,
// and the second call fills a buffer of exactly that size. For "OpenCL 1.2" the length is 11, and
// constData() read up to the null gives back 10 characters. A failure of either call gives a null
// QString.
QString platformText(cl_platform_id id, cl_platform_info what)
{
    size_t length = 0;
    if (clGetPlatformInfo(id, what, 0, nullptr, &length) != CL_SUCCESS || length == 0)
        return QString();
    QByteArray text(int(length), '\0');
    if (clGetPlatformInfo(id, what, length, text.data(), nullptr) != CL_SUCCESS)
        return QString();
    return QString::fromUtf8(text.constData());
}

// The same two-step query as platformText, so a name of any length fits. An empty result is no
// reason for gpuDevices to drop the device.
QString deviceName(cl_device_id id)
{
    size_t length = 0;
    if (clGetDeviceInfo(id, CL_DEVICE_NAME, 0, nullptr, &length) != CL_SUCCESS || length == 0)
        return QString();
    QByteArray text(int(length), '\0');
    if (clGetDeviceInfo(id, CL_DEVICE_NAME, length, text.data(), nullptr) != CL_SUCCESS)
        return QString();
    return QString::fromUtf8(text.constData());
}
} // namespace

QList<CLPlatformEntry> CLDriverSource::platforms()
{
    QList<CLPlatformEntry> result;
    cl_uint count = 0;
    // Without any driver installed the loader answers with an error rather than zero.
    if (clGetPlatformIDs(0, nullptr, &count) != CL_SUCCESS || count == 0)
        return result;
    std::vector<cl_platform_id> ids(count);
    if (clGetPlatformIDs(count, ids.data(), nullptr) != CL_SUCCESS)
        return result;
    // A platform whose vendor or version query fails is still appended, with that text empty, so
    // the list keeps the loader's order and count.
    for (cl_platform_id id : ids)
        result.append({platformText(id, CL_PLATFORM_VENDOR), platformText(id, CL_PLATFORM_VERSION), id});
    return result;
}

QList<CLDeviceEntry> CLDriverSource::gpuDevices(const CLPlatformEntry& platform)
{
    QList<CLDeviceEntry> result;
    cl_uint count = 0;
    // A platform without a GPU answers with an error, not a count of zero; both end in an empty
    // list.
    if (clGetDeviceIDs(platform.id, CL_DEVICE_TYPE_GPU, 0, nullptr, &count) != CL_SUCCESS || count == 0)
        return result;
    std::vector<cl_device_id> ids(count);
    if (clGetDeviceIDs(platform.id, CL_DEVICE_TYPE_GPU, count, ids.data(), nullptr) != CL_SUCCESS)
        return result;
    for (cl_device_id id : ids) {
        // Set before the query because the query's status is ignored: when it fails, the flag
        // stays false.
        cl_bool unified = CL_FALSE;
        clGetDeviceInfo(id, CL_DEVICE_HOST_UNIFIED_MEMORY, sizeof unified, &unified, nullptr);
        result.append({deviceName(id), id, unified == CL_TRUE});
    }
    return result;
}

cl_context CLDriverSource::createContext(const CLPlatformEntry& platform, const CLDeviceEntry& device)
{
    // Key and value pairs closed by a 0; naming the platform ties the context to the driver the
    // device came from.
    const cl_context_properties properties[] = {CL_CONTEXT_PLATFORM,
                                                reinterpret_cast<cl_context_properties>(platform.id), 0};
    cl_int status = CL_SUCCESS;
    // The caller owns the returned context and gives it back with clReleaseContext.
    cl_context context = clCreateContext(properties, 1, &device.id, nullptr, nullptr, &status);
    return status == CL_SUCCESS ? context : nullptr;
}

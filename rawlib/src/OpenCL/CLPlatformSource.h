#pragma once
// What the OpenCL manager needs to know about the machine: the platforms, the GPU devices of one
// platform and a context on one device. The manager only talks to the driver through this, so
// tests can hand it made-up lists; the real source asks the ICD loader.

#ifndef CL_TARGET_OPENCL_VERSION
#define CL_TARGET_OPENCL_VERSION 120
#endif
#include <CL/cl.h>

#include <QList>
#include <QString>

struct CLPlatformEntry {
    QString vendor;
    QString version;
    cl_platform_id id = nullptr;
};

struct CLDeviceEntry {
    QString name;
    cl_device_id id = nullptr;
    bool hostUnifiedMemory = false;  // the device shares host memory (zero copy)
};

class CLPlatformSource
{
public:
    virtual ~CLPlatformSource() = default;
    virtual QList<CLPlatformEntry> platforms() = 0;
    virtual QList<CLDeviceEntry> gpuDevices(const CLPlatformEntry& platform) = 0;
    // Null when the context cannot be made.
    virtual cl_context createContext(const CLPlatformEntry& platform, const CLDeviceEntry& device) = 0;
};

// The installed OpenCL drivers, as the ICD loader lists them.
class CLDriverSource : public CLPlatformSource
{
public:
    QList<CLPlatformEntry> platforms() override;
    QList<CLDeviceEntry> gpuDevices(const CLPlatformEntry& platform) override;
    cl_context createContext(const CLPlatformEntry& platform, const CLDeviceEntry& device) override;
};

#pragma once
// The pipeline's compact image: pixels in one buffer of the OpenCL manager, at a host or device
// location, with no border and no row alignment. Its geometry is fixed at creation; moving
// pixels to another location means creating a second image there.

#include "OpenCL/CLManager.h"

class CImage
{
public:
    CImage(int width, int height, int numChannels, int bytesPerChannel, bool planar,
           CLManager::BufferLocation location);
    ~CImage();
    CImage(const CImage&) = delete;
    CImage& operator=(const CImage&) = delete;

    bool isFormat(int width, int height, int numChannels, int bytesPerChannel, bool planar,
                  CLManager::BufferLocation location) const;
    static CImage* create(CImage* source);
    // bytesPerChannel 0 keeps the source's depth.
    static CImage* create(CImage* source, CLManager::BufferLocation location, int bytesPerChannel);

    CLBuffer* buffer = nullptr;
    int width = 0;
    int height = 0;
    int numChannels = 0;
    int bytesPerChannel = 0;
    int rowBytes = 0;
    int planeBytes = 0;
    int totalBytes = 0;
    bool planar = true;
};

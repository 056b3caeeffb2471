// A plug-in sized parameter stack (4 layers) owned by the test, and the simulated host's record
// the plug-in's globals point at.
#pragma once

#include "HostDescriptor.h"
#include "HostHandles.h"
#include "PluginGlobals.h"
#include "PluginMain.h"
#include "SimulatedHost.h"

#include <cstdlib>
#include <memory>

// Allocates with calloc and releases with free because the plug-in code frees and replaces the
// stack's faces in the same way.
struct TestStack {
    LMVParamsStack stack{};
    TestStack(int layers = 4)
    {
        stack.count = layers;
        // One record more than the count, so that even a stack of 0 layers has non-empty arrays.
        stack.params = static_cast<LMVParams*>(std::calloc(size_t(layers) + 1, sizeof(LMVParams)));
        stack.masks = static_cast<LMVMask*>(std::calloc(size_t(layers) + 1, sizeof(LMVMask)));
        stack.crop = static_cast<LMVCropSettings*>(std::calloc(1, sizeof(LMVCropSettings)));
    }
    ~TestStack()
    {
        std::free(stack.params);
        std::free(stack.masks);
        std::free(stack.crop);
        // Starts out null and is filled by the code under test, but is owned here at the end.
        std::free(stack.faces);
    }
    // A copy would free the same arrays twice.
    TestStack(const TestStack&) = delete;
    TestStack& operator=(const TestStack&) = delete;
};

inline pshost::sim::Document smallDocument(int width = 8, int height = 6, int depth = 8)
{
    pshost::sim::Document d;
    d.width = width;
    d.height = height;
    d.depth = depth;
    // Three samples per pixel: 8 by 6 gives 144. The pattern below repeats and stays within 0 to
    // 32768 for depth 16 and 0 to 255 otherwise.
    d.samples.resize(size_t(width) * height * 3);
    for (size_t i = 0; i < d.samples.size(); ++i)
        d.samples[i] = uint16_t(depth == 16 ? (i * 977) % 32769 : (i * 7) % 256);
    return d;
}

// Points the plug-in's globals at a host record and a data block whose show-window flag is given.
struct HostFixture {
    pshost::sim::SimulatedHost host{smallDocument()};
    uint8_t dataBlock[64] = {};
    int16_t result = 0;

    explicit HostFixture(uint8_t showWindowFlag = 1)
    {
        // Clears what an earlier test left before the globals are pointed at this fixture's
        // members.
        psplugin::resetPluginState();
        pshost::sim::resetDescriptorLog();
        dataBlock[0] = showWindowFlag;
        psplugin::g.filterRecord = &host.record();
        psplugin::g.data = dataBlock;
        psplugin::g.result = &result;
    }
    ~HostFixture()
    {
        // The globals point into this object, so they are reset before its members go away.
        psplugin::resetPluginState();
        pshost::sim::disposeAllHandles();
    }
    void handIn(const pshost::sim::Descriptor& d, int16_t playInfo = pshost::playDisplay)
    {
        // ReadScriptParameters disposes a descriptor it has opened, so hand one in again before
        // each further read.
        host.descriptorParameters().descriptor = pshost::sim::descriptorHandle(d);
        host.descriptorParameters().playInfo = playInfo;
    }
};

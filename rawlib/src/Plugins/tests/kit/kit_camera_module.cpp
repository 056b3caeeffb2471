// The binary part of a test camera module: its factory counts the readers asked of it.
#include "CameraReader.Utils/CameraDescriptor.h"

namespace {
int s_created = 0;

class CountingFactory : public ICameraReaderPluginFactory
{
public:
    CameraReaderPlugin* createPlugin(ICameraReaderEngine*, QString const&, QString const&) override
    {
        ++s_created;
        return nullptr;
    }
};
} // namespace

extern "C" __attribute__((visibility("default"))) ICameraReaderPluginFactory* get_factory()
{
    return new CountingFactory;
}

extern "C" __attribute__((visibility("default"))) int kitCameraCreated()
{
    return s_created;
}

#include "UI/Kit/KitResources.h"

int qInitResources_StyleResources();
int qInitResources_kernels();
int qInitResources_cameras();

namespace KitResources {
void ensureRegistered()
{
    // Registering an already registered bundle is a no-op; the flag only saves the calls.
    static const bool done = [] {
        qInitResources_StyleResources();
        qInitResources_kernels();
        qInitResources_cameras();
        return true;
    }();
    (void)done;
}
}

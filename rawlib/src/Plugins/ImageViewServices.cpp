// The plug-in kit's side of Utilities/Image/ImageServices.h: the view each image makes of itself.
#include "Utilities/Image/ImageServices.h"

#include "Plugins/PluginImageImpl.h"

PluginImageImpl* ImageServices::newPluginView(BImage* image) { return new PluginImageImpl(image); }

void ImageServices::deletePluginView(PluginImageImpl* view) { delete view; }

#include "Plugins/PluginTileImpl.h"

#include "Utilities/Image/BImage.h"
#include "Plugins/PluginImageImpl.h"
#include "Pipe/StackTile.h"

namespace {
PluginImage_0* viewOf(BImage* image)
{
    return image ? image->getProxy() : nullptr;
}
} // namespace

int PluginTileImpl::col()
{
    return m_tile->column();
}

int PluginTileImpl::row()
{
    return m_tile->row();
}

int PluginTileImpl::x()
{
    return m_tile->x();
}

int PluginTileImpl::y()
{
    return m_tile->y();
}

int PluginTileImpl::step()
{
    return m_tile->step();
}

QSize PluginTileImpl::activeSize()
{
    return m_tile->activeSize();
}

PluginImage_0* PluginTileImpl::image()
{
    return viewOf(m_tile->image());
}

PluginImage_0* PluginTileImpl::tmpImage()
{
    return viewOf(m_tile->tempImage());
}

PluginImage_0* PluginTileImpl::originalImage()
{
    return viewOf(m_tile->mainLayerImage());
}

PluginImage_0* PluginTileImpl::alphaImage(int layer)
{
    return viewOf(m_tile->alphaImage(layer));
}

bool PluginTileImpl::needsBlending()
{
    return m_tile->needsBlending;
}

void PluginTileImpl::setNeedsBlending(bool value)
{
    m_tile->needsBlending = value;
}

#pragma once
// The common base of layers and regions, so that a context view can be handed either and tell
// them apart by a dynamic cast.

class ILayer
{
public:
    virtual ~ILayer() = default;
};

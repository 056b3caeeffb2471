#pragma once
// A widget that a presets controller serves.

class IPresetsWidget
{
public:
    virtual ~IPresetsWidget() = default;
};

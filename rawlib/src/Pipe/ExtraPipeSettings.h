#pragma once
// Settings a caller hands to a tile stack beyond the version's own (an output size, say); the
// stack owns them and its filters read them through the pipe settings.

class ExtraPipeSettings
{
public:
    virtual ~ExtraPipeSettings();
};

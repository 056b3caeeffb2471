#pragma once
// A copy set: a named selection of settings replayed on other versions. So far only its layer
// mode, which the settings selection reads and writes.

class CopySetData
{
public:
    enum CopyLayers { NoLayer = 0, AllLayers = 1, CurrentLayer = 2, HealCloneLayer = 3 };
};

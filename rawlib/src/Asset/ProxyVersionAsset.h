#pragma once
// The version behind a file opened through the exported functions: its settings change in place
// and its renders are told to start again. Declared here for the exported setters' road; the
// class itself arrives with the exported functions' issue.

#include "VersionAsset.h"

class ProxyVersionAsset : public VersionAsset
{
public:
    using VersionAsset::VersionAsset;
    // Drops the current render snapshot and tells the version's tile stacks that its settings
    // changed.
    virtual void pushSettings();
};

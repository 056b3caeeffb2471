// The scene classifier's interface as the preset side uses it. No deliverable installs a
// classifier (Environment::aiEngine() stays null); tests install one of their own.
#pragma once

class ILMVAIEngine {
public:
    virtual ~ILMVAIEngine() = default;

    // The classifier's category presets as preset-file XML holding one "group". Called with a
    // null buffer it stores the size in `size`; called again with a buffer of that size it
    // fills the buffer. False on failure.
    virtual bool GetCategoryPresets(int* size, char* buffer) = 0;
};

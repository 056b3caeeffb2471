#pragma once
// The read-only view of a version's settings handed to plug-ins: how many layers there are and
// which position is current.

class Settings;

class PluginImageSettingsImpl
{
public:
    explicit PluginImageSettingsImpl(const Settings* settings) : m_settings(settings) {}
    virtual ~PluginImageSettingsImpl() = default;

    virtual int count() const;
    // Position of the current layer, -1 when there is none.
    virtual int currentLayer() const;

private:
    const Settings* m_settings;
};

#pragma once
// One loaded plug-in as the plug-in manager registers it: its bundle, the number and group id the
// manager gives it, its last error and the records it was loaded with. Opening and checking a
// bundle comes with the plug-in hosting.

#include <QString>

class Plugin;
class Plugin_0;

class PluginLibrary
{
public:
    explicit PluginLibrary(const QString& path) : bundlePath(path) {}
    virtual ~PluginLibrary() = default;

    QString bundlePath;
    int number = -1;
    int groupId = -1;
    QString error;
    // The record of a function-table plug-in; nothing attaches one yet.
    Plugin* pluginData = nullptr;
    Plugin_0* plugin = nullptr;
};

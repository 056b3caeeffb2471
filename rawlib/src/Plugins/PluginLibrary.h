#pragma once
// One opened plug-in: its manifest, its shared library, the plug-in object its factory made, and
// the number and group id the manager gives it. The built-in plug-in has no bundle and stands
// under the path "##builtin##".

#include "Plugins/PluginFileData.h"

#include <QLibrary>
#include <QString>

class Plugin;
class Plugin_0;

// A shared library that is unloaded when the object goes.
class AutoUnloadingLibrary : public QLibrary
{
public:
    using QLibrary::QLibrary;
    ~AutoUnloadingLibrary() override { unload(); }
};

class PluginLibrary : public AutoUnloadingLibrary
{
public:
    static const QString kBuiltinPath;

    explicit PluginLibrary(const QString& path) : bundlePath(path) {}
    ~PluginLibrary() override;

    // Calls the library's "buildDefaults" with its record and the add-option table; the failure
    // text, or empty.
    QString buildDefaults();

    // Reads and checks the manifest, sets the library file and makes the plug-in object; false
    // leaves the reason in error.
    bool init();

    PluginFileData manifest;
    QString bundlePath;
    int number = -1;
    int groupId = -1;
    QString error;
    // The record of a function-table plug-in: one whose library exports "RegisterPlugin" and no
    // "d5plugin". Owned.
    Plugin* pluginData = nullptr;
    Plugin_0* plugin = nullptr;
};

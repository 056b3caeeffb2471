#pragma once
// One opened camera module: its manifest record, registered with its reader family (which owns
// it from then on), and, when the module has one, its binary part.

#include "Plugins/PluginLibrary.h"

#include <QString>

#include <memory>
#include <stdexcept>
#include <string>

class CameraFileData;

class CameraModuleLibrary
{
public:
    class Error : public std::runtime_error
    {
    public:
        explicit Error(const std::string& message) : std::runtime_error(message) {}
    };

    // Opens the module; throws Error, leaving nothing registered and nothing owned.
    explicit CameraModuleLibrary(const QString& bundlePath);
    CameraModuleLibrary(CameraModuleLibrary&&) = default;
    CameraModuleLibrary& operator=(CameraModuleLibrary&&) = default;
    CameraModuleLibrary(const CameraModuleLibrary&) = delete;

    void loadLibFile(const QString& bundlePath, CameraFileData& data);
    void setupLensDatabase();
    CameraFileData* cameraBundle() const { return m_bundle; }

private:
    std::unique_ptr<AutoUnloadingLibrary> m_library;
    CameraFileData* m_bundle = nullptr; // the reader family's
};

// Loading the camera modules of one folder.
#include "Plugins/PluginManager.h"

#include "Plugins/CameraFileData.h"
#include "Plugins/CameraModuleLibrary.h"

#include <QDebug>
#include <QDir>

void PluginManager::loadCamerasInFolder(const QString& folder)
{
    qDebug() << "Loading camera modules from" << folder;
    QDir dir(folder);
    if (!dir.exists())
        return;
    const QFileInfoList entries = dir.entryInfoList({QStringLiteral("*.kvcamera")}, QDir::Dirs | QDir::NoDotAndDotDot,
                                                    QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& entry : entries) {
        const QString key = entry.completeBaseName();
        // A key already taken is refused before the module reaches the reader families and the
        // lens database: its descriptor would otherwise call into a library unloaded at once.
        if (m_cameraModules.count(key)) {
            qWarning() << "Error loading camera module" << key << "-"
                       << "a camera module with this name is already loaded.";
            continue;
        }
        try {
            CameraModuleLibrary module(entry.absoluteFilePath());
            CameraFileData* record = module.cameraBundle();
            qDebug() << "Loaded camera module" << key << "( modelName =" << record->modelName()
                     << ", qualName =" << record->qualName() << ").";
            m_cameraModules.emplace(key, std::move(module));
        } catch (const CameraModuleLibrary::Error& e) {
            qWarning() << "Error loading camera module" << key << "-" << e.what();
        }
    }
}

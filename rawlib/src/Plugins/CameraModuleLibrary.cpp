/*
 * Opens one camera module in a single pass through the constructor: the manifest is read and
 * checked, the binary part is loaded if there is one, and the record is then joined to its reader
 * family and its maker entered in the lens database. Until the family accepts the record, a
 * unique_ptr holds it, so a throw at an early step frees it. The order matters, because loading
 * the binary part can clear the record's binary flag, and the flag then decides where the plug-in
 * factory comes from.
 */
#include "Plugins/CameraModuleLibrary.h"

#include "Plugins/CameraFileData.h"
#include "CameraReader.Utils/CameraReaderFactory.h"
#include "Globals/Globals.h"
#include "lens/LensDB.h"
#include "Plugins/PluginManager.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

namespace {
std::string utf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

extern "C" {
typedef ICameraReaderPluginFactory* (*CameraFactoryFunction)();
}
} // namespace

CameraModuleLibrary::CameraModuleLibrary(const QString& bundlePath)
{
    std::unique_ptr<CameraFileData> record(new CameraFileData);
    if (!record->loadBundle(bundlePath))
        throw Error("error reading camera module manifest (Info.kvpxml).");
    QStringList errors;
    if (!record->isValid(errors)) {
        std::string message = "camera module did not validate:\n";
        // Each problem gets its own indented line: one error "no maker" gives "camera module did
        // not validate:\n\tno maker\n".
        for (const QString& e : qAsConst(errors))
            message += "\t" + utf8(e) + "\n";
        throw Error(message);
    }
    const QString platform = record->currentPlatformSupportError();
    if (!platform.isEmpty())
        throw Error(utf8(platform));
    record->updateIsoMaps();
    record->setAbsoluteBundlePath(bundlePath);
    loadLibFile(bundlePath, *record); // the library goes with this object when it throws
    CameraReaderFactory* family = CameraReaderFactory::getOrAddCameraReaderFactory(record.get());
    // Tested only after loadLibFile(), which clears the flag for a module whose binary is built
    // in; such a module takes this branch too.
    if (!record->hasBinary()) {
        // Read by the family's own reader.
        CameraDescriptor* any = family->getAnyCameraDescriptor();
        record->setPluginFactory(std::unique_ptr<ICameraReaderPluginFactory>(any));
    }
    if (!family->add(record.get())) {
        // Copied before the release below, after which record is null and could not be asked for
        // its name.
        const std::string model = utf8(record->modelName());
        if (family->group() == record.get())
            record.release(); // a new family holds it as its group
        throw Error("a camera descriptor with this model name (" + model +
                    ") is already present in this camera reader factory.");
    }
    m_bundle = record.release(); // the family's now
    setupLensDatabase();
}

void CameraModuleLibrary::loadLibFile(const QString& bundlePath, CameraFileData& data)
{
    if (!data.hasBinary())
        return;
    // This test comes before the ABI check, so a built-in module is accepted whatever ABI version
    // its manifest states.
    if (CameraFileData::alreadyBuiltInBinaryUids().contains(data.binaryUidProperty())) {
        qWarning() << "Not loading the binary part of the module" << bundlePath
                   << "because its binaryUid attribute value suggests that it is already built into this Kestravon version.";
        data.setHasBinary(false);
        return;
    }
    if (data.abiVersionProperty() != CameraFileData::currentKestravonAbiVersion())
        throw Error("camera module ABI version does not match the current Kestravon ABI version: " +
                    std::to_string(data.abiVersionProperty()) + " != " +
                    std::to_string(CameraFileData::currentKestravonAbiVersion()));
    const QString path = QFileInfo(QDir(bundlePath), data.info.linuxLibFile).absoluteFilePath();
    // QLibrary::isLibrary() judges by the file name's suffix alone; a damaged .so passes here and
    // fails at resolve().
    if (!QLibrary::isLibrary(path))
        throw Error("camera module lib file is not a library: " + utf8(path));
    m_library.reset(new AutoUnloadingLibrary(path));
    // The reader family keeps the module's record, and with it the factory, for the rest of the
    // process (it outlives the manager and a restart of the library): the code must stay mapped.
    m_library->setLoadHints(QLibrary::PreventUnloadHint);
    // resolve() loads the library on demand, so the load hints have to be set before it.
    auto factory = reinterpret_cast<CameraFactoryFunction>(m_library->resolve("get_factory"));
    if (!factory) {
        if (m_library->isLoaded())
            throw Error("camera module lib file does not export a get_factory() function: " + utf8(path));
        throw Error("camera module lib file could not be loaded: " + utf8(m_library->errorString()));
    }
    data.setPluginFactory(std::unique_ptr<ICameraReaderPluginFactory>(factory()));
}

void CameraModuleLibrary::setupLensDatabase()
{
    if (!m_bundle || !globals || !globals->lensDb)
        return;
    // The maker's name serves as the key when the manifest names no lens table.
    const QString maker = m_bundle->lensTable().isEmpty() ? m_bundle->maker() : m_bundle->lensTable();
    globals->lensDb->registerMaker(maker);
}

/*
 * Turns a bundle path into a usable plug-in in two stages: the manifest is checked first, and only
 * then is the shared library opened and searched for its entry points. init leaves either plugin
 * or pluginData set, depending on which symbol it finds, and the loader chooses its further steps
 * by that. buildDefaults works on the pluginData record, so it needs an init that made one.
 */
#include "Plugins/PluginLibrary.h"

#include "Plugins/BuiltinPlugin.h"
#include "Plugins/Plugin.h"
#include "Plugins/kit/PluginHub_0.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

const QString PluginLibrary::kBuiltinPath = QStringLiteral("##builtin##");

bool PluginLibrary::init()
{
    if (bundlePath == kBuiltinPath) {
        plugin = new BuiltinPlugin;
        return true;
    }
    QString failure;
    QStringList errors;
    if (!manifest.loadBundle(bundlePath)) {
        failure = QStringLiteral("Error reading plugin manifest (Info.kvpxml).");
    } else if (!manifest.isValid(errors)) {
        failure = QStringLiteral("Plugin did not validate: \n");
        for (const QString& message : qAsConst(errors))
            failure += QLatin1Char('\t') + message + QLatin1Char('\n');
    } else {
        failure = manifest.currentPlatformSupportError();
    }
    QString library;
    if (failure.isEmpty()) {
        // This platform's library entry.
        library = QFileInfo(QDir(bundlePath), manifest.linuxLibFile()).absoluteFilePath();
        // Judges by the file name alone; the library is first loaded by resolve below.
        if (!QLibrary::isLibrary(library))
            failure = QStringLiteral("Plugin lib file is not a library: %1").arg(library);
    }
    if (!failure.isEmpty()) {
        error = failure;
        qDebug().noquote() << QStringLiteral("Error initializing plugin: %1").arg(bundlePath);
        qDebug().noquote() << failure;
        qDebug() << "";
        return false;
    }
    setFileName(library);
    if (auto factory = reinterpret_cast<DorrinPluginFactory>(resolve("d5plugin")))
        plugin = factory();
    else if (resolve("RegisterPlugin"))
        pluginData = new Plugin(this);
    // Also true when neither symbol was found; both pointers are then null, which the caller must
    // test.
    return true;
}

PluginLibrary::~PluginLibrary()
{
    // Runs before the base destructor unloads the library. The plugin object is not deleted here,
    // so whoever discards a library must do that first.
    delete pluginData;
}

QString PluginLibrary::buildDefaults()
{
    auto build = reinterpret_cast<BBuildDefaultsFunction>(resolve("buildDefaults"));
    if (!build)
        return QStringLiteral("No buildDefaults function");
    BAddOptionFunctions table;
    initBAddOptionFunctions(table);
    if (build(&pluginData->data, &table) != 0)
        return QStringLiteral("Build Defaults failed.");
    return QString();
}

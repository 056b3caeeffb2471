// The UI library's entries. The host runs no Qt event loop: each call makes its own application
// object, runs a modal loop and tears everything down before it returns.
#include "UILibraryEntry.h"

#include <cstdio>

#include "AboutDialog.h"
#include "ApplicationFont.h"
#include "Environment.h"
#include "KeyPressEventMonitor.h"
#include "LmvLibraryNames.h"
#include "MainWindowOptions.h"
#include "PluginMainWindow.h"
#include "QLMVParams.h"
#include "QLMVPlatform.h"
#include "SaveFilesTask.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>
#include <QTranslator>

#include <dlfcn.h>

#include <memory>

extern "C" {
LMV_PLATFORM_API QString configureApp(const char* productId);
LMV_PLATFORM_API void startQApplicationWin(const char* pluginsPath, const char* binDirectory, const char* productId);
LMV_PLATFORM_API QString addQtPluginsPathOrvalis();
}

namespace {

const char* const kOrganisation = "Orvalis";
const char* const kFullProduct = "Lumivant Omnis v3";

// The file this library was loaded from, empty when the loader cannot tell.
QString libraryFile()
{
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&libraryFile), &info) || !info.dli_fname)
        return QString();
    return QFileInfo(QFile::decodeName(info.dli_fname)).absoluteFilePath();
}

QString libraryFolder()
{
    const QString file = libraryFile();
    return file.isEmpty() ? QString() : QFileInfo(file).absolutePath();
}

bool isFullProduct(const char* productId) { return productId && qstrcmp(productId, kFullProduct) == 0; }

// What DoUI and DoAbout share; the members go in reverse order of making.
struct CallApplication {
    std::unique_ptr<QApplication> app;
    std::unique_ptr<QTranslator> translator;
    QString styleSheet;

    explicit CallApplication(const char* productId)
    {
        // Qt plug-ins come from a folder below the library's own; the library's folder holds
        // the engine, the look tables and the support files.
        const QString folder = libraryFolder();
        if (!folder.isEmpty())
            QCoreApplication::addLibraryPath(folder + QStringLiteral("/plugins"));
        const QString binDirectory = isFullProduct(productId) ? folder : QString();
        QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
        QCoreApplication::setAttribute(Qt::AA_PluginApplication, true);
        static int argc = 0;
        app.reset(new QApplication(argc, nullptr));
        styleSheet = configureApp(productId);
        Environment::setBinDirectory(binDirectory);
        app->setStyleSheet(styleSheet);
        useWindowFont();
        translator.reset(Environment::loadTranslation(Environment::locale()));
        if (translator)
            app->installTranslator(translator.get());
    }
    ~CallApplication()
    {
        if (translator && app)
            app->removeTranslator(translator.get());
        translator.reset();
        styleSheet.clear();
        app.reset();
    }
};

}  // namespace

QString configureApp(const char* productId)
{
    // The resource bundles register themselves when the library is loaded.
    const QString application = isFullProduct(productId) ? QStringLiteral("Lumivant Omnis PS v3")
                                                         : QString::fromUtf8(productId ? productId : "");
    Environment::initApp(QLatin1String(kOrganisation), application, QStringLiteral(LMV_VERSION_TEXT));
    Environment::initLogging();
    Environment::setProductId(productId);
    Environment::ensurePathsExist();
    QFile css(QStringLiteral(":/Style/stylesheet.css"));
    if (!css.open(QIODevice::ReadOnly))
        return QString();
    QByteArray bytes = css.readAll();
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    return QString::fromUtf8(bytes);
}

void startQApplicationWin(const char* pluginsPath, const char* binDirectory, const char* productId)
{
    Environment::setBinDirectory(binDirectory ? QFile::decodeName(binDirectory) : QString());
    const QString styleSheet = configureApp(productId);
    if (!QCoreApplication::instance()) {
        if (pluginsPath)
            QCoreApplication::addLibraryPath(QFile::decodeName(pluginsPath));
        QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
        static int argc = 0;
        auto* app = new QApplication(argc, nullptr);  // the host's for the rest of the process
        if (QTranslator* translator = Environment::loadTranslation(Environment::locale())) {
            translator->setParent(app);
            app->installTranslator(translator);
        }
    }
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        app->setStyleSheet(styleSheet);
}

QString addQtPluginsPathOrvalis()
{
    const QString file = libraryFile();
    if (file.isEmpty())
        return QString();
    qWarning() << "Plugin executable path: " << file;
    const QString folder = QFileInfo(file).absolutePath();
    QCoreApplication::addLibraryPath(folder + QStringLiteral("/plugins/"));
    qWarning() << "Library path(s): " << QCoreApplication::libraryPaths().join(QLatin1Char(','));
    return folder;
}

bool DoUI(const char* productId, void*, void*, bool readBack, ILMVPlatform* platform, LMVParamsStack* stack, void*,
          int)
{
    if (!platform || !stack)
        return false;
    CallApplication call(productId);
    std::unique_ptr<QLMVParams> params(new QLMVParams(stack));
    if (!readBack && params->params(0))
        params->params(0)->lvOpacity = -1;
    auto* options = new MainWindowOptions;
    // The wrapper outlives the window and every image that refers to it, and never releases
    // the host's object.
    auto* hostPlatform = new QLMVPlatform(platform, true, nullptr);
    int code = 1;
    {
        std::unique_ptr<PluginMainWindow> window(new PluginMainWindow(hostPlatform, params.get(), options, nullptr));
        if (window->canShow()) {
            window->setWindowModality(Qt::WindowModal);
            window->setWindowFlags(Qt::Dialog);
            window->show();
            std::unique_ptr<KeyPressEventMonitor> monitor(
                new KeyPressEventMonitor([w = window.get()]() { w->zoomIn(); }));
            code = call.app->exec();
            monitor.reset();
        } else {
            // The host hears only "not applied", as after a Cancel: the reason goes to the
            // terminal and the log, so a window that never opened is not taken for a Cancel.
            std::fprintf(stderr, "LumivantOmnisPS: the correction window cannot open: no preset could be loaded\n");
            qWarning("the correction window cannot open: no preset could be loaded");
        }
        window.reset();
        // What the window's end set going is delivered now, since this call's application goes with
        // it and would drop it: loads cancelled with the window tell those waiting on them (who then
        // free themselves), and images let go with deleteLater go before the platform wrapper they use.
        // A pool task still running (a render of the photograph) drops its image only when it ends,
        // so the tasks end first, with events handled meanwhile for those that report back.
        QElapsedTimer waited;
        waited.start();
        while ((QThreadPool::globalInstance()->activeThreadCount() > 0 ||
                SaveFilesTask::savePool()->activeThreadCount() > 0) &&
               waited.elapsed() < 30000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        for (int round = 0; round < 4; ++round) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    params.reset();
    delete hostPlatform;
    return code == 0;
}

bool DoAbout(const char* productId, void*, void*, const char* version, void*, int, int, void*)
{
    CallApplication call(productId);
    int code = 1;
    {
        AboutDialog box(QString::fromUtf8(productId ? productId : ""), QString::fromUtf8(version ? version : ""));
        box.setModal(true);
        box.show();
        code = call.app->exec();
    }
    return code == 0;
}
